#pragma once

#include <functional>
#include <string>

// Runs a command line through the shell and returns its wait status, as system() does.
using CommandRunner = std::function<int(const std::string& command)>;

// Exit status 0 when some program of the group is RUNNING.
std::string supervisorStatusCommand(const char* group);
std::string supervisorStopCommand(const char* group);
std::string supervisorRestartCommand(const char* group);
