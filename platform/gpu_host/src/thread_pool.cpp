#include "thread_pool.h"

namespace gpu_host::detail {
namespace {
thread_local bool onPoolThread = false;
}

ThreadPool& ThreadPool::instance() {
    static ThreadPool pool(std::thread::hardware_concurrency() > 1 ? std::thread::hardware_concurrency() - 1 : 0);
    return pool;
}

ThreadPool::ThreadPool(unsigned int workerCount) {
    workers.reserve(workerCount);
    for (unsigned int i = 0; i < workerCount; ++i) {
        workers.emplace_back([this] { workerLoop(); });
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void ThreadPool::workOnJob() {
    for (;;) {
        unsigned long long first = nextItem.fetch_add(jobChunk, std::memory_order_relaxed);
        if (first >= jobCount) {
            return;
        }
        unsigned long long end = first + jobChunk < jobCount ? first + jobChunk : jobCount;
        jobWork(jobContext, first, end);
    }
}

void ThreadPool::workerLoop() {
    onPoolThread = true;
    unsigned long long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(stateMutex);
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping) {
                return;
            }
            seen = generation;
        }
        workOnJob();
        std::lock_guard<std::mutex> lock(stateMutex);
        if (--busyWorkers == 0) {
            finished.notify_one();
        }
    }
}

void ThreadPool::run(unsigned long long count, unsigned long long chunk, void* context, RangeFunction work) {
    if (count == 0) {
        return;
    }
    if (onPoolThread || workers.empty() || count <= chunk) {
        work(context, 0, count);
        return;
    }
    std::lock_guard<std::mutex> runLock(runMutex);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        jobCount = count;
        jobChunk = chunk;
        jobContext = context;
        jobWork = work;
        nextItem.store(0, std::memory_order_relaxed);
        busyWorkers = static_cast<unsigned int>(workers.size());
        ++generation;
    }
    wake.notify_all();
    onPoolThread = true;
    workOnJob();
    onPoolThread = false;
    std::unique_lock<std::mutex> lock(stateMutex);
    finished.wait(lock, [&] { return busyWorkers == 0; });
}

}  // namespace gpu_host::detail
