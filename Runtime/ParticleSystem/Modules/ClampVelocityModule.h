#pragma once
#include <cstdint>
#include <utility>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;

// Limits the particles' speed, per axis or by length, and applies drag. dampen (0..1) says how
// strongly an excess is pulled back to the limit. Reset restores the defaults but the four limits,
// which only construction sets; main thread writes, jobs read.
class ClampVelocityModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    MinMaxCurve drag;
    bool inWorldSpace;
    bool separateAxis;
    bool multiplyDragByParticleSize;
    bool multiplyDragByParticleVelocity;
    float dampen;

    explicit ClampVelocityModule(MemLabelId label);
    void Reset();

    // One step for particles [from, to): the limit (when dampen is above 0), then the drag (when
    // drag's scalar is not 0), on velocity + animatedVelocity, written back into velocity. dt is
    // the step of each lane of a group, groups counted from from.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t from,
        size_t to, const float dt[4]) const;
    // The same in a given four-wide body (Float4.h); Update uses the build's own.
    template<class Ops>
    void UpdateLanes(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t from,
        size_t to, const float dt[4]) const;

    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        // The limits are speeds: never below 0.
        for (auto [curve, name] : {std::pair<MinMaxCurve*, const char*>{&x, "x"}, {&y, "y"}, {&z, "z"}, {&magnitude, "magnitude"}})
        {
            transfer.Transfer(*curve, name);
            curve->ClampScalarsNonNegative();
        }
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(multiplyDragByParticleSize, "multiplyDragByParticleSize");
        transfer.Transfer(multiplyDragByParticleVelocity, "multiplyDragByParticleVelocity");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
        dampen = !(dampen >= 0.0f) ? 0.0f : (dampen > 1.0f ? 1.0f : dampen);
        transfer.Transfer(drag, "drag");
        drag.ClampScalars();
    }
};
