#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"

class ParticleSystemParticles;
struct ParticleSystemParticle;

// Each colour channel c of count colours becomes round(c × g / 255), g the gradient's colour at
// times[i] with random factor randoms[i]: gradients through their 8-bit evaluation tables (tables
// [0] of maxGradient, [1] of minGradient, as PrepareForEvaluation fills them), the other modes
// through MinMaxGradient::Evaluate4. The form is chosen once per call. Shared by both colour
// modules; any thread.
void TintColorsByGradient(const MinMaxGradient& gradient, const OptimizedGradient tables[2], const float* times, const float* randoms, size_t count,
    ColorRGBA32* colors);
// The tint of one colour by g in the single-particle form: (c × (g + 1)) >> 8 per channel.
ColorRGBA32 TintColorByParticleGradient(const ColorRGBA32& color, const ColorRGBA32& g);

// The colour of particles over their lifetime, a gradient by default. Reset restores the defaults;
// main thread writes, jobs read.
class ColorModule : public ParticleSystemModule
{
public:
    MinMaxGradient gradient;

    explicit ColorModule(MemLabelId label);
    void Reset();

    // Tints the packed colours of every live particle by the gradient at its normalised age.
    void Evaluate(const ParticleSystemParticles& particles, ColorRGBA32* colors) const;
    // The same tint for one particle record, its age from its start and remaining lifetimes (0 for
    // a start lifetime of 0).
    void EvaluateParticle(const ParticleSystemParticle& particle, ColorRGBA32& color) const;

    static const char* GetTypeString() { return "ColorModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
    }
};
