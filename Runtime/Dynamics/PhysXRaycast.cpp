#include "Runtime/Dynamics/PhysXRaycast.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SceneQuery.h"

bool PhysXRaycast::Raycast(const Ray& ray, int32_t layerMask, int32_t queryTriggerInteraction, RaycastHit& hit, float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->GetSceneQuery().Raycast(ray, hit, maxDistance, layerMask, queryTriggerInteraction);
}

void PhysXRaycast::RaycastAll(const Ray& ray, int32_t layerMask, int32_t queryTriggerInteraction, dynamic_array<RaycastHit>& hits,
                              float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    dynamic_array<RaycastHit> found(kMemTempAlloc);
    manager->GetSceneQuery().RaycastAll(ray, maxDistance, layerMask, queryTriggerInteraction, found);
    hits.reserve(hits.size() + found.size());
    for (const RaycastHit& hit : found)
        hits.push_back(hit);
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit)
{
    if (hit.collider == 0)
        return nullptr;
    Collider* collider = dynamic_pptr_cast<Collider>(Object::IDToPointer(hit.collider));
    if (collider == nullptr)
        return nullptr;
    if (Rigidbody* body = collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return collider->GetGameObjectPtr();
}
