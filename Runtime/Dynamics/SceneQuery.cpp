#include "Runtime/Dynamics/SceneQuery.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"

#include <cfloat>
#include <cmath>

namespace
{
// The kit takes no infinite lengths: an endless ray or sphere is passed as the largest float,
// and sphere radii are capped where the kit's bounds arithmetic stays finite.
float KitDistance(float distance)
{
    return std::isinf(distance) && distance > 0.0f ? FLT_MAX : distance;
}

constexpr float kMaxOverlapRadius = 9.2233715e18f;

// Whether the scene reports the collider to a query with this layer mask and trigger choice.
bool PassesFilter(const Collider* collider, int32_t layerMask, bool hitTriggers)
{
    uint32_t layer = 0;
    if (collider != nullptr)
    {
        if (collider->GetIsTrigger() && !hitTriggers)
            return false;
        if (GameObject* gameObject = collider->GetGameObjectPtr())
            layer = gameObject->GetLayer();
    }
    return (uint32_t(layerMask) >> (layer & 31)) & 1u;
}
}

SceneQuery::SceneQuery(const PhysicsManager& manager)
    : m_Manager(manager), m_SceneHits(kMemPhysics), m_SceneOverlaps(kMemPhysics)
{
}

bool SceneQuery::HitTriggers(int32_t queryTriggerInteraction) const
{
    if (queryTriggerInteraction == kQueryTriggerIgnore)
        return false;
    if (queryTriggerInteraction == kQueryTriggerCollide)
        return true;
    return m_Manager.GetQueriesHitTriggers();
}

void SceneQuery::CollectHits(const Ray& ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction,
                             dynamic_array<RaycastHit>& hits) const
{
    m_LastQuery = SceneQueryArguments();
    m_LastQuery.ray = ray;
    m_LastQuery.maxDistance = KitDistance(maxDistance);
    m_LastQuery.layerMask = layerMask;
    m_LastQuery.hitTriggers = HitTriggers(queryTriggerInteraction);
    for (const RaycastHit& hit : m_SceneHits)
    {
        // A ray that starts inside or on a shape does not report it.
        if (!(hit.distance > 0.0f) || hit.distance > m_LastQuery.maxDistance)
            continue;
        const Collider* collider = dynamic_pptr_cast<Collider>(Object::IDToPointer(hit.collider));
        if (hit.collider != 0 && (collider == nullptr || !collider->HasShape()))
            continue;
        if (PassesFilter(collider, layerMask, m_LastQuery.hitTriggers))
            hits.push_back(hit);
    }
}

bool SceneQuery::RaycastTest(const Ray& ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction) const
{
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    CollectHits(ray, maxDistance, layerMask, queryTriggerInteraction, hits);
    return !hits.empty();
}

bool SceneQuery::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int32_t layerMask,
                         int32_t queryTriggerInteraction) const
{
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    CollectHits(ray, maxDistance, layerMask, queryTriggerInteraction, hits);
    if (hits.empty())
        return false;
    const RaycastHit* closest = &hits[0];
    for (const RaycastHit& candidate : hits)
        if (candidate.distance < closest->distance)
            closest = &candidate;
    hit = *closest;
    return true;
}

void SceneQuery::RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction,
                            dynamic_array<RaycastHit>& hits) const
{
    hits.clear();
    CollectHits(ray, maxDistance, layerMask, queryTriggerInteraction, hits);
}

void SceneQuery::OverlapSphere(const Vector3f& center, float radius, int32_t layerMask, int32_t queryTriggerInteraction,
                               dynamic_array<Collider*>& colliders) const
{
    colliders.clear();
    m_LastQuery = SceneQueryArguments();
    m_LastQuery.center = center;
    m_LastQuery.radius = FloatMin(KitDistance(radius), kMaxOverlapRadius);
    m_LastQuery.layerMask = layerMask;
    m_LastQuery.hitTriggers = HitTriggers(queryTriggerInteraction);
    for (InstanceID id : m_SceneOverlaps)
    {
        Collider* collider = dynamic_pptr_cast<Collider>(Object::IDToPointer(id));
        if (collider != nullptr && collider->HasShape() && PassesFilter(collider, layerMask, m_LastQuery.hitTriggers))
            colliders.push_back(collider);
    }
}

void SceneQuery::SetSceneHits(const RaycastHit* hits, size_t count)
{
    m_SceneHits.assign(hits, hits + count);
}

void SceneQuery::SetSceneOverlaps(Collider* const* colliders, size_t count)
{
    m_SceneOverlaps.clear();
    for (size_t i = 0; i < count; ++i)
        if (colliders[i] != nullptr)
            m_SceneOverlaps.push_back(colliders[i]->GetInstanceID());
}
