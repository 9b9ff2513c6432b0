#pragma once
// The physics scene queries: a ray test, the closest ray hit, all ray hits and the colliders in a
// sphere, filtered by layer mask and by the query trigger interaction (0 the physics manager's
// setting, 1 ignore triggers, 2 report them). The physics kit is not part of the program yet, so
// the queries answer from the scene's stand-in contents (SetSceneHits, SetSceneOverlaps); every
// query keeps what it passed on, as the kit would receive it. Main thread only.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

class Collider;
class PhysicsManager;

// One ray hit; the managed RaycastHit has the same 44 bytes and is copied as is.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    // Index of the hit triangle of a mesh collider; -1 for every other shape.
    int32_t faceID;
    float distance;
    Vector2f uv;
    // The hit collider; 0 when the shape has none.
    InstanceID collider;
};
static_assert(sizeof(RaycastHit) == 44, "the hit record is copied into managed memory as is");

enum QueryTriggerInteraction
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2
};

// What the last query handed to the scene.
struct SceneQueryArguments
{
    Ray ray;
    Vector3f center;
    float maxDistance = 0.0f;
    float radius = 0.0f;
    int32_t layerMask = 0;
    bool hitTriggers = false;
};

class SceneQuery
{
public:
    explicit SceneQuery(const PhysicsManager& manager);

    bool RaycastTest(const Ray& ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction) const;
    // The closest hit; false leaves the output as it was.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction) const;
    void RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction,
                    dynamic_array<RaycastHit>& hits) const;
    void OverlapSphere(const Vector3f& center, float radius, int32_t layerMask, int32_t queryTriggerInteraction,
                       dynamic_array<Collider*>& colliders) const;

    // The stand-in scene: the hits every ray meets, in the order the scene reports them, and the
    // colliders every sphere touches. Colliders are kept by instance ID, so destroyed ones drop out.
    void SetSceneHits(const RaycastHit* hits, size_t count);
    void SetSceneOverlaps(Collider* const* colliders, size_t count);
    const SceneQueryArguments& GetLastQuery() const { return m_LastQuery; }

private:
    bool HitTriggers(int32_t queryTriggerInteraction) const;
    void CollectHits(const Ray& ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction,
                     dynamic_array<RaycastHit>& hits) const;

    const PhysicsManager& m_Manager;
    dynamic_array<RaycastHit> m_SceneHits;
    dynamic_array<InstanceID> m_SceneOverlaps;
    mutable SceneQueryArguments m_LastQuery;
};
