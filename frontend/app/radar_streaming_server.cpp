/*
 * Carries the server from its command line to its exit code. Poco processes the options first, and
 * their handlers store what they get as configuration properties; initialize then adds the default
 * file and picks the platform, and main checks the result and runs the radar. The configuration is
 * thus the shared state between the stages, and main does not care whether a value came from an
 * option or a file. Problems that main finds are logged and returned as distinct exit codes.
 */
#include "radar_streaming_server.h"

#include "app/frontend_paths.h"
#include "simulated_platform.h"

#include "app_support/application_output.h"
#include "app_support/configuration_file_check.h"
#include "cascade/run_radar_streaming.h"
#include "chip_client/firmware_image.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Util/Option.h>
#include <Poco/Util/OptionCallback.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <utility>

using Poco::Util::Application;
using Poco::Util::Option;
using Poco::Util::OptionCallback;
using Poco::Util::OptionSet;

namespace {

constexpr const char* kDefaultOutputFolder = "/data/raw-radar-data/";

}  // namespace

// Inside the initialiser the name signalTaken means the parameter, which is moved into the member
// of the same name. The platform stays Linux until initialize has read the configuration.
RadarStreamingServer::RadarStreamingServer(OperatorSignals::TakenHook signalTaken)
    : signalTaken(std::move(signalTaken)), helpRequested(false), platform(Platform::Linux), simFaults{}
{}

RadarStreamingServer::~RadarStreamingServer() = default;

void RadarStreamingServer::initialize(Application& self)
{
    // Kept, not thrown, so that main can log it and return EXIT_CONFIG.
    defaultConfigurationProblem = defaultConfigurationFileProblem(config().getString("application.baseName"),
                                                                  [this](Poco::Path& path) { return findFile(path); });
    if (defaultConfigurationProblem.empty()) {
        loadConfiguration(0);
    }
    ServerApplication::initialize(self);
    // Read only after the default file is loaded, so a platform named there counts as well as one
    // given with --define.
    platform = platformFromConfig(config());
    if (platform == Platform::Sim) {
        simFaults = simFaultsFromConfig(config());
    }
    // Only the simulated chips may receive the firmware placeholder.
    setFirmwarePlaceholderAccepted(platform == Platform::Sim);
}

void RadarStreamingServer::uninitialize()
{
    ServerApplication::uninitialize();
}

void RadarStreamingServer::reinitialize(Application& self)
{
    ServerApplication::reinitialize(self);
}

void RadarStreamingServer::defineOptions(OptionSet& options)
{
    ServerApplication::defineOptions(options);

    options.addOption(Option("help", "h", "display help information on command line arguments")
                          .required(false)
                          .repeatable(false)
                          .callback(OptionCallback<RadarStreamingServer>(this, &RadarStreamingServer::handleHelp)));
    // define and ini may be repeated because each use adds settings; the value options below hold
    // a single property each and may be given once.
    options.addOption(Option("define", "D", "define a configuration property")
                          .required(false)
                          .repeatable(true)
                          .argument("name=value")
                          .callback(OptionCallback<RadarStreamingServer>(this, &RadarStreamingServer::handleDefine)));
    options.addOption(Option("ini", "i", "load settings from .ini file")
                          .required(false)
                          .repeatable(true)
                          .argument("file")
                          .callback(OptionCallback<RadarStreamingServer>(this, &RadarStreamingServer::handleConfig)));
    options.addOption(
        Option("config", "c", "radar chip configuration file")
            .required(false)
            .repeatable(false)
            .argument("file")
            .callback(OptionCallback<RadarStreamingServer>(this, &RadarStreamingServer::handleValueOption)));
    options.addOption(
        Option("output", "o", "output folder for log files")
            .required(false)
            .repeatable(false)
            .argument("value")
            .callback(OptionCallback<RadarStreamingServer>(this, &RadarStreamingServer::handleValueOption)));
    options.addOption(
        Option("verbose", "v", "verbose output")
            .required(false)
            .repeatable(false)
            .callback(OptionCallback<RadarStreamingServer>(this, &RadarStreamingServer::handleValueOption)));
}

void RadarStreamingServer::handleHelp(const std::string&, const std::string&)
{
    // Options that follow this one are no longer handled.
    helpRequested = true;
    displayHelp(*this);
    stopOptionsProcessing();
}

void RadarStreamingServer::handleDefine(const std::string&, const std::string& value)
{
    // Splits at the first equals sign: "a=b=c" sets a to "b=c". A name without one is stored with
    // an empty value, which is enough for settings that are only tested for presence.
    const std::string::size_type pos = value.find('=');
    if (pos == std::string::npos) {
        config().setString(value, "");
    } else {
        config().setString(value.substr(0, pos), value.substr(pos + 1));
    }
}

void RadarStreamingServer::handleConfig(const std::string&, const std::string& value)
{
    // Thrown during option processing: the framework logs it and exits with 78.
    const std::string problem = configurationFileProblem(value);
    if (!problem.empty()) {
        throw Poco::FileException(problem);
    }
    loadConfiguration(value, 0);
}

void RadarStreamingServer::handleValueOption(const std::string& name, const std::string& value)
{
    // The name is the option's full name, so -c, -o and -v fill the properties config, output and
    // verbose that main reads.
    config().setString(name, value);
}

int RadarStreamingServer::main(const std::vector<std::string>& args)
{
    if (!defaultConfigurationProblem.empty()) {
        logger().error(defaultConfigurationProblem);
        return EXIT_CONFIG;
    }
    // Without a config property there must be exactly one plain argument, which becomes the path.
    // With one, plain arguments are ignored.
    if (!config().has("config") && args.size() != 1) {
        logger().error("No radar chip configuration file specified");
        displayHelp(*this);
        return EXIT_USAGE;
    }
    if (!config().has("config")) {
        config().setString("config", args.front());
    }
    // The path is checked in steps, each with its own exit code: a missing file gives
    // EXIT_NOINPUT, an unusable one EXIT_CONFIG.
    const std::string configPath = config().getString("config");
    // Poco::File asserts on an empty path; an empty name names no file.
    if (configPath.empty() || !Poco::File(configPath).exists()) {
        logger().error("Radar configuration file does not exist: " + configPath);
        return EXIT_NOINPUT;
    }
    // A directory opens but reads as empty: the chips would get every value zero.
    const std::string chipConfigurationProblem = configurationFileProblem(configPath);
    if (!chipConfigurationProblem.empty()) {
        logger().error(chipConfigurationProblem);
        return EXIT_CONFIG;
    }
    // The default applies only when neither an option nor a file has set the folder.
    if (!config().has("output")) {
        config().setString("output", kDefaultOutputFolder);
    }
    // Only presence counts here, so a file that sets verbose to "false" turns the output on too.
    if (config().has("verbose")) {
        logger().information("Command line:");
        for (const std::string& arg : argv()) {
            std::cout << arg << ' ';
        }
        std::cout << '\n';
        printProperties(config(), logger(), "");
    }
    if (helpRequested) {
        return EXIT_OK;
    }
    std::cout.flush();
    // Before the simulated platform's threads, which then leave the signals to the signal thread.
    OperatorSignals signals(signalTaken);
    FrontendPaths paths = frontendPathsFromConfig(config());
    // Declared after signals and so destroyed before it: the port is back on the Linux devices
    // before the signals regain their default actions.
    std::unique_ptr<SimulatedPlatform> simulated;
    if (platform == Platform::Sim) {
        // The constructor may replace the LED device in paths, so it has to run before paths goes
        // to the run. Its second argument tells it to keep a device the configuration names.
        simulated = std::make_unique<SimulatedPlatform>(simFaults, config().has(kLedSerialDeviceKey), paths);
    }
    // The run has said what failed; the code tells a supervisor that the radar did not run as asked.
    const int result = runRadarStreaming(configPath, config().getString("output"), paths);
    // Stops the polling before the destructor takes the simulated board away from the port.
    if (simulated) {
        simulated->runEnded();
    }
    return result == 0 ? EXIT_OK : EXIT_UNAVAILABLE;
}
