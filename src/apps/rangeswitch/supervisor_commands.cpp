/*
 * Builds the supervisorctl command lines, where ":*" selects all programs of a group.
 */
#include "rangeswitch/supervisor_commands.h"

std::string supervisorStatusCommand(const char* group)
{
    // The pipeline's exit status is that of grep: 0 when a line contains RUNNING.
    return std::string("supervisorctl status ") + group + ":* | grep RUNNING";
}

std::string supervisorStopCommand(const char* group)
{
    return std::string("supervisorctl stop ") + group + ":*";
}

std::string supervisorRestartCommand(const char* group)
{
    return std::string("supervisorctl restart ") + group + ":*";
}
