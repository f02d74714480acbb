#ifndef RANGESWITCH_TEST_PRIVATE_NAMESPACE_H
#define RANGESWITCH_TEST_PRIVATE_NAMESPACE_H

#include <string>

// Moves this process (and every child it starts later) into its own network namespace, with only
// loopback up, and its own mount namespace, where /etc is an overlay whose changes land in
// scratch_dir. The service's fixed port and /etc/kelvaro/ can then be used without touching the
// machine. Returns an empty string on success, else what failed.
std::string enter_private_namespace(const std::string& scratch_dir);

// Drops the /etc overlay again so scratch_dir can be removed.
void leave_private_etc();

#endif
