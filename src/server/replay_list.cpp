#include "server/replay_list.h"

#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Glob.h>
#include <Poco/Path.h>

namespace {

// Follows symbolic links; an entry that cannot be looked at (a dangling link) counts as a file.
bool isDirectory(const Poco::Path& path)
{
    try {
        return Poco::File(path).isDirectory();
    } catch (const Poco::Exception&) {
        return false;
    }
}

}  // namespace

ReplayList rawFilesOfFolder(const std::string& folder)
{
    // The folder is listed, not globbed, so that its own name is taken literally ("g[1]", "h*x"); only
    // the names in it are matched. Hidden names match too. A directory among them is kept, with a
    // trailing separator, so that its replay refuses it by name.
    Poco::Path directory(folder);
    directory.makeDirectory();
    directory.makeAbsolute();
    Poco::Glob raw_name("*.raw");
    ReplayList files;
    for (Poco::DirectoryIterator entry(directory), end; entry != end; ++entry) {
        if (!raw_name.match(entry.name())) {
            continue;
        }
        Poco::Path file(directory);
        file.setFileName(entry.name());
        if (isDirectory(file)) {
            file.makeDirectory();
        }
        files.insert(file.toString());
    }
    return files;
}

std::string timestampsPathFor(const std::string& raw_path)
{
    Poco::Path path(raw_path, Poco::Path::PATH_UNIX);
    path.setExtension("timestamps");
    return path.toString(Poco::Path::PATH_UNIX);
}
