/*
 * Keeps the one record of what the graphics device can do and answers questions about it, such as
 * whether a format has a usage or the GPU can run the chosen renderer. The record is created on
 * first request and its address is published through an atomic pointer, which readers load without
 * a lock and the destructor withdraws. InitFormatUsage builds one word of usage bits per format,
 * and the format queries test those bits. UpdateDerivedFlags has to come after the device filled
 * the record, because it reads those fields and then runs the waiting callbacks.
 */
#include "Runtime/Shaders/GraphicsCaps.h"
#include <bitset>
#include <cstdio>
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Misc/PlayerSettings.h"

GraphicsCapsGLES* g_GraphicsCapsGLES = nullptr;

GraphicsCaps::GraphicsCaps()
{
    // The array has no initialiser in the class, so without this loop its words would be
    // indeterminate. 0x112 sets bits 1, 4 and 8; sampling (bit 0) and rendering (bit 3) are not
    // granted by default.
    for (uint32_t& usage : formatUsage)
        usage = kDefaultFormatUsage;
}

GraphicsCaps::~GraphicsCaps()
{
    // The GLES code must not read a record that is gone.
    if (g_GraphicsCapsGLES == &gles)
        g_GraphicsCapsGLES = nullptr;
    // A copy leaves the published caps alone.
    GraphicsCaps* self = this;
    // The exchange succeeds only when the published pointer is this very object. On failure it
    // writes the current pointer into its second argument, which is why a local variable is
    // passed.
    __atomic_compare_exchange_n(&s_Published, &self, nullptr, false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED);
}

namespace
{
// Made by its first user; the runtime's clean-up destroys it, and the next run starts from the
// default capabilities again.
LazyStaticObject<GraphicsCaps> s_Caps(kMemGfxDevice, "Managers", "GraphicsCaps", false);
}

GraphicsCaps* GraphicsCaps::s_Published = nullptr;

GraphicsCaps& GraphicsCaps::CreateInstance()
{
    GraphicsCaps& caps = s_Caps.GetOrCreate();
    // The release store pairs with the acquire load in Instance(), so a thread that sees the
    // pointer also sees the constructed record.
    __atomic_store_n(&s_Published, &caps, __ATOMIC_RELEASE);
    return caps;
}

bool GraphicsCaps::IsFormatSupported(int32_t format, int usage, int mode) const
{
    // Format 0 counts as no format, and the usage limit keeps the shift below inside the 32-bit
    // word.
    if (format <= 0 || format >= kGraphicsFormatCount || usage < 0 || usage > 31)
        return false;
    if ((formatUsage[format] & (1u << usage)) != 0)
        return true;
    return mode == 1 && FindSupportedFallbackFormat(format, usage) != 0;
}

namespace
{
int32_t DescribedFallbackFormat(int32_t format)
{
    return int32_t(GetGraphicsFormatDesc(format).fallbackFormat);
}
}

int32_t FindFormatWithUsageInChain(const uint32_t (&usageWords)[kGraphicsFormatCount], int32_t format, int usage,
                                   int32_t (*fallbackOf)(int32_t format))
{
    if (format <= 0 || format >= kGraphicsFormatCount || usage < 0 || usage > 31)
        return 0;
    // Marks the formats already passed: a chain 5, 7, 5 stops at the second 5, and a format that
    // falls back to itself stops after one step.
    std::bitset<kGraphicsFormatCount> visited;
    while (format > 0 && format < kGraphicsFormatCount && !visited.test(size_t(format)))
    {
        if ((usageWords[format] & (1u << usage)) != 0)
            return format;
        visited.set(size_t(format));
        format = fallbackOf(format);
    }
    return 0;
}

int32_t GraphicsCaps::FindSupportedFallbackFormat(int32_t format, int usage) const
{
    return FindFormatWithUsageInChain(formatUsage, format, usage, &DescribedFallbackFormat);
}

void GraphicsCaps::InitFormatUsage(uint32_t baseUsage, const uint8_t textureFormatSupport[kTextureFormatCount],
                                   const uint8_t renderTextureFormatSupport[kRenderTextureFormatCount])
{
    // Assigned rather than or-ed, so a repeated call forgets the support bits of the previous one.
    for (uint32_t& usage : formatUsage)
        usage = baseUsage | kDefaultFormatUsage;
    for (int32_t textureFormat = 0; textureFormat < kTextureFormatCount; ++textureFormat)
    {
        if (textureFormatSupport[textureFormat] == 0)
            continue;
        const int32_t linear = GetGraphicsFormatForTextureFormat(textureFormat, false);
        const int32_t sRGB = GetGraphicsFormatForTextureFormat(textureFormat, true);
        // The table's byte is or-ed in as it stands: 1 adds sampling, 3 would add bits 0 and 1.
        // The render table below is only tested for non-zero and adds bit 3.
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
    // The second bound keeps the loop inside the array even if the count exceeds its size.
    for (int i = 0; i < glslProgramTypeCount && i < kMaxGLSLProgramTypes; ++i)
        if (glslProgramTypes[i] == programType)
            return true;
    return false;
}

void GraphicsCaps::UpdateDerivedFlags()
{
    UpdateDerivedFlags(GetPhysicalMemoryMB());
}

void GraphicsCaps::UpdateDerivedFlags(int physicalMemoryMB)
{
    // Format 144 is the render-texture format the derived features render into.
    constexpr int32_t kDerivedFlagsFormat = 144;
    // With the feature bit and a renderable format, 450 MB and 3 render targets give A true and B
    // false; 449 MB gives false for both.
    if ((shaderCapsFlags & kFeatureDerivedFlagsBase) != 0 && (formatUsage[kDerivedFlagsFormat] & 8u) != 0)
    {
        // 0 means the platform could not tell the memory size.
        derivedFlagA = physicalMemoryMB == 0 || physicalMemoryMB > 449;
        derivedFlagB = derivedFlagA && maxRenderTargets > 3;
    }
    else
    {
        derivedFlagA = false;
        derivedFlagB = false;
    }
    // Invoked last, so that the callbacks see the flags just computed.
    GetGlobalCallbacks().graphicsCapsReady.Invoke();
}

namespace
{
core::string FormatGPUMessage(const char* format, const core::string& renderer, int major = 0, int minor = 0)
{
    char text[512];
    // Both numbers are passed even when the format uses only the name, since printf functions
    // ignore surplus arguments. Longer text is cut at 511 characters.
    snprintf(text, sizeof(text), format, renderer.c_str(), major, minor);
    return core::string(text);
}
}

core::string GraphicsCaps::CheckGPUSupport(int renderer) const
{
    if (!hasSRGBReadWrite && renderer != kGfxRendererNull && GetActiveColorSpace() == kLinearColorSpace)
        return FormatGPUMessage("Your GPU (%s) or driver doesn't support linear rendering", rendererName);
    const int major = gles.majorVersion;
    const int minor = gles.minorVersion;
    // 3.1 becomes 31, so versions compare as plain integers as long as the minor number is a
    // single digit.
    const int version = major * 10 + minor;
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        // The device level picks the minimum, not the renderer number. A level outside 1 to 4
        // passes without a version test.
        switch (gles.level)
        {
            case 1:
                if (version < 20)
                    return FormatGPUMessage("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                                            rendererName, major, minor);
                return core::string();
            case 2:
                if (version == 0)
                    return FormatGPUMessage("Your GPU (%s) or driver doesn't support OpenGL ES 3", rendererName);
                if (version < 30)
                    return FormatGPUMessage("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                                            rendererName, major, minor);
                return core::string();
            case 3:
            case 4:
                if (version < 31)
                    return FormatGPUMessage("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                                            rendererName, major, minor);
                return core::string();
            default:
                return core::string();
        }
    }
    if (renderer == kGfxRendererOpenGLESExtra && version < 32)
        return FormatGPUMessage("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", rendererName, major,
                                minor);
    return core::string();
}

core::string GraphicsCaps::CheckGPUSupport() const
{
    return CheckGPUSupport(GetGfxDeviceRenderer());
}

void GraphicsCaps::ClearStrings()
{
    // Swapping with an empty temporary hands it the old buffer to free. The list holds pointers
    // because a list of strings would hold copies.
    for (core::string* text : {&rendererName, &vendorName, &driverVersionString, &versionString, &driverName})
        core::string().swap(*text);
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
    // Usages 2, 5 and 6, like those from 13 up, rest on the bit alone. The others also need their
    // base bit: usage 8 is refused, although 0x112 sets it, unless bit 3 is set too.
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
