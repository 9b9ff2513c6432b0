#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Utilities/DynamicArray.h"

class ParticleSystemParticles;
struct ParticleSystemParticle;

// size[k] = sources[k] × max(0, curve k) for particles [first, end) on every axis the storage
// holds, the curves read at the normalised age, or at the speed mapped by scale and offset when
// speedVelocity (the velocity arrays, with speedAnimated) is given; salt gives the blend factor
// of the two-value forms, the same on every axis. The size modules' shared pass, in a given
// four-wide body.
template<class Ops>
void ScaleSizesByCurves(const MinMaxCurve* const curves[3], ParticleSystemParticles& particles, size_t first, size_t end, uint32_t salt,
    const dynamic_array<float, 16>* sources, const float* const speedVelocity[3], const float* const speedAnimated[3], float scale, float offset);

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
    template<class Ops>
    void UpdateLanes(ParticleSystemParticles& particles, size_t first, size_t end) const;
    // The same factor for one particle record (its age from its start and remaining lifetimes, 0
    // for a start lifetime of 0), multiplied into size: axes 0 to 2 with allAxes, else axis 0.
    void ApplyToParticle(const ParticleSystemParticle& particle, bool allAxes, float size[3]) const;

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
