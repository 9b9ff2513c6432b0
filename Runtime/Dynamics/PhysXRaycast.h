#pragma once
// The physics implementation of IRaycast, installed while the physics kit runs. The kit scene's
// queries are not answered yet: every ray misses. No data; main thread only.
#include "Runtime/Interfaces/IRaycast.h"

class PhysXRaycast : public IRaycast
{
public:
    bool Raycast(const Ray& ray, int32_t layerMask, int32_t queryTriggerInteraction, RaycastHit& hit, float maxDistance) override;
    void RaycastAll(const Ray& ray, int32_t layerMask, int32_t queryTriggerInteraction, dynamic_array<RaycastHit>& hits,
                    float maxDistance) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) override;
};
