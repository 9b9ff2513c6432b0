// Arbitrary command streams executed on the recording device, with small reference arrays beside
// them. Input: the stream bytes as they are. Nothing is read outside the stream or the arrays (the
// sanitizers see any such read), and the restore leaves the device's depth bias as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/Tests/RenderCommandTestWriter.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Shaders/ShaderContext.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    device.SetGlobalDepthBias(0.125f, 0.25f);
    {
        ShaderContext context;
        RenderingCommandBuffer buffer(kMemDefault, "fuzz");
        RenderCommandTestWriter writer(buffer);
        writer.AddMaterial(1);
        writer.AddTexture(2);
        writer.AddRenderTexture(3);
        writer.AddDrawRecord(0, 4, 0);
        writer.AppendBytes(data, size);
        ExecuteCommandBuffer(buffer, context, 0, size > 0 && (data[0] & 1) != 0 ? 0 : RenderingCommandBuffer::kGraphicsQueue);
        float bias = 0.0f, slope = 0.0f;
        device.GetGlobalDepthBias(bias, slope);
        if (bias != 0.125f || slope != 0.25f)
            abort();
    }
    SetGfxDevice(nullptr);
    return 0;
}
