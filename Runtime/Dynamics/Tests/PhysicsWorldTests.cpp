/*
 * Tests how the physics manager steps the kit's scene and how the results reach transforms, as
 * well as scene start-up and rebuilding. Most tests build balls or transform chains, set the time
 * manager's clock by hand, call Simulate and then read positions from the transforms, so they see
 * what the write-back did and not just the kit's state. The manager, time manager and scene are
 * shared by all tests in the process; the fixture therefore sets gravity and time first and
 * removes its objects at the end. A test that swaps the manager or turns a setting off has to undo
 * that itself.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysXRaycast.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A stored manager that asks for the multi-box broad phase with 3 x 3 regions.
struct StoredBroadphase
{
    // The stored data has to carry the manager's type name and not this struct's, since a
    // PhysicsManager reads it back.
    static const char* GetTypeString() { return "PhysicsManager"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(7);
        transfer.Transfer(type, "m_BroadphaseType");
        transfer.Transfer(subdivisions, "m_WorldSubdivisions");
    }
    // Value 1 becomes the eMBP broad phase in the rebuilt scene, and 3 subdivisions become 3 * 3 =
    // 9 regions.
    int32_t type = 1;
    int32_t subdivisions = 3;
};

// The table's physics manager with a clean step state; every object a test makes is destroyed.
class PhysicsWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = GetPhysicsManager();
        ASSERT_NE(manager, nullptr);
        // A gravity of 10 keeps the expected numbers simple: a step of 0.02 changes the speed by
        // 0.2.
        manager->SetGravity(Vector3f(0, -10, 0));
        time = GetTimeManagerPtr();
        // Both clocks start from a known value. Simulate does not advance them, so tests that
        // depend on time set it themselves.
        time->SetFixedTime(1.0);
        time->SetFrameTime(1.0);
    }
    void TearDown() override
    {
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
        manager->SetGravity(Vector3f(0, -9.81f, 0));
    }
    Rigidbody* MakeBall(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        // Placed before it wakes, so its body is filed at its final depth.
        GameObject* object = CreateGameObject(name, false, "Transform", "Rigidbody", "SphereCollider", nullptr);
        if (parent != nullptr)
            object->GetTransformPtr()->SetParent(parent, false);
        // Set after the parent, because attaching with false keeps the local placement; the given
        // position is then the world position whatever the parent's transform is.
        object->GetTransformPtr()->SetPosition(position);
        object->Activate();
        Rigidbody* body = object->QueryComponent<Rigidbody>();
        body->TeleportToTransform();
        // A nested ball is left to the destruction of its chain's root, so it is not listed here;
        // TearDown would otherwise destroy it a second time.
        if (parent == nullptr)
            objects.push_back(object);
        return body;
    }
    // The length counts the root, and last receives the deepest transform. A length of 3 gives
    // depths 0, 1 and 2, so a ball attached to last sits at depth 3.
    GameObject* MakeChain(int length, Transform*& last)
    {
        GameObject* root = CreateGameObject("Root", true, "Transform", nullptr);
        objects.push_back(root);
        last = root->GetTransformPtr();
        for (int i = 1; i < length; ++i)
        {
            GameObject* link = CreateGameObject("Link", true, "Transform", nullptr);
            link->GetTransformPtr()->SetParent(last, false);
            last = link->GetTransformPtr();
        }
        return root;
    }
    // Reads the transform and not the body, so a check on it fails when the write-back is missing.
    static Vector3f PositionOf(Rigidbody* body) { return body->GetGameObject().GetTransformPtr()->GetPosition(); }

    // Borrowed from the manager table; the fixture must not delete it.
    PhysicsManager* manager = nullptr;
    TimeManager* time = nullptr;
    std::vector<GameObject*> objects;
};
}

TEST(PhysicsWorld, EngineStartBringsTheKitUpWithItsSceneStepsAndInterfaces)
{
    EXPECT_TRUE(IsPhysicsKitStarted());
    ASSERT_NE(GetKitScene(), nullptr);
    EXPECT_NE(GetKitCooking(), nullptr);
    // Checks the concrete class behind the interface, so another implementation in that place
    // would fail.
    EXPECT_NE(dynamic_cast<PhysXRaycast*>(GetIRaycast()), nullptr);
    const PlayerLoopSystemTable& table = GetPlayerLoopSystemTable();
    EXPECT_EQ(table.updateSlots[kPlayerLoopFixedUpdatePhysicsFixedUpdate], &PhysicsFixedUpdate);
    EXPECT_EQ(table.updateSlots[kPlayerLoopPreUpdatePhysicsUpdate], &PhysicsUpdate);
    EXPECT_EQ(table.updateSlots[kPlayerLoopEarlyUpdatePhysicsResetInterpolatedTransformPosition], &PhysicsResetInterpolatedTransformPosition);
    EXPECT_TRUE(GetGlobalCallbacks().afterUnload.IsRegistered(&RebuildSceneIfEmpty));

    // The start-up scene: built-in settings, the dispatcher over the job system.
    const physkit::PxSceneDesc& desc = GetKitScene()->getDescription();
    // Compared as a whole: an extra flag fails just like a missing one.
    EXPECT_EQ(desc.flags, physkit::eENABLE_CCD | physkit::eENABLE_PCM);
    EXPECT_EQ(desc.broadPhaseType, physkit::eSAP);
    EXPECT_FLOAT_EQ(desc.bounceThresholdVelocity, 2.0f);
    EXPECT_EQ(desc.wakeCounterResetValue, 0.4f);
    EXPECT_EQ(desc.solverBatchSize, 32u);
    EXPECT_NE(desc.cpuDispatcher, nullptr);
    EXPECT_NE(GetKitScene()->getSimulationEventCallback(0), nullptr);
    // No kit message of the start-up reached the log as an error.
    for (int i = 0; i < kPhysicsChangeSystemCount; ++i)
        EXPECT_GE(GetPhysicsChangeSystem(PhysicsChangeSystem(i)), 0);
}

TEST_F(PhysicsWorldTest, StepsThatAreNotPositiveNumbersAreRefused)
{
    // Steps are also skipped when no dynamic body exists. With a ball in the scene, a refusal can
    // only come from the step value.
    MakeBall("Ball", Vector3f(0, 5, 0));
    // NaN fails every ordered comparison and positive infinity passes a test for greater than
    // zero, so a plain sign check would not cover the whole list.
    for (float bad : {0.0f, -0.02f, NAN, INFINITY, -INFINITY})
    {
        LogCapture log;
        manager->Simulate(bad);
        ASSERT_EQ(log.Entries().size(), 1u) << bad;
        // The wording speaks of a negative time, but zero, NaN and both infinities give the same
        // text.
        EXPECT_EQ(log.Entries()[0].message,
                  "Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run.");
    }
    EXPECT_FALSE(manager->IsSimulating());
}

TEST_F(PhysicsWorldTest, ABodyUnderGravityMovesItsTransformDownEveryStep)
{
    Rigidbody* ball = MakeBall("Ball", Vector3f(0, 5, 0));
    float last = PositionOf(ball).y;
    for (int step = 0; step < 3; ++step)
    {
        // Moves the clock to 1.02, 1.04 and 1.06 before the steps. The manager records this time
        // with each step, which is why the last simulation time below is 1.06.
        time->SetFixedTime(1.0 + 0.02 * (step + 1));
        manager->Simulate(0.02f);
        const float now = PositionOf(ball).y;
        EXPECT_LT(now, last) << step;
        last = now;
    }
    EXPECT_EQ(manager->GetLastSimulationStep(), 0.02f);
    EXPECT_DOUBLE_EQ(manager->GetLastSimulationTime(), 1.06);
    // Three steps of 0.02 under a gravity of -10: 3 * 0.02 * -10 = -0.6.
    EXPECT_NEAR(ball->GetVelocity().y, -0.6f, 1e-4f);

    // The player loop's fixed step simulates by the fixed time step, unless auto simulation is off.
    const float beforeLoopStep = PositionOf(ball).y;
    PhysicsFixedUpdate();
    EXPECT_EQ(manager->GetLastSimulationStep(), time->GetFixedDeltaTime());
    EXPECT_LT(PositionOf(ball).y, beforeLoopStep);
    manager->SetAutoSimulation(false);
    const float paused = PositionOf(ball).y;
    PhysicsFixedUpdate();
    EXPECT_EQ(PositionOf(ball).y, paused);
    // Must be on again for later tests, since the manager is shared.
    manager->SetAutoSimulation(true);

    // A teleport through the transform reaches the kit at the next step.
    ball->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(3, 100, 0));
    manager->Simulate(0.02f);
    EXPECT_NEAR(PositionOf(ball).x, 3.0f, 1e-4f);
    EXPECT_LT(PositionOf(ball).y, 100.0f);
    // The ball is far slower than 5 units per second, so one step of 0.02 moves it by less than
    // 0.1. A y below 99.9 would mean more than one step's fall.
    EXPECT_GT(PositionOf(ball).y, 99.9f);
}

TEST_F(PhysicsWorldTest, AStepIsSkippedWhileTheSceneHasNoDynamicBody)
{
    // A collider without a rigidbody gives no dynamic body, so there is nothing to step.
    GameObject* wall = CreateGameObject("Wall", true, "Transform", "SphereCollider", nullptr);
    objects.push_back(wall);
    const float before = manager->GetLastSimulationStep();
    time->SetFixedTime(7.0);
    manager->Simulate(0.05f);
    // A skipped step leaves no trace: neither the step length 0.05 nor the time 7.0 is recorded.
    EXPECT_EQ(manager->GetLastSimulationStep(), before);
    EXPECT_NE(manager->GetLastSimulationTime(), 7.0);
}

TEST_F(PhysicsWorldTest, BodiesAreWrittenBackByDepthAndTooDeepOnesLast)
{
    Transform* deep = nullptr;
    // 70 transforms put the last one at depth 69 and the ball below it at depth 70, past the last
    // list.
    MakeChain(70, deep);
    LogCapture log;
    Rigidbody* nested = MakeBall("Nested", Vector3f(0, 0, 0), deep);
    EXPECT_NE(log.Text().find("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"), std::string::npos);
    Rigidbody* top = MakeBall("Top", Vector3f(5, 0, 0));
    Transform* middle = nullptr;
    MakeChain(3, middle);
    Rigidbody* second = MakeBall("Second", Vector3f(9, 0, 0), middle);

    // First() only names these bodies if the lists were empty before, so no body may be left over
    // from an earlier test.
    EXPECT_EQ(manager->GetBodyDepthList(63).First(), &nested->GetDepthNode());
    EXPECT_EQ(manager->GetBodyDepthList(0).First(), &top->GetDepthNode());
    EXPECT_EQ(manager->GetBodyDepthList(3).First(), &second->GetDepthNode());

    // Depth 62 is still filed as itself; 63 and deeper share the last list, in filing order.
    ListNode<Rigidbody> node62(nullptr), node63(nullptr);
    {
        LogCapture quiet;
        manager->SetBodyDepth(62, node62);
        EXPECT_TRUE(quiet.Entries().empty());
        manager->SetBodyDepth(63, node63);
        EXPECT_EQ(quiet.Entries().size(), 1u);
    }
    EXPECT_EQ(manager->GetBodyDepthList(62).Last(), &node62);
    EXPECT_EQ(manager->GetBodyDepthList(63).Last(), &node63);
    // Both must be out before the step: the write-back walks these lists, and the nodes carry no
    // body. They are also locals, which must not stay linked after the test.
    node62.RemoveFromList();
    node63.RemoveFromList();

    manager->Simulate(0.02f);
    EXPECT_LT(PositionOf(nested).y, 0.0f) << "the deep body is written back too";
    EXPECT_LT(PositionOf(second).y, 0.0f);
}

TEST_F(PhysicsWorldTest, BodiesLeavingAndJoiningBetweenStepsAreWrittenBackAsFiledNow)
{
    Rigidbody* stays = MakeBall("Stays", Vector3f(0, 10, 0));
    Rigidbody* goes = MakeBall("Goes", Vector3f(5, 10, 0));
    Rigidbody* sleeps = MakeBall("Sleeps", Vector3f(10, 10, 0));
    manager->Simulate(0.02f);
    for (Rigidbody* body : {stays, goes, sleeps})
        EXPECT_LT(PositionOf(body).y, 10.0f);

    // One body destroyed and one taken out of the scene, its transform moved meanwhile: the
    // write-back must not reach either (the other body still falls).
    GameObject* gone = &goes->GetGameObject();
    // Taken off the list first, or TearDown would destroy it again.
    objects.erase(std::find(objects.begin(), objects.end(), gone));
    DestroyObjectImmediately(gone);
    GameObject& resting = sleeps->GetGameObject();
    resting.Deactivate(0);
    const Vector3f restingAt(10, 20, 0);
    // Moved away from the pose of the last step. If the write-back still reached this body, the
    // transform would jump back towards y = 10 and the exact comparison below would fail.
    resting.GetTransformPtr()->SetPosition(restingAt);
    const float staysAt = PositionOf(stays).y;
    manager->Simulate(0.02f);
    EXPECT_LT(PositionOf(stays).y, staysAt);
    EXPECT_EQ(resting.GetTransformPtr()->GetPosition(), restingAt) << "a body out of the scene is not written back";

    // Filed anew, by a new body and by coming back: both are written back from the next step on.
    Rigidbody* joins = MakeBall("Joins", Vector3f(15, 10, 0));
    resting.Activate();
    manager->Simulate(0.02f);
    EXPECT_LT(PositionOf(joins).y, 10.0f);
    // The body resumes from where its transform was put while it was out, so it falls from 20 and
    // not from its old height.
    EXPECT_LT(resting.GetTransformPtr()->GetPosition().y, restingAt.y);
}

TEST_F(PhysicsWorldTest, InterpolationPlacesABodyBetweenStepsByTheFramesFraction)
{
    // A separate manager that never enters the table, because the shared one may already have
    // stepped in an earlier test.
    PhysicsManager* fresh = CreateObject<PhysicsManager>();
    EXPECT_EQ(fresh->GetInterpolationFraction(5.0), 1.0f) << "no step has run: fraction 1";
    DeleteObject(fresh);
    Rigidbody* ball = MakeBall("Ball", Vector3f(0, 0, 0));
    // Without gravity the motion is even: 10 units per second for 0.02 seconds is 0.2 along x.
    manager->SetGravity(Vector3f(0, 0, 0));
    ball->SetInterpolation(Rigidbody::kInterpolate);
    ball->SetVelocity(Vector3f(10, 0, 0));
    time->SetFixedTime(2.0);
    manager->Simulate(0.02f);
    EXPECT_NEAR(PositionOf(ball).x, 0.2f, 1e-4f);

    struct Case
    {
        double frameTime;
        float fraction;
    };
    // The fraction is the time since the last step divided by the step length, held between 0 and
    // 1. With the step at 2.0, frame time 2.01 gives 0.01 / 0.02 = 0.5, 2.05 gives 2.5 and is cut
    // to 1, and 1.9 is negative and becomes 0. NaN also ends as 0.
    for (const Case& c : {Case{2.01, 0.5f}, Case{2.05, 1.0f}, Case{1.9, 0.0f}, Case{NAN, 0.0f}})
        EXPECT_NEAR(manager->GetInterpolationFraction(c.frameTime), c.fraction, 1e-4f) << c.frameTime;

    time->SetFrameTime(2.01);
    // Only the transform is moved to the blended pose: half of the way from 0 to 0.2 is 0.1.
    manager->UpdateInterpolation();
    EXPECT_NEAR(PositionOf(ball).x, 0.1f, 1e-4f) << "half-way from the previous to the current pose";

    // Before the next fixed step the simulated pose comes back.
    manager->ResetInterpolatedTransforms();
    EXPECT_NEAR(PositionOf(ball).x, 0.2f, 1e-4f);

    // Extrapolation runs on by the velocity for the time since the step.
    ball->SetInterpolation(Rigidbody::kExtrapolate);
    time->SetFrameTime(2.05);
    manager->UpdateInterpolation();
    // Not limited to one step as interpolation is: 0.05 seconds is two and a half steps, and the
    // full 0.5 is added to 0.2.
    EXPECT_NEAR(PositionOf(ball).x, 0.2f + 10.0f * 0.05f, 1e-3f);
    ball->SetInterpolation(Rigidbody::kNoInterpolation);
    // Switching interpolation off takes the body out of the list that UpdateInterpolation works
    // from.
    EXPECT_TRUE(manager->GetInterpolationList().IsEmpty());
}

TEST_F(PhysicsWorldTest, DeferredMeshWarningsAreLoggedOnceWithTheCollidersPath)
{
    GameObject* parent = CreateGameObject("Level", true, "Transform", nullptr);
    objects.push_back(parent);
    GameObject* child = CreateGameObject("Rock", true, "Transform", "SphereCollider", nullptr);
    child->GetTransformPtr()->SetParent(parent->GetTransformPtr(), false);
    Collider* collider = child->QueryComponent<SphereCollider>();
    // The record of messages already logged lasts longer than a test, so an earlier run of the
    // same text would silence round 0.
    ClearLogOnceMessages();
    DeferredPhysicsMessage entry;
    entry.message = "The mesh is odd.";
    entry.collider = collider;
    entry.isWarning = 1;
    for (int round = 0; round < 2; ++round)
    {
        // The same entry is queued twice. That works because Simulate unlinks it each time, and it
        // also has to be unlinked before this local goes out of scope.
        manager->GetDeferredMeshWarnings().PushBack(entry.node);
        LogCapture log;
        // No dynamic body exists here, so the step itself is skipped; the queued warnings are
        // written out all the same.
        manager->Simulate(0.02f);
        EXPECT_TRUE(manager->GetDeferredMeshWarnings().IsEmpty());
        if (round == 0)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, "The mesh is odd. Scene hierarchy path \"Level/Rock\"");
            EXPECT_EQ(log.Entries()[0].instanceID, collider->GetInstanceID());
            EXPECT_NE(log.Entries()[0].mode & kScriptingWarning, 0);
        }
        else
            EXPECT_TRUE(log.Entries().empty()) << "the same text is logged once";
    }
}

TEST_F(PhysicsWorldTest, AnUnloadThatLeavesNoRigidActorRebuildsTheSceneWithTheManagersSettings)
{
    // With an actor left the old scene stays.
    Rigidbody* ball = MakeBall("Ball", Vector3f(0, 0, 0));
    // Kept to show by pointer that the scene is not replaced while an actor remains.
    physkit::PxScene* before = GetKitScene();
    RebuildSceneIfEmpty();
    EXPECT_EQ(GetKitScene(), before);
    EXPECT_EQ(GetKitScene()->getNbActors(physkit::eRIGID_DYNAMIC), 1u);
    (void)ball;
    for (GameObject* object : objects)
        DestroyObjectImmediately(object);
    // The objects are gone already, so the list is emptied to keep TearDown from destroying them
    // again.
    objects.clear();
    ASSERT_EQ(GetKitScene()->getNbActors(physkit::eRIGID_DYNAMIC | physkit::eRIGID_STATIC), 0u);

    // The manager's broad phase and world bounds take effect through the rebuild.
    PhysicsManager* configured = CreateObject<PhysicsManager>();
    // From here the table holds the configured manager, while the fixture's own pointer still
    // refers to the shared one. That pointer is what allows the swap back at the end.
    SetManagerInTable(kPhysicsManagerSlot, configured);
    StoredBroadphase stored;
    ReadTolerantly(*configured, Store(stored));
    RebuildSceneIfEmpty();
    physkit::PxScene* rebuilt = GetKitScene();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->getDescription().broadPhaseType, physkit::eMBP);
    EXPECT_EQ(rebuilt->getNbBroadPhaseRegions(), 9u);
    // The fixture set -10 on the shared manager, so -9.81 can only come from the configured one's
    // default.
    EXPECT_EQ(GetKitScene()->getGravity().y, -9.81f) << "the manager's settings are applied again";
    EXPECT_GE(GetPhysicsChangeSystem(kBodyChangeT), 0);

    // Back to the built-in scene for the other tests.
    SetManagerInTable(kPhysicsManagerSlot, manager);
    // Deleted only after the shared manager is back in the slot, so the table never points at a
    // deleted manager.
    DeleteObject(configured);
    // The scene still has the configured broad phase until it is rebuilt, and that works only
    // because no actor is left in it.
    RebuildSceneIfEmpty();
    EXPECT_EQ(GetKitScene()->getDescription().broadPhaseType, physkit::eSAP);
}
