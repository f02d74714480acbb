#include "app/frontend_main.h"

#include "radar_streaming_server.h"

#include <Poco/Exception.h>

#include <cstdio>
#include <iostream>
#include <utility>

int runFrontendServer(int argc, char** argv, std::function<void(int signal)> signalTaken)
{
    // A supervisor's pipe or log file gets every line as it is printed, and a killed process loses none.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    try {
        RadarStreamingServer server(std::move(signalTaken));
        return server.run(argc, argv);
    } catch (const Poco::Exception& exception) {
        std::cerr << exception.displayText() << std::endl;
        return Poco::Util::Application::EXIT_SOFTWARE;
    }
}
