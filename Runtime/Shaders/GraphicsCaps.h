#pragma once
#include <cstdint>
#include "Runtime/Graphics/GraphicsFormat.h"

// What the active GPU and graphics API can do, filled by the graphics device when it is created
// and read by everyone after: the largest texture size, how textures are updated, and the
// per-format usage bits: bit n of a format's word set
// means the format supports usage n (0 sampling, 3 render target, 9 to 11 multisampled targets).
// Main thread writes, any thread reads once the device exists.
struct GraphicsCaps
{
    static constexpr uint32_t kDefaultFormatUsage = 0x112;

    uint32_t formatUsage[kGraphicsFormatCount];
    // The largest texture side the device takes.
    int maxTextureSize = 16384;
    // Textures are changed by writing their CPU image and applying it, not by sub-uploads.
    bool updateTexturesThroughCPUImage = false;

    GraphicsCaps();
    static GraphicsCaps& Instance();
};

// The scripting API's format query: the usage bit, and for the sampling and render-target usages
// also that the format has a texture or render-texture format to use it through.
bool IsFormatSupportedForScripts(int32_t format, int32_t usage);
bool SystemInfoIsFormatSupported(int32_t format, int32_t usage);
