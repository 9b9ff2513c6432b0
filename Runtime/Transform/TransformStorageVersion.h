#pragma once
#include <atomic>
#include <cstdint>

// A count that moves whenever any transform's storage place (its tree block or node) is assigned
// or taken away, and whenever a transform is destroyed. What was found for a transform (its block
// and node, or which transform a game object holds: a game object gains a transform in front of
// its own only once that one is destroyed, and a new transform takes storage) stays right while
// the count reads the same. It moves on the main thread alone, as every storage change does, and
// is read from any thread; it starts above zero, so a value stamped 0 is never current.
namespace TransformStorageVersion
{
extern std::atomic<uint64_t> g_Count;

inline uint64_t Get()
{
    return g_Count.load(std::memory_order_relaxed);
}

// Main thread only: a plain add, without a locked instruction.
inline void Bump()
{
    g_Count.store(g_Count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
} // namespace TransformStorageVersion
