/*
 * Runs the server application and turns a Poco exception that still escapes it into a line on
 * standard error and the software-error exit code.
 */
#include "server/radar_server.h"

#include <Poco/Exception.h>

#include <iostream>

int main(int argc, char** argv)
{
    try {
        RadarServer server;
        return server.run(argc, argv);
    } catch (const Poco::Exception& e) {
        std::cerr << e.displayText() << std::endl;
        return Poco::Util::Application::EXIT_SOFTWARE;
    }
}
