/*
 * Spreads a range of items over persistent threads and the caller. run publishes a job under
 * stateMutex and raises generation; workers leave awaitLaunch, join if the job is still open and
 * claim chunks in workOnJob, as the caller does. The caller then closes the job and waits for
 * joinedWorkers to reach zero, so no worker reads the job fields when the next launch rewrites
 * them. runMutex admits one launch at a time.
 */
#include "thread_pool.h"

namespace gpu_host::detail {
namespace {

// Also true on the caller during its own share, so a nested run goes inline instead of locking
// runMutex twice.
thread_local bool onPoolThread = false;

// About 20 to 100 microseconds of polling, depending on the processor's pause.
constexpr int spinRounds = 2000;

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

ThreadPool& ThreadPool::instance()
{
    // hardware_concurrency may return 0, and subtracting 1 from that would wrap. Eight threads
    // give seven workers plus the caller.
    static ThreadPool pool(std::thread::hardware_concurrency() > 1 ? std::thread::hardware_concurrency() - 1 : 0);
    return pool;
}

ThreadPool::ThreadPool(unsigned int workerCount)
{
    workers.reserve(workerCount);
    for (unsigned int i = 0; i < workerCount; ++i) {
        workers.emplace_back([this] { workerLoop(); });
    }
}

ThreadPool::~ThreadPool()
{
    {
        // Without the lock, a worker between its test and its sleep could miss the wake-up.
        std::lock_guard<std::mutex> lock(stateMutex);
        stopping.store(true);
    }
    wake.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void ThreadPool::workOnJob()
{
    for (;;) {
        // Each claim is unique: count 10 and chunk 4 give [0, 4), [4, 8) and [8, 10).
        unsigned long long first = nextItem.fetch_add(jobChunk, std::memory_order_relaxed);
        if (first >= jobCount) {
            return;
        }
        unsigned long long end = first + jobChunk < jobCount ? first + jobChunk : jobCount;
        jobWork(jobContext, first, end);
    }
}

unsigned long long ThreadPool::awaitLaunch(unsigned long long seen)
{
    for (int i = 0; i < spinRounds && generation.load(std::memory_order_acquire) == seen; ++i) {
        cpuRelax();
    }
    std::unique_lock<std::mutex> lock(stateMutex);
    ++sleepingWorkers;
    wake.wait(lock, [&] { return stopping.load() || generation.load() != seen; });
    --sleepingWorkers;
    return stopping.load() ? 0 : generation.load();
}

void ThreadPool::workerLoop()
{
    onPoolThread = true;
    unsigned long long seen = 0;
    for (;;) {
        seen = awaitLaunch(seen);
        if (seen == 0) {
            return;
        }
        std::unique_lock<std::mutex> lock(stateMutex);
        // A launch that ended before this worker woke is skipped; one opened
        // since is joined, and `seen` moves on to it.
        if (!jobOpen) {
            continue;
        }
        seen = generation.load();
        // Counted under the same lock that showed the job open, so the caller cannot miss this
        // worker.
        ++joinedWorkers;
        lock.unlock();
        workOnJob();
        lock.lock();
        if (--joinedWorkers == 0 && !jobOpen) {
            finished.notify_one();
        }
    }
}

void ThreadPool::run(unsigned long long count, unsigned long long chunk, void* context, RangeFunction work)
{
    if (count == 0) {
        return;
    }
    if (onPoolThread || workers.empty() || count <= chunk) {
        work(context, 0, count);
        return;
    }
    std::lock_guard<std::mutex> runLock(runMutex);
    bool sleepers = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        jobCount = count;
        jobChunk = chunk;
        jobContext = context;
        jobWork = work;
        nextItem.store(0, std::memory_order_relaxed);
        jobOpen = true;
        generation.fetch_add(1, std::memory_order_release);
        // Spinning workers notice generation themselves; only sleepers need a notification.
        sleepers = sleepingWorkers != 0;
    }
    if (sleepers) {
        wake.notify_all();
    }
    onPoolThread = true;
    workOnJob();
    onPoolThread = false;
    std::unique_lock<std::mutex> lock(stateMutex);
    // Closed before waiting, so no latecomer can join.
    jobOpen = false;
    finished.wait(lock, [&] { return joinedWorkers == 0; });
}

}  // namespace gpu_host::detail
