/*
 * Makes a chosen later call of a named function report an error status. failCall queues entries,
 * and injectedStatus counts down the matching ones at each query and returns the status of one
 * that runs out. The atomic flag tells whether the list holds entries, so queries with nothing
 * armed skip the mutex.
 */
#include "gpu_host/failure_injection.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace gpu_host {
namespace {

struct ArmedFailure {
    std::string function;
    unsigned int remaining;
    int status;
};

std::mutex armedMutex;
std::vector<ArmedFailure> armed;
std::atomic<bool> anyArmed{false};

}  // namespace

void failCall(const std::string& function, unsigned int nth, int status)
{
    if (nth == 0 || status == 0) {
        throw std::invalid_argument("failCall needs nth >= 1 and a non-zero status");
    }
    std::lock_guard<std::mutex> lock(armedMutex);
    armed.push_back({function, nth, status});
    anyArmed.store(true);
}

void clearCallFailures()
{
    std::lock_guard<std::mutex> lock(armedMutex);
    armed.clear();
    anyArmed.store(false);
}

namespace detail {

int injectedStatus(const char* function)
{
    if (!anyArmed.load(std::memory_order_relaxed)) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(armedMutex);
    int status = 0;
    for (auto it = armed.begin(); it != armed.end();) {
        // With nth 3 the counter goes 2, 1, 0, so the third matching call fails and the entry is
        // gone. If several entries run out together, the first armed wins.
        if (it->function == function && --it->remaining == 0) {
            if (status == 0) {
                status = it->status;
            }
            it = armed.erase(it);
        } else {
            ++it;
        }
    }
    anyArmed.store(!armed.empty());
    return status;
}

}  // namespace detail
}  // namespace gpu_host
