#include "supervisor_commands.h"

std::string supervisor_status_command(const char* group)
{
    return std::string("supervisorctl status ") + group + ":* | grep RUNNING";
}

std::string supervisor_stop_command(const char* group)
{
    return std::string("supervisorctl stop ") + group + ":*";
}

std::string supervisor_restart_command(const char* group)
{
    return std::string("supervisorctl restart ") + group + ":*";
}
