#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

GraphicsCapsGLES* g_GraphicsCapsGLES = nullptr;

GraphicsCaps::GraphicsCaps()
{
    for (uint32_t& usage : formatUsage)
        usage = kDefaultFormatUsage;
}

GraphicsCaps::~GraphicsCaps()
{
    // The GLES code must not read a record that is gone.
    if (g_GraphicsCapsGLES == &gles)
        g_GraphicsCapsGLES = nullptr;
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
    if ((formatUsage[format] & (1u << usage)) != 0)
        return true;
    return mode == 1 && FindSupportedFallbackFormat(format, usage) != 0;
}

int32_t GraphicsCaps::FindSupportedFallbackFormat(int32_t format, int usage) const
{
    if (format <= 0 || format >= kGraphicsFormatCount || usage < 0 || usage > 31)
        return 0;
    const int32_t start = format;
    // A chain visits each format at most once; the bound also ends a loop that misses its start.
    for (int32_t step = 0; step < kGraphicsFormatCount; ++step)
    {
        if ((formatUsage[format] & (1u << usage)) != 0)
            return format;
        const int32_t next = int32_t(GetGraphicsFormatDesc(format).fallbackFormat);
        if (next <= 0 || next >= kGraphicsFormatCount || next == start || next == format)
            return 0;
        format = next;
    }
    return 0;
}

void GraphicsCaps::InitFormatUsage(uint32_t baseUsage, const uint8_t textureFormatSupport[kTextureFormatCount],
                                   const uint8_t renderTextureFormatSupport[kRenderTextureFormatCount])
{
    for (uint32_t& usage : formatUsage)
        usage = baseUsage | kDefaultFormatUsage;
    for (int32_t textureFormat = 0; textureFormat < kTextureFormatCount; ++textureFormat)
    {
        if (textureFormatSupport[textureFormat] == 0)
            continue;
        const int32_t linear = GetGraphicsFormatForTextureFormat(textureFormat, false);
        const int32_t sRGB = GetGraphicsFormatForTextureFormat(textureFormat, true);
        formatUsage[linear] |= textureFormatSupport[textureFormat];
        formatUsage[sRGB] |= textureFormatSupport[textureFormat];
    }
    for (int32_t renderFormat = 0; renderFormat < kRenderTextureFormatCount; ++renderFormat)
    {
        if (renderTextureFormatSupport[renderFormat] == 0)
            continue;
        formatUsage[GetGraphicsFormatForRenderTextureFormat(renderFormat, false)] |= 8u;
        formatUsage[GetGraphicsFormatForRenderTextureFormat(renderFormat, true)] |= 8u;
    }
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
