#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

GraphicsCaps::GraphicsCaps()
{
    for (uint32_t& usage : formatUsage)
        usage = kDefaultFormatUsage;
}

namespace
{
// Made by its first user; the runtime's clean-up destroys it, and the next run starts from the
// default capabilities again.
LazyStaticObject<GraphicsCaps> s_Caps(kMemGfxDevice, "Managers", "GraphicsCaps", false);
}

GraphicsCaps& GraphicsCaps::Instance()
{
    return s_Caps.GetOrCreate();
}

bool GraphicsCaps::IsFormatSupported(int32_t format, int usage, int mode) const
{
    if (format <= 0 || format >= kGraphicsFormatCount || usage < 0 || usage > 31)
        return false;
    (void)mode;
    return (formatUsage[format] & (1u << usage)) != 0;
}

bool GraphicsCaps::AcceptsGLSLProgramType(int programType) const
{
    for (int i = 0; i < glslProgramTypeCount && i < kMaxGLSLProgramTypes; ++i)
        if (glslProgramTypes[i] == programType)
            return true;
    return false;
}

void GraphicsCaps::FinalizeAfterDeviceCreation()
{
    // The devices built so far fill every field themselves; a device without 32-bit indices
    // still gets 16-bit quad index buffers, so there is nothing to derive yet.
}

bool IsFormatSupportedForScripts(int32_t format, int32_t usage)
{
    // Values come from scripts: anything outside the tables is simply unsupported.
    if (format <= 0 || format >= kGraphicsFormatCount || usage < 0 || usage > 31)
        return false;
    const uint32_t bits = GraphicsCaps::Instance().formatUsage[format];
    const bool bit = (bits & (1u << usage)) != 0;
    const bool samplable = (bits & 1u) != 0 && GetGraphicsFormatTextureFormat(format) != 0;
    const bool renderable = (bits & 8u) != 0 && GetGraphicsFormatRenderTextureFormat(format) != kRenderTextureFormatNone;
    switch (usage)
    {
        case 0:
        case 1:
            return bit && samplable;
        case 3:
        case 4:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            return bit && renderable;
        default:
            return bit;
    }
}

bool SystemInfoIsFormatSupported(int32_t format, int32_t usage)
{
    return IsFormatSupportedForScripts(format, usage);
}
