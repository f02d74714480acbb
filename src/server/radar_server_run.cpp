/*
 * Carries one run from the settled configuration to the exit code: it checks for a refused setup,
 * brings the processor up, feeds it live frames or recorded files, and shuts it down. The frame
 * loops return once the process-wide run flag is cleared, so Ctrl-C during a loop still leads
 * through the shutdown below.
 */
#include "gpu/radar_processor.h"
#include "server/frame_loops.h"
#include "server/radar_server.h"
#include "server/replay_list.h"
#include "server/running_flag.h"

#include <Poco/File.h>

int RadarServer::main(const std::vector<std::string>& args)
{
    // Tested ahead of the help flag: with a refused default file, --help has already printed its
    // text but the exit code is the configuration one.
    if (!defaultConfigurationProblem.empty()) {
        logger().error(defaultConfigurationProblem);
        return Poco::Util::Application::EXIT_CONFIG;
    }
    if (helpRequested) {
        return Poco::Util::Application::EXIT_OK;
    }

    RadarProcessor processor(Poco::Util::Application::instance(), captureDevices(), openCaptureDevice);
    auto& config = this->config();
    // There is no default, so a missing num_frames throws here; a value below 1 means no frame
    // limit.
    const int num_frames = config.getInt("num_frames");
    // Installed before the processor is initialized, so a Ctrl-C during that step clears the flag
    // and the loops then process no frame.
    installSigintHandler();

    if (config.getBool("verbose", false)) {
        logCommandLine(args);
    }

    if (processor.initialize() != 0) {
        logger().error("Error initializing RadarProcessor");
        running.store(false);
        return Poco::Util::Application::EXIT_CONFIG;
    }

    ReplayList files;
    // The folder wins when both properties are set; rawfile is then ignored.
    if (config.has("rawfolder")) {
        const std::string folder = config.getString("rawfolder");
        Poco::File directory(folder);
        if (!directory.exists() || !directory.isDirectory()) {
            logger().error("Specified directory does not exist.");
            return Poco::Util::Application::EXIT_USAGE;
        }
        if (!directory.canRead()) {
            logger().error("Specified directory cannot be read.");
            return Poco::Util::Application::EXIT_USAGE;
        }
        logger().information("Processing folder " + folder);
        files = rawFilesOfFolder(folder);
    } else if (config.has("rawfile")) {
        files.insert(config.getString("rawfile"));
    }

    // A folder may hold a file that cannot be read; the one file named on its own must open.
    bool named_file_unopened = false;
    // read_file alone selects the replay: when it is false the list gathered above goes unused,
    // and when it is true with an empty list the replay returns at once.
    if (!config.getBool("read_file", false)) {
        runLiveLoop(processor, num_frames, logger());
    } else {
        const std::size_t unopened = runReplayLoop(processor, files, num_frames, logger());
        named_file_unopened = unopened != 0 && !config.has("rawfolder");
    }

    // A failed shutdown is logged but leaves the exit code as it is.
    if (processor.shutdown() != 0) {
        logger().information("Error shutting down RadarProcessor");
    }
    logger().information("Application exit...");
    return named_file_unopened ? Poco::Util::Application::EXIT_NOINPUT : Poco::Util::Application::EXIT_OK;
}
