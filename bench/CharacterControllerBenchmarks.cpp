// The character controller and the particles' world collision beside what the collision world
// offers itself. A capsule controller walking back and forth across a floor of 100 boxes, one move
// a frame, against the world's kinematic character controller stepping over the same boxes; and
// one batch of 1000 particles swept against 200 colliders against a plain loop of one convex
// sweep per particle and collider.
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/ParticleCollisionData.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include <memory>
#include <random>
#include <vector>

// ratio-target: ControllerMove100 <= 2.0
// ratio-target: CollideParticles1000 <= 1.0

namespace
{
// Times two pairs of benchmarks, each pair doing the same work once through the engine and once
// directly on Bullet. Every benchmark builds its own scene outside the timed loop. The small
// functions for tile positions, steps, collider positions and particles are shared within a pair,
// so a change to one of them changes both sides alike. The engine side keeps its managers and
// objects in EngineManagers, while the Bullet side keeps everything in locals whose order of
// declaration matters.
constexpr int kFloorRow = 10;
constexpr float kTile = 2.0f;
// The reported time is for 64 moves, not one. Both controller benchmarks must use the same number
// for their ratio to mean anything.
constexpr int kMovesPerIteration = 64;
constexpr int kParticleCount = 1000;
constexpr int kColliderCount = 200;

// Floor tile i: 2 x 1 x 2 boxes side by side, their tops at height 0.
Vector3f TilePosition(int i)
{
    // The index runs along x first, then z. Tile 57 is column 7 of row 5, so its centre is (14,
    // -0.5, 10). The whole floor spans -1 to 19 on both axes.
    return Vector3f(kTile * float(i % kFloorRow), -0.5f, kTile * float(i / kFloorRow));
}

// Installs the time and physics managers for one benchmark and owns the objects added to its
// scene. Both manager slots are emptied on destruction, so the next benchmark can install its own.
struct EngineManagers
{
    EngineManagers()
    {
        SetManagerInTable(kTimeManagerSlot, CreateObject<TimeManager>());
        SetManagerInTable(kPhysicsManagerSlot, CreateObject<PhysicsManager>());
    }
    ~EngineManagers()
    {
        // Objects go first, latest first, while both managers are still installed. The physics
        // manager goes next and the time manager last, the reverse of their creation.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectImmediately(*it);
        DeleteObject(GetManagerFromTable(kPhysicsManagerSlot));
        SetManagerInTable(kPhysicsManagerSlot, nullptr);
        DeleteObject(GetManagerFromTable(kTimeManagerSlot));
        SetManagerInTable(kTimeManagerSlot, nullptr);
    }
    // Creates the object inactive, places it and only then activates it, so its component never
    // becomes active at the wrong position. The scene keeps ownership, so callers must not destroy
    // the returned object.
    GameObject* Add(const char* component, const Vector3f& position)
    {
        GameObject* object = CreateGameObject("Object", false, "Transform", component, nullptr);
        object->GetTransformPtr()->SetPosition(position);
        object->Activate();
        objects.push_back(object);
        return object;
    }
    std::vector<GameObject*> objects;
};

// Walks 1.8 units a way along x, then back, 0.05 a move, with a little gravity.
Vector3f Step(int move)
{
    // Moves 0 to 35 go forward, 36 * 0.05 = 1.8 units, and moves 36 to 71 come back. The caller's
    // counter runs on across iterations, so turns do not line up with the 64 moves of one
    // iteration.
    return Vector3f((move / 36) % 2 == 0 ? 0.05f : -0.05f, -0.02f, 0.0f);
}

void BM_ControllerMove100_Ours(benchmark::State& state)
{
    EngineManagers scene;
    for (int i = 0; i < kFloorRow * kFloorRow; ++i)
        scene.Add("BoxCollider", TilePosition(i))->QueryComponent<BoxCollider>()->SetSize(Vector3f(kTile, 1.0f, kTile));
    // Tile edges lie at odd coordinates, so (9, 9) is a corner shared by four tiles. The walk runs
    // from x = 9 to 10.8 along the seam at z = 9, which keeps several boxes in contact range.
    GameObject* walker = scene.Add("CharacterController", Vector3f(9.0f, 1.08f, 9.0f));
    CharacterController* controller = walker->QueryComponent<CharacterController>();
    controller->Reset();
    controller->Create();
    // Done before the timed loop, so bringing the colliders to their final places is not charged
    // to the moves.
    GetPhysicsManager()->SyncTransforms();
    int move = 0;
    uint32_t flags = 0;
    // Summing the returned flags gives each move a used result. The sum itself means nothing and
    // may wrap.
    for (auto _ : state)
        for (int i = 0; i < kMovesPerIteration; ++i)
            flags += controller->Move(Step(move++));
    benchmark::DoNotOptimize(flags);
}

void BM_ControllerMove100_Anchor(benchmark::State& state)
{
    // Bullet's world keeps plain pointers to these parts and owns none of them. They are declared
    // before it so that they outlive it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostPairs;
    // A pair-caching ghost object learns of its overlaps through this callback, so it must be set
    // before the ghost is added. Without it the ghost's pair list would stay empty and its sweeps
    // would find no floor.
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    // Bullet takes half extents, so this is the 2 x 1 x 2 tile. All 100 objects share the one
    // shape.
    btBoxShape tile(btVector3(kTile / 2, 0.5f, kTile / 2));
    tile.setMargin(0.0f);
    std::vector<std::unique_ptr<btCollisionObject>> tiles;
    for (int i = 0; i < kFloorRow * kFloorRow; ++i)
    {
        const Vector3f p = TilePosition(i);
        // The world holds the raw pointer, so each object is allocated on its own and keeps its
        // address when the vector grows.
        tiles.push_back(std::make_unique<btCollisionObject>());
        tiles.back()->setCollisionShape(&tile);
        tiles.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        world.addCollisionObject(tiles.back().get(), btBroadphaseProxy::StaticFilter);
    }
    // The same capsule: radius 0.3, 1.4 between the caps, step height 0.3.
    btCapsuleShape capsule(0.3f, 1.4f);
    // The capsule is 1.4 + 2 * 0.3 = 2 high, so with its centre at 1.08 its lowest point starts
    // 0.08 above the floor.
    btPairCachingGhostObject ghost;
    ghost.setCollisionShape(&capsule);
    ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
    ghost.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(9.0f, 1.08f, 9.0f)));
    // The broadphase forms a pair only if each side's mask accepts the other's group. The ghost is
    // a character that accepts static and default objects, which takes in the tiles.
    world.addCollisionObject(&ghost, btBroadphaseProxy::CharacterFilter, btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
    btKinematicCharacterController character(&ghost, &capsule, 0.3f);
    // Sweeps then test only the objects overlapping the ghost, not the whole world.
    character.setUseGhostSweepTest(true);
    world.updateAabbs();
    int move = 0;
    for (auto _ : state)
        for (int i = 0; i < kMovesPerIteration; ++i)
        {
            const Vector3f step = Step(move++);
            // Bullet takes this as the displacement for one step and not as a speed, so 0.05 is
            // not multiplied by the time step. The downward part is left out because the
            // controller applies its own gravity, for which it uses the 1/60 below.
            character.setWalkDirection(btVector3(step.x, 0.0f, step.z));
            character.updateAction(&world, 1.0f / 60.0f);
        }
    benchmark::DoNotOptimize(ghost.getWorldTransform().getOrigin().x());
    // The ghost and the tiles are declared after the world and so are destroyed before it. They
    // must be removed here, or the world's destructor would follow pointers to dead objects.
    world.removeCollisionObject(&ghost);
    for (auto& object : tiles)
        world.removeCollisionObject(object.get());
}

// Collider i of the particles' scene: a 10 x 2 x 10 lattice 2 units apart, boxes and spheres.
Vector3f ColliderPosition(int i)
{
    // The index runs along x, then up the two levels, then along z. Collider 37 is at x = 7 * 2 =
    // 14, on the upper level at y = 2, and at z = 2.
    return Vector3f(2.0f * float(i % 10), 2.0f * float((i / 10) % 2), 2.0f * float(i / 20));
}

// Both sides choose shapes through this, so collider i has the same shape in each.
bool IsBox(int i)
{
    return i % 2 == 0;
}

struct Particle
{
    Vector3f start, end;
    float radius;
};

// Particles scattered over the lattice's box, each moving a short way.
std::vector<Particle> MakeParticles()
{
    // The fixed seed gives both benchmarks the same particles on every run of the same build.
    std::mt19937 random(53);
    // Starts reach 1 unit beyond the outermost collider centres, which lie at 0 to 18 across and 0
    // to 2 up. Moves of at most 0.3 per axis are short against the 2 unit spacing.
    std::uniform_real_distribution<float> across(-1.0f, 19.0f), up(-1.0f, 3.0f), step(-0.3f, 0.3f), size(0.05f, 0.1f);
    std::vector<Particle> particles;
    for (int i = 0; i < kParticleCount; ++i)
    {
        const Vector3f start(across(random), up(random), across(random));
        particles.push_back({start, start + Vector3f(step(random), step(random), step(random)), size(random)});
    }
    return particles;
}

void BM_CollideParticles1000_Ours(benchmark::State& state)
{
    EngineManagers scene;
    for (int i = 0; i < kColliderCount; ++i)
        scene.Add(IsBox(i) ? "BoxCollider" : "SphereCollider", ColliderPosition(i));
    GetPhysicsManager()->SyncTransforms();
    const std::vector<Particle> particles = MakeParticles();
    dynamic_array<ParticleBlock> batch(kMemTempAlloc);
    for (int i = 0; i < kParticleCount; ++i)
    {
        // Four particles share a block, each field holding four values side by side. Particle 6
        // goes to slot 2 of the second block, and 1000 particles fill exactly 250 blocks.
        if (i % 4 == 0)
            batch.push_back(ParticleBlock{});
        // Fetched again for each particle, since a reference kept across push_back could dangle
        // when the array grows.
        ParticleBlock& block = batch.back();
        const Particle& p = particles[size_t(i)];
        const int e = i % 4;
        block.index[e] = uint32_t(i);
        block.startX[e] = p.start.x, block.startY[e] = p.start.y, block.startZ[e] = p.start.z;
        block.endX[e] = p.end.x, block.endY[e] = p.end.y, block.endZ[e] = p.end.z;
        block.radius[e] = p.radius;
    }
    ParticleCollisionSettings settings{};
    // All bits set, so no layer is filtered out.
    settings.layerMask = 0xFFFFFFFFu;
    // Well above the scene's 200 colliders, so the limit cannot leave out a candidate.
    settings.maxCandidates = 1024;
    settings.collideWithDynamic = 1;
    const float deltaTime = 0.02f;
    IRaycast* raycast = GetIRaycast();
    dynamic_array<ParticleCollisionRecord> collisions(kMemTempAlloc);
    dynamic_array<ParticleForceRecord> forces(kMemTempAlloc);
    size_t hits = 0;
    for (auto _ : state)
    {
        // Emptied for each pass, so the size added to hits never includes records from an earlier
        // one.
        collisions.clear();
        forces.clear();
        raycast->CollideParticles(&deltaTime, batch, kParticleCount, settings, collisions, forces);
        hits += collisions.size();
    }
    benchmark::DoNotOptimize(hits);
}

void BM_CollideParticles1000_Anchor(benchmark::State& state)
{
    btSphereShape sphereCollider(0.5f);
    // Half extents of 0.5 make a unit box, and the zero margin keeps its corners sharp.
    btBoxShape boxCollider(btVector3(0.5f, 0.5f, 0.5f));
    boxCollider.setMargin(0.0f);
    std::vector<btTransform> frames;
    for (int i = 0; i < kColliderCount; ++i)
    {
        const Vector3f p = ColliderPosition(i);
        frames.push_back(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    }
    const std::vector<Particle> particles = MakeParticles();
    size_t hits = 0;
    for (auto _ : state)
        for (const Particle& p : particles)
        {
            // Radii differ between particles, so the swept shape is built anew for each one.
            btSphereShape sphere(p.radius);
            const btTransform from(btQuaternion::getIdentity(), btVector3(p.start.x, p.start.y, p.start.z));
            const btTransform to(btQuaternion::getIdentity(), btVector3(p.end.x, p.end.y, p.end.z));
            // A hit's fraction lies between 0 and 1, so 2 stands for no hit, and the test after
            // the loop counts only particles that hit something.
            btScalar nearest = 2.0f;
            // No broad phase narrows the choice: each iteration makes 1000 * 200 = 200,000 casts.
            for (int c = 0; c < kColliderCount; ++c)
            {
                btVoronoiSimplexSolver simplex;
                // The cast gives both branches of the conditional a common pointer type, since
                // neither shape class converts to the other.
                btGjkConvexCast cast(&sphere, IsBox(c) ? static_cast<btConvexShape*>(&boxCollider) : &sphereCollider, &simplex);
                btConvexCast::CastResult result;
                // The collider's transform is passed as both its start and its end because only
                // the particle moves. Keeping the smallest fraction finds the first collider on
                // the path, whatever the order of the loop.
                if (cast.calcTimeOfImpact(from, to, frames[size_t(c)], frames[size_t(c)], result) && result.m_fraction < nearest)
                    nearest = result.m_fraction;
            }
            hits += nearest <= 1.0f ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
}
}

BENCHMARK(BM_ControllerMove100_Ours);
BENCHMARK(BM_ControllerMove100_Anchor);
BENCHMARK(BM_CollideParticles1000_Ours);
BENCHMARK(BM_CollideParticles1000_Anchor);
