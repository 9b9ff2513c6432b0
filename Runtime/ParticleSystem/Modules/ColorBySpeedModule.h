#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"

class ParticleSystemParticles;
struct ParticleSystemParticle;

// The colour of particles by their speed over a speed range, a gradient by default. Reset restores
// the defaults; main thread writes, jobs read.
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    MinMaxGradient gradient;
    // The speeds that map to the gradient's 0 and 1.
    float range[2];

    explicit ColorBySpeedModule(MemLabelId label);
    void Reset();

    // Tints the packed colours of every live particle by the gradient at its speed
    // |velocity + animatedVelocity| mapped from range onto 0..1.
    void Evaluate(const ParticleSystemParticles& particles, ColorRGBA32* colors) const;
    // The same tint for one particle record.
    void EvaluateParticle(const ParticleSystemParticle& particle, ColorRGBA32& color) const;

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
        TransferSpeedRange(transfer, range);
    }
};
