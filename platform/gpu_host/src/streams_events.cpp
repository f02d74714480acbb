// Streams and events. Work runs when it is enqueued, so a stream is only a
// handle to validate, and an event records the wall-clock time at which
// everything enqueued before it had finished.
#include <chrono>

#include "handle_registry.h"
#include "status.h"
#include "streams.h"

// The type behind cudaStream_t. It holds no queue, because work has already finished when the
// enqueuing call returns.
struct CUstream_st {
    unsigned int flags;
};

struct CUevent_st {
    unsigned int flags;
    bool recorded;
    // Means something only while recorded is true. The steady clock never runs backwards, so
    // differences survive changes to the system time.
    std::chrono::steady_clock::time_point time;
};

using namespace gpu_host::detail;

namespace {

// A stream or event handle is live as long as its registry holds it. Lookups go through the
// registries rather than through the pointer, which may be stale.
HandleRegistry<CUstream_st> streams;
HandleRegistry<CUevent_st> events;

bool isLiveEvent(cudaEvent_t event)
{
    return events.contains(event);
}

// Reserved handle values that CUDA defines as the numbers 1 and 2. They point to no object and
// must never be dereferenced.
const auto legacyStream = reinterpret_cast<cudaStream_t>(0x1);
const auto perThreadStream = reinterpret_cast<cudaStream_t>(0x2);

}  // namespace

namespace gpu_host::detail {

bool isValidStream(cudaStream_t stream)
{
    // The built-in handles are not created through the registry, so they have to be accepted
    // before it is asked.
    if (stream == nullptr || stream == legacyStream || stream == perThreadStream) {
        return true;
    }
    return streams.contains(stream);
}

void destroyAllStreamsAndEvents()
{
    streams.clear();
    events.clear();
}

}  // namespace gpu_host::detail

namespace {

cudaError_t createStream(cudaStream_t* stream, unsigned int flags)
{
    // cudaStreamNonBlocking is the only bit accepted; zero, the default, passes as well.
    if (stream == nullptr || (flags & ~static_cast<unsigned int>(cudaStreamNonBlocking)) != 0) {
        return recordError(cudaErrorInvalidValue);
    }
    *stream = streams.create(flags);
    return cudaSuccess;
}

// A new event starts unrecorded with an empty time, and cudaEventElapsedTime refuses it until
// cudaEventRecord has run.
cudaError_t createEvent(cudaEvent_t* event, unsigned int flags)
{
    constexpr unsigned int known = cudaEventBlockingSync | cudaEventDisableTiming;
    if (event == nullptr || (flags & ~known) != 0) {
        return recordError(cudaErrorInvalidValue);
    }
    *event = events.create(flags, false, std::chrono::steady_clock::time_point{});
    return cudaSuccess;
}

}  // namespace

cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags)
{
    if (cudaError_t injected = injectedRuntimeError("cudaStreamCreateWithFlags")) {
        return injected;
    }
    return createStream(stream, flags);
}

cudaError_t cudaStreamCreate(cudaStream_t* stream)
{
    if (cudaError_t injected = injectedRuntimeError("cudaStreamCreate")) {
        return injected;
    }
    return createStream(stream, cudaStreamDefault);
}

cudaError_t cudaStreamDestroy(cudaStream_t stream)
{
    if (cudaError_t injected = injectedRuntimeError("cudaStreamDestroy")) {
        return injected;
    }
    // Asks the registry directly, without the exception isValidStream makes for the built-in
    // handles.
    if (!streams.destroy(stream)) {
        return recordError(cudaErrorInvalidResourceHandle);
    }
    return cudaSuccess;
}

cudaError_t cudaStreamSynchronize(cudaStream_t stream)
{
    if (cudaError_t injected = injectedRuntimeError("cudaStreamSynchronize")) {
        return injected;
    }
    // There is nothing to wait for, since streams run their work as it is enqueued. Only the
    // handle can be wrong.
    return isValidStream(stream) ? cudaSuccess : recordError(cudaErrorInvalidResourceHandle);
}

cudaError_t cudaStreamQuery(cudaStream_t stream)
{
    if (cudaError_t injected = injectedRuntimeError("cudaStreamQuery")) {
        return injected;
    }
    // A valid stream is always idle, so callers never see cudaErrorNotReady unless a test injects
    // it.
    return isValidStream(stream) ? cudaSuccess : recordError(cudaErrorInvalidResourceHandle);
}

cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags)
{
    if (cudaError_t injected = injectedRuntimeError("cudaEventCreateWithFlags")) {
        return injected;
    }
    return createEvent(event, flags);
}

cudaError_t cudaEventCreate(cudaEvent_t* event)
{
    if (cudaError_t injected = injectedRuntimeError("cudaEventCreate")) {
        return injected;
    }
    return createEvent(event, cudaEventDefault);
}

cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream)
{
    if (cudaError_t injected = injectedRuntimeError("cudaEventRecord")) {
        return injected;
    }
    if (!isValidStream(stream)) {
        return recordError(cudaErrorInvalidResourceHandle);
    }
    // Under the registry's lock: another thread may read the event's time or destroy it meanwhile.
    const auto now = std::chrono::steady_clock::now();
    // The time was taken before entering the lock, so waiting for the lock does not count towards
    // it. Recording again replaces the earlier time. update returns false if the event is not
    // live, for instance because another thread has destroyed it.
    bool live = events.update(event, [now](CUevent_st& e) {
        e.recorded = true;
        e.time = now;
    });
    return live ? cudaSuccess : recordError(cudaErrorInvalidResourceHandle);
}

cudaError_t cudaEventSynchronize(cudaEvent_t event)
{
    if (cudaError_t injected = injectedRuntimeError("cudaEventSynchronize")) {
        return injected;
    }
    // Succeeds for an event that was never recorded too, as no work can be pending on it.
    // cudaEventQuery behaves the same way.
    return isLiveEvent(event) ? cudaSuccess : recordError(cudaErrorInvalidResourceHandle);
}

cudaError_t cudaEventQuery(cudaEvent_t event)
{
    if (cudaError_t injected = injectedRuntimeError("cudaEventQuery")) {
        return injected;
    }
    return isLiveEvent(event) ? cudaSuccess : recordError(cudaErrorInvalidResourceHandle);
}

// Gives the time from start to end in milliseconds, fractions included: recordings at 10.0 ms and
// 12.5 ms give 2.5. The result is negative if end was recorded before start.
cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end)
{
    if (cudaError_t injected = injectedRuntimeError("cudaEventElapsedTime")) {
        return injected;
    }
    if (ms == nullptr) {
        return recordError(cudaErrorInvalidValue);
    }
    // Local copies, so the checks and the subtraction below work on fixed values even if another
    // thread records or destroys the events meanwhile.
    CUevent_st first{};
    CUevent_st last{};
    // The order matters: the copies are inspected only after both reads have succeeded. Joining
    // the flags with | refuses the pair if either event was created with timing disabled.
    if (!events.read(start, first) || !events.read(end, last) || !first.recorded || !last.recorded ||
        ((first.flags | last.flags) & cudaEventDisableTiming) != 0) {
        return recordError(cudaErrorInvalidResourceHandle);
    }
    *ms = std::chrono::duration<float, std::milli>(last.time - first.time).count();
    return cudaSuccess;
}

cudaError_t cudaEventDestroy(cudaEvent_t event)
{
    if (cudaError_t injected = injectedRuntimeError("cudaEventDestroy")) {
        return injected;
    }
    if (!events.destroy(event)) {
        return recordError(cudaErrorInvalidResourceHandle);
    }
    return cudaSuccess;
}
