#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemSettings;

// Collisions against up to six planes or the world's colliders: how particles lose speed, bounce,
// lose lifetime and die, and what they push. random draws the per-collision factors. Reset restores
// the stored settings and leaves the planes and random alone; main thread writes, jobs read.
class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxPlanes = 6;
    int32_t type;
    int32_t collisionMode;
    float colliderForce;
    bool multiplyColliderForceByCollisionAngle;
    bool multiplyColliderForceByParticleSpeed;
    bool multiplyColliderForceByParticleSize;
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed;
    float maxKillSpeed;
    float radiusScale;
    bool collidesWithDynamic;
    int32_t maxCollisionShapes;
    bool interiorCollisions;
    // Layer mask of the colliders world collisions consider.
    uint32_t collidesWith;
    int32_t quality;
    float voxelSize;
    bool collisionMessages;
    // Instance IDs of the plane transforms (0: none).
    int32_t planes[kMaxPlanes];
    Random4 random;

    explicit CollisionModule(MemLabelId label);
    void Reset();
    // random starts anew from the settings' seed: on awake and at each new cycle.
    void SeedRandom(const ParticleSystemSettings& settings);

    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }
};
