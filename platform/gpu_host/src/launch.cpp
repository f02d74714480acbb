/*
 * Validates kernel launches and runs their grids on the CPU. Each run function packs its arguments
 * into a GridWork and passes distribute a range function, which runs inline for small grids and
 * over the thread pool otherwise. Plain grids are split into rows of threads, cooperative ones
 * into whole blocks whose threads run as fibers so that they can wait at barriers.
 */
#include "gpu_host/launch.h"

#include <cstdio>
#include <cstdlib>

#include "fiber.h"
#include "status.h"
#include "streams.h"
#include "thread_pool.h"

namespace gpu_host::detail {
namespace {

// Below this many grid threads the pool's wake-up costs more than the work.
constexpr unsigned long long inlineThreads = 16384;

// Lives on the launching call's stack while ranges use it. Only one of rows and thread is set,
// depending on the run function.
struct GridWork {
    dim3 grid;
    dim3 block;
    void* launch;
    RowRangeFunction rows;
    ThreadFunction thread;
};

unsigned long long blockCount(const dim3& grid)
{
    // Widening first keeps the product out of 32 bits: a grid of 100000 x 50000 x 1 has 5 billion
    // blocks.
    return static_cast<unsigned long long>(grid.x) * grid.y * grid.z;
}

unsigned long long threadsPerBlock(const dim3& block)
{
    return static_cast<unsigned long long>(block.x) * block.y * block.z;
}

// Runs items [0, items) of a grid of `threads` threads, over the pool when it is large enough.
void distribute(GridWork& work, unsigned long long items, unsigned long long threads, ThreadPool::RangeFunction run)
{
    if (threads < inlineThreads) {
        run(&work, 0, items);
        return;
    }
    ThreadPool& pool = ThreadPool::instance();
    unsigned long long chunk = items / (4ull * pool.threadCount());
    pool.run(items, chunk > 0 ? chunk : 1, &work, run);
}

// Called at the start of each range, on the thread that runs it, before any kernel code reads the
// dimensions.
void enterGrid(const GridWork& work)
{
    gridDim = work.grid;
    blockDim = work.block;
}

}  // namespace

bool acceptLaunch(const dim3& grid, const dim3& block, cudaStream_t stream)
{
    if (injectedRuntimeError("cudaLaunchKernel") != cudaSuccess) {
        return false;
    }
    bool gridOk =
        grid.x >= 1 && grid.y >= 1 && grid.z >= 1 && grid.x <= 0x7fffffffu && grid.y <= 65535 && grid.z <= 65535;
    // The product is limited as well as each axis: 32 x 32 x 2 is within every axis limit but is
    // rejected for its 2048 threads.
    bool blockOk = block.x >= 1 && block.y >= 1 && block.z >= 1 && block.x <= 1024 && block.y <= 1024 &&
                   block.z <= 64 && threadsPerBlock(block) <= 1024;
    if (!gridOk || !blockOk) {
        recordError(cudaErrorInvalidConfiguration);
        return false;
    }
    if (!isValidStream(stream)) {
        recordError(cudaErrorInvalidResourceHandle);
        return false;
    }
    return true;
}

void runGrid(const dim3& grid, const dim3& block, void* launch, RowRangeFunction run)
{
    GridWork work{grid, block, launch, run, nullptr};
    const unsigned long long blocks = blockCount(grid);
    // A row is the block.x threads sharing y and z. Two blocks of 8 x 4 x 2 make 16 rows and 128
    // threads.
    const unsigned long long rows = blocks * block.y * block.z;
    distribute(work, rows, blocks * threadsPerBlock(block),
               [](void* context, unsigned long long first, unsigned long long end) {
                   auto& w = *static_cast<GridWork*>(context);
                   enterGrid(w);
                   w.rows(w.launch, first, end);
               });
}

void runPieces(unsigned long long pieces, unsigned long long threads, void* launch, RowRangeFunction run)
{
    GridWork work{dim3{}, dim3{}, launch, run, nullptr};
    distribute(work, pieces, threads, [](void* context, unsigned long long first, unsigned long long end) {
        auto& w = *static_cast<GridWork*>(context);
        w.rows(w.launch, first, end);
    });
}

void runCooperativeGrid(const dim3& grid, const dim3& block, void* launch, ThreadFunction thread)
{
    GridWork work{grid, block, launch, nullptr, thread};
    const unsigned long long blocks = blockCount(grid);
    distribute(work, blocks, blocks * threadsPerBlock(block),
               [](void* context, unsigned long long first, unsigned long long end) {
                   auto& w = *static_cast<GridWork*>(context);
                   enterGrid(w);
                   for (unsigned long long i = first; i < end; ++i) {
                       blockIdx = blockCoordinates(i, w.grid);
                       // A lone thread has nobody to wait for, so it runs directly without a fiber
                       // stack.
                       if (threadsPerBlock(w.block) == 1) {
                           threadIdx = uint3{0, 0, 0};
                           w.thread(w.launch);
                       } else {
                           runBlockAsFibers(w.block, w.launch, w.thread);
                       }
                   }
               });
}

void blockBarrier()
{
    // Outside fibers a barrier can be passed only by a one-thread block; a larger one could not
    // wait for its other threads, so the process stops.
    if (!reachBlockBarrier() && threadsPerBlock(blockDim) > 1) {
        std::fprintf(stderr, "gpu_host: __syncthreads in a kernel not launched with KELVARO_LAUNCH_COOP\n");
        std::abort();
    }
}

}  // namespace gpu_host::detail
