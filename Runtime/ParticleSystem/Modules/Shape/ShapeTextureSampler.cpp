/*
 * Turns the shape's texture copy into tints for a batch of new particles, and marks particles to
 * die where the texture cuts them out. Init borrows the pixels and settings from the module and
 * must return true before sampling, since nothing later checks the pointer. ModulateColors then
 * reads four texels through Sample4, which filters first and applies the clip test last, and
 * multiplies them into the particle colours. The pixels are not owned, so the module's copy must
 * stay unchanged while a sampler is in use.
 */
#include "Runtime/ParticleSystem/Modules/Shape/ShapeTextureSampler.h"
#include <cmath>
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

bool ShapeTextureSampler::Init(const ShapeModule& module)
{
    if (module.m_CachedTexture == nullptr || module.m_TexturePixels.empty() || module.m_TexturePixelsWidth <= 0 || module.m_TexturePixelsHeight <= 0)
        return false;
    pixels = module.m_TexturePixels.data();
    width = module.m_TexturePixelsWidth;
    height = module.m_TexturePixelsHeight;
    clipChannel = module.m_TextureClipChannel;
    // The fraction is cut off: a threshold of 0.3 is 76.8 and becomes 76.
    threshold = int32_t(module.m_TextureClipThreshold * 256.0f);
    colorAffects = module.m_TextureColorAffectsParticles;
    alphaAffects = module.m_TextureAlphaAffectsParticles;
    bilinear = module.m_TextureBilinearFiltering;
    return true;
}

namespace
{
// A coordinate kept to [0, 0.9999] (NaN as 0) so that the texel index stays inside the copy.
float ClampCoordinate(float t)
{
    // Written as a negated comparison because NaN fails every comparison and so ends up at 0.
    return !(t > 0.0f) ? 0.0f : (t > 0.9999f ? 0.9999f : t);
}

// f runs from 0 to 255 in 256ths: from 200 to 100 at f = 128 gives 150.
uint8_t LerpByte(uint8_t a, uint8_t b, int f)
{
    return uint8_t(int(a) + (int(b) - int(a)) * f / 256);
}

ColorRGBA32 LerpTexel(const ColorRGBA32& a, const ColorRGBA32& b, int f)
{
    return ColorRGBA32(LerpByte(a.r, b.r, f), LerpByte(a.g, b.g, f), LerpByte(a.b, b.b, f), LerpByte(a.a, b.a, f));
}
} // namespace

ColorRGBA32 ShapeTextureSampler::ApplyClip(ColorRGBA32 texel) const
{
    const uint8_t channels[4] = {texel.r, texel.g, texel.b, texel.a};
    // The test sees the texel's own values, before the switches below replace them with 255. A
    // clipped texel returns early, so its alpha stays 0 even when alphaAffects is off.
    if (int32_t(channels[clipChannel & 3]) < threshold)
    {
        texel.a = 0;
        return texel;
    }
    if (!colorAffects)
        texel.r = texel.g = texel.b = 255;
    if (!alphaAffects)
        texel.a = 255;
    return texel;
}

void ShapeTextureSampler::Sample4(const float u[4], const float v[4], ColorRGBA32 out[4]) const
{
    for (int l = 0; l < 4; ++l)
    {
        float x = ClampCoordinate(u[l]) * float(width);
        float y = ClampCoordinate(v[l]) * float(height);
        ColorRGBA32 texel;
        if (!bilinear)
            texel = pixels[int(x) + width * int(y)];
        else
        {
            // Texel centres lie at half steps: with width 4, u = 0.5 gives 2, then 1.5, an even
            // mix of texels 1 and 2. At the borders the edge texel repeats instead of wrapping.
            x = x - 0.5f > 0.0f ? x - 0.5f : 0.0f;
            y = y - 0.5f > 0.0f ? y - 0.5f : 0.0f;
            const int x0 = int(x), y0 = int(y);
            const int x1 = x0 + 1 < width ? x0 + 1 : width - 1;
            const int y1 = y0 + 1 < height ? y0 + 1 : height - 1;
            const int fx = int((x - std::floor(x)) * 255.0f);
            const int fy = int((y - std::floor(y)) * 255.0f);
            const ColorRGBA32 low = LerpTexel(pixels[x0 + width * y0], pixels[x1 + width * y0], fx);
            const ColorRGBA32 high = LerpTexel(pixels[x0 + width * y1], pixels[x1 + width * y1], fx);
            texel = LerpTexel(low, high, fy);
        }
        out[l] = ApplyClip(texel);
    }
}

void ShapeTextureSampler::ModulateColors(ParticleSystemParticles& particles, size_t first, const float u[4], const float v[4]) const
{
    ColorRGBA32 texels[4];
    Sample4(u, v, texels);
    const size_t count = particles.array_size();
    for (int l = 0; l < 4; ++l)
    {
        const size_t i = first + size_t(l);
        // The last batch may reach past the end; those lanes have no particle to tint.
        if (i >= count)
            break;
        ColorRGBA32& c = particles.color[i];
        c = MultiplyColors(c, texels[l]);
        if (threshold > 0 && c.a == 0)
            particles.agePercent[i] = 100.00001f;
    }
}
