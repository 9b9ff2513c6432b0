#pragma once
#include <atomic>
#include <cstdint>

namespace metalsw
{
class MTLDevice;
}
class MetalRetiredScratch;

// The Metal device's process-wide values: the retained Metal device every Metal object is made
// on, and the two frame counters, compared as signed values. CurrentFrameIndex moves forward
// (atomic add) on the device's thread as a frame starts; CompletedFrameIndex is written by the
// completion handlers on the timeline thread (release store) and read with acquire loads, so a
// reader that sees a frame completed also sees what the GPU wrote in it. Memory stamped with frame
// f is free once f < CompletedFrameIndex.

// The device reference, or null. Setting retains the new device and releases the old one.
metalsw::MTLDevice* GetMetalDevice();
void SetMetalDevice(metalsw::MTLDevice* device);

// The counters themselves; read them through the two getters (in line: the scratch pool reads one
// an allocation).
extern std::atomic<int32_t> g_MetalCurrentFrameIndex;
extern std::atomic<int32_t> g_MetalCompletedFrameIndex;
inline int32_t GetCurrentFrameIndex()
{
    return g_MetalCurrentFrameIndex.load(std::memory_order_acquire);
}
inline int32_t GetCompletedFrameIndex()
{
    return g_MetalCompletedFrameIndex.load(std::memory_order_acquire);
}
// Increments CurrentFrameIndex and answers the new value.
int32_t AdvanceCurrentFrameIndex();
void SetCompletedFrameIndex(int32_t frame);
// Both counters to the given values (device creation and tests).
void ResetMetalFrameIndices(int32_t current = 0, int32_t completed = 0);

// The device's retired scratch queue while a device lives (null otherwise): pools that are reset
// while the GPU may read their current buffer hand it there.
MetalRetiredScratch* GetMetalRetiredScratch();
void SetMetalRetiredScratch(MetalRetiredScratch* queue);
