// Device atomics on host memory. CUDA atomics are relaxed read-modify-write
// operations; the host uses the compiler's relaxed atomics on the same words.
#pragma once

namespace gpu_host::detail {
// Applies update atomically and returns the value from before, as CUDA's atomics do. update may
// run several times under contention, so it must depend only on its argument and have no side
// effects.
template <class T, class F>
T atomicUpdate(T* address, F update)
{
    T old = __atomic_load_n(address, __ATOMIC_RELAXED);
    // A failed exchange writes the current value into old, so the next round recomputes from fresh
    // data without another load. The weak form may fail for no reason, which the loop absorbs.
    while (!__atomic_compare_exchange_n(address, &old, update(old), true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
    return old;
}
// The same loop through the generic builtins, because the _n forms accept only integers and
// pointers. The exchange compares bytes rather than float values, so a stored NaN still matches
// itself and the loop can end.
template <class T, class F>
T atomicUpdateFloat(T* address, F update)
{
    T old;
    T next;
    __atomic_load(address, &old, __ATOMIC_RELAXED);
    do {
        next = update(old);
    } while (!__atomic_compare_exchange(address, &old, &next, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED));
    return old;
}
}  // namespace gpu_host::detail

inline int atomicAdd(int* address, int val)
{
    return __atomic_fetch_add(address, val, __ATOMIC_RELAXED);
}
inline unsigned int atomicAdd(unsigned int* address, unsigned int val)
{
    return __atomic_fetch_add(address, val, __ATOMIC_RELAXED);
}
inline unsigned long long atomicAdd(unsigned long long* address, unsigned long long val)
{
    return __atomic_fetch_add(address, val, __ATOMIC_RELAXED);
}
inline float atomicAdd(float* address, float val)
{
    return gpu_host::detail::atomicUpdateFloat(address, [val](float old) { return old + val; });
}
inline double atomicAdd(double* address, double val)
{
    return gpu_host::detail::atomicUpdateFloat(address, [val](double old) { return old + val; });
}
inline int atomicSub(int* address, int val)
{
    return __atomic_fetch_sub(address, val, __ATOMIC_RELAXED);
}
inline unsigned int atomicSub(unsigned int* address, unsigned int val)
{
    return __atomic_fetch_sub(address, val, __ATOMIC_RELAXED);
}
inline int atomicExch(int* address, int val)
{
    return __atomic_exchange_n(address, val, __ATOMIC_RELAXED);
}
inline unsigned int atomicExch(unsigned int* address, unsigned int val)
{
    return __atomic_exchange_n(address, val, __ATOMIC_RELAXED);
}
inline float atomicExch(float* address, float val)
{
    float old;
    __atomic_exchange(address, &val, &old, __ATOMIC_RELAXED);
    return old;
}
inline int atomicCAS(int* address, int compare, int val)
{
    // The strong form is needed as there is no retry: a spurious failure would return compare and
    // look like success. On failure the builtin puts the value it found into compare, so either
    // way compare ends up holding the old value.
    __atomic_compare_exchange_n(address, &compare, val, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    return compare;
}
inline unsigned int atomicCAS(unsigned int* address, unsigned int compare, unsigned int val)
{
    __atomic_compare_exchange_n(address, &compare, val, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    return compare;
}
inline unsigned long long atomicCAS(unsigned long long* address, unsigned long long compare, unsigned long long val)
{
    __atomic_compare_exchange_n(address, &compare, val, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    return compare;
}
// Counts up and wraps to 0 after val: with val 3 the word goes 0, 1, 2, 3, 0.
inline unsigned int atomicInc(unsigned int* address, unsigned int val)
{
    return gpu_host::detail::atomicUpdate(address, [val](unsigned int old) { return old >= val ? 0u : old + 1u; });
}
// Counts down and wraps to val after 0: with val 3 the word goes 3, 2, 1, 0, 3. A value above the
// range, such as 7, also becomes 3.
inline unsigned int atomicDec(unsigned int* address, unsigned int val)
{
    return gpu_host::detail::atomicUpdate(
        address, [val](unsigned int old) { return (old == 0u || old > val) ? val : old - 1u; });
}
// The exchange takes place even when the maximum is unchanged, so the call always writes.
inline int atomicMax(int* address, int val)
{
    return gpu_host::detail::atomicUpdate(address, [val](int old) { return old > val ? old : val; });
}
inline unsigned int atomicMax(unsigned int* address, unsigned int val)
{
    return gpu_host::detail::atomicUpdate(address, [val](unsigned int old) { return old > val ? old : val; });
}
inline int atomicMin(int* address, int val)
{
    return gpu_host::detail::atomicUpdate(address, [val](int old) { return old < val ? old : val; });
}
inline unsigned int atomicMin(unsigned int* address, unsigned int val)
{
    return gpu_host::detail::atomicUpdate(address, [val](unsigned int old) { return old < val ? old : val; });
}
