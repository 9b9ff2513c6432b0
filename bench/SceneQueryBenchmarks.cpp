// The scene queries beside the collision world's own: closest-hit rays through a scene of 1000
// static boxes and spheres (the engine's colliders, filtered by layer mask and triggers) against
// the world's ray test with a closest-hit callback over the same shapes; and the colliders in a
// sphere against the world's contact test of a sphere object.
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/SceneQuery.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <set>
#include <vector>

// ratio-target: Raycast1000 <= 1.3
// ratio-target: OverlapSphere1000 <= 1.5

namespace
{
// Must equal kRow cubed (10 * 10 * 10): LatticePosition wraps x and y at kRow but lets z grow, so
// a larger count would add layers beyond the cube.
constexpr int kColliderCount = 1000;
constexpr int kRow = 10;
// Also the number of sphere centres, so one iteration of any of these benchmarks is 64 queries,
// not one.
constexpr int kRayCount = 64;
constexpr float kRayLength = 1000.0f;
constexpr float kOverlapRadius = 2.5f;

// Collider i in a 10 x 10 x 10 lattice 3 units apart; even ones are boxes, odd ones spheres.
Vector3f LatticePosition(int i)
{
    // The index is read as three decimal digits, units first: 379 gives x = 27, y = 21, z = 9.
    return Vector3f(3.0f * float(i % kRow), 3.0f * float((i / kRow) % kRow), 3.0f * float(i / (kRow * kRow)));
}

bool IsBox(int i)
{
    // kRow is even, so the parity of i is that of its x step: shapes alternate along x and stay
    // the same along y and z.
    return i % 2 == 0;
}

// Rays from outside the lattice towards points inside it, so most of them hit.
struct RaySet
{
    RaySet()
    {
        for (int i = 0; i < kRayCount; ++i)
        {
            // x and z stay between -10 and -7, below the lattice's lowest faces at -0.5, so no ray
            // starts inside a collider.
            const Vector3f origin(-10.0f + float(i % 4), 1.0f + 0.37f * float(i), -10.0f + 0.5f * float(i % 7));
            // 379 shares no factor with 1000, so the 64 targets are distinct colliders. The offset
            // is about 0.22 long, less than the 0.5 radius or half extent, so the aim point is
            // inside the shape but off its centre.
            const Vector3f target = LatticePosition((i * 379) % kColliderCount) + Vector3f(0.2f, 0.1f, 0.0f);
            rays.push_back(Ray(origin, Normalize(target - origin)));
        }
    }
    std::vector<Ray> rays;
};

struct EngineScene
{
    EngineScene()
    {
        SetManagerInTable(kTimeManagerSlot, CreateObject<TimeManager>());
        SetManagerInTable(kPhysicsManagerSlot, CreateObject<PhysicsManager>());
        for (int i = 0; i < kColliderCount; ++i)
        {
            GameObject* object = CreateGameObject("Static", false, "Transform", IsBox(i) ? "BoxCollider" : "SphereCollider", nullptr);
            // Placed before activation, so the object never becomes active at the origin with the
            // others.
            object->GetTransformPtr()->SetPosition(LatticePosition(i));
            object->Activate();
            objects.push_back(object);
        }
        GetPhysicsManager()->SyncTransforms();
    }
    // The objects go while both managers are still in the table, then the managers in reverse
    // order of creation. The library may call a benchmark function several times, and each call
    // builds a new scene on the emptied slots.
    ~EngineScene()
    {
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
        DeleteObject(GetManagerFromTable(kPhysicsManagerSlot));
        SetManagerInTable(kPhysicsManagerSlot, nullptr);
        DeleteObject(GetManagerFromTable(kTimeManagerSlot));
        SetManagerInTable(kTimeManagerSlot, nullptr);
    }
    std::vector<GameObject*> objects;
};

// The same shapes as collision objects of the world alone.
struct DirectWorld
{
    DirectWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration), sphere(0.5f), box(btVector3(0.5f, 0.5f, 0.5f))
    {
        box.setMargin(0.0f);
        for (int i = 0; i < kColliderCount; ++i)
        {
            objects.push_back(std::make_unique<btCollisionObject>());
            // All objects share these two shapes and don't own them. The cast gives both arms of
            // the conditional one pointer type.
            objects.back()->setCollisionShape(IsBox(i) ? static_cast<btCollisionShape*>(&box) : &sphere);
            const Vector3f p = LatticePosition(i);
            // Set before the object is added, because the world computes its broadphase bounds on
            // adding.
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }
    ~DirectWorld()
    {
        // Members are destroyed in reverse order, so the objects die before the world, whose
        // destructor would otherwise visit freed objects.
        for (auto& object : objects)
            world.removeCollisionObject(object.get());
    }
    // Declaration order matters: the world keeps pointers to the three members above it, so they
    // must be built before it and outlive it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    btSphereShape sphere;
    btBoxShape box;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

void BM_Raycast1000_Ours(benchmark::State& state)
{
    EngineScene scene;
    RaySet set;
    SceneQuery& query = GetPhysicsManager()->GetSceneQuery();
    int hits = 0;
    for (auto _ : state)
        for (const Ray& ray : set.rays)
        {
            RaycastHit hit;
            hits += query.Raycast(ray, hit, kRayLength, -5, 0) ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
}

void BM_Raycast1000_Anchor(benchmark::State& state)
{
    DirectWorld direct;
    RaySet set;
    int hits = 0;
    for (auto _ : state)
        for (const Ray& ray : set.rays)
        {
            const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
            // The ray test takes end points, not a direction and length; the direction is a unit
            // vector, so this is the engine side's 1000 units.
            const btVector3 to = from + btVector3(ray.direction.x, ray.direction.y, ray.direction.z) * kRayLength;
            // A new callback for each ray: it keeps the closest hit fraction so far, which would
            // cut the next ray short.
            btCollisionWorld::ClosestRayResultCallback closest(from, to);
            direct.world.rayTest(from, to, closest);
            hits += closest.hasHit() ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
}

// Sphere centres between lattice points, each overlapping a handful of colliders.
std::vector<Vector3f> OverlapCentres()
{
    std::vector<Vector3f> centres;
    for (int i = 0; i < kRayCount; ++i)
        centres.push_back(LatticePosition((i * 211) % kColliderCount) + Vector3f(1.5f, 1.0f, 0.5f));
    return centres;
}

void BM_OverlapSphere1000_Ours(benchmark::State& state)
{
    EngineScene scene;
    const std::vector<Vector3f> centres = OverlapCentres();
    SceneQuery& query = GetPhysicsManager()->GetSceneQuery();
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    size_t found = 0;
    for (auto _ : state)
        for (const Vector3f& centre : centres)
        {
            query.OverlapSphere(centre, kOverlapRadius, -5, 0, colliders);
            found += colliders.size();
        }
    benchmark::DoNotOptimize(found);
}

// Each object the sphere touches, once.
struct TouchedObjects : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int, const btCollisionObjectWrapper* b, int, int) override
    {
        // Called for each contact point, with the probe on either side of the pair; the other
        // object is kept, and the set drops repeats from several points.
        touched.insert(a->getCollisionObject() == query ? b->getCollisionObject() : a->getCollisionObject());
        return 0;
    }
    // Set before the contact test; it tells the probe from the object it touches.
    const btCollisionObject* query = nullptr;
    std::set<const btCollisionObject*> touched;
};

void BM_OverlapSphere1000_Anchor(benchmark::State& state)
{
    DirectWorld direct;
    const std::vector<Vector3f> centres = OverlapCentres();
    btSphereShape sphere(kOverlapRadius);
    // Never added to the world, so it isn't among the objects tested.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    size_t found = 0;
    for (auto _ : state)
        for (const Vector3f& centre : centres)
        {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(centre.x, centre.y, centre.z)));
            // Emptied for each centre, so an object near two centres counts twice, as in a sum of
            // separate queries.
            TouchedObjects touched;
            touched.query = &probe;
            direct.world.contactTest(&probe, touched);
            found += touched.touched.size();
        }
    benchmark::DoNotOptimize(found);
}
}

// The name between BM_ and the suffix is the one the ratio targets use to pair the two sides.
BENCHMARK(BM_Raycast1000_Ours);
BENCHMARK(BM_Raycast1000_Anchor);
BENCHMARK(BM_OverlapSphere1000_Ours);
BENCHMARK(BM_OverlapSphere1000_Anchor);
