#pragma once
// The scene-query interface other modules reach the physics scene through (GetIRaycast): ray
// casts for camera picking and lens-flare occlusion. Null while the physics kit does not run.
// Main thread only.
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

struct Ray;
struct RaycastHit;
class GameObject;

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
};
