/*
 * Turns a text file of measured complex peak values into one correction factor per channel, each
 * scaling its channel's value to the first value in the file. Lines are split at colons, parsed,
 * divided into the reference and stored in channel order. Reading stops at the first bad value;
 * error then holds the reason and the coefficients may be partly filled, so callers need to check
 * error first.
 */
#include "peakval_file.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

namespace {

constexpr unsigned int kFileColumns = 16;

// File column to channel column: the file lists the receivers of /dev/awr1 to /dev/awr4, the
// channel numbering follows the capture slots /dev/awr4, /dev/awr1, /dev/awr3, /dev/awr2.
constexpr unsigned int kChannelColumn[kFileColumns] = {4, 5, 6, 7, 12, 13, 14, 15, 8, 9, 10, 11, 0, 1, 2, 3};

std::complex<float> parseField(const std::string& field)
{
    // Drops the first character unchecked, so the field must not be empty. "(3,-2)" gives 3 - 2i;
    // without a comma the one number serves as both parts, and text that is no number reads as 0.
    std::string text = field.substr(1);
    const auto close = text.find(')');
    if (close != std::string::npos) {
        text.resize(close);
    }
    const auto comma = text.find(',');
    const std::string re = comma == std::string::npos ? text : text.substr(0, comma);
    const std::string im = comma == std::string::npos ? text : text.substr(comma + 1);
    return {static_cast<float>(std::atof(re.c_str())), static_cast<float>(std::atof(im.c_str()))};
}

// reference / value in single precision, written out so both builds round alike.
std::complex<float> coefficient(std::complex<float> reference, std::complex<float> value)
{
    const float re = value.real();
    const float im = value.imag();
    // A zero norm makes the quotients non-finite, which the caller rejects. With reference 4 and
    // value 2i the norm is 4 and the result -2i, which times 2i gives 4 again.
    const float norm = re * re + im * im;
    return {(reference.real() * re + reference.imag() * im) / norm,
            (reference.imag() * re - reference.real() * im) / norm};
}

std::string location(const std::string& path, unsigned int line, unsigned int column)
{
    return path + ", line " + std::to_string(line + 1) + ", value " + std::to_string(column + 1);
}

}  // namespace

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

PeakValFile readPeakValFile(const std::string& path, unsigned int channels)
{
    PeakValFile result;
    // Channels the file does not reach keep the factor 1, which changes nothing.
    result.coefficients.assign(channels, std::complex<float>(1.0f, 0.0f));
    const unsigned int table_rows = channels / kFileColumns;

    std::ifstream in(path);
    if (!in.is_open()) {
        result.error = "Cannot read peakval file: " + path;
        return result;
    }

    std::complex<float> reference;
    bool ignored = false;
    std::string line;
    for (unsigned int row = 0; std::getline(in, line); ++row) {
        // Surplus lines are not parsed, so malformed text there leads to the warning, not to an
        // error.
        if (row >= table_rows) {
            ignored = ignored || !line.empty();
            continue;
        }
        std::size_t start = 0;
        // A colon at the end of a line ends the loop without an empty field, while two colons in a
        // row are an error. An empty line still counts as a row.
        for (unsigned int column = 0; start < line.size(); ++column) {
            auto end = line.find(':', start);
            if (end == std::string::npos) {
                end = line.size();
            }
            if (column >= kFileColumns) {
                ignored = true;
                break;
            }
            const std::string field = line.substr(start, end - start);
            if (field.empty()) {
                result.error = "Empty value in peakval file " + location(path, row, column);
                return result;
            }
            const std::complex<float> value = parseField(field);
            if (row == 0 && column == 0) {
                reference = value;
            }
            const std::complex<float> c = coefficient(reference, value);
            if (value == std::complex<float>(0.0f, 0.0f) || !std::isfinite(c.real()) || !std::isfinite(c.imag())) {
                result.error = "Invalid value " + field + " in peakval file " + location(path, row, column);
                return result;
            }
            // Column 5 of row 2 goes to channel 2 * 16 + 13 = 45.
            result.coefficients[row * kFileColumns + kChannelColumn[column]] = c;
            start = end + 1;
        }
    }
    // The loop ends alike at end of file and on a read failure; only bad() tells the failure
    // apart.
    if (in.bad()) {
        result.error = "Cannot read peakval file: " + path;
        return result;
    }
    if (ignored) {
        result.warning = "Ignoring values beyond " + std::to_string(table_rows) + " lines of " +
                         std::to_string(kFileColumns) + " in peakval file " + path;
    }
    return result;
}
