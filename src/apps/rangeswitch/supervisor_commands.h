#ifndef RANGESWITCH_SUPERVISOR_COMMANDS_H
#define RANGESWITCH_SUPERVISOR_COMMANDS_H

#include <functional>
#include <string>

// Runs a command line through the shell and returns its wait status, as system() does.
using CommandRunner = std::function<int(const std::string& command)>;

// Exit status 0 when some program of the group is RUNNING.
std::string supervisor_status_command(const char* group);
std::string supervisor_stop_command(const char* group);
std::string supervisor_restart_command(const char* group);

#endif
