#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class MinMaxAABB;
class ParticleSystemParticles;
class ParticleSystemSettings;
class Matrix4x4f;
struct ParticleSystemState;

// A force over the lifetime along x, y and z (all read in x's state), in world or local space.
// random (not stored) draws the random factors anew each update when randomizePerFrame is set.
// Reset restores the defaults and leaves random alone; main thread writes, jobs read.
class ForceModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
    Random4 random;

    explicit ForceModule(MemLabelId label);
    void Reset();
    // random starts anew from the settings' seed: on awake and at each new cycle.
    void SeedRandom(const ParticleSystemSettings& settings);

    // One step for particles [first, end): velocity += the force at each particle's normalised
    // age, taken into the simulation space, × the step of its lane (groups counted from first).
    // With randomizePerFrame, random makes three draws per group of four.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
        size_t end, const float step[4]);
    template<class Ops>
    void UpdateLanes(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
        size_t end, const float step[4]);
    // The closed form for every particle: the velocity and displacement the force has given it
    // from birth to its present age. Components whose curves have no closed form add nothing
    // (the system steps such systems instead).
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles) const;
    // The box of displacements the force can cause within lifetime seconds; in world space it is
    // taken through matrix (the system's world-to-local matrix).
    void GetDisplacementBounds(MinMaxAABB& box, const Matrix4x4f& matrix, float lifetime) const;

    static const char* GetTypeString() { return "ForceModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
};
