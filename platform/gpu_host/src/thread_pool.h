// One persistent pool of worker threads for kernel launches, FFT batches and
// large memsets and copies. The calling thread works alongside the workers, so
// a pool of one thread is just the caller.
//
// A launch waits only for the workers that joined it: a worker that is not
// scheduled in time never holds the caller up, it finds the launch over and
// skips it. Between launches workers spin briefly before they sleep, since a
// frame's launches follow each other within microseconds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace gpu_host::detail {

class ThreadPool {
public:
    using RangeFunction = void (*)(void* context, unsigned long long first, unsigned long long end);

    static ThreadPool& instance();

    // Threads that take part in run(): the workers and the caller.
    unsigned int threadCount() const { return static_cast<unsigned int>(workers.size()) + 1; }

    // Calls work over [0, count) in chunks of at most `chunk` items and returns
    // when every chunk is done. Called from a pool thread, it runs inline.
    void run(unsigned long long count, unsigned long long chunk, void* context, RangeFunction work);

    ~ThreadPool();

private:
    explicit ThreadPool(unsigned int workerCount);
    void workerLoop();
    void workOnJob();
    // Returns the generation of the next launch, or 0 when the pool stops.
    unsigned long long awaitLaunch(unsigned long long seen);

    std::vector<std::thread> workers;
    std::mutex runMutex;
    std::mutex stateMutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::atomic<unsigned long long> generation{0};
    std::atomic<bool> stopping{false};
    bool jobOpen = false;
    unsigned int joinedWorkers = 0;
    unsigned int sleepingWorkers = 0;

    unsigned long long jobCount = 0;
    unsigned long long jobChunk = 1;
    void* jobContext = nullptr;
    RangeFunction jobWork = nullptr;
    std::atomic<unsigned long long> nextItem{0};
};

}  // namespace gpu_host::detail
