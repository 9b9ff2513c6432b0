#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemParticles;
class ParticleSystemSettings;
struct ParticleSystemState;
struct ModuleMatrix3;
struct ModuleTransform3x4;
class Matrix4x4f;

// Velocity over the lifetime: a linear velocity in local or world axes, an orbit about a local
// centre with a radial push, and a speed modifier on the whole motion, each curve read at the
// particle's normalised age with a random blend fixed per particle. Settings only: the effect of a
// step lives in the particles' animated velocity and speed modifier. Every change to a curve
// rebuilds its fitted form. Main thread writes (after the system's jobs), jobs read.
class VelocityModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve orbitalX;
    MinMaxCurve orbitalY;
    MinMaxCurve orbitalZ;
    MinMaxCurve orbitalOffsetX;
    MinMaxCurve orbitalOffsetY;
    MinMaxCurve orbitalOffsetZ;
    MinMaxCurve radial;
    MinMaxCurve speedModifier;
    bool inWorldSpace;

    explicit VelocityModule(MemLabelId label);
    void Reset();

    // One step for particles [first, end), lane l of each group of four taking dt[l]: the speed
    // modifier (when the storage has one), then the linear velocity into simulation space, then
    // the orbital family, all added to the animated velocity. Refuses (logs, changes nothing)
    // while x, y and z differ in mode.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
        size_t end, const float dt[4]) const;
    // Closed form for every particle of the storage: the linear distance since birth added to the
    // position and the current linear value to the animated velocity. Refuses mixed linear modes
    // as Update does (adds nothing).
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles) const;
    // The box (min xyz, max xyz) by which the linear velocity can move a particle over span
    // seconds; with inWorldSpace the box turned by the matrix's rotation and scale.
    void CalculateProceduralBounds(float box[6], const Matrix4x4f& matrix, float span) const;
    // Whether the closed form gives what stepping would: every linear curve integrable (and all
    // three in one mode) and no orbit or radial speed.
    bool SupportsProcedural() const;

    // The speed-modifier members, each writing the modifier of every particle of the range.
    static void EvaluateSpeedModifierTwoConstants(const MinMaxCurve& curve, ParticleSystemParticles& particles, size_t first, size_t end);
    static void EvaluateSpeedModifierTwoOptimizedCurves(const MinMaxCurve& curve, ParticleSystemParticles& particles, size_t first, size_t end);
    static void EvaluateSpeedModifierGeneric(const MinMaxCurve& curve, ParticleSystemParticles& particles, size_t first, size_t end);
    // The linear members by the triple's kind, adding vx A0 + vy A1 + vz A2 (the matrix's rows
    // applied to the value) to the animated velocity.
    static void ApplyLinearConstant(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, ParticleSystemParticles& particles,
        size_t first, size_t end, const ModuleMatrix3& toSimulation);
    static void ApplyLinearTwoConstants(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, ParticleSystemParticles& particles,
        size_t first, size_t end, const ModuleMatrix3& toSimulation);
    static void ApplyLinearTwoOptimizedCurves(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, ParticleSystemParticles& particles,
        size_t first, size_t end, const ModuleMatrix3& toSimulation);
    static void ApplyLinearOptimizedCurve(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, ParticleSystemParticles& particles,
        size_t first, size_t end, const ModuleMatrix3& toSimulation);
    static void ApplyLinearGeneric(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, ParticleSystemParticles& particles,
        size_t first, size_t end, const ModuleMatrix3& toSimulation);

    // The orbital family's first-level selectors, one per kind of the orbital triple (its source
    // holds the 25 offset selectors and the 125 kernels). The direction transform takes
    // displacements from the emitter's local space into simulation space, the position transform
    // positions from simulation space into local space. A zero step adds nothing.
#define ZELKO_VELOCITY_ORBITAL_ARGUMENTS                                                                                                  \
    const MinMaxCurve &orbitalX, const MinMaxCurve &orbitalY, const MinMaxCurve &orbitalZ, const MinMaxCurve &orbitalOffsetX,          \
        const MinMaxCurve &orbitalOffsetY, const MinMaxCurve &orbitalOffsetZ, const MinMaxCurve &radial, ParticleSystemParticles &particles, \
        size_t first, size_t end, const ModuleTransform3x4 &direction, const ModuleTransform3x4 &position, const float dt[4]
    static void ApplyOrbitalConstant(ZELKO_VELOCITY_ORBITAL_ARGUMENTS);
    static void ApplyOrbitalTwoConstants(ZELKO_VELOCITY_ORBITAL_ARGUMENTS);
    static void ApplyOrbitalTwoOptimizedCurves(ZELKO_VELOCITY_ORBITAL_ARGUMENTS);
    static void ApplyOrbitalOptimizedCurve(ZELKO_VELOCITY_ORBITAL_ARGUMENTS);
    static void ApplyOrbitalGeneric(ZELKO_VELOCITY_ORBITAL_ARGUMENTS);
    template<int OrbitalKind, int OffsetKind>
    static void ApplyOrbitalOffset(ZELKO_VELOCITY_ORBITAL_ARGUMENTS);
    template<int OrbitalKind, int OffsetKind, int RadialKind>
    static void OrbitalKernel(ZELKO_VELOCITY_ORBITAL_ARGUMENTS);
    // The orbital family in the scalar four-wide body instead of the build's own (the tests hold
    // the two equal).
    static void ApplyOrbitalScalarBody(ZELKO_VELOCITY_ORBITAL_ARGUMENTS);
#undef ZELKO_VELOCITY_ORBITAL_ARGUMENTS

    // Keyframe evaluations made by this thread's velocity code so far.
    static uint64_t GetCurveEvaluationCount();

    static const char* GetTypeString() { return "VelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(orbitalX, "orbitalX");
        transfer.Transfer(orbitalY, "orbitalY");
        transfer.Transfer(orbitalZ, "orbitalZ");
        transfer.Transfer(orbitalOffsetX, "orbitalOffsetX");
        transfer.Transfer(orbitalOffsetY, "orbitalOffsetY");
        transfer.Transfer(orbitalOffsetZ, "orbitalOffsetZ");
        transfer.Transfer(radial, "radial");
        transfer.Transfer(speedModifier, "speedModifier");
        // The curves' reads rebuild their fitted forms; the remap pass does not, so it is done here.
        if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
            for (MinMaxCurve* curve : {&x, &y, &z, &orbitalX, &orbitalY, &orbitalZ, &orbitalOffsetX, &orbitalOffsetY, &orbitalOffsetZ, &radial, &speedModifier})
                curve->RebuildOptimized();
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }

private:
    bool LinearModesAgree() const;
};
