#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Color.h"

class ShapeModule;
class ParticleSystemParticles;

// Reads the shape's texture copy for one spawn batch: four texels at a time, point or bilinear,
// each passed through the clip test (a texel whose clip channel is below the threshold loses its
// alpha). Lives on the stack for one batch; reads only the module's copy, so any thread.
class ShapeTextureSampler
{
public:
    // False (and no texture work) when the module has no texture copy.
    bool Init(const ShapeModule& module);
    void Sample4(const float u[4], const float v[4], ColorRGBA32 out[4]) const;
    ColorRGBA32 ApplyClip(ColorRGBA32 texel) const;
    // Tints the four particles from first by their texels and, with a threshold above 0, lets
    // those left without alpha die at their next aging step.
    void ModulateColors(ParticleSystemParticles& particles, size_t first, const float u[4], const float v[4]) const;

    const ColorRGBA32* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t clipChannel = 3;
    // In 1/256 units: 0.5 is 128, 1 is 256 (nothing passes).
    int32_t threshold = 0;
    bool colorAffects = true;
    bool alphaAffects = true;
    bool bilinear = false;
};

// The byte product x·y / 255, rounded.
inline uint8_t MultiplyBytes(uint8_t x, uint8_t y)
{
    const uint32_t p = uint32_t(x) * uint32_t(y) + 128u;
    return uint8_t((p + (p >> 8)) >> 8);
}

// Two colours multiplied channel by channel with the byte product.
inline ColorRGBA32 MultiplyColors(ColorRGBA32 x, ColorRGBA32 y)
{
    return ColorRGBA32(MultiplyBytes(x.r, y.r), MultiplyBytes(x.g, y.g), MultiplyBytes(x.b, y.b), MultiplyBytes(x.a, y.a));
}
