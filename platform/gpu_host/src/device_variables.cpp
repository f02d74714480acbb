/*
 * Records each registered variable's address, size and starting bytes, so that symbol checks can
 * recognise it and a reset can write those bytes back. One mutex guards the map.
 */
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "gpu_host/device_variable.h"

namespace gpu_host {
namespace {

struct Registration {
    std::size_t size;
    std::vector<unsigned char> initialBytes;
};

// Function-local statics are built on first use, so registrations from global constructors in
// other units work in whatever order those run.
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<const void*, Registration>& registry()
{
    static std::map<const void*, Registration> variables;
    return variables;
}

}  // namespace

DeviceVariable::DeviceVariable(void* address, std::size_t size)
{
    // The bytes are copied now, so the variable must already hold its initial value.
    const auto* bytes = static_cast<const unsigned char*>(address);
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[address] = Registration{size, std::vector<unsigned char>(bytes, bytes + size)};
}

namespace detail {

bool isDeviceVariable(const void* address, std::size_t size)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(address);
    // Matches only the variable's start address, not one inside it.
    return it != registry().end() && size <= it->second.size;
}

void restoreDeviceVariables()
{
    std::lock_guard<std::mutex> lock(registryMutex());
    for (auto& [address, registration] : registry()) {
        std::memcpy(const_cast<void*>(address), registration.initialBytes.data(), registration.size);
    }
}

}  // namespace detail
}  // namespace gpu_host
