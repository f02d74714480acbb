/*
 * Turns arguments of the form --gpu-host-fail=function:nth:status into failures armed through
 * failCall. All of them are parsed before the first is armed, so a malformed one returns false
 * with nothing armed and argc and argv unchanged. On success they are removed and the other
 * arguments keep their order.
 */
#include "gpu_host/failure_arguments.h"

#include <cstring>
#include <string>
#include <vector>

#include "gpu_host/failure_injection.h"

namespace gpu_host {
namespace {

constexpr const char* prefix = "--gpu-host-fail=";

struct Failure {
    std::string function;
    unsigned int nth;
    int status;
};

bool parse(const char* text, Failure& failure)
{
    std::string value(text);
    std::size_t first = value.find(':');
    // A missing first colon carries npos over to second, so one test below catches either missing
    // colon.
    std::size_t second = first == std::string::npos ? first : value.find(':', first + 1);
    if (first == 0 || second == std::string::npos) {
        return false;
    }
    try {
        std::size_t used = 0;
        std::string nth = value.substr(first + 1, second - first - 1);
        std::string status = value.substr(second + 1);
        long long n = std::stoll(nth, &used);
        // used must reach the end, so "3x" is refused; the upper bound keeps the cast to unsigned
        // int exact.
        if (used != nth.size() || n < 1 || n > 0xffffffffLL) {
            return false;
        }
        int s = std::stoi(status, &used);
        if (used != status.size() || s == 0) {
            return false;
        }
        failure = Failure{value.substr(0, first), static_cast<unsigned int>(n), s};
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool armFailuresFromArguments(int& argc, char** argv)
{
    std::vector<Failure> failures;
    std::vector<char*> kept;
    const std::size_t prefixLength = std::strlen(prefix);
    for (int i = 0; i < argc; ++i) {
        // The program name at index 0 is always kept.
        if (i > 0 && std::strncmp(argv[i], prefix, prefixLength) == 0) {
            Failure failure;
            if (!parse(argv[i] + prefixLength, failure)) {
                return false;
            }
            failures.push_back(failure);
        } else {
            kept.push_back(argv[i]);
        }
    }
    for (const Failure& failure : failures) {
        failCall(failure.function, failure.nth, failure.status);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        argv[i] = kept[i];
    }
    argc = static_cast<int>(kept.size());
    argv[argc] = nullptr;
    return true;
}

}  // namespace gpu_host
