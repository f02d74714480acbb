#pragma once

#include <string>

// Moves this process (and every child it starts later) into its own network namespace, with only
// loopback up, and its own mount namespace, where /etc is an overlay whose changes land in
// scratch_dir. The service's fixed port and /etc/kelvaro/ can then be used without touching the
// machine. Returns an empty string on success, else what failed.
std::string enterPrivateNamespace(const std::string& scratch_dir);

// Drops the /etc overlay again so scratch_dir can be removed.
void leavePrivateEtc();
