/*
 * Enters a new network namespace first, so that the ip commands that follow change only its
 * loopback, not the host's.
 */
#include "private_network.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string enterPrivateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0) {
        return std::string("unshare (needs root): ") + std::strerror(errno);
    }
    if (std::system("ip link set lo up && ip route add 255.255.255.255/32 dev lo") != 0) {
        return "cannot route broadcasts over loopback";
    }
    return {};
}
