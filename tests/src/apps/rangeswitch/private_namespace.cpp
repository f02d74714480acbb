/*
 * Gives the calling process its own network and mount namespaces, raises loopback there and lays
 * an overlay over /etc. The steps build on each other, and the first that fails ends the sequence
 * with its name and the errno text.
 */
#include "private_namespace.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

std::string failure(const char* step)
{
    return std::string(step) + ": " + std::strerror(errno);
}

std::string bringLoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return failure("socket for loopback");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    std::string error;
    if (ioctl(fd, SIOCGIFFLAGS, &request) < 0) {
        error = failure("read loopback flags");
    } else {
        // Added to the flags just read, so the others keep their values.
        request.ifr_flags |= IFF_UP;
        if (ioctl(fd, SIOCSIFFLAGS, &request) < 0)
            error = failure("bring loopback up");
    }
    close(fd);
    return error;
}

}  // namespace

std::string enterPrivateNamespace(const std::string& scratch_dir)
{
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) < 0)
        return failure("unshare (needs root)");
    // Where / is a shared mount, the overlay below would otherwise propagate back to the parent
    // namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) < 0)
        return failure("make mounts private");
    // A new network namespace starts with loopback down.
    std::string error = bringLoopbackUp();
    if (!error.empty())
        return error;

    const std::string upper = scratch_dir + "/etc-upper";
    const std::string work = scratch_dir + "/etc-work";
    if (mkdir(upper.c_str(), 0755) < 0 || mkdir(work.c_str(), 0755) < 0)
        return failure("overlay directories");
    const std::string options = "lowerdir=/etc,upperdir=" + upper + ",workdir=" + work;
    if (mount("overlay", "/etc", "overlay", 0, options.c_str()) < 0)
        return failure("overlay on /etc");
    // The lower /etc may already hold this directory.
    if (mkdir("/etc/kelvaro", 0755) < 0 && errno != EEXIST)
        return failure("mkdir /etc/kelvaro");
    return {};
}

void leavePrivateEtc()
{
    // A lazy detach works even while files below /etc are still open.
    umount2("/etc", MNT_DETACH);
}
