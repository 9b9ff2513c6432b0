/*
 * Fills the two per-particle custom data streams, from curves in vector mode or from a gradient in
 * colour mode. Update passes its range to UpdateLanes, which finishes one stream before the next:
 * vector mode goes component by component in blocks, colour mode four particles at a time through
 * EvaluateCustomColor4. Ages and seeds are read from the particle storage, and results go to the
 * same indices of customData. Random factors come from a particle's seed and a fixed salt, not
 * from a running generator, so no random state is carried between calls.
 */
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"
#include <algorithm>
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/Modules/ModuleCurveBlocks.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// The curves and gradients need the label at construction; mode and vectorComponentCount have no
// initialiser and get their first values from Reset.
CustomDataModule::CustomDataModule(MemLabelId label)
    : vector{{MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)},
          {MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)}},
      color{MinMaxGradient(label), MinMaxGradient(label)}
{
    Reset();
}

void CustomDataModule::Reset()
{
    enabled = false;
    for (int s = 0; s < kStreamCount; ++s)
    {
        mode[s] = 0;
        // All four components count as written by default, though nothing is written while the
        // mode is 0.
        vectorComponentCount[s] = kVectorComponents;
        for (MinMaxCurve& component : vector[s])
            component.Reset(kMinMaxCurveConstant, 0.0f);
        color[s].Reset(kMinMaxGradientColor);
    }
}

namespace
{
// Vector components use this salt plus 4 * s + c, which gives 1940387771 to 1940387778; colours
// count down from the salt below, 1940387770 and 1940387769. The two ranges never meet, so each
// component and each colour has its own salt. Changing a salt changes the random look of existing
// effects.
constexpr uint32_t kCustomVectorSalt = 1940387771u;
constexpr uint32_t kCustomColorSalt = 1940387770u;

ColorRGBAf4 EvaluateCustomGradient4(const Gradient& gradient, const float times[4])
{
    return gradient.m_Mode == Gradient::kModeBlend ? gradient.EvaluateBlend4(times) : gradient.EvaluateFixed4(times);
}

// The colour of a value at four times with four random factors, as floats, lanes per channel.
ColorRGBAf4 EvaluateCustomColor4(const MinMaxGradient& value, const float times[4], const float randoms[4])
{
    // Left uninitialised: each path that returns it has filled all four lanes first.
    ColorRGBAf4 out;
    const auto fill = [&out](int lane, const ColorRGBAf& c) {
        out.r[lane] = c.r;
        out.g[lane] = c.g;
        out.b[lane] = c.b;
        out.a[lane] = c.a;
    };
    switch (value.minMaxState)
    {
        case kMinMaxGradientColor:
            for (int lane = 0; lane < 4; ++lane)
                fill(lane, value.maxColor);
            return out;
        case kMinMaxGradientGradient:
            return EvaluateCustomGradient4(*value.maxGradient, times);
        case kMinMaxGradientTwoColors:
            for (int lane = 0; lane < 4; ++lane)
            {
                const ColorRGBAf& lo = value.minColor;
                const ColorRGBAf& hi = value.maxColor;
                const float r = randoms[lane];
                // One factor drives all four channels, so the result lies on the straight line
                // between the two colours: red 0.2 and 1.0 with r = 0.25 give 0.4.
                fill(lane, ColorRGBAf(lo.r + r * (hi.r - lo.r), lo.g + r * (hi.g - lo.g), lo.b + r * (hi.b - lo.b), lo.a + r * (hi.a - lo.a)));
            }
            return out;
        case kMinMaxGradientTwoGradients:
        {
            // Both gradients are read at the same time and then mixed by the particle's factor, so
            // it keeps its relative place between them as it ages.
            const ColorRGBAf4 low = EvaluateCustomGradient4(*value.minGradient, times);
            const ColorRGBAf4 high = EvaluateCustomGradient4(*value.maxGradient, times);
            for (int lane = 0; lane < 4; ++lane)
            {
                const float r = randoms[lane];
                out.r[lane] = low.r[lane] + r * (high.r[lane] - low.r[lane]);
                out.g[lane] = low.g[lane] + r * (high.g[lane] - low.g[lane]);
                out.b[lane] = low.b[lane] + r * (high.b[lane] - low.b[lane]);
                out.a[lane] = low.a[lane] + r * (high.a[lane] - low.a[lane]);
            }
            return out;
        }
        default:
            // Any other state reads the gradient at the random factor instead of the age, so the
            // colour depends on the seed alone and not on the particle's age.
            return EvaluateCustomGradient4(*value.maxGradient, randoms);
    }
}
}

template<class Ops>
void CustomDataModule::UpdateLanes(ParticleSystemParticles& p, size_t first, size_t end) const
{
    if (first >= end)
        return;
    alignas(16) float times[kModuleBlockSize];
    alignas(16) float randoms[kModuleBlockSize];
    alignas(16) float values[kModuleBlockSize];
    for (int s = 0; s < kStreamCount; ++s)
    {
        // The stream's arrays are touched only if the storage carries them, so this test must come
        // before customData is used.
        if (mode[s] == 0 || !p.usesCustomData[s])
            continue;
        ParticleFloatArray* stream = p.customData[s];
        if (mode[s] == 1)
        {
            // Clamped again here because the fields are public and can be written without a
            // transfer; the bound keeps c inside the four curves and four arrays. Components past
            // the count keep their old values.
            const int components = std::min(std::max(vectorComponentCount[s], 1), int(kVectorComponents));
            for (int c = 0; c < components; ++c)
            {
                const MinMaxCurve& curve = vector[s][c];
                const ModuleCurveForm form = ChooseCurveForm(curve);
                // One set of caches serves all blocks of a single curve and is made anew for the
                // next component, since the curve changes.
                ModuleCurveCaches caches;
                float* out = stream[c].data();
                for (size_t block = first; block < end; block += kModuleBlockSize)
                {
                    // The last block may be short: with 10 particles left and a block size of 16,
                    // count would be 10. Only count values are copied out, so nothing at or past
                    // end is written.
                    const size_t count = std::min(kModuleBlockSize, end - block);
                    if (CurveFormUsesTime(form))
                        FillNormalisedAges<Ops>(p.agePercent.data() + block, count, times);
                    // Inputs the form does not use are left unfilled, which saves the work; form
                    // must therefore be the one later given to EvaluateCurveBlock.
                    if (CurveFormUsesRandom(form))
                        FillRandomFactors(p.randomSeed.data() + block, count, kCustomVectorSalt + uint32_t(4 * s + c), randoms);
                    EvaluateCurveBlock<Ops>(curve, form, times, randoms, count, values, caches);
                    std::copy(values, values + count, out + block);
                }
            }
            continue;
        }
        // Colour mode: r, g, b, a into x, y, z, w.
        const MinMaxGradient& colour = color[s];
        for (size_t i = first; i < end; i += 4)
        {
            const size_t valid = std::min<size_t>(4, end - i);
            // Lanes without a particle stay at 0, so the evaluation never reads uninitialised
            // values. With 6 particles the second pass has valid = 2, and lanes 2 and 3 are
            // evaluated but not copied.
            float t[4] = {0.0f, 0.0f, 0.0f, 0.0f}, r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (size_t l = 0; l < valid; ++l)
            {
                // agePercent runs on a scale of 100, so an age of 50 becomes the gradient time
                // 0.5.
                t[l] = p.agePercent[i + l] * 0.01f;
                r[l] = Random01FromSeed(p.randomSeed[i + l], kCustomColorSalt - uint32_t(s));
            }
            const ColorRGBAf4 c = EvaluateCustomColor4(colour, t, r);
            const float* channels[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < 4; ++k)
                std::copy(channels[k], channels[k] + valid, stream[k].data() + i);
        }
    }
}

void CustomDataModule::Update(ParticleSystemParticles& particles, size_t first, size_t end) const
{
    UpdateLanes<Float4Ops>(particles, first, end);
}

// The template's body is in this source file, so callers elsewhere can link only to the forms
// instantiated here.
template void CustomDataModule::UpdateLanes<ScalarFloat4Ops>(ParticleSystemParticles&, size_t, size_t) const;
#if defined(__SSE2__) || defined(__ARM_NEON)
template void CustomDataModule::UpdateLanes<Float4Ops>(ParticleSystemParticles&, size_t, size_t) const;
#endif
