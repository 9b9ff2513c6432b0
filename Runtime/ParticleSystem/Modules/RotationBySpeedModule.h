#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemParticles;

// Rotation by speed: angular velocity read from the curves at the particle's speed mapped from
// range (lower, upper speed; neither below 0) onto 0..1, about z only unless separateAxes. Reset
// restores the defaults; main thread writes, jobs read.
class RotationBySpeedModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;
    float range[2];

    explicit RotationBySpeedModule(MemLabelId label);
    void Reset();

    // One step for particles [first, end): each particle's angular velocity gains the curve at
    // its speed mapped from range onto 0..1, turned by its direction draw against threshold.
    void Update(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const;
    template<class Ops>
    void UpdateLanes(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const;

    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        TransferSpeedRange(transfer, range);
    }
};
