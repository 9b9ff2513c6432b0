#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"

class Texture2D;

// The kinds of texture that receive a realtime-GI system's output or debug data.
enum GITextureKind
{
    kGITextureCharting = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureBaked = 5,
    kGITextureBakedDirectional = 6,
    kGITextureInputWorkspace = 7,
    kGITextureBakedAlbedo = 9,
    kGITextureBakedEmissive = 10,
    kGITextureBakedCharting = 11,
    kGITextureBakedTexelValidity = 12,
    kGITextureBakedUVOverlap = 13,
};

// A zero-filled, uploaded texture of the kind's format, colour space, lightmap format and filter,
// named "Zelko GI (WxH)" and the kind's suffix, hidden and clamped. The irradiance kind is RGB9e5
// where the device samples the shared-exponent format, else RGBM in 8-bit RGBA. An unknown kind
// logs its error and is built as the charting kind without a suffix. With a memory label the
// pixels are shared data of that label. Null when the texture cannot be made. Main thread; the
// caller owns the texture.
Texture2D* BuildSystemTexture(int width, int height, int kind, const MemLabelId* label);
// Whether the device samples the shared-exponent format the irradiance kind is made in (else RGBM).
bool IsSharedExponentGITextureSupported();
