#pragma once

// The mmWave configuration file: one process-wide handle shared by every
// reader. Readers rewind it, so it stays open while the chips are configured.

#include <string>

// 0 when the file is open (also when it already was), -1 when it cannot be.
int openConfigFile(const std::string& path);

// Closes the open file; returns the result of closing it.
int closeConfigFile();

bool isConfigFileOpen();

// Trims leading and trailing white space in place and returns the text.
char* trimWhitespace(char* text);
