#pragma once

// Owns the objects behind opaque handles (streams, events, solver handles) the way a driver does:
// whatever the program never destroyed is released with the process, not leaked.
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace gpu_host::detail {

template <typename T>
class HandleRegistry {
public:
    template <typename... Args>
    T* create(Args&&... args) {
        auto object = std::unique_ptr<T>(new T{std::forward<Args>(args)...});
        T* handle = object.get();
        std::lock_guard<std::mutex> lock(mutex_);
        objects_.emplace(handle, std::move(object));
        return handle;
    }

    bool contains(const T* handle) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return objects_.count(const_cast<T*>(handle)) != 0;
    }

    // False when the handle is not live.
    bool destroy(T* handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        return objects_.erase(handle) != 0;
    }

    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        objects_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<T*, std::unique_ptr<T>> objects_;
};

}  // namespace gpu_host::detail
