// The physics step beside the dynamics world it runs on: one fixed step of 1000 awake spheres
// resting on a static box (the transforms pushed in, the kit step through the job system, the
// poses written back to the transforms) against stepping the same scene built on the world
// directly and writing its poses to 1000 transforms; and pushing 1000 moved transforms into their
// bodies against reading the same transforms' poses and setting them on the world's bodies
// directly.
#include <benchmark/benchmark.h>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/ContactMessages.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

// ratio-target: FixedStep1000 <= 1.2
// ratio-target: SyncTransforms1000 <= 2
// ratio-target: ContactStep500 <= 1.5

namespace
{
constexpr int kBodyCount = 1000;
constexpr int kRow = 40;
constexpr float kStep = 0.02f;
constexpr float kRadius = 0.5f;

// Sphere i sits on the box's top face (y = 0), 2 units from its neighbours.
Vector3f RestingPosition(int i)
{
    return Vector3f(2.0f * float(i % kRow) - 40.0f, kRadius, 2.0f * float(i / kRow) - 25.0f);
}

// The engine with its managers, 1000 sphere bodies that never sleep and the static box.
struct PhysicsScene
{
    PhysicsScene()
    {
        SetManagerInTable(kTimeManagerSlot, CreateObject<TimeManager>());
        SetManagerInTable(kPhysicsManagerSlot, CreateObject<PhysicsManager>());
        physkit::PxPhysics& physics = *GetKitPhysics();
        box = physics.createRigidStatic(physkit::PxTransform(physkit::PxVec3(0, -1, 0)));
        box->createShape(physkit::PxBoxGeometry(physkit::PxVec3(100, 1, 100)), *GetDefaultKitMaterial());
        GetKitScene()->addActor(*box);
        for (int i = 0; i < kBodyCount; ++i)
        {
            GameObject* object = CreateGameObject("Ball", false, "Transform", "Rigidbody", "SphereCollider", nullptr);
            object->GetTransformPtr()->SetPosition(RestingPosition(i));
            object->Activate();
            Rigidbody* body = object->QueryComponent<Rigidbody>();
            body->GetActor()->setSleepThreshold(0.0f);
            objects.push_back(object);
            bodies.push_back(body);
        }
        for (int i = 0; i < 50; ++i)
            GetPhysicsManager()->Simulate(kStep);
    }
    ~PhysicsScene()
    {
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
        box->release();
        DeleteObject(GetManagerFromTable(kPhysicsManagerSlot));
        SetManagerInTable(kPhysicsManagerSlot, nullptr);
        DeleteObject(GetManagerFromTable(kTimeManagerSlot));
        SetManagerInTable(kTimeManagerSlot, nullptr);
    }
    std::vector<GameObject*> objects;
    std::vector<Rigidbody*> bodies;
    physkit::PxRigidStatic* box = nullptr;
};

// The same scene on the dynamics world alone.
struct DirectWorld
{
    DirectWorld()
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration), sphere(kRadius),
          box(btVector3(100, 1, 100))
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0.0f, nullptr, &box);
        floor = std::make_unique<btRigidBody>(floorInfo);
        floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)));
        world.addRigidBody(floor.get());
        btVector3 inertia;
        sphere.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kBodyCount; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &sphere, inertia);
            bodies.push_back(std::make_unique<btRigidBody>(info));
            const Vector3f p = RestingPosition(i);
            bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(bodies.back().get());
        }
        for (int i = 0; i < 50; ++i)
            world.stepSimulation(kStep, 0, kStep);
    }
    ~DirectWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeRigidBody(floor.get());
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btSphereShape sphere;
    btBoxShape box;
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

void BM_FixedStep1000_Ours(benchmark::State& state)
{
    PhysicsScene scene;
    PhysicsManager& manager = *GetPhysicsManager();
    for (auto _ : state)
        manager.Simulate(kStep);
    benchmark::DoNotOptimize(scene.bodies.front()->GetVelocity());
}

// The world's step and then the write-back that a fixed step owes the game: each body's pose set
// on a Transform of its own, as the engine's step does for every awake body.
void BM_FixedStep1000_Anchor(benchmark::State& state)
{
    DirectWorld direct;
    std::vector<GameObject*> objects;
    std::vector<Transform*> transforms;
    for (int i = 0; i < kBodyCount; ++i)
    {
        GameObject* object = CreateGameObjectWithComponents("Ball", "Transform", nullptr);
        object->GetTransformPtr()->SetPosition(RestingPosition(i));
        objects.push_back(object);
        transforms.push_back(object->GetTransformPtr());
    }
    for (auto _ : state)
    {
        direct.world.stepSimulation(kStep, 0, kStep);
        for (size_t i = 0; i < direct.bodies.size(); ++i)
        {
            const btTransform& pose = direct.bodies[i]->getWorldTransform();
            const btVector3& p = pose.getOrigin();
            const btQuaternion q = pose.getRotation();
            transforms[i]->SetPositionAndRotation(Vector3f(p.x(), p.y(), p.z()), Quaternionf(q.x(), q.y(), q.z(), q.w()));
        }
    }
    benchmark::DoNotOptimize(direct.bodies.front()->getLinearVelocity());
    for (GameObject* object : objects)
        DestroyObjectImmediately(object);
}

// Moves every transform a little; the two sides time only what follows.
void MoveAll(const std::vector<GameObject*>& objects, int round)
{
    const float offset = 0.001f * float(round % 7);
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i]->GetTransformPtr()->SetPosition(RestingPosition(int(i)) + Vector3f(offset, 0, 0));
}

void BM_SyncTransforms1000_Ours(benchmark::State& state)
{
    PhysicsScene scene;
    PhysicsManager& manager = *GetPhysicsManager();
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        MoveAll(scene.objects, ++round);
        state.ResumeTiming();
        manager.SyncTransforms();
    }
}

void BM_SyncTransforms1000_Anchor(benchmark::State& state)
{
    PhysicsScene scene;
    DirectWorld direct;
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        MoveAll(scene.objects, ++round);
        state.ResumeTiming();
        for (size_t i = 0; i < scene.objects.size(); ++i)
        {
            Vector3f position;
            Quaternionf rotation;
            scene.objects[i]->GetTransformPtr()->GetPositionAndRotation(position, rotation);
            direct.bodies[i]->setWorldTransform(
                btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), btVector3(position.x, position.y, position.z)));
        }
    }
    // The engine's own sync would otherwise find the moves at its shutdown.
    GetPhysicsManager()->SyncTransforms();
}
}

// 500 awake spheres resting on a box floor, every one asking for stay reports as a game object
// with an "OnCollisionStay" handler does: the step with its filter, reports, records and their
// dispatch, against the same world stepped directly with its manifolds walked once.
constexpr int kContactCount = 500;

struct ContactScene
{
    ContactScene()
    {
        SetManagerInTable(kTimeManagerSlot, CreateObject<TimeManager>());
        SetManagerInTable(kPhysicsManagerSlot, CreateObject<PhysicsManager>());
        floor = CreateGameObject("Floor", false, "Transform", "BoxCollider", nullptr);
        floor->GetTransformPtr()->SetPosition(Vector3f(0, -1, 0));
        floor->Activate();
        floor->QueryComponent<BoxCollider>()->SetSize(Vector3f(200, 2, 200));
        const uint32_t stay = 1u << (uint32_t(kCollisionStayMessage.id) % 32);
        for (int i = 0; i < kContactCount; ++i)
        {
            GameObject* object = CreateGameObject("Ball", false, "Transform", "Rigidbody", "SphereCollider", nullptr);
            object->GetTransformPtr()->SetPosition(RestingPosition(i));
            object->Activate();
            Rigidbody* body = object->QueryComponent<Rigidbody>();
            body->GetActor()->setSleepThreshold(0.0f);
            body->OnSupportedMessagesChanged(stay);
            objects.push_back(object);
        }
        for (int i = 0; i < 50; ++i)
            GetPhysicsManager()->Simulate(kStep);
    }
    ~ContactScene()
    {
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
        DestroyObjectImmediately(floor);
        DeleteObject(GetManagerFromTable(kPhysicsManagerSlot));
        SetManagerInTable(kPhysicsManagerSlot, nullptr);
        DeleteObject(GetManagerFromTable(kTimeManagerSlot));
        SetManagerInTable(kTimeManagerSlot, nullptr);
    }
    GameObject* floor = nullptr;
    std::vector<GameObject*> objects;
};

void BM_ContactStep500_Ours(benchmark::State& state)
{
    ContactScene scene;
    PhysicsManager& manager = *GetPhysicsManager();
    for (auto _ : state)
        manager.Simulate(kStep);
    benchmark::DoNotOptimize(scene.objects.front()->GetTransformPtr()->GetPosition());
}

void BM_ContactStep500_Anchor(benchmark::State& state)
{
    DirectWorld direct;
    // Only the first 500 spheres: the rest leave the world.
    for (size_t i = kContactCount; i < direct.bodies.size(); ++i)
        direct.world.removeRigidBody(direct.bodies[i].get());
    float impulse = 0.0f;
    for (auto _ : state)
    {
        direct.world.stepSimulation(kStep, 0, kStep);
        btDispatcher& dispatcher = *direct.world.getDispatcher();
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
        {
            const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
            for (int p = 0; p < manifold.getNumContacts(); ++p)
                impulse += manifold.getContactPoint(p).getAppliedImpulse();
        }
    }
    for (size_t i = kContactCount; i < direct.bodies.size(); ++i)
        direct.world.addRigidBody(direct.bodies[i].get());
    benchmark::DoNotOptimize(impulse);
}

BENCHMARK(BM_ContactStep500_Ours);
BENCHMARK(BM_ContactStep500_Anchor);
BENCHMARK(BM_FixedStep1000_Ours);
BENCHMARK(BM_FixedStep1000_Anchor);
BENCHMARK(BM_SyncTransforms1000_Ours);
BENCHMARK(BM_SyncTransforms1000_Anchor);
