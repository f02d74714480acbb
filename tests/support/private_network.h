#pragma once
// Moves the calling process into a network namespace of its own whose loopback carries the
// broadcasts to 255.255.255.255, so point clouds sent there never leave the machine. Children
// started afterwards share it. Returns an empty string on success, else what failed.

#include <string>

std::string enterPrivateNetwork();
