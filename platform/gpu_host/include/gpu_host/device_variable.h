// Registry of device variables. On the device a reset reloads the module and
// with it every device variable's initial value; here device variables are host
// globals, so each one declared through the macros of gpu_api.h records its
// initial bytes, and cudaDeviceReset writes them back. Symbol copies accept
// only registered variables, as the runtime accepts only device symbols.
#pragma once

#include <cstddef>

namespace gpu_host {

class DeviceVariable {
public:
    DeviceVariable(void* address, std::size_t size);
    DeviceVariable(const DeviceVariable&) = delete;
    DeviceVariable& operator=(const DeviceVariable&) = delete;
};

namespace detail {
bool isDeviceVariable(const void* address, std::size_t size);
void restoreDeviceVariables();
}  // namespace detail

}  // namespace gpu_host
