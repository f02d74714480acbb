// Kernel launches on the CPU. The launch macros of gpu_api.h call these.
//
// launch: each grid thread is one call of the kernel, inlined into the loop
// over a row of threads wherever the kernel's body is visible (its own unit, or
// any unit with link-time optimisation); the rows of all blocks are spread over
// one persistent thread pool, so that a grid of few blocks still keeps every
// pool thread busy.
// launchCooperative: for kernels with __syncthreads and __shared__; each block
// runs on one pool thread with its threads as fibers that switch at barriers.
//
// A kernel may have a host version of its own (HostVersion below): plain C++
// over the whole grid that the compiler can vectorise, or a block reduction
// without fibers. While fast paths are on, launches that it covers run it.
//
// Work runs when it is launched (streams are in order and synchronous here), so
// the launch returns after the grid has finished. A bad configuration is
// reported through cudaGetLastError, as a failed launch is on the device.
#pragma once

#include <tuple>
#include <utility>

#include "gpu_host/device_builtins.h"
#include "gpu_host/fast_paths.h"
#include "gpu_host/runtime.h"

namespace gpu_host {

// The host version of a kernel, declared beside the kernel's source by
// specialising HostVersion<&Kernel> wherever the kernel is launched, with
//   static constexpr bool declared = true;
//   static bool covers(const dim3& grid, const dim3& block);     launches it takes over
//   static unsigned long long pieces(const dim3& grid, const dim3& block);
//   static void run(const dim3& grid, const dim3& block, unsigned long long first,
//                   unsigned long long end, P... arguments);     pieces [first, end)
// Pieces are independent of each other and run spread over the thread pool.
// A host version gives the same bits as the kernel: it computes the same
// expressions in the same order, including every reduction tree and tie rule.
template <auto Kernel>
struct HostVersion {
    static constexpr bool declared = false;
};

namespace detail {

bool acceptLaunch(const dim3& grid, const dim3& block, cudaStream_t stream);

// Rows are numbered over the grid: row r is (y, z) = (r % block.y, r / block.y
// % block.z) of block r / (block.y * block.z).
using RowRangeFunction = void (*)(void* launch, unsigned long long firstRow, unsigned long long endRow);
using ThreadFunction = void (*)(void* launch);

void runGrid(const dim3& grid, const dim3& block, void* launch, RowRangeFunction run);
void runCooperativeGrid(const dim3& grid, const dim3& block, void* launch, ThreadFunction thread);
// Runs pieces [0, pieces) of a grid of `threads` threads, over the pool when it is large enough.
void runPieces(unsigned long long pieces, unsigned long long threads, void* launch, RowRangeFunction run);

inline uint3 blockCoordinates(unsigned long long block, const dim3& grid)
{
    unsigned long long plane = static_cast<unsigned long long>(grid.x) * grid.y;
    unsigned long long inPlane = block % plane;
    return uint3{static_cast<unsigned int>(inPlane % grid.x), static_cast<unsigned int>(inPlane / grid.x),
                 static_cast<unsigned int>(block / plane)};
}

template <class... P>
struct KernelArguments {
    std::tuple<P...> values;
};

template <class F>
struct KernelSignature;
template <class... P>
struct KernelSignature<void (*)(P...)> {
    using Arguments = KernelArguments<P...>;
};

// Runs the grid threads of rows [first, end) in order. Flattening inlines the
// kernel into the row loop whatever the inliner's size heuristics say.
template <auto Kernel, class Arguments>
__attribute__((flatten)) void runRows(void* launch, unsigned long long first, unsigned long long end)
{
    const auto& values = static_cast<Arguments*>(launch)->values;
    const dim3 g = gridDim;
    const dim3 b = blockDim;
    const unsigned long long rowsPerBlock = static_cast<unsigned long long>(b.y) * b.z;
    unsigned long long block = first / rowsPerBlock;
    unsigned long long row = first % rowsPerBlock;
    blockIdx = blockCoordinates(block, g);
    for (unsigned long long r = first; r < end; ++r, ++row) {
        if (row == rowsPerBlock) {
            row = 0;
            blockIdx = blockCoordinates(++block, g);
        }
        const unsigned int y = static_cast<unsigned int>(row % b.y);
        const unsigned int z = static_cast<unsigned int>(row / b.y);
        for (unsigned int x = 0; x < b.x; ++x) {
            threadIdx = uint3{x, y, z};
            std::apply(Kernel, values);
        }
    }
}

template <auto Kernel, class Arguments>
struct HostVersionWork {
    dim3 grid;
    dim3 block;
    Arguments arguments;

    static void run(void* launch, unsigned long long first, unsigned long long end)
    {
        const auto& work = *static_cast<HostVersionWork*>(launch);
        std::apply([&](const auto&... a) { HostVersion<Kernel>::run(work.grid, work.block, first, end, a...); },
                   work.arguments.values);
    }
};

// True when the launch ran as the kernel's host version.
template <auto Kernel, class Arguments>
bool ranHostVersion(const dim3& grid, const dim3& block, Arguments& arguments)
{
    if constexpr (HostVersion<Kernel>::declared) {
        if (fastPaths() && HostVersion<Kernel>::covers(grid, block)) {
            HostVersionWork<Kernel, Arguments> work{grid, block, std::move(arguments)};
            const unsigned long long threads =
                static_cast<unsigned long long>(grid.x) * grid.y * grid.z * block.x * block.y * block.z;
            runPieces(HostVersion<Kernel>::pieces(grid, block), threads, &work,
                      &HostVersionWork<Kernel, Arguments>::run);
            return true;
        }
    }
    return false;
}

}  // namespace detail

// The kernel is a template argument, so every grid thread is a direct call.
template <auto Kernel, class... A>
void launch(dim3 grid, dim3 block, cudaStream_t stream, A&&... arguments)
{
    using Arguments = typename detail::KernelSignature<decltype(Kernel)>::Arguments;
    static_assert(std::tuple_size<decltype(Arguments::values)>::value == sizeof...(A),
                  "kernel launched with the wrong number of arguments");
    if (!detail::acceptLaunch(grid, block, stream)) {
        return;
    }
    Arguments work{{std::forward<A>(arguments)...}};
    if (detail::ranHostVersion<Kernel>(grid, block, work)) {
        return;
    }
    detail::runGrid(grid, block, &work, &detail::runRows<Kernel, Arguments>);
}

template <auto Kernel, class... A>
void launchCooperative(dim3 grid, dim3 block, cudaStream_t stream, A&&... arguments)
{
    using Arguments = typename detail::KernelSignature<decltype(Kernel)>::Arguments;
    static_assert(std::tuple_size<decltype(Arguments::values)>::value == sizeof...(A),
                  "kernel launched with the wrong number of arguments");
    if (!detail::acceptLaunch(grid, block, stream)) {
        return;
    }
    Arguments work{{std::forward<A>(arguments)...}};
    if (detail::ranHostVersion<Kernel>(grid, block, work)) {
        return;
    }
    detail::runCooperativeGrid(grid, block, &work,
                               [](void* p) { std::apply(Kernel, static_cast<Arguments*>(p)->values); });
}

}  // namespace gpu_host
