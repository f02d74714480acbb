/*
 * Checks allocation, freeing, copying and setting of device, managed and pinned memory. The tests
 * pair each allocation with the free call of its kind, probe the exact bounds of copies and sets,
 * and compare the contents byte by byte. Several read device pointers directly from the test,
 * which works only because this memory is addressable by the host. The last two use sizes around
 * and above 2 MiB, where the work is split.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gpu_api/gpu_api.h"

namespace {

TEST(MemoryTest, EveryKindComesZeroedAndIsFreedByItsOwnCall)
{
    void* device = nullptr;
    void* managed = nullptr;
    void* pinned = nullptr;
    void* host = nullptr;
    // The odd size lets the check of the last byte reach beyond the last whole block.
    const std::size_t size = 3 * 1024 * 1024 + 5;
    ASSERT_EQ(cudaSuccess, cudaMalloc(&device, size));
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&managed, size, cudaMemAttachGlobal));
    ASSERT_EQ(cudaSuccess,
              cudaHostAlloc(&pinned, size, cudaHostAllocPortable | cudaHostAllocMapped | cudaHostAllocWriteCombined));
    ASSERT_EQ(cudaSuccess, cudaMallocHost(&host, 64));
    // The 64-byte host block is left out, since reading bytes[size - 1] would run far past its
    // end.
    for (void* p : {device, managed, pinned}) {
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % 256);
        const auto* bytes = static_cast<const unsigned char*>(p);
        EXPECT_EQ(0, bytes[0]);
        EXPECT_EQ(0, bytes[size - 1]);
    }
    // Freeing through the wrong call must fail and leave the block allocated, because the matching
    // calls below still have to succeed.
    EXPECT_EQ(cudaErrorInvalidValue, cudaFree(pinned));
    EXPECT_EQ(cudaErrorInvalidValue, cudaFreeHost(device));
    EXPECT_EQ(cudaSuccess, cudaFreeHost(pinned));
    EXPECT_EQ(cudaSuccess, cudaFreeHost(host));
    EXPECT_EQ(cudaSuccess, cudaFree(device));
    EXPECT_EQ(cudaSuccess, cudaFree(managed));
    // A second free of the same pointer is an error, while freeing null succeeds and does nothing.
    EXPECT_EQ(cudaErrorInvalidValue, cudaFree(managed));
    EXPECT_EQ(cudaSuccess, cudaFree(nullptr));
    // Resets the error recorded by the refused frees, so that it does not carry over into another
    // test.
    cudaGetLastError();
}

TEST(MemoryTest, RejectsBadAllocationRequests)
{
    void* p = nullptr;
    EXPECT_EQ(cudaErrorInvalidValue, cudaMallocManaged(&p, 0));
    // The flag values 0x10 here and 0x40 below are outside what the two calls accept.
    EXPECT_EQ(cudaErrorInvalidValue, cudaMallocManaged(&p, 16, 0x10));
    EXPECT_EQ(cudaErrorInvalidValue, cudaHostAlloc(&p, 16, 0x40));
    EXPECT_EQ(cudaErrorInvalidValue, cudaGetLastError());
}

TEST(MemoryTest, CopiesAndSetsEveryDirectionWithinTheAllocation)
{
    float* a = nullptr;
    float* b = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMalloc(&a, 64 * sizeof(float)));
    ASSERT_EQ(cudaSuccess, cudaMallocManaged(&b, 64 * sizeof(float)));
    std::vector<float> host(64);
    for (int i = 0; i < 64; ++i) {
        host[i] = static_cast<float>(i);
    }
    std::vector<float> back(64, -1.0f);
    cudaStream_t stream;
    ASSERT_EQ(cudaSuccess, cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));

    ASSERT_EQ(cudaSuccess, cudaMemcpy(a, host.data(), 64 * sizeof(float), cudaMemcpyHostToDevice));
    // The copy and the following set share a stream, which runs them in order, so the zeros land
    // on top of the copied values.
    ASSERT_EQ(cudaSuccess, cudaMemcpyAsync(b, a, 64 * sizeof(float), cudaMemcpyDeviceToDevice, stream));
    // The offset counts floats: elements 60 to 63 are cleared, right up to the end of the
    // allocation, and element 59 must keep its value.
    ASSERT_EQ(cudaSuccess, cudaMemsetAsync(b + 60, 0, 4 * sizeof(float), stream));
    ASSERT_EQ(cudaSuccess, cudaMemcpy(back.data(), b, 64 * sizeof(float), cudaMemcpyDefault));
    EXPECT_EQ(59.0f, back[59]);
    EXPECT_EQ(0.0f, back[60]);
    ASSERT_EQ(cudaSuccess, cudaMemset(a, 0xff, 64 * sizeof(float)));
    ASSERT_EQ(cudaSuccess, cudaMemcpy(back.data(), a, 64 * sizeof(float), cudaMemcpyDeviceToHost));
    // Four 0xff bytes form a NaN, which would not compare equal to itself, so the bits are
    // compared instead.
    std::uint32_t bits;
    std::memcpy(&bits, &back[63], sizeof(bits));
    EXPECT_EQ(0xffffffffu, bits);
    EXPECT_EQ(cudaSuccess, cudaStreamDestroy(stream));
    EXPECT_EQ(cudaSuccess, cudaFree(a));
    EXPECT_EQ(cudaSuccess, cudaFree(b));
}

// An overrun on the device side is an invalid argument and copies nothing.
TEST(MemoryTest, RefusesCopiesAndSetsThatLeaveTheAllocation)
{
    char* device = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMalloc(&device, 100));
    std::vector<char> host(200, 1);
    EXPECT_EQ(cudaErrorInvalidValue, cudaMemcpy(device, host.data(), 101, cudaMemcpyHostToDevice));
    // Starting at 50, 51 bytes end at 101, one past the allocation. The 50-byte copy further down
    // ends exactly at 100 and is accepted.
    EXPECT_EQ(cudaErrorInvalidValue, cudaMemcpy(host.data(), device + 50, 51, cudaMemcpyDeviceToHost));
    // The kind claims a device source, but the pointer is host memory, so the copy is refused.
    EXPECT_EQ(cudaErrorInvalidValue, cudaMemcpy(device, host.data(), 10, cudaMemcpyDeviceToDevice));
    EXPECT_EQ(cudaErrorInvalidValue, cudaMemset(device + 1, 0, 100));
    EXPECT_EQ(cudaErrorInvalidValue, cudaMemset(host.data(), 0, 10));
    EXPECT_EQ(cudaErrorInvalidMemcpyDirection, cudaMemcpy(device, host.data(), 10, static_cast<cudaMemcpyKind>(7)));
    // The host buffer holds ones, so a zero here shows that no refused copy wrote its first byte.
    EXPECT_EQ(0, device[0]);
    EXPECT_EQ(cudaSuccess, cudaMemcpy(host.data(), device + 50, 50, cudaMemcpyDeviceToHost));
    EXPECT_EQ(cudaSuccess, cudaFree(device));
    cudaGetLastError();
}

}  // namespace

// From 2 MiB on, memsets and copies run in pieces over the thread pool: every byte up to the odd
// tail must still be written once, and a copy between overlapping ranges must still move the
// bytes as memmove does.
TEST(MemoryTest, LargeSetsAndCopiesWriteEveryByteOnce)
{
    constexpr std::size_t mib = std::size_t{1} << 20;
    // Takes one size just below the threshold, one exactly on it and one above it with an odd
    // tail.
    for (std::size_t size : {2 * mib - 1, 2 * mib, 5 * mib + 3}) {
        SCOPED_TRACE(size);
        std::uint8_t* device = nullptr;
        // The two extra bytes are guards at index 0 and size + 1. They rely on fresh memory being
        // zero, and starting at index 1 also makes the range unaligned.
        ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&device), size + 2), cudaSuccess);
        ASSERT_EQ(cudaMemset(device + 1, 0x5a, size), cudaSuccess);
        EXPECT_EQ(device[0], 0);
        EXPECT_EQ(device[size + 1], 0);
        std::vector<std::uint8_t> expected(size, 0x5a);
        EXPECT_EQ(std::memcmp(device + 1, expected.data(), size), 0);

        std::vector<std::uint8_t> host(size);
        for (std::size_t i = 0; i < size; ++i) {
            // The i / 4099 term stops the pattern repeating every 256 bytes: byte 0 holds 0 but
            // byte 4352 holds 1, so misplaced data can be noticed.
            host[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
        }
        ASSERT_EQ(cudaMemcpy(device + 1, host.data(), size, cudaMemcpyHostToDevice), cudaSuccess);
        std::vector<std::uint8_t> back(size);
        ASSERT_EQ(cudaMemcpy(back.data(), device + 1, size, cudaMemcpyDeviceToHost), cudaSuccess);
        EXPECT_EQ(back, host);
        EXPECT_EQ(device[size + 1], 0);
        ASSERT_EQ(cudaFree(device), cudaSuccess);
    }
}

TEST(MemoryTest, LargeOverlappingCopiesMoveLikeMemmove)
{
    constexpr std::size_t size = std::size_t{3} << 20;
    // Far smaller than the size, so source and destination overlap almost entirely and a careless
    // copy order would read bytes it had already overwritten.
    constexpr std::size_t shift = 4097;
    std::uint8_t* device = nullptr;
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&device), size + shift), cudaSuccess);
    std::vector<std::uint8_t> pattern(size + shift);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
    }
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "towards higher addresses" : "towards lower addresses");
        // Restores the full pattern, because the previous direction has changed the buffer.
        std::memcpy(device, pattern.data(), pattern.size());
        std::vector<std::uint8_t> expected = pattern;
        std::uint8_t* from = forward ? device : device + shift;
        std::uint8_t* to = forward ? device + shift : device;
        std::memmove(expected.data() + (to - device), expected.data() + (from - device), size);
        ASSERT_EQ(cudaMemcpy(to, from, size, cudaMemcpyDeviceToDevice), cudaSuccess);
        // Compares the whole buffer, so the 4097 bytes outside the destination must also have kept
        // their pattern.
        EXPECT_EQ(std::memcmp(device, expected.data(), expected.size()), 0);
    }
    ASSERT_EQ(cudaFree(device), cudaSuccess);
}
