/*
 * Builds FFTW plans on demand and keeps them in a map keyed by every field of the shape, so a
 * repeated shape returns the same plan. One mutex covers both the lookup and the planning. The
 * cache owns the plans, so callers must not destroy them.
 */
#include "fft_plan_cache.h"

#include <map>
#include <mutex>
#include <tuple>

namespace gpu_host::detail {
namespace {

using Key = std::tuple<std::vector<int>, int, bool, bool, bool, int>;

// Plans live for the process; they are released at its end.
struct PlanCache {
    std::map<Key, fftwf_plan> plans;
    ~PlanCache()
    {
        for (auto& entry : plans) {
            fftwf_destroy_plan(entry.second);
        }
    }
};

std::mutex planMutex;
std::map<Key, fftwf_plan>& plans()
{
    static PlanCache cache;
    return cache.plans;
}

fftwf_plan makePlan(const FftShape& shape)
{
    // FFTW's thread support has to be initialised before fftwf_plan_with_nthreads is called.
    static std::once_flag threadsReady;
    std::call_once(threadsReady, [] { fftwf_init_threads(); });

    std::size_t elements = 1;
    for (int size : shape.sizes) {
        elements *= static_cast<std::size_t>(size);
    }
    // Planning arrays with the requested alignment: FFTW's own allocation is
    // aligned, one complex element further is not.
    auto* input = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (elements + 1)));
    auto* output =
        shape.inPlace ? input : static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (elements + 1)));
    fftwf_complex* in = shape.inputAligned ? input : input + 1;
    fftwf_complex* out = shape.inPlace ? in : (shape.outputAligned ? output : output + 1);
    // This sets global planner state that lasts until changed, so it is set again for every plan,
    // under planMutex.
    fftwf_plan_with_nthreads(shape.threads);
    // FFTW_ESTIMATE plans without measuring on the arrays, and execution supplies its own, so both
    // buffers can be freed right after.
    fftwf_plan plan = fftwf_plan_dft(static_cast<int>(shape.sizes.size()), shape.sizes.data(), in, out, shape.direction,
                                     FFTW_ESTIMATE);
    if (!shape.inPlace) {
        fftwf_free(output);
    }
    fftwf_free(input);
    return plan;
}

}  // namespace

bool isFftAligned(const void* data)
{
    return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(data))) == 0;
}

fftwf_plan cachedFftPlan(const FftShape& shape)
{
    Key key{shape.sizes, shape.direction, shape.inPlace, shape.inputAligned, shape.outputAligned, shape.threads};
    // Held through makePlan as well, because FFTW's planner is not thread-safe.
    std::lock_guard<std::mutex> lock(planMutex);
    auto it = plans().find(key);
    if (it != plans().end()) {
        return it->second;
    }
    fftwf_plan plan = makePlan(shape);
    // A failed plan is not stored, so the next request for that shape tries again.
    if (plan != nullptr) {
        plans().emplace(key, plan);
    }
    return plan;
}

}  // namespace gpu_host::detail
