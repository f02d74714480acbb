#pragma once
// The recorded raw files to replay: every "*.raw" of a folder, or one named file, in byte-wise
// order of their full paths.

#include <set>
#include <string>

using ReplayList = std::set<std::string>;

// Every entry of the folder whose name matches "*.raw", as an absolute path (a directory's with a
// trailing separator); the folder's own name is no pattern.
ReplayList rawFilesOfFolder(const std::string& folder);

// Companion of a raw file that holds one frame time per line: same path, extension "timestamps".
std::string timestampsPathFor(const std::string& raw_path);
