#pragma once
// What dsp_server and frontend_server print about themselves: the options' help and the
// configuration's properties.

#include <Poco/Logger.h>
#include <Poco/Util/Application.h>

#include <string>

// The help of the application's options on standard output.
void displayHelp(const Poco::Util::Application& app);

// Logs "key = value" at information level for every property at or below base ("" for all), in
// key order, depth first.
void printProperties(const Poco::Util::AbstractConfiguration& config, Poco::Logger& logger, const std::string& base);
