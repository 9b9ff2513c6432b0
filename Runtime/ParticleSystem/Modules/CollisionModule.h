#pragma once
#include <cfloat>
#include <cstdint>
#include <utility>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Serialization/BitField.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CellDirectionCache.h"
#include "Runtime/Utilities/DynamicArray.h"

class ParticleSystemSettings;
class ParticleSystemParticles;
class IRaycast;
struct ParticleSystemUpdateContext;
struct ParticleSystemState;
struct ParticleCollisionRecord;
struct ParticleBlock;

// One gathered collision plane in simulation space: a point p lies on it when normal · p + distance
// is 0, and on its free side when that is positive; instanceID names the plane's transform.
struct ParticleCollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t instanceID;
};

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
    // The world collisions' cell cache (medium and low quality), made when first needed and kept
    // while the module lives; written only by the system's update.
    CellDirectionCacheMap* cache = nullptr;

    explicit CollisionModule(MemLabelId label);
    ~CollisionModule();
    CollisionModule(const CollisionModule&) = delete;
    CollisionModule& operator=(const CollisionModule&) = delete;
    void Reset();

    // Main thread, before the update: the cache when world collisions first need it, then the
    // planes of the live references in simulation space (none for world collisions).
    void GatherPlanes(ParticleSystemUpdateContext& context, const ParticleSystemState& state, bool worldSpace);
    // One step after the motion: the hits of particles [from, count) against the planes or the
    // world, then the response, the collision sub-emitters and the events (sorted by receiver).
    void Update(const ParticleSystemUpdateContext& context, ParticleSystemParticles& particles, size_t from, float dt);
    // A particle's collision (and trigger) radius: its size, the largest axis for 3D sizes, by factor.
    static float ParticleRadius(const ParticleSystemParticles& particles, size_t index, float factor);
    // The velocity the particle moves by: its own and the animated one, by its speed modifier.
    static Vector3f TotalVelocity(const ParticleSystemParticles& particles, size_t index);
    // One lane of a block handed to the physics queries: the particle's segment and radius, or,
    // past the last particle, lane 0's values under an index the queries ignore.
    static void SetBlockLane(ParticleBlock& block, int lane, uint32_t index, const Vector3f& start, const Vector3f& end, float radius);
    static void PadBlockLane(ParticleBlock& block, int lane, uint32_t ignoredIndex);
    // The response to every hit, last first: lifetime lost, kills, the bounce, then for particles
    // alive before it the collision sub-emitters and the event. Cached hits count only where the
    // step crosses their surface.
    void Respond(const ParticleSystemUpdateContext& context, const dynamic_array<ParticleCollisionRecord>& hits, ParticleSystemParticles& particles,
        float minKillSpeedSquared, float maxKillSpeedSquared, bool cached, bool worldSpace, float dt);
    // random starts anew from the settings' seed: on awake and at each new cycle.
    void SeedRandom(const ParticleSystemSettings& settings);

    static const char* GetTypeString() { return "CollisionModule"; }
    static constexpr int kStoredVersion = 3;
    // Every field is kept in range right after it is visited, the write included; the tolerant
    // read also converts the forms stored before version 3.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    const auto clamp = [](auto value, auto low, auto high) { return !(value >= low) ? low : (value > high ? high : value); };
    transfer.SetVersion(kStoredVersion);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(type, "type");
    type = clamp(type, int32_t(0), int32_t(1));
    transfer.Transfer(collisionMode, "collisionMode");
    collisionMode = clamp(collisionMode, int32_t(0), int32_t(1));
    transfer.Transfer(colliderForce, "colliderForce");
    colliderForce = clamp(colliderForce, 0.0f, FLT_MAX);
    transfer.Transfer(multiplyColliderForceByParticleSize, "multiplyColliderForceByParticleSize");
    transfer.Transfer(multiplyColliderForceByParticleSpeed, "multiplyColliderForceByParticleSpeed");
    transfer.Transfer(multiplyColliderForceByCollisionAngle, "multiplyColliderForceByCollisionAngle");
    transfer.Align();
    static const char* const kPlanes[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    for (int i = 0; i < kMaxPlanes; ++i)
    {
        PPtr<Transform> plane(planes[i]);
        transfer.Transfer(plane, kPlanes[i]);
        planes[i] = plane.GetInstanceID();
    }
    transfer.Transfer(m_Dampen, "m_Dampen");
    m_Dampen.ClampScalarsToUnit();
    transfer.Transfer(m_Bounce, "m_Bounce");
    m_Bounce.ClampScalarsToTwo();
    transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
    m_EnergyLossOnCollision.ClampScalarsToUnit();
    transfer.Transfer(minKillSpeed, "minKillSpeed");
    minKillSpeed = clamp(minKillSpeed, 0.0f, FLT_MAX);
    transfer.Transfer(maxKillSpeed, "maxKillSpeed");
    maxKillSpeed = clamp(maxKillSpeed, 0.0f, FLT_MAX);
    transfer.Transfer(radiusScale, "radiusScale");
    radiusScale = clamp(radiusScale, 0.0001f, FLT_MAX);
    BitField layers{collidesWith};
    transfer.Transfer(layers, "collidesWith");
    collidesWith = layers.m_Bits;
    transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    maxCollisionShapes = maxCollisionShapes < 0 ? 0 : maxCollisionShapes;
    transfer.Transfer(quality, "quality");
    quality = clamp(quality, int32_t(0), int32_t(2));
    transfer.Transfer(voxelSize, "voxelSize");
    voxelSize = clamp(voxelSize, 0.0001f, FLT_MAX);
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            // The coefficients were plain floats; one not stored keeps the present scalar.
            for (auto [curve, name] : {std::pair<MinMaxCurve*, const char*>{&m_Dampen, "dampen"}, {&m_Bounce, "bounce"},
                     {&m_EnergyLossOnCollision, "energyLossOnCollision"}})
            {
                transfer.Transfer(curve->scalar, name);
                curve->RebuildOptimized();
            }
        }
        // Older world collisions in 3D take the radius scale those versions collided with.
        if (transfer.IsStoredVersionAtMost(2) && type == 1 && collisionMode == 0)
            radiusScale = 0.01f;
    }
}
