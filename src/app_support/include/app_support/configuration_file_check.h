#pragma once
// Anything the application framework loads as a configuration file must be a regular file the process
// can read: its parsers read a directory for ever, and an unreadable file would be skipped unnoticed.

#include <Poco/Path.h>

#include <functional>
#include <string>

// Empty when path names a readable regular file; otherwise the message that refuses it.
std::string configurationFileProblem(const std::string& path);

// The same for the default configuration files the framework would load for an executable named
// baseName, found with the framework's own search (findFile); empty when none is refused.
std::string defaultConfigurationFileProblem(const std::string& baseName,
                                            const std::function<bool(Poco::Path&)>& findFile);
