/*
 * Gathers the settings of a run in one configuration, which is read by property name afterwards.
 * The framework handles the command line first, passing options to the callbacks registered in
 * defineOptions, then calls initialize, which loads the default configuration file, and then main.
 * Option values are written to a layer that ranks ahead of the files, which are loaded at priority
 * 0, so a value from the command line overrides a file's whichever came first.
 */
#include "server/radar_server.h"

#include "app_support/application_output.h"
#include "app_support/configuration_file_check.h"

#include <Poco/Exception.h>

#include <Poco/Util/Option.h>
#include <Poco/Util/OptionCallback.h>

using Poco::Util::Option;
using Poco::Util::OptionCallback;

// A refused default file is not loaded, but that does not stop the start here: the problem text
// stays in the member until main reports it and picks the exit code.
void RadarServer::initialize(Poco::Util::Application& self)
{
    defaultConfigurationProblem = defaultConfigurationFileProblem(config().getString("application.baseName"),
                                                                  [this](Poco::Path& path) { return findFile(path); });
    if (defaultConfigurationProblem.empty()) {
        loadConfiguration(0);
    }
    // Comes after the load because the base class starts the subsystems here, logging among them,
    // and they take their settings from the configuration as it then stands.
    Poco::Util::Application::initialize(self);
}

// Reached after main is done, when the processor, a local of main, is already destroyed; only then
// does the base class end the subsystems, logging included.
void RadarServer::uninitialize()
{
    Poco::Util::ServerApplication::uninitialize();
}

void RadarServer::reinitialize(Poco::Util::Application& self)
{
    Poco::Util::ServerApplication::reinitialize(self);
}

void RadarServer::defineOptions(Poco::Util::OptionSet& options)
{
    // On Unix the base class adds the framework's own daemon options; without this call they would
    // be rejected as unknown.
    Poco::Util::ServerApplication::defineOptions(options);

    // Two callbacks serve the plain options, since the framework passes an option's full name even
    // when its short form was typed. That name is also the property key: --rawfolder=/data sets
    // rawfolder to /data, which main looks up, so an option cannot be renamed here without
    // changing its readers.
    const auto value = OptionCallback<RadarServer>(this, &RadarServer::handleValueOption);
    const auto flag = OptionCallback<RadarServer>(this, &RadarServer::handleFlagOption);

    options.addOption(Option("help", "h", "display help information on command line arguments")
                          .required(false)
                          .repeatable(false)
                          .callback(OptionCallback<RadarServer>(this, &RadarServer::handleHelp)));
    // Repeatable, like config-file, so one command can set several properties; giving an option
    // that is not repeatable twice makes the framework throw.
    options.addOption(Option("define", "D", "define a configuration property")
                          .required(false)
                          .repeatable(true)
                          .argument("name=value")
                          .callback(OptionCallback<RadarServer>(this, &RadarServer::handleDefine)));
    options.addOption(Option("config-file", "f", "load configuration data from a file")
                          .required(false)
                          .repeatable(true)
                          .argument("file")
                          .callback(OptionCallback<RadarServer>(this, &RadarServer::handleConfig)));
    options.addOption(Option("rawfile", "raw", "input file to read for raw data")
                          .required(false)
                          .repeatable(false)
                          .argument("value")
                          .callback(value));
    options.addOption(Option("rawfolder", "raws", "input folder to read for raw data")
                          .required(false)
                          .repeatable(false)
                          .argument("value")
                          .callback(value));
    options.addOption(Option("range", "r", "radar range configuration (short / medium / long / ultra-long)")
                          .required(false)
                          .repeatable(false)
                          .argument("value")
                          .callback(value));
    options.addOption(Option("pfa", "pfa", "Probability of False Alarm CFAR setting")
                          .required(false)
                          .repeatable(false)
                          .argument("value")
                          .callback(value));
    options.addOption(Option("verbose", "v", "enable verbose mode").required(false).repeatable(false).callback(flag));
    options.addOption(Option("silent", "s", "enable silent mode").required(false).repeatable(false).callback(flag));
    options.addOption(
        Option("csv", "csv", "save frame detections as CSV files").required(false).repeatable(false).callback(flag));
    options.addOption(Option("peakval", "pv", "use <file> for PeakValue calibration matrix")
                          .required(false)
                          .repeatable(false)
                          .argument("file")
                          .callback(value));
    options.addOption(
        Option("calibration_mode", "cal", "enable calibration mode").required(false).repeatable(false).callback(flag));
}

// Stopping the option processing skips whatever follows --help but does not end the program:
// initialize and main still run, and main leaves on helpRequested before it builds a processor.
void RadarServer::handleHelp(const std::string&, const std::string&)
{
    helpRequested = true;
    displayHelp(*this);
    stopOptionsProcessing();
}

void RadarServer::handleDefine(const std::string&, const std::string& value)
{
    defineProperty(value);
}

void RadarServer::handleConfig(const std::string&, const std::string& value)
{
    // Thrown during option processing: the framework logs it and exits with 78.
    const std::string problem = configurationFileProblem(value);
    if (!problem.empty()) {
        throw Poco::FileException(problem);
    }
    loadConfiguration(value, 0);
}

// The text is stored unchecked, so a value that is no valid number fails only where it is read as
// one.
void RadarServer::handleValueOption(const std::string& name, const std::string& value)
{
    config().setString(name, value);
}

// A flag can only switch its property on; --define=verbose=false writes the same property and so
// can override a file that sets it to true.
void RadarServer::handleFlagOption(const std::string& name, const std::string&)
{
    config().setBool(name, true);
}

// Splits at the first '=' only, so path=a=b sets path to a=b. A name without '=' becomes a
// property with an empty value, which still counts as present for has().
void RadarServer::defineProperty(const std::string& definition)
{
    const auto pos = definition.find('=');
    if (pos == std::string::npos) {
        config().setString(definition, "");
        return;
    }
    config().setString(definition.substr(0, pos), definition.substr(pos + 1));
}

void RadarServer::logCommandLine(const std::vector<std::string>& args)
{
    logger().information("Command line:");
    std::string line;
    // argv() holds the whole command line with the program name, while args holds just the words
    // left once the options were taken out.
    for (const auto& word : argv()) {
        line += word + " ";
    }
    logger().information(line);
    logger().information("Arguments to main():");
    for (const auto& arg : args) {
        logger().information(arg);
    }
    logger().information("Application properties:");
    printProperties(config(), logger(), "");
}
