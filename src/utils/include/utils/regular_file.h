#pragma once
// Files that dsp_server reads by a name it was given (recordings, their timestamps, the calibration
// file) are read only when they are regular files. A FIFO blocks its open until a writer comes, a
// device such as /dev/zero reads without end and a directory reads nothing; none of them is opened
// in a way that could block, and the check is made on the descriptor that is then read.

#include <string>

// A read-only, close-on-exec descriptor of path when it names a regular file (symbolic links
// followed); -1 when it does not open or names anything else.
int openRegularFile(const std::string& path);
