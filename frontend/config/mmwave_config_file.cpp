#include "config/mmwave_config_file.h"

#include "config_scanner.h"

#include "utils/regular_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

std::FILE* gConfigFile = nullptr;

constexpr std::size_t kLineBufferSize = 256;
constexpr std::size_t kFieldSize = 100;

// Copies at most size - 1 characters, so an over-long key or value is cut.
void copyBounded(char* field, const char* text, std::size_t length)
{
    const std::size_t kept = length < kFieldSize - 1 ? length : kFieldSize - 1;
    std::memcpy(field, text, kept);
    field[kept] = '\0';
}

// Splits a line into the first and the second run of characters that are not
// '='; false when there is no second run.
bool splitPair(const char* line, char* key, char* value)
{
    const char* keyStart = line + std::strspn(line, "=");
    const std::size_t keyLength = std::strcspn(keyStart, "=");
    if (keyLength == 0) {
        return false;
    }
    const char* valueStart = keyStart + keyLength;
    valueStart += std::strspn(valueStart, "=");
    const std::size_t valueLength = std::strcspn(valueStart, "=");
    if (valueLength == 0) {
        return false;
    }
    copyBounded(key, keyStart, keyLength);
    copyBounded(value, valueStart, valueLength);
    return true;
}

// Reads past the end of a line that did not fit the buffer: a line's key is
// at its start, so its tail must not be read as a line of its own.
void skipRestOfLine(const char* line, std::FILE* file)
{
    if (std::strchr(line, '\n') != nullptr) {
        return;
    }
    int c = 0;
    do {
        c = std::getc(file);
    } while (c != '\n' && c != EOF);
}

}  // namespace

int openConfigFile(const std::string& path)
{
    if (gConfigFile != nullptr) {
        return 0;
    }
    // Opened as it is now, whatever a check of the name found earlier: a FIFO would block the open and
    // a device such as /dev/zero would never let a reader reach the end of the file.
    gConfigFile = openRegularStream(path, "r");
    if (gConfigFile == nullptr) {
        std::puts("failed to open config file");
        return -1;
    }
    return 0;
}

int closeConfigFile()
{
    if (gConfigFile == nullptr) {
        return EOF;
    }
    const int result = std::fclose(gConfigFile);
    gConfigFile = nullptr;
    return result;
}

bool isConfigFileOpen()
{
    return gConfigFile != nullptr;
}

char* trimWhitespace(char* text)
{
    char* start = text;
    while (std::isspace(static_cast<unsigned char>(*start))) {
        ++start;
    }
    std::size_t length = std::strlen(start);
    while (length > 0 && std::isspace(static_cast<unsigned char>(start[length - 1]))) {
        --length;
    }
    std::memmove(text, start, length);
    text[length] = '\0';
    return text;
}

void scanConfigFile(const std::function<bool(const ConfigPair&)>& onPair)
{
    if (gConfigFile == nullptr) {
        return;
    }
    std::rewind(gConfigFile);
    char line[kLineBufferSize];
    char key[kFieldSize];
    char value[kFieldSize];
    while (std::fgets(line, sizeof line, gConfigFile) != nullptr) {
        skipRestOfLine(line, gConfigFile);
        if (line[0] == '#' || line[0] == '\n') {
            continue;
        }
        if (!splitPair(line, key, value)) {
            continue;
        }
        trimWhitespace(value);
        if (onPair(ConfigPair{key, value})) {
            return;
        }
    }
}
