#pragma once

// Time-stamped lines of the power-up in trace.txt in the working directory.

// Appends "[hh:mm:ss:mmm]: " and the message (cut at 1000 bytes); the file is
// truncated by the first call of the process and stays open.
void MMWL_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same writer for mmwavelink_log.txt.
void MMWL_linkLogWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));

int MMWL_closeLogFile(void);
