#include "radar_streaming_server.h"

#include <Poco/Exception.h>

#include <iostream>

int main(int argc, char** argv)
{
    try {
        RadarStreamingServer server;
        return server.run(argc, argv);
    } catch (const Poco::Exception& exception) {
        std::cerr << exception.displayText() << std::endl;
        return Poco::Util::Application::EXIT_SOFTWARE;
    }
}
