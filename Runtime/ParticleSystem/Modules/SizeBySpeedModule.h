#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemParticles;
struct ParticleSystemParticle;

// Size by speed: the start size times a factor read from one curve per axis at the particle's
// speed mapped from range (lower, upper speed; neither below 0) onto 0..1. Reset restores the
// defaults; main thread writes, jobs read.
class SizeBySpeedModule : public ParticleSystemModule
{
public:
    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    float range[2];
    bool separateAxes;

    explicit SizeBySpeedModule(MemLabelId label);
    void Reset();

    const MinMaxCurve& CurveOf(int axis) const { return !separateAxes || axis == 0 ? curve : (axis == 1 ? y : z); }
    // size = source × max(0, the curve at the speed mapped from range onto 0..1) for particles
    // [first, end); the source is the current size when multiplyCurrent (a size over the lifetime
    // ran before in the pass), else the start size.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end, bool multiplyCurrent) const;
    template<class Ops>
    void UpdateLanes(ParticleSystemParticles& particles, size_t first, size_t end, bool multiplyCurrent) const;
    // The same factor for one particle record (its speed from velocity + animatedVelocity, an
    // exact square root), multiplied into size: axes 0 to 2 with allAxes, else axis 0.
    void ApplyToParticle(const ParticleSystemParticle& particle, bool allAxes, float size[3]) const;

    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        TransferSpeedRange(transfer, range);
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
};
