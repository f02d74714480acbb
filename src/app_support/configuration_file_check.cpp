/*
 * Finds out why a configuration file can't be loaded before the framework tries, and returns the
 * reason as a message, or an empty string if there is none.
 */
#include "app_support/configuration_file_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string configurationFileProblem(const std::string& path)
{
    // Built before the system calls, so no other work comes between a failing call and reading
    // errno.
    const std::string refused = "Cannot load configuration file " + path + ": ";
    struct stat status {};
    // Follows symbolic links, so a link to a regular file passes.
    if (stat(path.c_str(), &status) != 0) {
        return refused + std::strerror(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return refused + "not a regular file";
    }
    if (access(path.c_str(), R_OK) != 0) {
        return refused + std::strerror(errno);
    }
    return {};
}

std::string defaultConfigurationFileProblem(const std::string& baseName,
                                            const std::function<bool(Poco::Path&)>& findFile)
{
    // The extensions the framework looks for, in its order.
    for (const char* extension : {"properties", "ini", "json", "xml"}) {
        Poco::Path path(baseName);
        path.setExtension(extension);
        // An extension that isn't found is skipped, and finding none at all is no problem.
        // findFile may change path, and the changed path is the one checked.
        if (findFile(path)) {
            std::string problem = configurationFileProblem(path.toString());
            if (!problem.empty()) {
                return problem;
            }
        }
    }
    return {};
}
