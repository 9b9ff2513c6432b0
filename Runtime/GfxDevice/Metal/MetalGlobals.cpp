#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include <atomic>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

std::atomic<int32_t> g_MetalCurrentFrameIndex{0};
std::atomic<int32_t> g_MetalCompletedFrameIndex{0};

namespace
{
std::atomic<metalsw::MTLDevice*> s_Device{nullptr};
MetalRetiredScratch* s_RetiredScratch = nullptr;

// The device reference is given back at shutdown, the counters start over for the next run, and
// the layer's timeline thread ends while the memory it holds can still be freed.
void CleanupMetalGlobals(void*)
{
    SetMetalDevice(nullptr);
    ResetMetalFrameIndices();
    metalsw::StopTimeline();
}

InitCleanupRegistry::Node s_MetalGlobalsNode;
RegisterInitCleanup s_MetalGlobalsRegistration(s_MetalGlobalsNode, nullptr, &CleanupMetalGlobals, 0);
}

metalsw::MTLDevice* GetMetalDevice()
{
    return s_Device.load(std::memory_order_acquire);
}

void SetMetalDevice(metalsw::MTLDevice* device)
{
    metalsw::Retain(device);
    metalsw::Release(s_Device.exchange(device, std::memory_order_acq_rel));
}

int32_t AdvanceCurrentFrameIndex()
{
    return g_MetalCurrentFrameIndex.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void SetCompletedFrameIndex(int32_t frame)
{
    g_MetalCompletedFrameIndex.store(frame, std::memory_order_release);
}

void ResetMetalFrameIndices(int32_t current, int32_t completed)
{
    g_MetalCurrentFrameIndex.store(current, std::memory_order_release);
    g_MetalCompletedFrameIndex.store(completed, std::memory_order_release);
}

MetalRetiredScratch* GetMetalRetiredScratch()
{
    return s_RetiredScratch;
}

void SetMetalRetiredScratch(MetalRetiredScratch* queue)
{
    s_RetiredScratch = queue;
}
