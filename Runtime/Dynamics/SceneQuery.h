#pragma once
// The physics scene queries: a ray test, the closest ray hit, all ray hits, the colliders in a
// sphere and a box overlap with a callback, filtered by layer mask and by the query trigger
// interaction (0 the physics manager's setting, 1 ignore triggers, 2 report them). Every query
// first syncs the transforms when the manager syncs automatically and then asks the kit scene as
// the last completed step left it; it never waits for pending physics work. A ray that starts
// inside or on a collider does not report it, and colliders of bodies that do not detect
// collisions are invisible. A zero or non-finite direction, a negative or not-a-number distance
// or radius report nothing. Main thread only.
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Interfaces/RaycastHit.h"
#include "Runtime/Utilities/DynamicArray.h"

class Collider;
struct Quaternionf;
class PhysicsManager;
namespace physkit
{
struct PxRaycastHit;
struct PxQueryHit;
}

enum QueryTriggerInteraction
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2
};

// Called once per collider a box overlaps, with the kit's hit.
class OverlapUserCallback
{
public:
    virtual ~OverlapUserCallback() {}
    virtual void operator()(Collider& collider, const physkit::PxQueryHit& hit) = 0;
};

class SceneQuery
{
public:
    explicit SceneQuery(PhysicsManager& manager);

    bool RaycastTest(const Ray& ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction) const;
    // The closest hit; false leaves the output as it was.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction) const;
    // Every hit in the order the kit reports them (not sorted by distance); the list is replaced.
    void RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction,
                    dynamic_array<RaycastHit>& hits) const;
    // Each overlapping collider once, in the kit's order; the list is replaced.
    void OverlapSphere(const Vector3f& center, float radius, int32_t layerMask, int32_t queryTriggerInteraction,
                       dynamic_array<Collider*>& colliders) const;
    void OverlapBoxWithCallback(const Vector3f& center, const Quaternionf& rotation, const Vector3f& halfExtents, int32_t layerMask,
                                int32_t queryTriggerInteraction, OverlapUserCallback& callback) const;

    // The engine's record of a kit ray hit: the face index of a triangle-mesh hit mapped to the
    // source mesh's triangle, -1 when the index is outside the mesh's remap table or it has none.
    static RaycastHit ConvertHit(const physkit::PxRaycastHit& hit);

private:
    bool HitTriggers(int32_t queryTriggerInteraction) const;
    // Syncs transforms and answers whether the ray can be cast, with its direction of unit length.
    bool PrepareRay(const Ray& ray, float maxDistance, Vector3f& direction) const;

    PhysicsManager& m_Manager;
};
