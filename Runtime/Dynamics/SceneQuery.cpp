/*
 * Runs ray, sphere and box queries against the kit scene and turns the results into engine
 * records, colliders or user callbacks. Each query refuses bad input first, then lets the manager
 * sync the transforms, then builds a CastFilter from the layer mask and the trigger setting and
 * hands it to the kit. The ray queries share these first steps in PrepareRay; the overlaps do them
 * inline. Whether the filter says block or touch decides the outcome: blocks give a single hit,
 * touches are gathered by the callback classes in batches.
 */
#include "Runtime/Dynamics/SceneQuery.h"
#include "Runtime/Dynamics/CastFilter.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsKitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"

#include <cfloat>
#include <cmath>

namespace
{
using namespace physkit;

// A batch size, not a limit on results: a full buffer is handed to processTouches and used again,
// so 300 touches arrive as 128, 128 and 44.
constexpr size_t kKitHitBufferSize = 128;
// Upper bound for the sphere radius. Its square, about 8.5e37, still fits in a float, and an
// infinite radius ends up here too.
constexpr float kMaxOverlapRadius = 9.2233715e18f;

// The kit takes no infinite lengths: an endless ray is passed as the largest float.
float KitDistance(float distance)
{
    return std::isinf(distance) && distance > 0.0f ? FLT_MAX : distance;
}

// Every touching ray hit as the engine's record, into a list with room for 128 to start with.
class RaycastCallback : public PxHitCallback<PxRaycastHit>
{
public:
    // The base is constructed before m_Buffer, so it is given only the buffer's address and size
    // here.
    explicit RaycastCallback(dynamic_array<RaycastHit>& hits) : PxHitCallback<PxRaycastHit>(m_Buffer, kKitHitBufferSize), m_Hits(hits)
    {
        m_Hits.reserve(kKitHitBufferSize);
    }
    bool processTouches(const PxRaycastHit* buffer, PxU32 count) override
    {
        // The hits are converted now because the kit overwrites the buffer with the next batch.
        for (PxU32 i = 0; i < count; ++i)
            m_Hits.push_back(SceneQuery::ConvertHit(buffer[i]));
        // True lets the query go on; false would end it after this batch.
        return true;
    }

private:
    PxRaycastHit m_Buffer[kKitHitBufferSize];
    dynamic_array<RaycastHit>& m_Hits;
};

// The collider of every touching shape, into a list with room for 128 to start with.
class OverlapCallback : public PxHitCallback<PxOverlapHit>
{
public:
    explicit OverlapCallback(dynamic_array<Collider*>& colliders)
        : PxHitCallback<PxOverlapHit>(m_Buffer, kKitHitBufferSize), m_Colliders(colliders)
    {
        m_Colliders.reserve(kKitHitBufferSize);
    }
    bool processTouches(const PxOverlapHit* buffer, PxU32 count) override
    {
        // Shapes without a collider are skipped. There is no check for duplicates: a collider with
        // two touching shapes is listed twice.
        for (PxU32 i = 0; i < count; ++i)
            if (Collider* collider = static_cast<Collider*>(buffer[i].shape->userData))
                m_Colliders.push_back(collider);
        return true;
    }

private:
    PxOverlapHit m_Buffer[kKitHitBufferSize];
    dynamic_array<Collider*>& m_Colliders;
};

// Hands each accepted shape to the user callback and keeps nothing.
class PostFilteredUserCollector : public CastFilter
{
public:
    PostFilteredUserCollector(int32_t layerMask, bool hitTriggers, OverlapUserCallback& callback)
        : CastFilter(PxQueryHitType::eTOUCH, layerMask, hitTriggers), m_Callback(callback)
    {
    }
    // The kit calls this after the exact overlap test, so the user callback runs while the query
    // is still in progress.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        if (Collider* collider = static_cast<Collider*>(hit.shape->userData))
            m_Callback(*collider, hit);
        // Rejecting the hit keeps the caller's one-element buffer empty, so the query goes through
        // all the shapes instead of stopping when the buffer is full.
        return PxQueryHitType::eNONE;
    }

private:
    OverlapUserCallback& m_Callback;
};

bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

PxU32 RayHitFlags(const PhysicsManager& manager)
{
    // These are the fields ConvertHit copies; the kit need not fill in what is not asked for.
    const PxU32 flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
    return manager.GetQueriesHitBackfaces() ? flags | PxHitFlag::eMESH_BOTH_SIDES : flags;
}

// The kit calls the filter's two stages only when these flags are set. The box overlap depends on
// the post-filter flag, since its collector does its work there.
constexpr PxU32 kRayQueryFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;
}

SceneQuery::SceneQuery(PhysicsManager& manager) : m_Manager(manager)
{
}

bool SceneQuery::HitTriggers(int32_t queryTriggerInteraction) const
{
    if (queryTriggerInteraction == kQueryTriggerIgnore)
        return false;
    if (queryTriggerInteraction == kQueryTriggerCollide)
        return true;
    // Any other value falls back to the manager's global setting.
    return m_Manager.GetQueriesHitTriggers();
}

// On success the direction has unit length, so maxDistance is in world units: direction (0, 0, 2)
// with distance 10 reaches 10 units, not 20. The negated comparisons also refuse NaN.
bool SceneQuery::PrepareRay(const Ray& ray, float maxDistance, Vector3f& direction) const
{
    // Other modules call these directly; what the kit would refuse reports nothing instead.
    if (!IsFiniteVector(ray.origin) || !IsFiniteVector(ray.direction) || !(maxDistance >= 0.0f))
        return false;
    // Finite components can still overflow to an infinite length, and a zero direction cannot be
    // normalized.
    const float length = Magnitude(ray.direction);
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    direction = std::fabs(length - 1.0f) > 1e-5f ? ray.direction / length : ray.direction;
    if (GetKitScene() == nullptr)
        return false;
    m_Manager.SyncTransformsIfAutoSync();
    // Looked up again after the sync, so callers can use the scene without a test of their own.
    return GetKitScene() != nullptr;
}

RaycastHit SceneQuery::ConvertHit(const PxRaycastHit& kitHit)
{
    RaycastHit hit;
    hit.point = FromKit(kitHit.position);
    hit.normal = FromKit(kitHit.normal);
    hit.distance = kitHit.distance;
    hit.uv = Vector2f(kitHit.u, kitHit.v);
    // Stays -1 unless the hit is on a triangle mesh that has a remap table and the index is in
    // range.
    hit.faceID = -1;
    hit.collider = 0;
    if (kitHit.shape == nullptr)
        return hit;
    // The kit numbers a mesh's triangles as it cooked them; scripts see the source mesh's.
    PxTriangleMeshGeometry mesh;
    if (kitHit.shape->getTriangleMeshGeometry(mesh) && mesh.triangleMesh != nullptr)
    {
        // With a table of {5, 2, 9}, kit triangle 1 is reported as face 2.
        const PxU32* remap = mesh.triangleMesh->getTrianglesRemap();
        if (remap != nullptr && kitHit.faceIndex < mesh.triangleMesh->getNbTriangles())
            hit.faceID = int32_t(remap[kitHit.faceIndex]);
    }
    if (const Collider* collider = static_cast<const Collider*>(kitHit.shape->userData))
        hit.collider = collider->GetInstanceID();
    return hit;
}

bool SceneQuery::RaycastTest(const Ray& ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction) const
{
    Vector3f direction;
    if (!PrepareRay(ray, maxDistance, direction))
        return false;
    // Only a yes or no is needed, so the query may stop at any blocking hit, not the nearest, and
    // asks for no hit details.
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, HitTriggers(queryTriggerInteraction));
    PxRaycastBuffer buffer;
    GetKitScene()->raycast(ToKit(ray.origin), ToKit(direction), KitDistance(maxDistance), buffer, 0,
                           PxQueryFilterData(PxFilterData(), kRayQueryFlags | PxQueryFlag::eANY_HIT), &filter);
    return buffer.hasBlock;
}

bool SceneQuery::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction) const
{
    Vector3f direction;
    if (!PrepareRay(ray, maxDistance, direction))
        return false;
    // Without the any-hit flag, the blocking hit that comes back is the nearest one.
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, HitTriggers(queryTriggerInteraction));
    PxRaycastBuffer buffer;
    GetKitScene()->raycast(ToKit(ray.origin), ToKit(direction), KitDistance(maxDistance), buffer, RayHitFlags(m_Manager),
                           PxQueryFilterData(PxFilterData(), kRayQueryFlags), &filter);
    if (!buffer.hasBlock)
        return false;
    // The caller's record is written only on a hit; after false it is unchanged.
    hit = ConvertHit(buffer.block);
    return true;
}

void SceneQuery::RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction,
                            dynamic_array<RaycastHit>& hits) const
{
    // Cleared before the checks, so a refused ray leaves an empty list rather than old results.
    hits.clear();
    Vector3f direction;
    if (!PrepareRay(ray, maxDistance, direction))
        return;
    // Touches do not stop the ray, so shapes behind the first are reported too, in no sorted
    // order.
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, HitTriggers(queryTriggerInteraction));
    RaycastCallback callback(hits);
    GetKitScene()->raycast(ToKit(ray.origin), ToKit(direction), KitDistance(maxDistance), callback, RayHitFlags(m_Manager),
                           PxQueryFilterData(PxFilterData(), kRayQueryFlags), &filter);
}

void SceneQuery::OverlapSphere(const Vector3f& center, float radius, int32_t layerMask, int32_t queryTriggerInteraction,
                               dynamic_array<Collider*>& colliders) const
{
    colliders.clear();
    if (!IsFiniteVector(center) || !(radius >= 0.0f) || GetKitScene() == nullptr)
        return;
    m_Manager.SyncTransformsIfAutoSync();
    if (GetKitScene() == nullptr)
        return;
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, HitTriggers(queryTriggerInteraction));
    OverlapCallback callback(colliders);
    // The kit's sphere needs a positive radius: a point is a sphere too small to matter.
    const PxSphereGeometry sphere(FloatMax(FloatMin(radius, kMaxOverlapRadius), FLT_MIN));
    GetKitScene()->overlap(sphere, PxTransform(ToKit(center)), callback,
                           PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER),
                           &filter);
}

void SceneQuery::OverlapBoxWithCallback(const Vector3f& center, const Quaternionf& rotation, const Vector3f& halfExtents,
                                        int32_t layerMask, int32_t queryTriggerInteraction, OverlapUserCallback& callback) const
{
    // Unlike the sphere's radius, a zero extent is refused, and the callback is then never called.
    if (!IsFiniteVector(center) || !IsFiniteVector(halfExtents) || !(halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f) ||
        GetKitScene() == nullptr)
        return;
    m_Manager.SyncTransformsIfAutoSync();
    if (GetKitScene() == nullptr)
        return;
    PostFilteredUserCollector collector(layerMask, HitTriggers(queryTriggerInteraction), callback);
    PxOverlapBufferN<1> buffer;
    GetKitScene()->overlap(PxBoxGeometry(ToKit(halfExtents)), ToKit(center, rotation), buffer,
                           PxQueryFilterData(PxFilterData(), kRayQueryFlags), &collector);
}
