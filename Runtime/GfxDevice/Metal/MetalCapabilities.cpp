/*
 * Turns what the Metal device and the shell report into the fields of a GraphicsCaps. The
 * feature-set answers and the OS version are read first, and most device-dependent fields below
 * are derived from them. Format support is built in stages: two tables of supported formats and a
 * sample-count mask go into InitFormatUsage, then single entries of formatUsage are corrected.
 * Those corrections build on one another, so their order matters. The screen-space shadow fields
 * are likewise copied from fields set a few lines earlier.
 */
#include "Runtime/GfxDevice/Metal/MetalCapabilities.h"
#include <cctype>
#include <string>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/GraphicsCaps.h"

using namespace metalsw;

namespace
{
bool NameContainsWord(const std::string& name, const char* word)
{
    // Only the name is lowered, so the word has to be passed in lower case: "amd" is found in "AMD
    // Radeon", while "AMD" would never match. The cast to unsigned char is needed because tolower
    // is undefined for negative char values, which non-ASCII bytes can give.
    std::string lower(name);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

// The smallest power of two not below the memory, a quarter of it for the GPU.
float VideoMemoryEstimateMB(int physicalMB)
{
    // 3000 MB doubles up to 4096 and gives 1024; exactly 4096 stays 4096. The bound at 1 << 30
    // ends the loop before another doubling could overflow int. Zero or negative memory leaves
    // power at 1, so the answer is 0.25.
    int power = 1;
    while (power < physicalMB && power < (1 << 30))
        power <<= 1;
    return float(power) / 4.0f;
}
}  // namespace

void InitMetalCaps(GraphicsCaps& caps, MTLDevice* device)
{
    // Without a device the caps stay exactly as the caller passed them.
    if (device == nullptr)
        return;
    const MetalShellProvider& shell = GetMetalShellProvider();
    PrintfConsole("Initializing Metal device caps: %s\n", device->name().c_str());
    const bool f2v1 = device->supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily2_v1);
    const bool f3v1 = device->supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily3_v1);
    const bool f1v3 = device->supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily1_v3);
    const bool f3v2 = device->supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily3_v2);
    const int osVersion = shell.osVersionNumber();
    const std::string& name = device->name();

    caps.metalIsAmd = NameContainsWord(name, "amd");
    caps.metalIsApple = NameContainsWord(name, "apple");
    caps.metalIsIntel = NameContainsWord(name, "intel");
    caps.metalIsNvidia = NameContainsWord(name, "nvidia");
    caps.rendererName = name.c_str();
    caps.vendorName = "Apple";
    caps.driverName = "Metal";
    caps.versionString = "Metal";
    caps.driverVersionString = "Metal";
    caps.vendorId = 0;
    caps.deviceId = 0;
    // Both optional parts are clear in the base value, so they only add bits: with f2v1 alone the
    // flags are 0x10CEFB, with f3v2 as well 0x13CEFB.
    caps.shaderCapsFlags = 0x10CEEB | (f2v1 ? 0x10u : 0u) | (f3v2 ? 0x30000u : 0u);
    caps.graphicsTier = 1;
    caps.videoMemoryMB = VideoMemoryEstimateMB(shell.physicalMemoryMB());
    caps.usesReversedDepth = true;
    caps.maxAnisotropy = 16;
    caps.hasAnisotropicFiltering = true;
    caps.maxTextureUnits = 31;
    caps.maxConstantBufferSize = 65536;
    // Devices that are not Intel have this at any OS version; an Intel one needs a version above
    // 101303, so 101303 itself still gives false.
    caps.has32BitIndices = !caps.metalIsIntel || osVersion > 101303;

    int size;
    // The later sets are tested first: f3v1 gives 16384, f1v3 without it 8192, f2v1 without either
    // 4096. A device that reports none of the three also gets 16384.
    if (f1v3 || f3v1)
        size = f3v1 ? 16384 : 8192;
    else
        size = f2v1 ? 4096 : 16384;
    caps.maxTextureSize = caps.maxCubemapSize = caps.maxRenderTextureSize = size;
    caps.maxTextureArraySlices = 2048;
    caps.maxRenderTargets = f2v1 ? 8 : 4;
    caps.maxRandomWriteTargets = 8;

    caps.hasMultisampleRenderBuffers = true;
    caps.hasMemorylessRenderTextures = osVersion > 99999;
    caps.hasMemorylessMSAA = osVersion > 99999 && f3v2;

    // Formats: the texture formats Metal samples and the render-texture formats it renders.
    uint8_t textures[kTextureFormatCount] = {};
    uint8_t renders[kRenderTextureFormatCount] = {};
    // Both ends are included and nothing checks them against the table, so a range added here must
    // stay below the format count of its table.
    auto mark = [](uint8_t* table, int first, int last) {
        for (int i = first; i <= last; ++i)
            table[i] = 1;
    };
    mark(textures, 1, 9);
    mark(textures, 13, 22);
    mark(textures, 30, 34);
    mark(textures, 41, 47);
    mark(textures, 62, 63);
    if (f2v1)
        mark(textures, 48, 59);
    mark(renders, 0, 6);
    mark(renders, 8, 8);
    mark(renders, 10, 19);
    mark(renders, 22, 25);
    if (f3v2)
        mark(renders, 26, 27);
    // One bit per supported sample count: a device with 2 and 4 samples but not 8 gives 0x600, and
    // InitFormatUsage then receives 0x710.
    uint32_t msaa = 0;
    if (device->supportsTextureSampleCount(2))
        msaa |= 0x200;
    if (device->supportsTextureSampleCount(4))
        msaa |= 0x400;
    if (device->supportsTextureSampleCount(8))
        msaa |= 0x800;
    caps.InitFormatUsage(msaa | 0x110, textures, renders);
    for (int format : {32, 41, 42, 44})
        caps.formatUsage[format] &= ~0x10u;
    // Takes away the three sample-count bits (0xE00) together with 0x1000 and 0x10.
    caps.formatUsage[52] &= ~0x1E10u;
    // These entries are replaced outright, whatever the tables gave them; with msaa at 0x600 each
    // becomes 0x719. The loop after this one only adds bits.
    for (int format : {0, 142, 143, 144, 145})
        caps.formatUsage[format] = msaa | 0x119;
    for (int format : {92, 93, 94})
        caps.formatUsage[format] |= 0x9;
    // Has to come after the edits above, because it tests bit 8, which both 0x119 and 0x9 set.
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        if ((caps.formatUsage[format] & 8u) != 0 && (GetGraphicsFormatDesc(format).flags & 0x10u) != 0)
            caps.formatUsage[format] |= 0x80;

    caps.metalHasStoreAndResolve = f3v2;
    caps.metalHasDeferredStoreActions = f3v2;
    // Not the opposite of the f3v2 fields above: a device with f3v1 but without f3v2 is false here
    // and false there too.
    caps.metalPreFamily3 = !f3v2 && !f3v1;
    caps.metalHasDepthResolve = f3v1;
    caps.metalHasIndirectArguments = f3v1;
    caps.metalHasTessellation = f3v2;
    caps.metalSwapsStencilFaces = osVersion < 80100;
    // These three ask whether the running system's protocol declares the method, rather than
    // inferring it from a feature set or the OS version.
    caps.metalHasSetVertexBufferOffset = ProtocolDeclaresMethod("MTLRenderCommandEncoder", "setVertexBufferOffset:atIndex:");
    caps.metalHasTextureViews = ProtocolDeclaresMethod("MTLTexture", "newTextureViewWithPixelFormat:textureType:levels:slices:");
    caps.metalHasFunctionLabels = ProtocolDeclaresMethod("MTLFunction", "setLabel:");
    caps.metalIsGpuFamily2 = f2v1;

    caps.hasMipMaxLevel = true;
    caps.hasIndependentBlend = true;
    caps.hasTimerQuery = false;
    caps.hasMirrorOnceWrap = false;
    caps.hasScissoredClear = false;
    caps.isES2Level = false;
    const bool wide = shell.usesWideColorGamut();
    caps.defaultRenderFormat = wide ? 83 : 4;
    caps.defaultLinearRenderFormat = wide ? 84 : 8;
    caps.defaultHDRRenderFormat = 48;
    caps.has3DTextures = true;
    caps.hasNativeShadowMaps = true;
    caps.hasNativeRenderPasses = true;
    caps.hasSRGBReadWrite = true;
    caps.has3DAndArrayTextures = true;
    caps.has2DArrayTextures = true;
    caps.hasDepthTextures = true;
    caps.hasDepthStencilTextures = true;
    caps.reuseTempBuffers = true;
    caps.hasMipStreaming = true;
    caps.npotSupport = 2;
    caps.npotRenderTextureSupport = 2;
    // What screen-space shadows need follows from the values above, as on every device: a
    // sampleable depth texture, comparison sampling of the shadow map, screen-sized targets.
    caps.hasScreenSpaceShadowDepthTexture = caps.hasDepthTextures;
    // Reads a field assigned above; moved ahead of that assignment it would copy a stale value.
    caps.hasScreenSpaceShadowCompare = caps.hasNativeShadowMaps;
    caps.hasScreenSpaceShadowTarget = caps.npotRenderTextureSupport > 0;
    caps.gpuSkinningFlags = 0;
    // One entry per vertex format, in order. A format added to the count without a value here
    // would silently get 0.
    const uint32_t dims[GraphicsCaps::kVertexFormatCount] = {15, 10, 8, 8, 8, 10, 10, 8, 8, 10, 10, 15, 15};
    for (int i = 0; i < GraphicsCaps::kVertexFormatCount; ++i)
        caps.vertexFormatDims[i] = dims[i];
    caps.singlePassStereo = 1;
    caps.copyTextureSupport = 31;
}
