#pragma once
// Capabilities under which the texture tests make any texture they like: non-power-of-two sizes,
// sides up to 16384, 2D arrays of 16 slices, and every usage of every format.
#include "Runtime/Shaders/GraphicsCaps.h"

inline void OpenTextureCaps(GraphicsCaps& caps)
{
    caps.npotSupport = 2;
    caps.maxTextureSize = 16384;
    caps.has2DArrayTextures = true;
    caps.maxTextureArraySlices = 16;
    for (uint32_t& usage : caps.formatUsage)
        usage = 0xFFFFFFFFu;
}
