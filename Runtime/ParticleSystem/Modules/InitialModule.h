#pragma once
#include <cstdint>
#include "Runtime/Math/Rand.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"
#include "Runtime/Serialization/TransferFlags.h"

// The start-value factors a sub-emitter hands to the particles it spawns: a colour multiplier (R
// in the lowest byte), size factors, rotation offsets in radians, the axis of rotation, a lifetime
// factor and the triggering particle's seed. Holds its defaults except while a sub-emitter's
// particles spawn.
struct InheritedProperties
{
    uint32_t color = 0xFFFFFFFFu;
    Vector3f size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f rotation = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    float lifetimeScale = 1.0f;
    uint32_t parentRandomSeed = 0;
};
static_assert(sizeof(InheritedProperties) == 48, "the record is copied in and out whole");

class Matrix4x4f;
class ParticleSystemParticles;
struct ParticleSystemEmitParams;
struct ParticleSystemEmitReplay;
struct ParticleSystemParticle;
class ParticleSystemSettings;
struct ParticleSystemState;

// The main module: the start values every new particle gets (lifetime, speed, colour, size,
// rotation), the gravity multiplier, the cap on live particles and the four-lane generator spawning
// draws from. Always enabled. Reset restores the defaults; main thread writes, jobs read.
class InitialModule : public ParticleSystemModule
{
public:
    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    MinMaxCurve gravityModifier;
    float randomizeRotationDirection;
    int32_t maxNumParticles;
    bool size3D;
    bool rotation3D;
    Random4 random;
    InheritedProperties inheritedProperties;
    // Read only from old data.
    float inheritVelocity;

    explicit InitialModule(MemLabelId label);
    void Reset();
    // random starts anew from the settings' seed: on awake and at each new cycle.
    void ResetRandomSeed(const ParticleSystemSettings& settings);

    // The start state of particles [first, count) (first a multiple of four), a group of four at
    // a time, from the emitter frame (its translation is the start position, its normalised z
    // axis the direction) and the start values at the four emission times. Draws from random in
    // a fixed order: seed, lifetime, size x, [size y, size z], rotation z, [rotation x, y],
    // colour; whole groups, even past the count. May write three slots past the count.
    void Spawn(ParticleSystemParticles& particles, const Matrix4x4f& frame, size_t first, const float times[4]);
    // A script's emission: every value its flags leave open, for count records, from the frame
    // (the direction as it is) and the start values at the cycle's normalised time. Draws a group
    // of four at a time per open value: rotation, size, colour, seed, lifetime; a record set whole
    // draws nothing. No inherited values or rotation direction.
    void SpawnFromEmitParams(const ParticleSystemSettings& settings, const ParticleSystemState& state, const ParticleSystemParticles& particles,
        const Matrix4x4f& frame, const ParticleSystemEmitParams& params, ParticleSystemParticle* records, size_t count);
    // The particles of one replayed emission that are still alive, rebuilt at the storage's end
    // (count, which grows; the storage has room for four more) a group of four at a time: each
    // group draws its lifetime first and is skipped whole when all four would be dead by their
    // ages; the others draw seed, size x, [size y, z], rotation z, [rotation x, y] and colour and
    // get their age from the record. No inherited values; dead members of a written group are
    // left for the caller to remove.
    void SpawnProcedural(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, const Matrix4x4f& frame,
        const Vector3f& emitterVelocity, const ParticleSystemEmitReplay& record, size_t& count);
    // One step's work over [first, end): gravity into the velocities (stepTimes per lane of a
    // group), animated velocities cleared, angular velocities cleared while a rotation module
    // rebuilds them. The modifier is read over the system's cycle.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
        size_t end, const float stepTimes[4], bool rotationModulesActive) const;
    // World gravity before the modifier: none with a modifier scalar of 0, the physics module's,
    // or the default downward 9.81 with one warning per process without physics.
    Vector3f GetGravity() const;

    static const char* GetTypeString() { return "InitialModule"; }
    static constexpr int kStoredVersion = 3;
    // Every field is followed by its range rule, on reads and writes alike, so the module leaves
    // each transfer in range.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    constexpr bool kTolerant = TransferFunction::kTransferKind == kTransferKindSafeRead;
    transfer.SetVersion(kStoredVersion);
    // The main module is always on, whatever was stored.
    enabled = true;
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(startLifetime, "startLifetime");
    startLifetime.ClampLifetimeScalars();
    transfer.Transfer(startSpeed, "startSpeed");
    startSpeed.ClampScalarsSigned();
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    startSize.ClampScalars();
    transfer.Transfer(startSizeY, "startSizeY");
    startSizeY.ClampScalars();
    transfer.Transfer(startSizeZ, "startSizeZ");
    startSizeZ.ClampScalars();
    transfer.Transfer(startRotationX, "startRotationX");
    startRotationX.ClampRotationScalars();
    transfer.Transfer(startRotationY, "startRotationY");
    startRotationY.ClampRotationScalars();
    transfer.Transfer(startRotation, "startRotation");
    startRotation.ClampRotationScalars();
    transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
    // NaN takes the lower bound.
    randomizeRotationDirection = !(randomizeRotationDirection >= 0.0f) ? 0.0f : (randomizeRotationDirection > 1.0f ? 1.0f : randomizeRotationDirection);
    transfer.Transfer(maxNumParticles, "maxNumParticles");
    maxNumParticles = maxNumParticles < 0 ? 0 : maxNumParticles;
    transfer.Transfer(size3D, "size3D");
    transfer.Transfer(rotation3D, "rotation3D");
    bool floatGravity = false;
    if constexpr (kTolerant)
    {
        if (transfer.IsStoredVersionAtMost(1))
            transfer.Transfer(inheritVelocity, "inheritVelocity");
        // Up to version 2 the multiplier was one float; without one stored, the present scalar
        // stays as the constant.
        floatGravity = transfer.IsStoredVersionAtMost(2);
    }
    transfer.Align();
    if (floatGravity)
    {
        float gravity = gravityModifier.scalar;
        transfer.Transfer(gravity, "gravityModifier");
        gravityModifier.Reset(kMinMaxCurveConstant, gravity);
    }
    else
    {
        transfer.Transfer(gravityModifier, "gravityModifier");
        gravityModifier.ClampScalarsSigned();
    }
}
