#include "fiber.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gpu_host/device_builtins.h"

#if defined(__SANITIZE_THREAD__)
#define GPU_HOST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GPU_HOST_TSAN 1
#endif
#endif

#ifdef GPU_HOST_TSAN
#include <sanitizer/tsan_interface.h>
// GCC 12's runtime holds at most 8128 threads and fibers together, fewer than
// the pool's threads need for their blocks at once; there the fibers share
// their thread's context, whose shadow stack stays balanced all the same.
#if defined(__clang__)
#define GPU_HOST_TSAN_FIBERS 1
#endif
// For code that changes the sanitizer's context, or never returns: it must not
// enter or leave a frame on a shadow call stack itself.
#if defined(__clang__)
#define GPU_HOST_NO_SHADOW_FRAME __attribute__((disable_sanitizer_instrumentation))
#else
#define GPU_HOST_NO_SHADOW_FRAME __attribute__((no_sanitize_thread))
#endif
#else
#define GPU_HOST_NO_SHADOW_FRAME
#endif

// gpu_host_fiber_switch(save, load): saves the callee-saved registers on the
// current stack, stores the stack pointer in *save, continues on stack `load`.
// gpu_host_fiber_start: first code of a new fiber; calls entry(argument) with
// both taken from the registers of the initial frame.
extern "C" void gpu_host_fiber_switch(void** save, void* load);
extern "C" void gpu_host_fiber_start();

#if defined(__x86_64__)
asm(R"(
    .text
    .globl gpu_host_fiber_switch
    .type gpu_host_fiber_switch,@function
    .p2align 4
gpu_host_fiber_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size gpu_host_fiber_switch, .-gpu_host_fiber_switch

    .globl gpu_host_fiber_start
    .type gpu_host_fiber_start,@function
    .p2align 4
gpu_host_fiber_start:
    movq %r12, %rdi
    callq *%r13
    ud2
    .size gpu_host_fiber_start, .-gpu_host_fiber_start
)");
#elif defined(__aarch64__)
asm(R"(
    .text
    .global gpu_host_fiber_switch
    .type gpu_host_fiber_switch,%function
    .p2align 2
gpu_host_fiber_switch:
    sub sp, sp, #160
    stp x19, x20, [sp, #0]
    stp x21, x22, [sp, #16]
    stp x23, x24, [sp, #32]
    stp x25, x26, [sp, #48]
    stp x27, x28, [sp, #64]
    stp x29, x30, [sp, #80]
    stp d8, d9, [sp, #96]
    stp d10, d11, [sp, #112]
    stp d12, d13, [sp, #128]
    stp d14, d15, [sp, #144]
    mov x9, sp
    str x9, [x0]
    mov sp, x1
    ldp x19, x20, [sp, #0]
    ldp x21, x22, [sp, #16]
    ldp x23, x24, [sp, #32]
    ldp x25, x26, [sp, #48]
    ldp x27, x28, [sp, #64]
    ldp x29, x30, [sp, #80]
    ldp d8, d9, [sp, #96]
    ldp d10, d11, [sp, #112]
    ldp d12, d13, [sp, #128]
    ldp d14, d15, [sp, #144]
    add sp, sp, #160
    ret
    .size gpu_host_fiber_switch, .-gpu_host_fiber_switch

    .global gpu_host_fiber_start
    .type gpu_host_fiber_start,%function
    .p2align 2
gpu_host_fiber_start:
    mov x0, x19
    blr x20
    brk #0
    .size gpu_host_fiber_start, .-gpu_host_fiber_start
)");
#else
#error "cooperative kernels need a fiber switch for this architecture"
#endif

namespace gpu_host::detail {
namespace {

// Device printf and deep helper calls run on these stacks, so they are roomy;
// only the pages a fiber touches are ever backed.
constexpr std::size_t stackSize = 256 * 1024;
constexpr std::size_t guardSize = 4096;

class StackArea {
public:
    ~StackArea()
    {
        if (base != nullptr) {
            munmap(base, count * (stackSize + guardSize));
        }
    }

    // Top (highest address, 16-byte aligned) of stack i. The tops are staggered
    // by cache lines: at equal page offsets the fibers' frames would all fall
    // into the same cache sets and evict one another at every switch.
    char* top(unsigned int i) { return base + (i + 1) * (stackSize + guardSize) - (i % 64) * 64; }

    void reserve(unsigned int needed)
    {
        if (needed <= count) {
            return;
        }
        if (base != nullptr) {
            munmap(base, count * (stackSize + guardSize));
        }
        std::size_t bytes = needed * (stackSize + guardSize);
        void* area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED) {
            std::fprintf(stderr, "gpu_host: cannot map fiber stacks for a block of %u threads\n", needed);
            std::abort();
        }
        base = static_cast<char*>(area);
        count = needed;
        for (unsigned int i = 0; i < count; ++i) {
            mprotect(base + i * (stackSize + guardSize), guardSize, PROT_NONE);
        }
    }

private:
    char* base = nullptr;
    unsigned int count = 0;
};

// Under ThreadSanitizer every fiber runs in a sanitizer context of its own, so
// that the frames it leaves at a barrier stay on its own shadow stack and its
// accesses are told apart. A context costs about as much as a thread to
// create, so like the stacks they are kept per OS thread, block after block.
class SanitizerContexts {
public:
#ifdef GPU_HOST_TSAN_FIBERS
    ~SanitizerContexts()
    {
        for (void* context : fibers) {
            __tsan_destroy_fiber(context);
        }
    }

    void reserve(unsigned int needed)
    {
        caller = __tsan_get_current_fiber();
        while (fibers.size() < needed) {
            fibers.push_back(__tsan_create_fiber(0));
        }
    }

    void* fiber(unsigned int i) const
    {
        return fibers[i];
    }
    void* blockCaller() const
    {
        return caller;
    }

private:
    void* caller = nullptr;
    std::vector<void*> fibers;
#else
    void reserve(unsigned int) {}
    void* fiber(unsigned int) const
    {
        return nullptr;
    }
    void* blockCaller() const
    {
        return nullptr;
    }
#endif
};

// The block's live fibers form a ring in thread order. A fiber that reaches a
// barrier or ends hands over directly to the next live one; wrapping around
// the ring starts the next barrier phase. Switching fiber to fiber (not via a
// scheduler) costs one switch per thread and phase, and every switch returns
// to the same call site, which keeps the return predictor right.
struct FiberBlock {
    void* context;
    void (*run)(void*);
    dim3 shape;
    std::vector<void*> savedStacks;
    std::vector<unsigned int> next;
    std::vector<unsigned int> previous;
    void* schedulerStack = nullptr;
    unsigned int current = 0;
    unsigned int live = 0;
};

thread_local StackArea stacks;
thread_local SanitizerContexts sanitizerContexts;
thread_local FiberBlock* activeBlock = nullptr;

// Continues on stack `load` as the sanitizer's context `context`; the switch
// also orders what came before it before what comes after.
GPU_HOST_NO_SHADOW_FRAME void switchFiber(void** save, void* load, [[maybe_unused]] void* context)
{
#ifdef GPU_HOST_TSAN_FIBERS
    __tsan_switch_to_fiber(context, 0);
#endif
    gpu_host_fiber_switch(save, load);
}

void* resumeAs(FiberBlock* block, unsigned int fiber)
{
    block->current = fiber;
    const dim3& s = block->shape;
    threadIdx = uint3{fiber % s.x, (fiber / s.x) % s.y, fiber / (s.x * s.y)};
    return block->savedStacks[fiber];
}

extern "C" [[noreturn]] GPU_HOST_NO_SHADOW_FRAME void gpu_host_fiber_main(FiberBlock* block)
{
    block->run(block->context);
    const unsigned int self = block->current;
    const unsigned int successor = block->next[self];
    block->next[block->previous[self]] = successor;
    block->previous[successor] = block->previous[self];
    if (--block->live == 0) {
        switchFiber(&block->savedStacks[self], block->schedulerStack, sanitizerContexts.blockCaller());
    } else {
        switchFiber(&block->savedStacks[self], resumeAs(block, successor), sanitizerContexts.fiber(successor));
    }
    __builtin_unreachable();
}

void* initialFrame(char* top, FiberBlock* block)
{
    auto entry = reinterpret_cast<std::uintptr_t>(&gpu_host_fiber_main);
    auto argument = reinterpret_cast<std::uintptr_t>(block);
    auto start = reinterpret_cast<std::uintptr_t>(&gpu_host_fiber_start);
#if defined(__x86_64__)
    // Popped as r15, r14, r13, r12, rbx, rbp, then the return address; leaves
    // the stack 16-byte aligned at gpu_host_fiber_start's call.
    auto* frame = reinterpret_cast<std::uintptr_t*>(top - 72);
    const std::uintptr_t words[7] = {0, 0, entry, argument, 0, 0, start};
#else
    // Loaded as x19..x28, x29, x30 (the return address), then d8..d15.
    auto* frame = reinterpret_cast<std::uintptr_t*>(top - 160);
    std::uintptr_t words[20] = {};
    words[0] = argument;
    words[1] = entry;
    words[11] = start;
#endif
    for (std::size_t i = 0; i < sizeof(words) / sizeof(words[0]); ++i) {
        frame[i] = words[i];
    }
    return frame;
}

}  // namespace

void runBlockAsFibers(const dim3& block, void* context, void (*run)(void*))
{
    const unsigned int count = block.x * block.y * block.z;
    stacks.reserve(count);
    sanitizerContexts.reserve(count);
    FiberBlock fibers{context,
                      run,
                      block,
                      std::vector<void*>(count),
                      std::vector<unsigned int>(count),
                      std::vector<unsigned int>(count)};
    for (unsigned int i = 0; i < count; ++i) {
        fibers.savedStacks[i] = initialFrame(stacks.top(i), &fibers);
        fibers.next[i] = (i + 1) % count;
        fibers.previous[i] = (i + count - 1) % count;
    }
    fibers.live = count;
    FiberBlock* outer = activeBlock;
    activeBlock = &fibers;
    switchFiber(&fibers.schedulerStack, resumeAs(&fibers, 0), sanitizerContexts.fiber(0));
    activeBlock = outer;
}

bool reachBlockBarrier()
{
    FiberBlock* block = activeBlock;
    if (block == nullptr) {
        return false;
    }
    const unsigned int self = block->current;
    const unsigned int successor = block->next[self];
    if (successor != self) {
        switchFiber(&block->savedStacks[self], resumeAs(block, successor), sanitizerContexts.fiber(successor));
    }
    return true;
}

}  // namespace gpu_host::detail
