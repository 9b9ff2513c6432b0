// Arbitrary command streams executed on the recording device, with small reference arrays beside
// them. Input: the stream bytes as they are. Nothing is read outside the stream or the arrays (the
// sanitizers see any such read), and the restore leaves the device's depth bias as it was. The
// plug-in callbacks a stream names are code addresses its writer vouches for: the input's are
// cleared before it runs, so that the target calls none.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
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

// Zeroes the callback pointer that leads the arguments of each plug-in command.
static void ClearPluginCallbacks(std::vector<uint8_t>& stream)
{
    size_t offset = 0;
    RenderCommandSpan span;
    while (ReadRenderCommandSpan(stream.data(), stream.size(), offset, span) == kRenderCommandRead)
    {
        switch (span.id)
        {
        case kRenderCommandIssuePluginEvent:
        case kRenderCommandIssuePluginEventAndData:
        case kRenderCommandIssuePluginCustomBlit:
        case kRenderCommandIssuePluginCustomTextureUpdate:
            std::memset(stream.data() + span.arguments, 0, 8);
            break;
        default:
            break;
        }
        offset = span.end;
    }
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
        std::vector<uint8_t> stream(data, data + size);
        ClearPluginCallbacks(stream);
        writer.AppendBytes(stream.data(), stream.size());
        ExecuteCommandBuffer(buffer, context, 0, size > 0 && (data[0] & 1) != 0 ? 0 : RenderingCommandBuffer::kGraphicsQueue);
        float bias = 0.0f, slope = 0.0f;
        device.GetGlobalDepthBias(bias, slope);
        if (bias != 0.125f || slope != 0.25f)
            abort();
    }
    SetGfxDevice(nullptr);
    return 0;
}
