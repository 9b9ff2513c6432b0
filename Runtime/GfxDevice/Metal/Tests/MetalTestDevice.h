#pragma once
#include <gtest/gtest.h>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"

// A fixture with a software Metal device as the process's device reference, the frame counters at
// 0 and the layer's default probes; it puts all three back and lets the timeline run out after.
class MetalTestDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetMetalFrameIndices();
        UseDevice(metalsw::MTLDeviceProbes());
    }
    void TearDown() override
    {
        metalsw::ResumeTimeline();
        metalsw::WaitForTimelineIdle();
        SetMetalDevice(nullptr);
        metalsw::ResetDeviceProbes();
        ResetMetalFrameIndices();
    }
    // A new device made with the probes becomes the device reference.
    static void UseDevice(const metalsw::MTLDeviceProbes& probes)
    {
        metalsw::SetDeviceProbes(probes);
        metalsw::MTLDevice* device = metalsw::MTLCreateSystemDefaultDevice();
        SetMetalDevice(device);
        metalsw::Release(device);
    }
};
