#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"

class ParticleSystemParticles;
struct ParticleSystemParticle;

// Each colour channel c of the particles' packed colours becomes round(c × g / 255), g the
// gradient's colour at the particle's normalised age, or with speedMap (scale, offset) at its
// speed |velocity + animatedVelocity| mapped onto 0..1, its random factor from its seed and salt:
// gradients through their 8-bit evaluation tables, the other modes through
// MinMaxGradient::Evaluate4. The form is chosen once per call. Shared by both colour modules;
// any thread.
void TintParticleColors(const MinMaxGradient& gradient, const ParticleSystemParticles& particles, uint32_t salt, const float* speedMap,
    ColorRGBA32* colors);
// The tint of one colour by g in the single-particle form: (c × (g + 1)) >> 8 per channel.
ColorRGBA32 TintColorByParticleGradient(const ColorRGBA32& color, const ColorRGBA32& g);
// The single-particle form whole: the gradient at (t, r) through Evaluate4, then that tint.
ColorRGBA32 TintParticleRecordColor(const MinMaxGradient& gradient, float t, float r, const ColorRGBA32& color);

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
