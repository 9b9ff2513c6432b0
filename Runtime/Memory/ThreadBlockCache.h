#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The leak checker of the address-sanitized builds does not see into the thread-local lists of
// threads still running at the process's end, so there every block goes straight back to the
// system (which also leaves each use after release to the sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define ZELKO_BLOCK_CACHE_KEEPS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELKO_BLOCK_CACHE_KEEPS 0
#endif
#endif
#ifndef ZELKO_BLOCK_CACHE_KEEPS
#define ZELKO_BLOCK_CACHE_KEEPS 1
#endif

// Small system-heap blocks that the calling thread released, kept in size classes of 16 bytes
// so the thread's next requests of that class are served without the system heap (and its
// atomics, which the heap takes once a process has started a second thread). Every block is
// asked of the system rounded up to its class, so a block released with a size no larger than
// the one it was asked with always holds its class. A thread keeps at most kMaxBlocksPerClass
// blocks of a class and kMaxBytes in all; the rest go back to the system at once, and
// everything it keeps goes back when the thread ends.
// Invariant: a kept block belongs to no allocator and to no caller; its first word links it to
// the next kept block of its class. Threading: each thread has its own; no locks or atomics.
struct ThreadBlockCache
{
    static constexpr size_t kMaxCachedBytes = 256;
    static constexpr int kClassCount = static_cast<int>(kMaxCachedBytes / 16) + 1;
    static constexpr uint32_t kMaxBlocksPerClass = 1024;
    static constexpr uint32_t kMaxBytes = 256 * 1024;
    // False where blocks are never kept (the address-sanitized builds).
    static constexpr bool kKeepsBlocks = ZELKO_BLOCK_CACHE_KEEPS != 0;

    // A block of at least `bytes` bytes from the thread's kept blocks or from the system;
    // null when the system has none.
    static void* Allocate(size_t bytes)
    {
        if (kKeepsBlocks && bytes <= kMaxCachedBytes)
        {
            State& state = t_State;
            const size_t c = ClassOf(bytes);
            if (void* block = state.heads[c])
            {
                state.heads[c] = *static_cast<void**>(block);
                --state.counts[c];
                state.bytes -= static_cast<uint32_t>(c * 16);
                return block;
            }
            return std::malloc(c * 16);
        }
        return std::malloc(bytes);
    }

    // Resizes a block that Allocate or Reallocate made; the system's realloc semantics.
    static void* Reallocate(void* block, size_t bytes)
    {
        return std::realloc(block, bytes <= kMaxCachedBytes ? ClassOf(bytes) * 16 : bytes);
    }

    // Releases a block that Allocate or Reallocate made with at least `bytes` bytes.
    static void Free(void* block, size_t bytes)
    {
        if (kKeepsBlocks && bytes <= kMaxCachedBytes)
        {
            State& state = t_State;
            const size_t c = ClassOf(bytes);
            if (state.counts[c] < kMaxBlocksPerClass && state.bytes + c * 16 <= kMaxBytes && state.phase == kCaching)
            {
                *static_cast<void**>(block) = state.heads[c];
                state.heads[c] = block;
                ++state.counts[c];
                state.bytes += static_cast<uint32_t>(c * 16);
                return;
            }
            if (FreeSlow(block, bytes))
                return;
        }
        std::free(block);
    }

    // Gives every kept block of the calling thread back to the system.
    static void ReleaseThreadBlocks();
    // The thread's end: its kept blocks go back, and what it releases later goes straight to the
    // system (later thread-local destructors still release memory).
    static void EndThread();
    // Blocks the calling thread keeps now.
    static uint32_t GetKeptBlockCount();

private:
    enum Phase : uint8_t { kFresh = 0, kCaching = 1, kEnded = 2 };
    struct State
    {
        void* heads[kClassCount];
        uint32_t counts[kClassCount];
        uint32_t bytes;
        Phase phase;
    };

    static size_t ClassOf(size_t bytes) { return (bytes + 15) >> 4; }
    // Arms the thread's clean-up on its first release and then keeps the block; false when the
    // block goes back to the system.
    static bool FreeSlow(void* block, size_t bytes);

    static constinit thread_local State t_State;
};
