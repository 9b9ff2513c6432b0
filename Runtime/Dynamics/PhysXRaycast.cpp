#include "Runtime/Dynamics/PhysXRaycast.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/SceneQuery.h"

bool PhysXRaycast::Raycast(const Ray&, int32_t, int32_t, RaycastHit&, float)
{
    return false;
}

void PhysXRaycast::RaycastAll(const Ray&, int32_t, int32_t, dynamic_array<RaycastHit>& hits, float)
{
    hits.clear();
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit)
{
    Collider* collider = dynamic_pptr_cast<Collider>(Object::IDToPointer(hit.collider));
    return collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
}
