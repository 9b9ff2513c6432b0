#pragma once
// The scene-query interface other modules reach the physics scene through (GetIRaycast): ray
// casts for camera picking and lens-flare occlusion, and the particles' world collision and
// trigger tests. Null while the physics kit does not run.
// Main thread only.
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

struct Ray;
struct RaycastHit;
class GameObject;
class Collider;
struct ParticleBlock;
struct ParticleTriggerBlock;
struct ParticleCollisionSettings;
struct ParticleCollisionRecord;
struct ParticleForceRecord;

class IRaycast
{
public:
    IRaycast() = default;
    IRaycast(const IRaycast&) = delete;
    IRaycast& operator=(const IRaycast&) = delete;
    virtual ~IRaycast() {}

    // The closest hit within maxDistance on the layers of the mask; false leaves hit as it was.
    virtual bool Raycast(const Ray& ray, int32_t layerMask, int32_t queryTriggerInteraction, RaycastHit& hit, float maxDistance) = 0;
    virtual void RaycastAll(const Ray& ray, int32_t layerMask, int32_t queryTriggerInteraction, dynamic_array<RaycastHit>& hits,
                            float maxDistance) = 0;
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) = 0;

    // For each particle of the batch whose swept sphere meets a collider this step, the first
    // one: a collision record, and a force record for a pushed body. stepData's first float is
    // the step's delta time. A batch shorter than the count holds only its own blocks.
    virtual void CollideParticles(const void* stepData, const dynamic_array<ParticleBlock>& batch, int32_t particleCount,
                                  const ParticleCollisionSettings& settings, dynamic_array<ParticleCollisionRecord>& collisions,
                                  dynamic_array<ParticleForceRecord>& forces) = 0;
    // Pushes each queued body; the caller empties the list afterwards.
    virtual void ApplyParticleCollisionForces(const dynamic_array<ParticleForceRecord>& forces) = 0;
    // Fills the result words of the blocks whose particles come near one of the first
    // colliderCount colliders of the list (never more than it holds).
    virtual void TestParticleTriggers(dynamic_array<ParticleTriggerBlock>& batch, const dynamic_array<Collider*>& colliders,
                                      int32_t colliderCount) = 0;
};
