#include "server/replay_list.h"

#include <Poco/Glob.h>
#include <Poco/Path.h>

ReplayList rawFilesOfFolder(const std::string& folder)
{
    Poco::Path pattern(folder);
    pattern.makeDirectory();
    pattern.setFileName("*.raw");
    pattern.makeAbsolute();
    ReplayList files;
    Poco::Glob::glob(pattern, files, 0);
    return files;
}

std::string timestampsPathFor(const std::string& raw_path)
{
    Poco::Path path(raw_path, Poco::Path::PATH_UNIX);
    path.setExtension("timestamps");
    return path.toString(Poco::Path::PATH_UNIX);
}
