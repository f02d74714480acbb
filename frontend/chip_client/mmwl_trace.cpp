/*
 * Writes time-stamped messages to two text files, the client's trace and the link log. Both
 * writers pass their own static handle to a shared helper, which opens the file at the first
 * message and keeps it open.
 */
#include "chip_client/mmwl_trace.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kMessageBytes = 1000;

std::FILE* gTraceFile = nullptr;
std::FILE* gLinkLogFile = nullptr;
// A log file of its own that nothing opens; closed by MMWL_closeLogFile.
std::FILE* gLogFile = nullptr;

// The handle comes by reference so that a file opened here is kept for later calls. After a failed
// open it stays null, and the next message tries again.
void writeLine(std::FILE*& file, const char* name, const char* format, va_list args)
{
    char message[kMessageBytes];
    // Text beyond 999 characters is cut.
    std::vsnprintf(message, sizeof message, format, args);
    if (file == nullptr) {
        file = std::fopen(name, "w");
        if (file == nullptr) {
            std::printf("Could not open %s for writing\n", name);
            return;
        }
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    std::fprintf(file, "[%02d:%02d:%02d:%03d]: %s", local.tm_hour, local.tm_min, local.tm_sec,
                 static_cast<int>(now.tv_nsec / 1000000), message);
    std::fflush(file);
}

}  // namespace

void MMWL_trace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(gTraceFile, "trace.txt", format, args);
    va_end(args);
}

void MMWL_linkLogWrite(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(gLinkLogFile, "mmwavelink_log.txt", format, args);
    va_end(args);
}

int MMWL_closeLogFile(void)
{
    if (gLogFile != nullptr) {
        std::fclose(gLogFile);
        gLogFile = nullptr;
    }
    return 0;
}
