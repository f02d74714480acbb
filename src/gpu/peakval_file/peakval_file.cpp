#include "peakval_file/peakval_file.h"

#include "utils/regular_file_stream.h"

#include <cmath>
#include <cstdlib>

#include <sys/stat.h>

namespace {

constexpr unsigned int kFileColumns = 16;

// File column to channel column: the file lists the receivers of /dev/awr1 to /dev/awr4, the
// channel numbering follows the capture slots /dev/awr4, /dev/awr1, /dev/awr3, /dev/awr2.
constexpr unsigned int kChannelColumn[kFileColumns] = {4, 5, 6, 7, 12, 13, 14, 15, 8, 9, 10, 11, 0, 1, 2, 3};

std::complex<float> parseField(const std::string& field)
{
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

// reference / value, worked in double so that no square of a single-precision value can
// overflow or vanish; the result is rounded once to single precision.
std::complex<float> coefficient(std::complex<float> reference, std::complex<float> value)
{
    const double re = value.real();
    const double im = value.imag();
    const double ref_re = reference.real();
    const double ref_im = reference.imag();
    const double norm = re * re + im * im;
    return {static_cast<float>((ref_re * re + ref_im * im) / norm),
            static_cast<float>((ref_im * re - ref_re * im) / norm)};
}

// A field as it may be quoted in a log line: printable ASCII kept, other bytes as \xNN, and
// no more than a short prefix of a long field.
std::string printable(const std::string& field)
{
    constexpr std::size_t kMaxQuoted = 40;
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < field.size() && i < kMaxQuoted; ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0xf];
        }
    }
    if (field.size() > kMaxQuoted) {
        text += "...";
    }
    return text;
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
    RegularFileStream in;
    in.open(path);
    if (!in.is_open()) {
        PeakValFile result;
        result.coefficients.assign(channels, std::complex<float>(1.0f, 0.0f));
        result.error = "Cannot read peakval file: " + path;
        return result;
    }
    return parsePeakValFile(in, path, channels);
}

PeakValFile parsePeakValFile(std::istream& in, const std::string& path, unsigned int channels)
{
    PeakValFile result;
    result.coefficients.assign(channels, std::complex<float>(1.0f, 0.0f));
    const unsigned int table_rows = channels / kFileColumns;

    std::complex<float> reference;
    bool ignored = false;
    unsigned int values = 0;
    std::string line;
    unsigned int row = 0;
    for (; std::getline(in, line); ++row) {
        // Every coefficient divides into the first value of the file; without it they would all be 0.
        if (row == 0 && line.empty()) {
            result.error = "No reference value in peakval file " + location(path, row, 0);
            return result;
        }
        if (row >= table_rows) {
            ignored = ignored || !line.empty();
            continue;
        }
        std::size_t start = 0;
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
            // A coefficient that is not finite, or that rounds to 0 from two nonzero values, would
            // blank or flood its channel.
            const std::complex<float> c = coefficient(reference, value);
            const std::complex<float> zero(0.0f, 0.0f);
            if (value == zero || c == zero || !std::isfinite(c.real()) || !std::isfinite(c.imag())) {
                result.error = "Invalid value " + printable(field) + " in peakval file " + location(path, row, column);
                return result;
            }
            result.coefficients[row * kFileColumns + kChannelColumn[column]] = c;
            ++values;
            start = end + 1;
        }
    }
    if (in.bad()) {
        result.error = "Cannot read peakval file: " + path;
        return result;
    }
    // An empty file calibrates nothing: a file was named, so the run must not go on uncalibrated.
    if (row == 0) {
        result.error = "No reference value in peakval file " + location(path, 0, 0);
        return result;
    }
    if (ignored) {
        result.warnings.push_back("Ignoring values beyond " + std::to_string(table_rows) + " lines of " +
                                  std::to_string(kFileColumns) + " in peakval file " + path);
    }
    // A file cut short leaves channels uncorrected; their gain and phase then bend every angle.
    const unsigned int table_values = table_rows * kFileColumns;
    if (values < table_values) {
        result.warnings.push_back("Only " + std::to_string(values) + " of " + std::to_string(table_values) +
                                  " values in peakval file " + path + ": the other channels are not calibrated");
    }
    return result;
}
