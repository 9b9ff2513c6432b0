/*
 * Multiplies particle colours in place by a gradient read at each particle's age or, when a speed
 * mapping is passed, at its speed. The array path prepares the evaluation tables once, then walks
 * the particles in blocks: it fills times, adds random factors where the gradient's state needs
 * them, and picks a lookup loop for that state. The record path evaluates the gradient directly
 * and tints with a different rounding, so a channel can differ by one step between the two.
 */
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/Modules/ModuleCurveBlocks.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr uint32_t kColorOverLifetimeSalt = 0x591BC05Cu;

// The colour of an evaluation table at t: blended between the keys around t in 8-bit steps, or,
// for a stepped gradient, the first key past t (the last one when none is).
template<bool Fixed>
ColorRGBA32 LookUpGradientTable(const OptimizedGradient& table, float t)
{
    const int count = table.timeCount;
    if (Fixed)
    {
        // A time equal to a key moves on to the next one: with keys at 0.5 and 1, t = 0.5 takes
        // the second colour.
        for (int k = 0; k < count; ++k)
            if (table.times[k] > t)
                return table.colors[k];
        return table.colors[count - 1];
    }
    // For two or more keys this stops with k between 1 and count - 1, so keys k - 1 and k both
    // exist.
    int k = 1;
    while (k < count - 1 && t > table.times[k])
        ++k;
    if (count < 2)
        return table.colors[0];
    const float along = std::min(1.0f, std::max(0.0f, t - table.times[k - 1]));
    // The weight stays within a byte whatever the time (NaN reads 0).
    const float scaled = along * table.invSpans[k] * 255.0f;
    // With keys at 0.25 and 0.75 and an inverse span of 2, t = 0.5 gives 0.25 × 2 × 255 = 127.5,
    // cut to weight 127; a channel going from 0 to 200 then becomes (200 × 127 + 128) >> 8 = 99.
    const int w = scaled >= 255.0f ? 255 : (scaled > 0.0f ? int(scaled) : 0);
    const ColorRGBA32 lo = table.colors[k - 1], hi = table.colors[k];
    const auto mix = [w](uint8_t a, uint8_t b) { return uint8_t(int(a) + (((int(b) - int(a)) * w + 128) >> 8)); };
    return ColorRGBA32(mix(lo.r, hi.r), mix(lo.g, hi.g), mix(lo.b, hi.b), mix(lo.a, hi.a));
}

// round(c × g / 255) per channel.
inline uint8_t TintChannel(uint8_t c, uint8_t g)
{
    // Two shifts replace the division by 255: 200 × 128 + 128 = 25728, plus its high part 100 is
    // 25828, and the last shift leaves 100. A factor of 255 returns the channel unchanged.
    const uint32_t u = uint32_t(c) * uint32_t(g) + 128u;
    return uint8_t((u + (u >> 8)) >> 8);
}
inline ColorRGBA32 TintColor(const ColorRGBA32& c, const ColorRGBA32& g)
{
    return ColorRGBA32(TintChannel(c.r, g.r), TintChannel(c.g, g.g), TintChannel(c.b, g.b), TintChannel(c.a, g.a));
}

// count packed colours tinted in place by count gradient colours, byte by byte.
// Works on copies of a whole block, so that the byte loop runs on vector lanes.
inline void TintColorBytes(ColorRGBA32* colors, const uint32_t* gradient, size_t count)
{
    alignas(16) uint8_t c[kModuleBlockSize * 4] = {};
    alignas(16) uint8_t g[kModuleBlockSize * 4];
    std::memcpy(c, colors, count * 4);
    // Takes a full block whatever count is, so gradient must point to kModuleBlockSize readable
    // values; colors is read and written for count entries only, and the zeroed rest of c is
    // discarded.
    std::memcpy(g, gradient, sizeof(g));
    for (size_t i = 0; i < sizeof(c); ++i)
    {
        const uint32_t u = uint32_t(c[i]) * uint32_t(g[i]) + 128u;
        c[i] = uint8_t((u + (u >> 8)) >> 8);
    }
    std::memcpy(colors, c, count * 4);
}

// The blended table colours of up to a block of times (whole groups of four): the keys around
// each time found by counting the inner breakpoints below it, then the weights and the byte
// blend four lanes at a time. The keys are gathered in a pass of their own, so that the vector
// passes read what the gather wrote long before.
template<class Ops>
void LookUpBlendTableBlock(const OptimizedGradient& table, const float* times, size_t count, uint32_t* out)
{
    typedef typename Ops::Type V;
    // Rounds up to whole groups, 5 to 8 for example, so times must be readable and out writable up
    // to that length.
    const size_t padded = (count + 3) & ~size_t(3);
    const int keyCount = table.timeCount;
    if (keyCount < 2)
    {
        for (size_t i = 0; i < padded; ++i)
            std::memcpy(&out[i], &table.colors[0], 4);
        return;
    }
    static constexpr float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const V one = Ops::Load(kOnes);
    alignas(16) float keys[kModuleBlockSize];
    for (size_t i = 0; i < padded; i += 4)
    {
        const V t = Ops::Load(times + i);
        // Starts at 1 and adds 1 for each inner key time below t, which finds the same k as the
        // scalar search as long as the times ascend. With times 0, 0.3, 0.6, 1 and t = 0.7 the
        // count is 3, so keys 2 and 3 are blended.
        V above = one;
        for (int j = 1; j < keyCount - 1; ++j)
            above = Ops::Add(above, Ops::And(Ops::Greater(t, Ops::Splat(table.times[j])), one));
        Ops::Store(keys + i, above);
    }
    alignas(16) float starts[kModuleBlockSize], spans[kModuleBlockSize];
    alignas(16) uint32_t lo[kModuleBlockSize], hi[kModuleBlockSize], weights[kModuleBlockSize];
    for (size_t i = 0; i < padded; ++i)
    {
        const int k = int(keys[i]);
        starts[i] = table.times[k - 1];
        spans[i] = table.invSpans[k];
        std::memcpy(&lo[i], &table.colors[k - 1], 4);
        std::memcpy(&hi[i], &table.colors[k], 4);
    }
    alignas(16) float scaled[kModuleBlockSize];
    for (size_t i = 0; i < padded; i += 4)
    {
        // Times before the first key become 0 here and keep its colour; times past the last key
        // scale to 255 or more and are capped below.
        const V along = Ops::Min(Ops::Max(Ops::Sub(Ops::Load(times + i), Ops::Load(starts + i)), Ops::Splat(0.0f)), one);
        Ops::Store(scaled + i, Ops::Mul(Ops::Mul(along, Ops::Load(spans + i)), Ops::Splat(255.0f)));
    }
    // The weight stays within a byte whatever the time (NaN reads 0).
    for (size_t i = 0; i < padded; ++i)
        weights[i] = scaled[i] >= 255.0f ? 255u : (scaled[i] > 0.0f ? uint32_t(scaled[i]) : 0u);
    for (size_t i = 0; i < padded; i += 4)
        Ops::StoreBits(out + i, Ops::BlendBytes(Ops::LoadBits(lo + i), Ops::LoadBits(hi + i), Ops::LoadBits(weights + i)));
}

template<bool Fixed>
void ApplyGradient(const OptimizedGradient& table, const float* times, size_t count, ColorRGBA32* colors)
{
    if (Fixed)
    {
        for (size_t i = 0; i < count; ++i)
            colors[i] = TintColor(colors[i], LookUpGradientTable<Fixed>(table, times[i]));
        return;
    }
    // The callers hand blocks of at most kModuleBlockSize times in whole groups of four.
    for (size_t i = 0; i < count; i += kModuleBlockSize)
    {
        const size_t n = std::min(kModuleBlockSize, count - i);
        // Zeroed because the lookup fills only whole groups of four covering n, while the tinting
        // copies the entire block.
        alignas(16) uint32_t g[kModuleBlockSize] = {};
        LookUpBlendTableBlock<Float4Ops>(table, times + i, n, g);
        TintColorBytes(colors + i, g, n);
    }
}

template<bool MinFixed, bool MaxFixed>
void ApplyTwoGradients(const OptimizedGradient tables[2], const float* times, const float* randoms, size_t count, ColorRGBA32* colors)
{
    for (size_t i = 0; i < count; ++i)
    {
        const ColorRGBA32 lo = LookUpGradientTable<MinFixed>(tables[1], times[i]);
        const ColorRGBA32 hi = LookUpGradientTable<MaxFixed>(tables[0], times[i]);
        // A factor of 0 gives the minimum gradient's colour, and 0.5 becomes weight 127. Unlike
        // the table lookup's weight this one is not clamped, so randoms must lie within 0 and 1.
        const int w = int(randoms[i] * 255.0f);
        const auto mix = [w](uint8_t a, uint8_t b) { return uint8_t(int(a) + (((int(b) - int(a)) * w + 128) >> 8)); };
        colors[i] = TintColor(colors[i], ColorRGBA32(mix(lo.r, hi.r), mix(lo.g, hi.g), mix(lo.b, hi.b), mix(lo.a, hi.a)));
    }
}

void ApplyGenericGradient(const MinMaxGradient& gradient, const float* times, const float* randoms, size_t count, ColorRGBA32* colors)
{
    for (size_t i = 0; i < count; i += 4)
    {
        // The evaluator takes four lanes, so a short last group is padded with zeros and its extra
        // results dropped: with count 6 the second pass tints two colours.
        const size_t valid = std::min<size_t>(4, count - i);
        float t[4] = {0.0f, 0.0f, 0.0f, 0.0f}, r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        std::copy(times + i, times + i + valid, t);
        std::copy(randoms + i, randoms + i + valid, r);
        ColorRGBA32 g[4];
        EvaluateMinMaxGradient4(gradient, t, r, g);
        for (size_t l = 0; l < valid; ++l)
            colors[i + l] = TintColor(colors[i + l], g[l]);
    }
}

void TintColorsByGradient(const MinMaxGradient& gradient, const OptimizedGradient tables[2], const float* times, const float* randoms, size_t count,
    ColorRGBA32* colors)
{
    const bool maxFixed = gradient.IsMaxFixed();
    const bool minFixed = gradient.IsMinFixed();
    // The fixed flags become template arguments here, once per block, so that the mode is not
    // tested for each particle. A null gradient pointer, like the remaining states, leads to the
    // generic path, which reads gradient rather than the tables.
    if (gradient.minMaxState == kMinMaxGradientGradient && gradient.maxGradient != nullptr)
        maxFixed ? ApplyGradient<true>(tables[0], times, count, colors) : ApplyGradient<false>(tables[0], times, count, colors);
    else if (gradient.minMaxState == kMinMaxGradientTwoGradients && gradient.maxGradient != nullptr && gradient.minGradient != nullptr)
    {
        if (minFixed)
            maxFixed ? ApplyTwoGradients<true, true>(tables, times, randoms, count, colors)
                     : ApplyTwoGradients<true, false>(tables, times, randoms, count, colors);
        else
            maxFixed ? ApplyTwoGradients<false, true>(tables, times, randoms, count, colors)
                     : ApplyTwoGradients<false, false>(tables, times, randoms, count, colors);
    }
    else
        ApplyGenericGradient(gradient, times, randoms, count, colors);
}

}

void TintParticleColors(const MinMaxGradient& gradient, const ParticleSystemParticles& p, uint32_t salt, const float* speedMap, ColorRGBA32* colors)
{
    OptimizedGradient tables[2];
    gradient.PrepareForEvaluation(tables);
    const float* const velocity[3] = {p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()};
    const float* const animated[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()};
    alignas(16) float times[kModuleBlockSize];
    alignas(16) float randoms[kModuleBlockSize] = {};
    // One gradient or one colour reads no random factor.
    const bool usesRandom = gradient.minMaxState != kMinMaxGradientGradient && gradient.minMaxState != kMinMaxGradientColor;
    const size_t count = p.array_size();
    for (size_t block = 0; block < count; block += kModuleBlockSize)
    {
        const size_t n = std::min(kModuleBlockSize, count - block);
        // A null speedMap selects the age; otherwise its two entries are the scale and the offset,
        // in that order.
        if (speedMap != nullptr)
            FillSpeedTimes<Float4Ops>(velocity, animated, block, n, speedMap[0], speedMap[1], times);
        else
            FillNormalisedAges<Float4Ops>(p.agePercent.data() + block, n, times);
        if (usesRandom)
            FillRandomFactors(p.randomSeed.data() + block, n, salt, randoms);
        TintColorsByGradient(gradient, tables, times, randoms, n, colors + block);
    }
}

ColorRGBA32 TintParticleRecordColor(const MinMaxGradient& gradient, float t, float r, const ColorRGBA32& color)
{
    // The evaluator works on groups of four, so all lanes carry the same input and lane 0 is the
    // answer.
    const float times[4] = {t, t, t, t}, randoms[4] = {r, r, r, r};
    ColorRGBA32 g[4];
    EvaluateMinMaxGradient4(gradient, times, randoms, g);
    return TintColorByParticleGradient(color, g[0]);
}

ColorRGBA32 TintColorByParticleGradient(const ColorRGBA32& c, const ColorRGBA32& g)
{
    // Adding 1 to the factor lets a shift stand in for the division while 255 still leaves the
    // channel unchanged. It truncates where the block tint rounds: 1 tinted by 254 gives 255 >> 8
    // = 0 here and 1 there.
    const auto tint = [](uint8_t channel, uint8_t by) { return uint8_t((uint32_t(channel) * (uint32_t(by) + 1u)) >> 8); };
    return ColorRGBA32(tint(c.r, g.r), tint(c.g, g.g), tint(c.b, g.b), tint(c.a, g.a));
}

ColorModule::ColorModule(MemLabelId label) : gradient(label)
{
    Reset();
}

void ColorModule::Reset()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientGradient);
}

void ColorModule::Evaluate(const ParticleSystemParticles& p, ColorRGBA32* colors) const
{
    TintParticleColors(gradient, p, kColorOverLifetimeSalt, nullptr, colors);
}

void ColorModule::EvaluateParticle(const ParticleSystemParticle& particle, ColorRGBA32& color) const
{
    // The elapsed share of the lifetime: 3 left of 4 gives 0.25. A start lifetime of 0 reads the
    // gradient at 0 instead of dividing by zero.
    const float t = particle.startLifetime != 0.0f ? (particle.startLifetime - particle.remainingLifetime) / particle.startLifetime : 0.0f;
    color = TintParticleRecordColor(gradient, t, Random01FromSeed(particle.randomSeed, kColorOverLifetimeSalt), color);
}
