#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemParticles;

// Size over the lifetime: the start size times a factor read from one curve per axis at the
// particle's normalised age (one curve for all axes unless separateAxes). Reset restores the
// defaults; main thread writes, jobs read.
class SizeModule : public ParticleSystemModule
{
public:
    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes;

    explicit SizeModule(MemLabelId label);
    void Reset();

    // The axis' curve: its own with separateAxes, else curve.
    const MinMaxCurve& CurveOf(int axis) const { return !separateAxes || axis == 0 ? curve : (axis == 1 ? y : z); }
    // size = startSize × max(0, the curve at the normalised age) for particles [first, end), on
    // every axis the storage holds; the curves' random blend is fixed per particle.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end) const;

    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
};
