// cuFFT plans over FFTW. A batch runs as a loop of single transforms spread
// over the thread pool. With a store callback each transform goes into a small
// per-thread buffer that stays in cache, and the callback receives every
// element with its offset over the whole batch, as cuFFT calls it.
#include <fftw3.h>

#include <map>
#include <mutex>

#include "fft_plan_cache.h"
#include "gpu_host/fast_paths.h"
#include "gpu_host/fft_callbacks.h"
#include "reset.h"
#include "status.h"
#include "streams.h"
#include "thread_pool.h"

using namespace gpu_host::detail;
using gpu_host::DirectStore;

namespace {

// State behind one cufftHandle. An entry becomes executable only once makePlan has set made along
// with the sizes, the element count of a single transform and the batch. The callback fields are
// set separately by cufftXtSetCallback, and makePlan leaves them alone.
struct Plan {
    bool made = false;
    std::vector<int> sizes;
    std::size_t elements = 0;
    unsigned long long batch = 0;
    cufftCallbackStoreC store = nullptr;
    DirectStore directStore = nullptr;
    void* callerInfo = nullptr;
};

// Guards planTable and nextHandle. cufftExecC2C holds it only while copying a Plan, so running
// transforms do not block other plan calls.
std::mutex planTableMutex;
std::map<cufftHandle, Plan> planTable;
cufftHandle nextHandle = 1;

// A single transform this large is worth FFTW's own threads when the batch is
// too small to keep the pool busy.
constexpr std::size_t threadedTransformElements = 1 << 16;
// Below this many elements in all, the batch runs on the calling thread.
constexpr unsigned long long inlineElements = 1 << 15;

// A buffer that only grows, up to the largest request of its thread. Growing does not copy, so
// earlier contents and pointers are lost. capacity counts complex elements, not bytes.
struct Scratch {
    fftwf_complex* data = nullptr;
    std::size_t capacity = 0;
    ~Scratch() { fftwf_free(data); }
    fftwf_complex* reserve(std::size_t elements)
    {
        if (elements > capacity) {
            fftwf_free(data);
            data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * elements));
            capacity = elements;
        }
        return data;
    }
};
thread_local Scratch scratch;

// What one cufftExecC2C call shares with the threads running its items. It borrows the plan copy
// and the caller's arrays, so they must outlive the run.
struct Execution {
    const Plan* plan;
    fftwf_complex* input;
    fftwf_complex* output;
    // Plans for even and odd items: with an odd item size their alignment alternates.
    fftwf_plan itemPlans[2];
    DirectStore directStore;  // null: the callback is called through its pointer
};

// Accepts single-precision complex transforms of rank 1 to 3 in packed layout and fills sizes for
// makePlan. Known types other than C2C give CUFFT_NOT_SUPPORTED, unknown values
// CUFFT_INVALID_TYPE.
cufftResult checkedLayout(int rank, const int* n, const int* inembed, int istride, int idist, const int* onembed,
                          int ostride, int odist, cufftType type, int batch, std::vector<int>& sizes)
{
    if (type != CUFFT_C2C) {
        bool known =
            type == CUFFT_R2C || type == CUFFT_C2R || type == CUFFT_D2Z || type == CUFFT_Z2D || type == CUFFT_Z2Z;
        return known ? CUFFT_NOT_SUPPORTED : CUFFT_INVALID_TYPE;
    }
    if (rank < 1 || rank > 3 || n == nullptr || batch < 1) {
        return CUFFT_INVALID_SIZE;
    }
    sizes.assign(n, n + rank);
    long long elements = 1;
    for (int size : sizes) {
        if (size < 1) {
            return CUFFT_INVALID_SIZE;
        }
        elements *= size;
    }
    // Only the packed layout: no embedding, or an embedding that is packed.
    auto packed = [&](const int* embed, int stride, int dist) {
        // Without an embedding, stride and dist are ignored, which is why createAndMake can pass a
        // dist of 0.
        if (embed == nullptr) {
            return true;
        }
        // embed[0] is skipped because it does not affect where elements lie. For n = {4, 8}, an
        // embedding of {4, 8} with stride 1 and dist 32 is packed, while embed[1] = 10 would leave
        // gaps between rows.
        for (int i = 1; i < rank; ++i) {
            if (embed[i] != n[i]) {
                return false;
            }
        }
        return stride == 1 && dist == elements;
    };
    if (!packed(inembed, istride, idist) || !packed(onembed, ostride, odist)) {
        return CUFFT_NOT_SUPPORTED;
    }
    return CUFFT_SUCCESS;
}

// Runs items [first, end) of the Execution in context. Threads may run separate ranges at once,
// since they only read the Execution and each has its own scratch.
void runItems(void* context, unsigned long long first, unsigned long long end)
{
    auto& run = *static_cast<Execution*>(context);
    const Plan& plan = *run.plan;
    for (unsigned long long item = first; item < end; ++item) {
        fftwf_complex* in = run.input + item * plan.elements;
        // The parity of the batch-wide index picks the plan, so a range may start at any item.
        // Items of 15 elements lie 120 bytes apart: if item 0 sits on a 16-byte boundary, item 1
        // misses it and item 2, at 240, is back on one.
        fftwf_plan itemPlan = run.itemPlans[item & 1];
        if (plan.store == nullptr) {
            fftwf_execute_dft(itemPlan, in, run.output + item * plan.elements);
            continue;
        }
        fftwf_complex* transformed = scratch.reserve(plan.elements);
        fftwf_execute_dft(itemPlan, in, transformed);
        // Callbacks get the base of the whole output plus a batch-wide offset: with 256 elements
        // per item, element 5 of item 3 has offset 773.
        const std::size_t offset = item * plan.elements;
        if (run.directStore != nullptr) {
            run.directStore(run.output, offset, reinterpret_cast<const cufftComplex*>(transformed), plan.elements,
                            plan.callerInfo);
            continue;
        }
        for (std::size_t k = 0; k < plan.elements; ++k) {
            plan.store(run.output, offset + k, cufftComplex{transformed[k][0], transformed[k][1]}, plan.callerInfo,
                       nullptr);
        }
    }
}

// Fills an entry that createHandle has made. The layout is checked before locking, yet an unknown
// handle is reported ahead of a bad layout. A failure leaves the entry unchanged.
cufftResult makePlan(cufftHandle handle, int rank, int* n, int* inembed, int istride, int idist, int* onembed,
                     int ostride, int odist, cufftType type, int batch)
{
    std::vector<int> sizes;
    cufftResult layout = checkedLayout(rank, n, inembed, istride, idist, onembed, ostride, odist, type, batch, sizes);
    std::lock_guard<std::mutex> lock(planTableMutex);
    auto it = planTable.find(handle);
    if (it == planTable.end()) {
        return CUFFT_INVALID_PLAN;
    }
    if (layout != CUFFT_SUCCESS) {
        return layout;
    }
    Plan& plan = it->second;
    plan.made = true;
    plan.elements = 1;
    for (int size : sizes) {
        plan.elements *= static_cast<std::size_t>(size);
    }
    plan.sizes = std::move(sizes);
    plan.batch = static_cast<unsigned long long>(batch);
    return CUFFT_SUCCESS;
}

// Numbers rise and are not given back by eraseHandle or destroyAllFftPlans, so a stale handle does
// not reach a newer plan.
cufftHandle createHandle()
{
    std::lock_guard<std::mutex> lock(planTableMutex);
    cufftHandle handle = nextHandle++;
    planTable.emplace(handle, Plan{});
    return handle;
}

void eraseHandle(cufftHandle handle)
{
    std::lock_guard<std::mutex> lock(planTableMutex);
    planTable.erase(handle);
}

// The caller's handle is written only on success; on failure the new entry is removed again.
cufftResult createAndMake(cufftHandle* plan, int rank, int* n, cufftType type, int batch)
{
    if (plan == nullptr) {
        return CUFFT_INVALID_VALUE;
    }
    cufftHandle handle = createHandle();
    cufftResult result = makePlan(handle, rank, n, nullptr, 1, 0, nullptr, 1, 0, type, batch);
    if (result != CUFFT_SUCCESS) {
        eraseHandle(handle);
        return result;
    }
    *plan = handle;
    return CUFFT_SUCCESS;
}

}  // namespace

namespace gpu_host::detail {

namespace {
std::mutex directStoreMutex;
// Built at first use, so a registration made during static initialisation would still find a
// constructed table.
std::map<cufftCallbackStoreC, DirectStore>& directStores()
{
    static std::map<cufftCallbackStoreC, DirectStore> table;
    return table;
}
}  // namespace

void registerDirectStore(cufftCallbackStoreC callback, DirectStore direct)
{
    std::lock_guard<std::mutex> lock(directStoreMutex);
    directStores()[callback] = direct;
}

DirectStore directStoreOf(cufftCallbackStoreC callback)
{
    std::lock_guard<std::mutex> lock(directStoreMutex);
    auto it = directStores().find(callback);
    return it != directStores().end() ? it->second : nullptr;
}

// Drops the handles with their callbacks; the FFTW plans stay in the process-wide cache.
void destroyAllFftPlans()
{
    std::lock_guard<std::mutex> lock(planTableMutex);
    planTable.clear();
}
}  // namespace gpu_host::detail

cufftResult cufftCreate(cufftHandle* handle)
{
    // An injected failure returns before arguments are looked at or state changes, here and in the
    // other cufft calls below.
    if (cufftResult injected = injectedFftResult("cufftCreate")) {
        return injected;
    }
    if (handle == nullptr) {
        return CUFFT_INVALID_VALUE;
    }
    *handle = createHandle();
    return CUFFT_SUCCESS;
}

cufftResult cufftPlan1d(cufftHandle* plan, int nx, cufftType type, int batch)
{
    if (cufftResult injected = injectedFftResult("cufftPlan1d")) {
        return injected;
    }
    // The parameter serves as a one-element size array; makePlan copies it, so no pointer to it
    // remains.
    return createAndMake(plan, 1, &nx, type, batch);
}

cufftResult cufftPlan2d(cufftHandle* plan, int nx, int ny, cufftType type)
{
    if (cufftResult injected = injectedFftResult("cufftPlan2d")) {
        return injected;
    }
    int sizes[2] = {nx, ny};
    return createAndMake(plan, 2, sizes, type, 1);
}

cufftResult cufftPlanMany(cufftHandle* plan, int rank, int* n, int* inembed, int istride, int idist, int* onembed,
                          int ostride, int odist, cufftType type, int batch)
{
    if (cufftResult injected = injectedFftResult("cufftPlanMany")) {
        return injected;
    }
    if (plan == nullptr) {
        return CUFFT_INVALID_VALUE;
    }
    cufftHandle handle = createHandle();
    cufftResult result = makePlan(handle, rank, n, inembed, istride, idist, onembed, ostride, odist, type, batch);
    if (result != CUFFT_SUCCESS) {
        eraseHandle(handle);
        return result;
    }
    *plan = handle;
    return CUFFT_SUCCESS;
}

cufftResult cufftMakePlanMany(cufftHandle plan, int rank, int* n, int* inembed, int istride, int idist, int* onembed,
                              int ostride, int odist, cufftType type, int batch, std::size_t* workSize)
{
    if (cufftResult injected = injectedFftResult("cufftMakePlanMany")) {
        return injected;
    }
    cufftResult result = makePlan(plan, rank, n, inembed, istride, idist, onembed, ostride, odist, type, batch);
    // The caller has no work area to provide, so the reported size is 0.
    if (result == CUFFT_SUCCESS && workSize != nullptr) {
        *workSize = 0;
    }
    return result;
}

cufftResult cufftSetStream(cufftHandle plan, cudaStream_t stream)
{
    if (cufftResult injected = injectedFftResult("cufftSetStream")) {
        return injected;
    }
    // The stream is checked but not stored, so it has no influence on a later cufftExecC2C.
    if (!isValidStream(stream)) {
        return CUFFT_INVALID_VALUE;
    }
    std::lock_guard<std::mutex> lock(planTableMutex);
    return planTable.count(plan) != 0 ? CUFFT_SUCCESS : CUFFT_INVALID_PLAN;
}

cufftResult cufftXtSetCallback(cufftHandle plan, void** callback_routine, cufftXtCallbackType cbType,
                               void** caller_info)
{
    if (cufftResult injected = injectedFftResult("cufftXtSetCallback")) {
        return injected;
    }
    std::lock_guard<std::mutex> lock(planTableMutex);
    auto it = planTable.find(plan);
    if (it == planTable.end()) {
        return CUFFT_INVALID_PLAN;
    }
    if (callback_routine == nullptr || callback_routine[0] == nullptr) {
        return CUFFT_INVALID_VALUE;
    }
    if (cbType != CUFFT_CB_ST_COMPLEX) {
        return CUFFT_NOT_SUPPORTED;
    }
    it->second.store = reinterpret_cast<cufftCallbackStoreC>(callback_routine[0]);
    // Looked up once here, so a direct store registered later does not reach this plan until its
    // callback is set again. This takes directStoreMutex while planTableMutex is held; code
    // needing both must keep that order.
    it->second.directStore = directStoreOf(it->second.store);
    it->second.callerInfo = caller_info != nullptr ? caller_info[0] : nullptr;
    return CUFFT_SUCCESS;
}

cufftResult cufftExecC2C(cufftHandle plan, cufftComplex* idata, cufftComplex* odata, int direction)
{
    if (cufftResult injected = injectedFftResult("cufftExecC2C")) {
        return injected;
    }
    // Working on a copy lets the lock go before the transforms start, and another thread may then
    // destroy or remake the plan without disturbing this run.
    Plan copy;
    {
        std::lock_guard<std::mutex> lock(planTableMutex);
        auto it = planTable.find(plan);
        if (it == planTable.end() || !it->second.made) {
            return CUFFT_INVALID_PLAN;
        }
        copy = it->second;
    }
    if (idata == nullptr || odata == nullptr || (direction != CUFFT_FORWARD && direction != CUFFT_INVERSE)) {
        return CUFFT_INVALID_VALUE;
    }
    ThreadPool& pool = ThreadPool::instance();
    // Two items of 65536 elements on a pool of 8 threads would leave 6 idle, so the items run one
    // after another on the calling thread and FFTW splits each over 8 threads.
    bool fewLargeItems = copy.batch < pool.threadCount() && copy.elements >= threadedTransformElements;
    Execution run{&copy,
                  reinterpret_cast<fftwf_complex*>(idata),
                  reinterpret_cast<fftwf_complex*>(odata),
                  {},
                  gpu_host::fastPaths() ? copy.directStore : nullptr};
    // Planning items 0 and 1 covers the whole batch, because later items repeat the alignment of
    // the one with the same parity.
    for (unsigned long long item = 0; item < 2 && item < copy.batch; ++item) {
        fftwf_complex* in = run.input + item * copy.elements;
        bool toScratch = copy.store != nullptr;
        fftwf_complex* out = run.output + item * copy.elements;
        // With a callback the transform lands in scratch, which comes from fftwf_malloc, so it
        // counts as out of place and aligned whatever odata is.
        FftShape shape{copy.sizes,
                       direction,
                       !toScratch && in == out,
                       isFftAligned(in),
                       toScratch || isFftAligned(out),
                       fewLargeItems ? static_cast<int>(pool.threadCount()) : 1};
        run.itemPlans[item] = cachedFftPlan(shape);
        if (run.itemPlans[item] == nullptr) {
            return CUFFT_INTERNAL_ERROR;
        }
    }
    if (copy.batch == 1) {
        run.itemPlans[1] = run.itemPlans[0];
    }
    if (fewLargeItems || copy.batch * copy.elements < inlineElements) {
        runItems(&run, 0, copy.batch);
    } else {
        // About four chunks per thread even out uneven progress: 1000 items on 8 threads give
        // chunks of 31. Batches smaller than four times the thread count would give 0, hence the
        // minimum of 1.
        unsigned long long chunk = copy.batch / (4ull * pool.threadCount());
        pool.run(copy.batch, chunk > 0 ? chunk : 1, &run, runItems);
    }
    return CUFFT_SUCCESS;
}

// Forgets the handle only; cached FFTW plans remain for other plans of the same shape.
cufftResult cufftDestroy(cufftHandle plan)
{
    if (cufftResult injected = injectedFftResult("cufftDestroy")) {
        return injected;
    }
    std::lock_guard<std::mutex> lock(planTableMutex);
    return planTable.erase(plan) != 0 ? CUFFT_SUCCESS : CUFFT_INVALID_PLAN;
}
