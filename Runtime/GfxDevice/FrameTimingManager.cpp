#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/BaseClasses/ProfilerMarker.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
FrameTimingManager* s_FrameTimingManager = nullptr;
// Where the device would wait for the GPU; registered so tools can list it, never begun here.
ProfilerMarker s_DeviceIdleMarker(0, "RenderLoopDevice.Idle", 0);
}

FrameTimingManager* GetFrameTimingManager()
{
    return s_FrameTimingManager;
}

void CreateFrameTimingManager()
{
    if (s_FrameTimingManager == nullptr)
        s_FrameTimingManager = ZELKO_NEW(FrameTimingManager, kMemGfxDevice)();
}

void DestroyFrameTimingManager()
{
    if (s_FrameTimingManager != nullptr)
        ZELKO_DELETE(s_FrameTimingManager, kMemGfxDevice);
}
