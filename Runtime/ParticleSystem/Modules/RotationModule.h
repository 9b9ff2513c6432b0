#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemParticles;

// How the rotation modules read their curves: at the normalised age, or at the speed mapped onto
// 0..1 by scale and offset.
struct RotationCurveTime
{
    bool bySpeed;
    float scale;
    float offset;
};

// angularVelocity[k] += sign × the curve of axis k for particles [first, end): the curves x, y,
// curve on axes 0, 1, 2 with separateAxes, curve on axis 2 alone otherwise; sign is +1 where the
// particle's direction draw is above threshold, −1 elsewhere; blendSalt gives the blend factor of
// the two-value forms, the same on every axis. Nothing without angular velocities. Shared by
// both rotation modules, in a given four-wide body.
template<class Ops>
void AddRotationalSpeeds(ParticleSystemParticles& particles, const MinMaxCurve* const curves[3], bool separateAxes, float threshold, size_t first,
    size_t end, uint32_t blendSalt, const RotationCurveTime& time);

// Rotation over the lifetime: angular velocity read from the curves at the particle's normalised
// age, about z only (curve) unless separateAxes adds x and y. Reset restores the defaults; main
// thread writes, jobs read.
class RotationModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;

    explicit RotationModule(MemLabelId label);
    void Reset();

    // One step for particles [first, end): each particle's angular velocity gains the curve at
    // its normalised age, turned by its direction draw against threshold (the main module's
    // randomizeRotationDirection).
    void Update(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const;
    template<class Ops>
    void UpdateLanes(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const;
    // The closed form for every particle of a rebuilt set: rotation += sign × start lifetime ×
    // the curve's integral over normalised age up to the present. A general curve that has no
    // closed form adds nothing (the system steps such systems instead).
    void UpdateProcedural(ParticleSystemParticles& particles, float threshold) const;

    static const char* GetTypeString() { return "RotationModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
};
