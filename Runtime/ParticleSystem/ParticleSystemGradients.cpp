/*
 * Evaluates colour particle parameters into packed colours, four particles at a time. SetMode
 * allocates the gradients a mode reads, and Evaluate4 dereferences them without a test, so a mode
 * has to be set through SetMode before evaluation. EvaluateMinMaxGradient4 looks up whether each
 * gradient in use is stepped or blended and calls the matching instance of Evaluate4. Each value
 * owns its gradients and frees them under its own label.
 */
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"
#include <cstring>
#include "Runtime/Math/Float4.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
void Fill(ColorRGBA32 out[4], ColorRGBA32 value)
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = value;
}

// The flag is a template argument, so the choice between stepped and blended is fixed when
// compiling and costs no test per call.
template<bool Fixed>
ColorRGBAf4 EvaluateGradient(const Gradient& g, const float times[4])
{
    return Fixed ? g.EvaluateFixed4(times) : g.EvaluateBlend4(times);
}

}

MinMaxGradient::MinMaxGradient(MemLabelId memLabel)
    : label(memLabel), minGradient(nullptr), maxGradient(nullptr), minColor(1.0f, 1.0f, 1.0f, 1.0f), maxColor(1.0f, 1.0f, 1.0f, 1.0f), minMaxState(kMinMaxGradientColor)
{
}

// Delegating first nulls both gradient pointers, so the Ensure calls in CopyFrom allocate instead
// of using stray addresses.
MinMaxGradient::MinMaxGradient(const MinMaxGradient& other) : MinMaxGradient(other.label)
{
    CopyFrom(other);
}

MinMaxGradient& MinMaxGradient::operator=(const MinMaxGradient& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

MinMaxGradient::~MinMaxGradient()
{
    if (minGradient != nullptr)
        ZELKO_DELETE(minGradient, label);
    if (maxGradient != nullptr)
        ZELKO_DELETE(maxGradient, label);
}

// Gradients are copied by content into this value's own objects, so two values never share one.
// The label is not copied, because gradients already held here must be freed under it.
void MinMaxGradient::CopyFrom(const MinMaxGradient& other)
{
    minColor = other.minColor;
    maxColor = other.maxColor;
    minMaxState = other.minMaxState;
    if (other.maxGradient != nullptr)
        EnsureMaxGradient() = *other.maxGradient;
    if (other.minGradient != nullptr)
        EnsureMinGradient() = *other.minGradient;
}

Gradient& MinMaxGradient::EnsureMaxGradient()
{
    if (maxGradient == nullptr)
        maxGradient = ZELKO_NEW_ALIGNED(Gradient, label, 16)();
    return *maxGradient;
}

Gradient& MinMaxGradient::EnsureMinGradient()
{
    if (minGradient == nullptr)
        minGradient = ZELKO_NEW_ALIGNED(Gradient, label, 16)();
    return *minGradient;
}

// Existing gradients are cleared even if the new mode does not use them, so a later SetMode cannot
// bring old keys back.
void MinMaxGradient::Reset(uint16_t mode)
{
    minColor = maxColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    if (maxGradient != nullptr)
        *maxGradient = Gradient();
    if (minGradient != nullptr)
        *minGradient = Gradient();
    SetMode(mode);
}

void MinMaxGradient::SetMode(uint16_t mode)
{
    // Stored first because both tests below read it.
    minMaxState = mode;
    // Modes above 4 evaluate as mode 4, which reads maxGradient: they get it too.
    if (NeedsMaxGradient())
        EnsureMaxGradient();
    if (NeedsMinGradient())
        EnsureMinGradient();
}

// Colour modes leave both tables untouched, and tables[1] is written only for two gradients, so a
// caller must not read a table its mode does not fill.
void MinMaxGradient::PrepareForEvaluation(OptimizedGradient tables[2]) const
{
    if (minMaxState == kMinMaxGradientColor || minMaxState == kMinMaxGradientTwoColors || maxGradient == nullptr)
        return;
    maxGradient->BuildOptimized(tables[0]);
    if (NeedsMinGradient() && minGradient != nullptr)
        minGradient->BuildOptimized(tables[1]);
}

// Any mode other than blend counts as stepped. A gradient left over from an earlier mode is
// ignored, since the colour modes do not need it.
bool MinMaxGradient::IsMaxFixed() const
{
    return NeedsMaxGradient() && maxGradient != nullptr && maxGradient->m_Mode != Gradient::kModeBlend;
}

bool MinMaxGradient::IsMinFixed() const
{
    return NeedsMinGradient() && minGradient != nullptr && minGradient->m_Mode != Gradient::kModeBlend;
}

template<bool MaxFixed, bool MinFixed>
void MinMaxGradient::Evaluate4(const float times[4], const float randoms[4], ColorRGBA32 out[4]) const
{
    switch (minMaxState)
    {
        case kMinMaxGradientColor:
            Fill(out, ConvertToColorRGBA(maxColor));
            return;
        case kMinMaxGradientGradient:
            Gradient::Pack4(EvaluateGradient<MaxFixed>(*maxGradient, times), out);
            return;
        case kMinMaxGradientTwoColors:
            // One factor drives all four channels, so the result stays on the line between the two
            // colours: red 0.2 and 0.6 with r = 0.5 give 0.4. The blend is done in floats and
            // packed afterwards.
            for (int lane = 0; lane < 4; ++lane)
            {
                const float r = randoms[lane];
                out[lane] = ConvertToColorRGBA(ColorRGBAf(minColor.r + r * (maxColor.r - minColor.r), minColor.g + r * (maxColor.g - minColor.g),
                    minColor.b + r * (maxColor.b - minColor.b), minColor.a + r * (maxColor.a - minColor.a)));
            }
            return;
        case kMinMaxGradientTwoGradients:
        {
            // Here both gradients are packed to bytes first and blended as bytes, unlike the two
            // colours above.
            ColorRGBA32 lo[4];
            ColorRGBA32 hi[4];
            Gradient::Pack4(EvaluateGradient<MinFixed>(*minGradient, times), lo);
            Gradient::Pack4(EvaluateGradient<MaxFixed>(*maxGradient, times), hi);
            uint32_t weights[4];
            // The factor becomes a whole weight from 0 to 255 by cutting off the fraction: 0.5
            // gives 127.5 and so 127, while 1.0 gives 255. This needs factors within 0 to 1.
            for (int lane = 0; lane < 4; ++lane)
                weights[lane] = uint32_t(int32_t(randoms[lane] * 255.0f));
            uint32_t loBits[4], hiBits[4], outBits[4];
            // Each packed colour is four bytes, so a lane moves as one 32-bit word; memcpy does
            // this without breaking the aliasing rules.
            std::memcpy(loBits, lo, sizeof(lo));
            std::memcpy(hiBits, hi, sizeof(hi));
            typedef Float4Ops Ops;
            Ops::StoreBits(outBits, Ops::BlendBytes(Ops::LoadBits(loBits), Ops::LoadBits(hiBits), Ops::LoadBits(weights)));
            std::memcpy(out, outBits, sizeof(outBits));
            return;
        }
        // The random colour mode, and any value above it, samples maxGradient with the random
        // factors in place of times, so a particle's colour does not change with its age. MaxFixed
        // plays no part here.
        default:
            maxGradient->Evaluate4ToColorRGBA(randoms, out);
            return;
    }
}

// The template's body is in this unit only, so these four instances are what calls from other
// units link against.
template void MinMaxGradient::Evaluate4<false, false>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::Evaluate4<true, false>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::Evaluate4<false, true>(const float*, const float*, ColorRGBA32*) const;
template void MinMaxGradient::Evaluate4<true, true>(const float*, const float*, ColorRGBA32*) const;

// The stepped-or-blended choice depends on the value alone, so it is made once for the four lanes.
// In the colour modes both flags are false.
void EvaluateMinMaxGradient4(const MinMaxGradient& value, const float times[4], const float randoms[4], ColorRGBA32 out[4])
{
    const bool maxFixed = value.IsMaxFixed();
    const bool minFixed = value.IsMinFixed();
    if (maxFixed)
        minFixed ? value.Evaluate4<true, true>(times, randoms, out) : value.Evaluate4<true, false>(times, randoms, out);
    else
        minFixed ? value.Evaluate4<false, true>(times, randoms, out) : value.Evaluate4<false, false>(times, randoms, out);
}
