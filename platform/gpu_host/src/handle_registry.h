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
    T* create(Args&&... args)
    {
        auto object = std::unique_ptr<T>(new T{std::forward<Args>(args)...});
        T* handle = object.get();
        std::lock_guard<std::mutex> lock(mutex_);
        objects_.emplace(handle, std::move(object));
        return handle;
    }

    bool contains(const T* handle) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return objects_.count(const_cast<T*>(handle)) != 0;
    }

    // Applies change to the object under the lock; false when the handle is not live.
    template <typename Change>
    bool update(T* handle, Change change)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = objects_.find(handle);
        if (found == objects_.end()) {
            return false;
        }
        change(*found->second);
        return true;
    }

    // A copy of the object taken under the lock; false when the handle is not live.
    bool read(const T* handle, T& copy) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = objects_.find(const_cast<T*>(handle));
        if (found == objects_.end()) {
            return false;
        }
        copy = *found->second;
        return true;
    }

    // False when the handle is not live.
    bool destroy(T* handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return objects_.erase(handle) != 0;
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        objects_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<T*, std::unique_ptr<T>> objects_;
};

}  // namespace gpu_host::detail
