#pragma once

#include <string>

// Runs command with /bin/sh -c and returns its wait status (-1 when the shell cannot be started).
// Unlike system(), it leaves SIGINT alone while the command runs, so a SIGINT that arrives during a
// slow supervisor command still stops the service once the command returns.
int runShellCommand(const std::string& command);
