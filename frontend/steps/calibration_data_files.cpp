/*
 * Saves the calibration results held in the shared frontend state as text files, one hexadecimal
 * value a line, and loads them back into the same state. A save builds the whole text in memory
 * before writeWhole opens the file. A load goes through loadFile, which hands a LineReader and the
 * target record to the matching loader. The files carry no labels, so a value is known only by its
 * position: a save and its loader must keep the same line order and byte order.
 */
#include "steps/calibration_data_files.h"

#include "chip_client/frontend_state.h"
#include "chip_client/mmwl_device_map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Two bytes share one line of the file, so an odd byte count would lose its last byte here.
constexpr int kCalibrationWords = kCalibrationChunkDataBytes / 2;
// "0x" and four hexadecimal digits and the newline.
constexpr int kLineBytes = 8;

// Save and load both build the name here, so they meet at the same file: map 4 with the stem
// CalibrationData gives CalibrationData_2.txt.
std::string fileName(const char* stem, DeviceMap deviceMap)
{
    return std::string(stem) + "_" + std::to_string(MMWL_deviceIndexFromMap(deviceMap)) + ".txt";
}

// Owns the open file and holds one line at a time. number and hexAt read that line, so they may be
// called only after next or nextValue has returned true.
class LineReader {
public:
    explicit LineReader(std::FILE* file) : file_(file) {}
    ~LineReader() { std::fclose(file_); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line of at most 7 characters; false at the end of the file.
    bool next()
    {
        // The rest of a longer line is not dropped: the next call returns it as a line of its own.
        if (std::fgets(line_, sizeof line_, file_) == nullptr) {
            return false;
        }
        line_[std::strcspn(line_, "\n")] = '\0';
        return true;
    }
    // The next line that is not empty; false at the end of the file.
    bool nextValue()
    {
        while (next()) {
            if (line_[0] != '\0') {
                return true;
            }
        }
        return false;
    }
    // Base 0 lets the prefix decide: "0x0010" gives 16 and "10" gives 10. Text that is no number
    // gives 0.
    long number() const { return std::strtol(line_, nullptr, 0); }
    // At most 4 digits fit in the field with its terminator. In "0x0a1b", hexAt(2, 2) gives 0x0a
    // and hexAt(4, 2) gives 0x1b.
    long hexAt(int at, int digits) const
    {
        char field[5] = {};
        // Without this test a line shorter than the offset would be read past its terminator.
        if (std::strlen(line_) < static_cast<std::size_t>(at)) {
            return 0;
        }
        for (int k = 0; k < digits && line_[at + k] != '\0'; ++k) {
            field[k] = line_[at + k];
        }
        return std::strtol(field, nullptr, 16);
    }

private:
    std::FILE* file_;
    char line_[kLineBytes];
};

bool writeWhole(const std::string& name, const std::string& text)
{
    std::FILE* file = std::fopen(name.c_str(), "wt");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    // The close stands first so that it also happens after a failed write; the other way round, &&
    // would skip it.
    return std::fclose(file) == 0 && written;
}

// Fills the block in place, so a file that ends early leaves the values read before that point in
// the block.
bool loadCalibration(LineReader& in, CalibrationDataRecord& block)
{
    for (CalibrationDataChunk& chunk : block.chunk) {
        // An empty line where a count or an id belongs starts the chunk again.
        if (!in.nextValue()) {
            return false;
        }
        chunk.numOfChunk = static_cast<std::uint16_t>(in.number());
        if (!in.nextValue()) {
            return false;
        }
        chunk.chunkId = static_cast<std::uint16_t>(in.number());
        for (int k = 0; k < kCalibrationWords; ++k) {
            // Within the data an empty line is not skipped: it counts as one word and gives two
            // zero bytes.
            if (!in.next()) {
                return false;
            }
            // The low byte stands last in the line: "0x0a1b" puts 0x1b at 2 * k and 0x0a at 2 * k
            // + 1.
            chunk.calData[2 * k] = static_cast<std::uint8_t>(in.hexAt(4, 2));
            chunk.calData[2 * k + 1] = static_cast<std::uint8_t>(in.hexAt(2, 2));
        }
    }
    return true;
}

bool loadPhShift(LineReader& in, PhShiftCalibrationRecord& block)
{
    for (PhShiftCalibrationData& tx : block.tx) {
        if (!in.nextValue()) {
            return false;
        }
        tx.txIndex = static_cast<std::uint8_t>(in.number());
        if (!in.nextValue()) {
            return false;
        }
        tx.calibApply = static_cast<std::uint8_t>(in.number());
        for (std::uint8_t& byte : tx.observedPhShiftData) {
            if (!in.next()) {
                return false;
            }
            // The four characters include the "0x", which strtol accepts in base 16.
            byte = static_cast<std::uint8_t>(in.hexAt(0, 4));
        }
        // The file has no line for this field, so it is cleared rather than left at an old value.
        tx.reserved = 0;
    }
    return true;
}

// Reads a whole record from the named file; false when the file cannot be opened or the loader fails.
template <typename Record>
bool loadFile(const std::string& name, bool (*load)(LineReader&, Record&), Record& record)
{
    std::FILE* file = std::fopen(name.c_str(), "rt");
    if (file == nullptr) {
        return false;
    }
    // The reader closes the file on return, whether or not the loader succeeded.
    LineReader in(file);
    return load(in, record);
}

}  // namespace

std::int32_t MMWL_saveCalibDataToFile(DeviceMap deviceMap)
{
    std::string text;
    // Both header lines take 14 characters and a terminator.
    char line[16];
    for (const CalibrationDataChunk& chunk : frontendState().calibration.data.chunk) {
        std::snprintf(line, sizeof line, "0x%04x\n0x%04x\n", chunk.numOfChunk, chunk.chunkId);
        text += line;
        for (int k = 0; k < kCalibrationWords; ++k) {
            std::snprintf(line, sizeof line, "0x%02x%02x\n", chunk.calData[2 * k + 1], chunk.calData[2 * k]);
            text += line;
        }
    }
    const std::string name = fileName("CalibrationData", deviceMap);
    if (!writeWhole(name, text)) {
        std::printf("Device map %u : Error opening CalibrationData file\n\n", deviceMap);
        return -1;
    }
    return 0;
}

std::int32_t MMWL_savePhShiftCalibDataToFile(DeviceMap deviceMap)
{
    std::string text;
    char line[8];
    for (const PhShiftCalibrationData& tx : frontendState().calibration.phShift.tx) {
        std::snprintf(line, sizeof line, "0x%02x\n", tx.txIndex);
        text += line;
        std::snprintf(line, sizeof line, "0x%02x\n", tx.calibApply);
        text += line;
        for (std::uint8_t byte : tx.observedPhShiftData) {
            std::snprintf(line, sizeof line, "0x%02x\n", byte);
            text += line;
        }
    }
    const std::string name = fileName("PhShiftCalibrationData", deviceMap);
    if (!writeWhole(name, text)) {
        std::printf("Device map %u : Error opening PhShiftCalibrationData file\n\n", deviceMap);
        return -1;
    }
    return 0;
}

std::int32_t MMWL_loadCalibDataFromFile(DeviceMap deviceMap)
{
    if (!loadFile(fileName("CalibrationData", deviceMap), loadCalibration, frontendState().calibration.data)) {
        std::printf("Device map %u : CalibrationData file does not exist or Error opening the file\n\n", deviceMap);
        return -1;
    }
    return 0;
}

std::int32_t MMWL_loadPhShiftCalibDataFromFile(DeviceMap deviceMap)
{
    if (!loadFile(fileName("PhShiftCalibrationData", deviceMap), loadPhShift, frontendState().calibration.phShift)) {
        std::puts("PhShiftCalibrationData.txt does not exist or Error opening the file");
        return -1;
    }
    return 0;
}
