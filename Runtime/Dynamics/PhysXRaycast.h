#pragma once
// The physics implementation of IRaycast, installed while the physics kit runs: the rays of the
// physics manager's scene queries, the game object a hit belongs to (the collider's body's when
// it has one), and the particles' collision and trigger tests (ParticleCollision.cpp). No data;
// main thread only.
#include "Runtime/Interfaces/IRaycast.h"

class PhysXRaycast : public IRaycast
{
public:
    bool Raycast(const Ray& ray, int32_t layerMask, int32_t queryTriggerInteraction, RaycastHit& hit, float maxDistance) override;
    // The hits are appended to the caller's list in the kit's order.
    void RaycastAll(const Ray& ray, int32_t layerMask, int32_t queryTriggerInteraction, dynamic_array<RaycastHit>& hits,
                    float maxDistance) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) override;
    void CollideParticles(const void* stepData, const dynamic_array<ParticleBlock>& batch, int32_t particleCount,
                          const ParticleCollisionSettings& settings, dynamic_array<ParticleCollisionRecord>& collisions,
                          dynamic_array<ParticleForceRecord>& forces) override;
    void ApplyParticleCollisionForces(const dynamic_array<ParticleForceRecord>& forces) override;
    void TestParticleTriggers(dynamic_array<ParticleTriggerBlock>& batch, const dynamic_array<Collider*>& colliders,
                              int32_t colliderCount) override;
};
