/*
 * Exercises the kit through its public calls, mostly on the scene that KitSceneFixture builds with
 * CollideAll as its filter shader. Shapes steer that shader through their filter data: word 0
 * carries the reports they ask for and word 3 can switch a pair off. Step drives one simulation
 * step through a reusable completion task and then fetches the results. Contact and trigger
 * reports land in a RecordingEvents object, which tests clear before a step so that its lists hold
 * that step alone. Refused calls show up in the fixture's error recorder, which is likewise
 * cleared before reports are counted.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/SceneImpl.h"
#include "Platform/PhysicsKit/Tests/KitCallbackDoubles.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace physkit;

namespace
{
// Every pair is solved; the report flags a shape asks for stand in its word 0.
PxFilterFlags CollideAll(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1, PxPairFlags& flags,
                         const void*, PxU32)
{
    // One shape with word 3 equal to 1 is enough to drop the pair, whatever the other carries. The
    // return comes before flags is written, so a suppressed pair leaves it as it came in.
    if (d0.word3 == 1 || d1.word3 == 1)
        return eSUPPRESS;
    // The words are merged with OR, so a report is made when either shape asks for it: a ball that
    // sets word 0 gets its reports against a floor that sets nothing. A pair with a trigger in it
    // takes the trigger defaults in place of the contact ones, and so hands the solver nothing.
    flags = d0.word0 | d1.word0 | (((a0 | a1) & eFILTER_TRIGGER) != 0 ? PxPairFlags(eTRIGGER_DEFAULT) : PxPairFlags(eCONTACT_DEFAULT));
    return eFILTER_DEFAULT;
}

// Every report of a step, in delivery order.
class RecordingEvents : public PxSimulationEventCallback
{
public:
    // An own copy of one reported pair. The callback is handed plain pointers to the kit's data,
    // so whatever a test reads after the step is copied out here, the contact points included.
    struct Contact
    {
        PxShape* shapes[2];
        PxU32 events;
        PxU32 flags;
        PxU32 headerFlags;
        std::vector<PxContactPairPoint> points;
    };
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            Contact contact{{pairs[i].shapes[0], pairs[i].shapes[1]}, pairs[i].events, pairs[i].flags, header.flags, {}};
            // The first resize gives extractContacts room for the announced number of points, and
            // the second cuts the list to the number it really wrote. A pair without points ends
            // with an empty list.
            contact.points.resize(pairs[i].contactCount);
            contact.points.resize(pairs[i].extractContacts(contact.points.data(), pairs[i].contactCount));
            contacts.push_back(contact);
        }
    }
    // Pairs are appended, so the reports of several steps pile up until Clear is called.
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override { triggers.insert(triggers.end(), pairs, pairs + count); }
    void Clear()
    {
        contacts.clear();
        triggers.clear();
    }
    std::vector<Contact> contacts;
    std::vector<PxTriggerPair> triggers;
};

// Records where and how often it ran; the test waits for it as the engine's step does.
class RecordingTask : public PxLightCpuTask
{
public:
    // Runs on the dispatcher's thread. The store to done comes last and with release order, so a
    // test thread that has seen done through Wait also sees runner and runs as written here.
    void run() override
    {
        runner = std::this_thread::get_id();
        runs.fetch_add(1);
        done.store(true, std::memory_order_release);
    }
    const char* getName() const override { return "recording"; }
    // No continuation: after run the waiting test owns the task again.
    void release() override {}
    // Arms the task for one step. The count starts at 1, a reference that belongs to the caller
    // and is given back with removeReference after simulate; until then the task cannot start.
    // Clearing done keeps Wait from returning on the flag of the step before. The run counter is
    // left alone, so it adds up over steps.
    void Prepare(PxTaskManager& tm)
    {
        mTm = &tm;
        mRefCount.store(1);
        done.store(false);
    }
    // The acquire load pairs with the release store in run. Without that pairing, reading runner
    // afterwards would be a data race, since it is a plain value.
    void Wait() const
    {
        while (!done.load(std::memory_order_acquire))
            std::this_thread::yield();
    }
    std::atomic<bool> done{false};
    std::atomic<int> runs{0};
    std::thread::id runner;
};

// A foundation, a physics object and one scene stepped on a worker thread of the dispatcher.
class PhysicsKitTest : public KitSceneFixture
{
protected:
    void SetUp() override { MakeScene(&CollideAll); }

    // One step through the completion task, as the engine's step runs it.
    void Step(float seconds)
    {
        // The order matters: the count must be set before simulate takes its own hold on the task,
        // and the caller's reference must go before Wait, which would otherwise spin on a task
        // that cannot start.
        completion.Prepare(*scene->getTaskManager());
        scene->simulate(seconds, &completion);
        completion.removeReference();
        completion.Wait();
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with its next line.
        ASSERT_TRUE(scene->fetchResults(true));
    }

    // Hands back a ball that is already in the scene and has its one shape. The caller releases
    // it. Mass, inertia and sleep threshold are left at what the kit gives, so tests that depend
    // on them set them.
    PxRigidDynamic* MakeBall(const PxVec3& position, float radius = 0.5f)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(position));
        body->createShape(PxSphereGeometry(radius), *material);
        scene->addActor(*body);
        return body;
    }

    // A 20 x 20 floor whose top face is y = 0.
    PxRigidStatic* MakeFloor(PxMaterial& floorMaterial)
    {
        // PxBoxGeometry takes half extents: a centre at y = -1 with a half height of 1 puts the
        // top at 0, and 10 to either side makes the 20.
        PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -1, 0)));
        floor->createShape(PxBoxGeometry(PxVec3(10, 1, 10)), floorMaterial);
        scene->addActor(*floor);
        return floor;
    }

    // One task serves every Step of a test, which works because each step is waited for before the
    // task is armed again.
    RecordingTask completion;
};
}

// Stands outside the fixture because it makes and releases the foundation itself, with its own
// allocator and error recorder to count what is left behind.
TEST(PhysicsKitFoundation, AForeignVersionIsRefusedWithOneReportAndOnlyOneFoundationLives)
{
    CountingAllocator allocator;
    RecordingErrorCallback errors;
    EXPECT_EQ(PxCreateFoundation(0x03040000, allocator, errors), nullptr);
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_EQ(errors.Reports()[0].code, eINVALID_PARAMETER);
    // A refused creation must leave no allocation behind, since the caller gets no object through
    // which to free it.
    EXPECT_EQ(allocator.LiveBlocks(), 0);

    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    // A second foundation is refused while the first lives, even with the right version. The two
    // physics calls below are refused for a wrong version number and for a length scale of zero.
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr);
    EXPECT_EQ(PxCreateBasePhysics(0x1, *foundation, PxTolerancesScale()), nullptr);
    PxTolerancesScale bad;
    bad.length = 0.0f;
    EXPECT_EQ(PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, bad), nullptr);

    // Physics and cooking hold the foundation: releasing it first is refused.
    PxPhysics* physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    ASSERT_NE(physics, nullptr);
    EXPECT_TRUE(PxInitExtensions(*physics));
    PxCookingParams params(physics->getTolerancesScale());
    params.targetPlatform = 3;
    PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, params);
    ASSERT_NE(cooking, nullptr);
    EXPECT_EQ(cooking->getParams().targetPlatform, 3u);
    params.meshCookingHint = 1;
    cooking->setParams(params);
    EXPECT_EQ(cooking->getParams().meshCookingHint, 1u);
    EXPECT_EQ(physics->getPvdConnectionManager(), nullptr);
    // The refusals above may have left reports, so the list is emptied to let the next count speak
    // for the early release alone.
    errors.Clear();
    foundation->release();
    EXPECT_EQ(errors.Reports().size(), 1u);
    // Users go before what they use: cooking, the extensions and the physics, then the foundation.
    // This second release of the foundation succeeds, as the live object and block counts of zero
    // show.
    cooking->release();
    PxCloseExtensions();
    physics->release();
    foundation->release();
    EXPECT_EQ(PxGetLiveObjectCount(), 0u);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST_F(PhysicsKitTest, ReportsReachTheCallbackOnlyForCodesInTheErrorLevel)
{
    const PxTransform invalid(PxVec3(NAN, 0, 0));
    // The mask takes out only the invalid-parameter code. It silences the report but not the
    // check: the body with a NaN position is still refused with null.
    foundation->setErrorLevel(PxErrorCode(eMASK_ALL & ~eINVALID_PARAMETER));
    EXPECT_EQ(physics->createRigidDynamic(invalid), nullptr);
    EXPECT_TRUE(errors.Reports().empty());

    foundation->setErrorLevel(eMASK_ALL);
    EXPECT_EQ(physics->createRigidStatic(invalid), nullptr);
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_EQ(errors.Reports()[0].code, eINVALID_PARAMETER);
    EXPECT_NE(errors.Reports()[0].line, 0);
    EXPECT_FALSE(errors.Reports()[0].file.empty());
}

// Sets the fields of a description one by one and reads a good part of them back from the scene.
// The values compared are exact copies, so plain equality is right even for the floats.
TEST_F(PhysicsKitTest, ASceneKeepsEveryFieldOfItsDescription)
{
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(1, 2, 3);
    desc.filterShader = &CollideAll;
    desc.cpuDispatcher = &dispatcher;
    desc.broadPhaseType = eMBP;
    desc.meshContactMargin = 0.125f;
    desc.frictionType = 0;
    desc.contactCorrelationDistance = 0.25f;
    desc.bounceThresholdVelocity = 2.5f;
    desc.frictionOffsetThreshold = 0.375f;
    desc.flags = eENABLE_CCD | eADAPTIVE_FORCE | eENABLE_KINEMATIC_STATIC_PAIRS | eENABLE_KINEMATIC_PAIRS | eENABLE_PCM;
    desc.staticStructure = eDYNAMIC_AABB_TREE;
    desc.dynamicStructure = eDYNAMIC_AABB_TREE;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.solverBatchSize = 32;
    desc.maxNbContactDataBlocks = 65536;
    desc.contactReportStreamBufferSize = 8192;
    desc.ccdMaxPasses = 1;
    desc.wakeCounterResetValue = 0.4f;
    desc.sanityBounds.minimum = PxVec3(-8.507059e37f, -8.507059e37f, -8.507059e37f);
    desc.sanityBounds.maximum = PxVec3(8.507059e37f, 8.507059e37f, 8.507059e37f);
    PxScene* second = physics->createScene(desc);
    ASSERT_NE(second, nullptr);
    const PxSceneDesc& kept = second->getDescription();
    EXPECT_EQ(kept.gravity.y, 2.0f);
    EXPECT_EQ(kept.filterShader, &CollideAll);
    EXPECT_EQ(kept.cpuDispatcher, &dispatcher);
    EXPECT_EQ(kept.broadPhaseType, eMBP);
    EXPECT_EQ(kept.meshContactMargin, 0.125f);
    EXPECT_EQ(kept.contactCorrelationDistance, 0.25f);
    EXPECT_EQ(kept.frictionOffsetThreshold, 0.375f);
    // The expected flags are written as numbers and not with the enum names, so a change to an
    // enum value fails here as well as a lost flag.
    EXPECT_EQ(second->getFlags(), 4u | 16u | 32u | 64u | 512u);
    EXPECT_EQ(second->getBounceThresholdVelocity(), 2.5f);
    EXPECT_EQ(kept.solverBatchSize, 32u);
    EXPECT_EQ(kept.maxNbContactDataBlocks, 65536u);
    EXPECT_EQ(kept.contactReportStreamBufferSize, 8192u);
    EXPECT_EQ(kept.wakeCounterResetValue, 0.4f);
    EXPECT_EQ(kept.sanityBounds.maximum.z, 8.507059e37f);
    EXPECT_EQ(second->getCpuDispatcher(), &dispatcher);
    EXPECT_EQ(second->getTaskManager()->getCpuDispatcher(), &dispatcher);

    // Regions are kept; the world box splits across the two axes other than up.
    PxBounds3 world;
    world.minimum = PxVec3(-4, -1, -4);
    world.maximum = PxVec3(4, 1, 4);
    PxBounds3 regions[4];
    // Two parts along x and along z give 2 x 2 = 4 regions, with axis 1, y, as up. The box from -4
    // to 4 is cut at 0, so the last region starts at x = 0 and z = 0, while its y still starts at
    // the full box's -1.
    ASSERT_EQ(PxBroadPhaseExt::createRegionsFromWorldBounds(regions, world, 2, 1), 4u);
    EXPECT_EQ(regions[3].minimum.x, 0.0f);
    EXPECT_EQ(regions[3].minimum.z, 0.0f);
    EXPECT_EQ(regions[3].minimum.y, -1.0f);
    for (const PxBounds3& bounds : regions)
    {
        PxBroadPhaseRegion region;
        region.bounds = bounds;
        second->addBroadPhaseRegion(region);
    }
    EXPECT_EQ(second->getNbBroadPhaseRegions(), 4u);
    second->setGravity(PxVec3(0, -1, 0));
    EXPECT_EQ(second->getGravity().y, -1.0f);
    second->release();

    // No dispatcher: no scene, one report.
    desc.cpuDispatcher = nullptr;
    errors.Clear();
    EXPECT_EQ(physics->createScene(desc), nullptr);
    EXPECT_EQ(errors.Reports().size(), 1u);
}

TEST_F(PhysicsKitTest, AStepRunsOnTheDispatchersWorkerAndItsCompletionTaskRunsOnceAfterIt)
{
    // Even a blocking fetch must not wait here, because no step would ever end the wait.
    EXPECT_FALSE(scene->fetchResults(true)) << "no step pending: returns at once";
    PxRigidDynamic* ball = MakeBall(PxVec3(0, 10, 0));
    PxSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbDynamicBodies, 1u);
    EXPECT_EQ(scene->getNbActors(eRIGID_DYNAMIC), 1u);
    EXPECT_EQ(scene->getNbActors(eRIGID_STATIC), 0u);

    completion.Prepare(*scene->getTaskManager());
    // The step is driven by hand instead of through Step, so that a second simulate fits in
    // between while the results are still unfetched.
    scene->simulate(0.02f, &completion);
    // A second step before the results are fetched is refused.
    scene->simulate(0.02f);
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_EQ(errors.Reports()[0].code, eINVALID_OPERATION);
    completion.removeReference();
    completion.Wait();
    EXPECT_TRUE(scene->fetchResults(true));
    EXPECT_EQ(completion.runs.load(), 1);
    // Comparing thread ids shows that the completion task ran on the dispatcher's worker and not
    // inside simulate or fetchResults on the test thread.
    EXPECT_EQ(completion.runner, dispatcher.WorkerID());
    EXPECT_FALSE(scene->fetchResults(true));

    // One step of exactly the length asked: v = g t, y = y0 + v t under semi-implicit integration.
    EXPECT_NEAR(ball->getLinearVelocity().y, -0.2f, 1e-5f);
    // The numbers imply a gravity of 10: v = -10 * 0.02 = -0.2, then y = 10 - 0.2 * 0.02 = 9.996.
    // Moving with the old velocity would leave y at 10. The refused simulate must have added no
    // time, or both values would be further along.
    EXPECT_NEAR(ball->getGlobalPose().p.y, 10.0f - 0.004f, 1e-5f);

    // Without a completion task the step still runs; fetchResults waits for it.
    scene->simulate(0.02f);
    EXPECT_TRUE(scene->fetchResults(true));
    EXPECT_NEAR(ball->getLinearVelocity().y, -0.4f, 1e-5f);

    // Non-positive and non-finite steps are refused.
    errors.Clear();
    for (float bad : {0.0f, -1.0f, NAN, INFINITY})
        scene->simulate(bad);
    // One report for each of the four bad lengths. The fetch after it returns false, so none of
    // them left a step pending.
    EXPECT_EQ(errors.Reports().size(), 4u);
    EXPECT_FALSE(scene->fetchResults(true));
    ball->release();
}

TEST_F(PhysicsKitTest, ForcesActInTheirModesAtTheNextStep)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* ball = MakeBall(PxVec3(0, 0, 0));
    ball->setMass(2.0f);
    struct Case
    {
        PxForceMode mode;
        float expected; // velocity along x after one step of 0.5 s with a push of 4
    };
    // With mass 2, a push of 4 and a step of 0.5 s: a force gives 4 / 2 * 0.5 = 1, an impulse 4 /
    // 2 = 2, a velocity change 4 whatever the mass, and an acceleration 4 * 0.5 = 2 whatever the
    // mass.
    const Case cases[] = {{eFORCE, 1.0f}, {eIMPULSE, 2.0f}, {eVELOCITY_CHANGE, 4.0f}, {eACCELERATION, 2.0f}};
    for (const Case& c : cases)
    {
        // Each case starts from rest on the same ball. A push that outlived its step would add to
        // the next case and spoil its expected speed.
        ball->setLinearVelocity(PxVec3(0, 0, 0));
        ball->addForce(PxVec3(4, 0, 0), c.mode);
        EXPECT_EQ(ball->getLinearVelocity().x, 0.0f) << "nothing acts before the step";
        Step(0.5f);
        EXPECT_NEAR(ball->getLinearVelocity().x, c.expected, 1e-4f) << c.mode;
    }
    // Kinematic bodies take no force; a report says so.
    errors.Clear();
    ball->setRigidBodyFlag(eKINEMATIC, true);
    ball->addForce(PxVec3(1, 0, 0));
    EXPECT_EQ(errors.Reports().size(), 1u);
    ball->release();
}

TEST_F(PhysicsKitTest, ABodyAtRestSleepsAfterTheWakeCounterAndAVelocityWakesIt)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* ball = MakeBall(PxVec3(0, 0, 0));
    EXPECT_FALSE(ball->isSleeping());
    // The wake counter is 0.4 s, as the check further down shows. Nineteen steps of 0.02 s use up
    // 0.38 s of it, so the ball must still be awake.
    for (int i = 0; i < 19; ++i)
        Step(0.02f);
    EXPECT_FALSE(ball->isSleeping()) << "0.38 s below the threshold";
    Step(0.02f);
    // Step 20 lands right on 0.4 s, where float rounding can fall on either side. Step 21 is
    // clearly past it, so sleep is checked only then.
    Step(0.02f);
    EXPECT_TRUE(ball->isSleeping());
    PxSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbActiveDynamicBodies, 0u);
    EXPECT_EQ(stats.nbDynamicBodies, 1u);

    ball->setLinearVelocity(PxVec3(1, 0, 0));
    EXPECT_FALSE(ball->isSleeping());
    // Setting a velocity both wakes the ball and refills the counter. Without the refill it could
    // fall asleep again at the next step.
    EXPECT_EQ(ball->getWakeCounter(), 0.4f);
    Step(0.02f);
    EXPECT_NEAR(ball->getGlobalPose().p.x, 0.02f, 1e-5f);
    ball->release();
}

TEST_F(PhysicsKitTest, TheActorPoseStaysApartFromTheCentreOfMass)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* ball = MakeBall(PxVec3(1, 2, 3));
    // Moves the centre of mass one unit above the actor's origin, to y = 3 in the world. The
    // actor's own pose must not follow: y stays 2 here and after the step, and setGlobalPose also
    // speaks of the actor frame.
    ball->setCMassLocalPose(PxTransform(PxVec3(0, 1, 0)));
    EXPECT_NEAR(ball->getGlobalPose().p.y, 2.0f, 1e-6f);
    EXPECT_EQ(ball->getCMassLocalPose().p.y, 1.0f);
    // A velocity of the centre of mass moves the actor frame by the same amount.
    ball->setLinearVelocity(PxVec3(0, 0, 1));
    Step(0.5f);
    EXPECT_NEAR(ball->getGlobalPose().p.z, 3.5f, 1e-5f);
    EXPECT_NEAR(ball->getGlobalPose().p.y, 2.0f, 1e-5f);
    ball->setGlobalPose(PxTransform(PxVec3(0, 0, 0)));
    EXPECT_NEAR(ball->getGlobalPose().p.z, 0.0f, 1e-6f);
    ball->release();
}

TEST_F(PhysicsKitTest, SettingThePositionAloneKeepsTheTurnAndWakesLikeAWholePose)
{
    scene->setGravity(PxVec3(0, 0, 0));
    const float s = std::sqrt(0.5f);
    // A quarter turn about z: the sine and the cosine of half the angle, 45 degrees, are both the
    // square root of one half.
    const PxQuat turned(0, 0, s, s);
    // With and without a centre of mass away from the actor frame (the turn carries it round).
    for (const PxVec3& centre : {PxVec3(0, 0, 0), PxVec3(0, 1, 0)})
    {
        SCOPED_TRACE(centre.y);
        PxRigidDynamic* ball = MakeBall(PxVec3(0, 0, 0));
        ball->setCMassLocalPose(PxTransform(centre));
        ball->setGlobalPose(PxTransform(PxVec3(1, 2, 3), turned));
        ball->putToSleep();
        // The position meant is the actor's, not that of the centre of mass. With the centre at
        // (0, 1, 0), the quarter turn carries it to (-1, 0, 0), so it has to end at (-5, 5, 6) for
        // the actor to read (-4, 5, 6).
        ball->setGlobalPosition(PxVec3(-4, 5, 6));
        const PxTransform pose = ball->getGlobalPose();
        EXPECT_NEAR(pose.p.x, -4.0f, 1e-5f);
        EXPECT_NEAR(pose.p.y, 5.0f, 1e-5f);
        EXPECT_NEAR(pose.p.z, 6.0f, 1e-5f);
        // Compared by size only, since a quaternion and its negative stand for the same turn.
        EXPECT_NEAR(std::fabs(pose.q.z), s, 1e-5f);
        EXPECT_NEAR(std::fabs(pose.q.w), s, 1e-5f);
        EXPECT_FALSE(ball->isSleeping());
        // The moved body's torque still meets its turned axes.
        ball->setMassSpaceInertiaTensor(PxVec3(0.1f, 10.0f, 10.0f));
        ball->setGlobalPosition(PxVec3(0, 0, 0));
        // The turn lays the light x axis, inertia 0.1, along world y, so the impulse gives 0.5 /
        // 0.1 = 5. Had setting the position lost the turn, the heavy axis would answer with 0.5 /
        // 10 = 0.05.
        ball->addTorque(PxVec3(0, 0.5f, 0), eIMPULSE);
        Step(0.001f);
        EXPECT_NEAR(ball->getAngularVelocity().y, 5.0f, 0.05f);

        ball->putToSleep();
        ball->setGlobalPosition(PxVec3(7, 7, 7), false);
        EXPECT_TRUE(ball->isSleeping()) << "no wake asked for";
        errors.Clear();
        ball->setGlobalPosition(PxVec3(NAN, 0, 0));
        ASSERT_EQ(errors.Reports().size(), 1u);
        EXPECT_EQ(errors.Reports()[0].code, eINVALID_PARAMETER);
        // The refused NaN position leaves the body where the call before put it.
        EXPECT_NEAR(ball->getGlobalPose().p.x, 7.0f, 1e-5f);
        ball->release();
    }
}

TEST_F(PhysicsKitTest, TheMaterialTableHolds65535AndListsThemFromAStartIndex)
{
    // The fixture's material already fills one place, so the loop starts at 1 and adds 65534 more
    // to reach the full table.
    std::vector<PxMaterial*> made{material};
    for (int i = 1; i < 65535; ++i)
        made.push_back(physics->createMaterial(0.1f, 0.2f, 0.3f));
    EXPECT_NE(made.back(), nullptr);
    EXPECT_EQ(physics->getNbMaterials(), 65535u);
    EXPECT_EQ(physics->createMaterial(0, 0, 0), nullptr);
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_EQ(errors.Reports()[0].code, eOUT_OF_MEMORY);

    PxMaterial* listed[2] = {};
    EXPECT_EQ(physics->getMaterials(listed, 1, 0), 1u);
    EXPECT_EQ(listed[0], material) << "the first material made is the first listed";
    // The start index 65534 is the last entry, so one material comes back although the buffer has
    // room for two.
    EXPECT_EQ(physics->getMaterials(listed, 2, 65534), 1u);
    EXPECT_EQ(listed[0], made.back());
    // Skips entry 0, which belongs to the fixture.
    for (size_t i = 1; i < made.size(); ++i)
        made[i]->release();
    EXPECT_EQ(physics->getNbMaterials(), 1u);
    // A freed slot is reused.
    PxMaterial* again = physics->createMaterial(0, 0, 0);
    EXPECT_EQ(physics->getMaterials(listed, 2, 0), 2u);
    EXPECT_EQ(listed[1], again);
    again->release();
}

TEST_F(PhysicsKitTest, CombineModesAndTheHigherModeOfTwoMaterialsDecideABounce)
{
    struct Combine
    {
        PxCombineMode mode;
        float expected;
    };
    // The four results for 0.25 and 0.75 all differ, so a mode mistaken for another cannot pass.
    for (const Combine& c : {Combine{eAVERAGE, 0.5f}, Combine{eMIN, 0.25f}, Combine{eMULTIPLY, 0.1875f}, Combine{eMAX, 0.75f}})
        EXPECT_FLOAT_EQ(PxCombine(c.mode, 0.25f, 0.75f), c.expected) << c.mode;

    // A ball with restitution 1 on minimum dropped on a floor with restitution 0: on average the
    // ball's higher mode, minimum, applies and nothing bounces; on maximum the floor's applies.
    scene->setBounceThresholdVelocity(0.5f);
    PxMaterial* bouncy = physics->createMaterial(0.0f, 0.0f, 1.0f);
    bouncy->setRestitutionCombineMode(eMIN);
    PxMaterial* dead = physics->createMaterial(0.0f, 0.0f, 0.0f);
    PxRigidStatic* floor = MakeFloor(*dead);
    // The fastest upward speed of a ball dropped from 1 unit above the floor over 0.6 s.
    const auto DropBall = [&] {
        // The centre at 1.5 less the radius 0.5 leaves 1 unit to fall. Under a gravity of 10 that
        // takes about 0.45 s and ends at about 4.5 units per second, so 60 steps of 0.01 s cover
        // the impact and the start of a rebound.
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 1.5f, 0)));
        ball->createShape(PxSphereGeometry(0.5f), *bouncy);
        scene->addActor(*ball);
        float highestUpward = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            Step(0.01f);
            highestUpward = std::max(highestUpward, ball->getLinearVelocity().y);
        }
        ball->release();
        return highestUpward;
    };
    struct Drop
    {
        PxCombineMode floorMode;
        bool bounces;
    };
    // If the floor's average were used in the first case, the restitution would be 0.5 and the
    // ball would come back at over 2 units per second, above the limit of 1. Only the minimum
    // gives 0 there, while the maximum gives 1 in the second case.
    for (const Drop& drop : {Drop{eAVERAGE, false}, Drop{eMAX, true}})
    {
        dead->setRestitutionCombineMode(drop.floorMode);
        const float highestUpward = DropBall();
        EXPECT_EQ(highestUpward > 1.0f, drop.bounces) << drop.floorMode << " " << highestUpward;
    }
    // Below the bounce threshold a contact does not bounce, whatever the materials say.
    scene->setBounceThresholdVelocity(100.0f);
    // The floor is still on maximum, the setting that bounced just now, so only the threshold, far
    // above the impact speed, can keep the ball down.
    EXPECT_LT(DropBall(), 1.0f);
    floor->release();
    bouncy->release();
    dead->release();
}

TEST_F(PhysicsKitTest, SpheresOfOneRadiusKeepTheirOwnMaterialsOnTheirOwnActors)
{
    // Side by side, the same radius: one ball bounces on its material's maximum restitution, the
    // other keeps the floor's none, and a ball of the radius made after both were released too.
    scene->setBounceThresholdVelocity(0.5f);
    PxMaterial* bouncy = physics->createMaterial(0.0f, 0.0f, 1.0f);
    bouncy->setRestitutionCombineMode(eMAX);
    PxMaterial* dead = physics->createMaterial(0.0f, 0.0f, 0.0f);
    PxRigidStatic* floor = MakeFloor(*dead);
    // Drops one ball for each material, 3 units apart so that balls of radius 0.5 never meet, and
    // returns the fastest upward speed of each in the order of the materials.
    const auto DropBalls = [&](std::vector<PxMaterial*> materials) {
        std::vector<PxRigidDynamic*> balls;
        for (size_t i = 0; i < materials.size(); ++i)
        {
            balls.push_back(physics->createRigidDynamic(PxTransform(PxVec3(3.0f * float(i), 1.5f, 0))));
            balls.back()->createShape(PxSphereGeometry(0.5f), *materials[i]);
            scene->addActor(*balls.back());
        }
        std::vector<float> highestUpward(balls.size(), 0.0f);
        for (int step = 0; step < 60; ++step)
        {
            Step(0.01f);
            for (size_t i = 0; i < balls.size(); ++i)
                highestUpward[i] = std::max(highestUpward[i], balls[i]->getLinearVelocity().y);
        }
        for (PxRigidDynamic* ball : balls)
            ball->release();
        return highestUpward;
    };
    const std::vector<float> both = DropBalls({bouncy, dead});
    EXPECT_GT(both[0], 1.0f);
    EXPECT_LT(both[1], 1.0f);
    // The same pair in the other order: if the shape made first lent its material to later ones of
    // the same radius, one of the two orders would show it.
    const std::vector<float> reversed = DropBalls({dead, bouncy});
    EXPECT_LT(reversed[0], 1.0f);
    EXPECT_GT(reversed[1], 1.0f);
    EXPECT_EQ(physics->getNbShapes(), 1u) << "the floor's";
    EXPECT_GT(DropBalls({bouncy})[0], 1.0f);
    floor->release();
    bouncy->release();
    dead->release();
}

TEST_F(PhysicsKitTest, ContactReportsFollowTheTouchFromFoundThroughPersistsToLostWithPointsAndImpulses)
{
    RecordingEvents events;
    scene->setSimulationEventCallback(&events);
    PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
    PxShape* floorShape = floor->createShape(PxBoxGeometry(PxVec3(5, 0.5f, 5)), *material);
    scene->addActor(*floor);
    // Starts with a gap of 0.1 above the floor, so the touch begins during the run and a found
    // report comes before the first persists.
    PxRigidDynamic* ball = MakeBall(PxVec3(0, 0.6f, 0));
    PxShape* ballShape = nullptr;
    ball->getShapes(&ballShape, 1);
    PxFilterData report;
    report.word0 = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_PERSISTS | eNOTIFY_TOUCH_LOST | eNOTIFY_CONTACT_POINTS;
    ballShape->setSimulationFilterData(report);
    // No speed lies below a threshold of 0, so the resting ball does not count as at rest and its
    // touch goes on being reported.
    ball->setSleepThreshold(0.0f);

    std::vector<PxU32> sequence;
    for (int i = 0; i < 30 && sequence.size() < 3; ++i)
    {
        events.Clear();
        Step(1.0f / 50.0f);
        for (const RecordingEvents::Contact& contact : events.contacts)
        {
            // Runs of the same event are folded into one entry: found, persists, persists becomes
            // found, persists. The loop ends after 30 steps or three entries.
            if (sequence.empty() || sequence.back() != contact.events)
                sequence.push_back(contact.events);
            if (contact.events == eNOTIFY_TOUCH_PERSISTS)
            {
                ASSERT_FALSE(contact.points.empty());
                // The normal points from the second shape to the first: the older floor is shape 0.
                const bool floorFirst = contact.shapes[0] == floorShape;
                EXPECT_NEAR(contact.points[0].normal.y, floorFirst ? -1.0f : 1.0f, 1e-3f);
                EXPECT_NE(contact.flags & eINTERNAL_HAS_IMPULSES, 0u);
                EXPECT_GT(std::fabs(contact.points[0].impulse.y), 0.0f) << "a resting ball is held up by the solver";
            }
        }
    }
    ASSERT_GE(sequence.size(), 2u);
    EXPECT_EQ(sequence[0], PxU32(eNOTIFY_TOUCH_FOUND));
    EXPECT_EQ(sequence[1], PxU32(eNOTIFY_TOUCH_PERSISTS));
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.05f) << "the ball rests on the floor";

    // A removed shape ends its pair with a lost report flagged removed, at the next fetch.
    events.Clear();
    floor->detachShape(*floorShape, true);
    Step(1.0f / 50.0f);
    ASSERT_FALSE(events.contacts.empty());
    EXPECT_EQ(events.contacts[0].events, PxU32(eNOTIFY_TOUCH_LOST));
    // Either flag will do, since the floor's shape may stand first or second in the pair.
    EXPECT_NE(events.contacts[0].flags & (eREMOVED_SHAPE_0 | eREMOVED_SHAPE_1), 0u);
    floor->release();
}

TEST_F(PhysicsKitTest, SuppressedAndTriggerPairsGiveTheSolverNothingAndTriggersReportEnterAndExit)
{
    RecordingEvents events;
    scene->setSimulationEventCallback(&events);
    PxRigidStatic* zone = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    PxShape* zoneShape = zone->createShape(PxBoxGeometry(PxVec3(1, 1, 1)), *material, PxTransform(), eSCENE_QUERY_SHAPE | eTRIGGER_SHAPE);
    ASSERT_NE(zoneShape, nullptr);
    scene->addActor(*zone);
    PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -3.0f, 0)));
    PxShape* floorShape = floor->createShape(PxBoxGeometry(PxVec3(5, 0.5f, 5)), *material);
    PxFilterData ignored;
    ignored.word3 = 1;
    // Word 3 makes CollideAll suppress the floor's pairs, so the ball passes through a floor that
    // is otherwise solid.
    floorShape->setSimulationFilterData(ignored);
    scene->addActor(*floor);
    PxRigidDynamic* ball = MakeBall(PxVec3(0, 2.0f, 0), 0.25f);

    std::vector<PxU32> statuses;
    // The ball falls 8 units to y = -6, which takes about 1.3 s or some 63 steps under a gravity
    // of 10. The limit of 120 ends the loop if something holds the ball up.
    for (int i = 0; i < 120 && ball->getGlobalPose().p.y > -6.0f; ++i)
    {
        events.Clear();
        Step(1.0f / 50.0f);
        for (const PxTriggerPair& pair : events.triggers)
        {
            EXPECT_EQ(pair.triggerShape, zoneShape);
            statuses.push_back(pair.status);
        }
        EXPECT_TRUE(events.contacts.empty()) << "no pair here asks for contact reports";
    }
    EXPECT_LT(ball->getGlobalPose().p.y, -6.0f) << "the ball falls through the trigger and the suppressed floor";
    // Exactly one enter and one exit over the whole fall: the steps spent inside the zone must add
    // nothing.
    EXPECT_EQ(statuses, (std::vector<PxU32>{eNOTIFY_TOUCH_FOUND, eNOTIFY_TOUCH_LOST}));
    zone->release();
    floor->release();
}

TEST_F(PhysicsKitTest, MassFollowsTheSimulationShapesAndWorldBoundsFollowThePose)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform());
    body->createShape(PxBoxGeometry(PxVec3(1, 0.5f, 0.5f)), *material, PxTransform(PxVec3(1, 0, 0)));
    body->createShape(PxSphereGeometry(3.0f), *material, PxTransform(PxVec3(-5, 0, 0)), eSCENE_QUERY_SHAPE | eTRIGGER_SHAPE);
    // Only the box at x = 1 counts. The trigger sphere at x = -5 is far larger and would drag the
    // centre of mass to its side if it were weighed too.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*body, 6.0f));
    EXPECT_FLOAT_EQ(body->getMass(), 6.0f);
    EXPECT_NEAR(body->getCMassLocalPose().p.x, 1.0f, 1e-5f) << "the trigger takes no part";
    // A 2 x 1 x 1 box of mass 6: m/12 (b^2 + c^2) per axis, in some order of the principal axes.
    const PxVec3 inertia = body->getMassSpaceInertiaTensor();
    float sorted[3] = {inertia.x, inertia.y, inertia.z};
    // Sorted because the order of the principal axes is free. About the long axis the inertia is 6
    // / 12 * (1 + 1) = 1, about the other two 6 / 12 * (4 + 1) = 2.5.
    std::sort(sorted, sorted + 3);
    EXPECT_NEAR(sorted[0], 1.0f, 1e-4f);
    EXPECT_NEAR(sorted[1], 2.5f, 1e-4f);
    EXPECT_NEAR(sorted[2], 2.5f, 1e-4f);

    const float s = std::sqrt(0.5f);
    // Radius 0.5 and half height 1 reach 1.5 from the centre at y = 1, so from -0.5 to 2.5, and
    // 0.5 to the side. The last argument scales the bounds, and 1 leaves them exact.
    const PxBounds3 capsule = PxGeometryQuery::getWorldBounds(PxCapsuleGeometry(0.5f, 1.0f), PxTransform(PxVec3(0, 1, 0), PxQuat(0, 0, s, s)), 1.0f);
    EXPECT_NEAR(capsule.minimum.y, -0.5f, 1e-5f) << "a capsule along X turned onto Y";
    EXPECT_NEAR(capsule.maximum.y, 2.5f, 1e-5f);
    EXPECT_NEAR(capsule.maximum.x, 0.5f, 1e-5f);
    EXPECT_EQ(physics->getNbShapes(), 2u);
    body->release();
    EXPECT_EQ(physics->getNbShapes(), 0u);

    errors.Clear();
    PxRigidDynamic* other = MakeBall(PxVec3(0, 0, 0));
    other->setLinearVelocity(PxVec3(NAN, 0, 0));
    ASSERT_EQ(errors.Reports().size(), 1u);
    EXPECT_EQ(errors.Reports()[0].code, eINVALID_PARAMETER);
    // The refused NaN must not reach the body, where the next step would spread it to the pose.
    EXPECT_EQ(other->getLinearVelocity().x, 0.0f);
}

TEST_F(PhysicsKitTest, ATurnedBodyTakesTorqueAboutItsTurnedAxes)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* rod = MakeBall(PxVec3(0, 0, 0));
    rod->setMassSpaceInertiaTensor(PxVec3(0.1f, 10.0f, 10.0f));
    // A quarter turn about z lays the rod's light x axis along world y.
    const float s = std::sqrt(0.5f);
    rod->setGlobalPose(PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, s, s)));
    rod->addTorque(PxVec3(0, 0.5f, 0), eIMPULSE);
    // A very short step: at 5 radians per second the rod turns by only 0.005, so its axes are
    // still where the turn put them when the speed is read.
    Step(0.001f);
    EXPECT_NEAR(rod->getAngularVelocity().y, 5.0f, 0.05f) << "the torque meets the light axis, not the heavy one it had";
    rod->release();
}

TEST_F(PhysicsKitTest, SettingAShapeItsOwnPoseKeepsTheRestingTouch)
{
    RecordingEvents events;
    scene->setSimulationEventCallback(&events);
    PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
    floor->createShape(PxBoxGeometry(PxVec3(5, 0.5f, 5)), *material);
    scene->addActor(*floor);
    PxRigidDynamic* ball = MakeBall(PxVec3(0, 0.5f, 0));
    PxShape* ballShape = nullptr;
    ball->getShapes(&ballShape, 1);
    PxFilterData report;
    report.word0 = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_PERSISTS | eNOTIFY_TOUCH_LOST;
    ballShape->setSimulationFilterData(report);
    ball->setSleepThreshold(0.0f);
    // Lets the found report pass, so that the rounds below should see persists alone.
    for (int i = 0; i < 5; ++i)
        Step(1.0f / 50.0f);
    const PxTransform pose = ballShape->getLocalPose();
    for (int i = 0; i < 5; ++i)
    {
        events.Clear();
        // Were the shape taken out and put back for an unchanged pose, its touch would start anew
        // and this step would report lost or found instead of a single persists.
        ballShape->setLocalPose(pose);
        Step(1.0f / 50.0f);
        ASSERT_EQ(events.contacts.size(), 1u);
        EXPECT_EQ(events.contacts[0].events, PxU32(eNOTIFY_TOUCH_PERSISTS)) << "round " << i;
    }
    // A new pose still moves the shape: lifted by 2 it leaves the floor.
    ballShape->setLocalPose(PxTransform(PxVec3(0, 2, 0)));
    EXPECT_NEAR(ballShape->getLocalPose().p.y, 2.0f, 1e-6f);
    events.Clear();
    Step(1.0f / 50.0f);
    ASSERT_EQ(events.contacts.size(), 1u);
    EXPECT_EQ(events.contacts[0].events, PxU32(eNOTIFY_TOUCH_LOST));
    ball->release();
    floor->release();
}

// A scene made after others were released takes their collision configuration: a ball dropped on
// a box comes to rest exactly where it did in the first scene, with two scenes alive at a time too.
TEST_F(PhysicsKitTest, ScenesMadeAfterReleasedOnesCollideAsTheFirstDid)
{
    auto dropBall = [this]() {
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, -1, 0)));
        ground->createShape(PxBoxGeometry(PxVec3(5, 1, 5)), *material);
        scene->addActor(*ground);
        PxRigidDynamic* ball = MakeBall(PxVec3(0, 2, 0));
        for (int i = 0; i < 90; ++i)
            Step(1.0f / 60.0f);
        // Read after 90 steps of 1/60 s, or 1.5 s. The fall of 1.5 units takes about 0.55 s, which
        // leaves the rest for settling.
        const float y = ball->getGlobalPose().p.y;
        ball->release();
        ground->release();
        return y;
    };
    const float first = dropBall();
    EXPECT_NEAR(first, 0.5f, 0.05f) << "the ball rests on the box";
    // A copy, taken while the scene still lives, since the description is used again after that
    // scene is released.
    PxSceneDesc desc = scene->getDescription();
    PxScene* other = physics->createScene(desc);
    ASSERT_NE(other, nullptr);
    scene->release();
    // The new scene goes into the fixture's own pointer, because MakeBall, Step and dropBall all
    // work through it.
    scene = physics->createScene(desc);
    ASSERT_NE(scene, nullptr);
    // Compared exactly, not within a tolerance: any state carried over from a released scene would
    // be apt to show in the last bits of the height.
    EXPECT_EQ(dropBall(), first);
    other->release();
    scene->release();
    scene = physics->createScene(desc);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(dropBall(), first);
}

TEST_F(PhysicsKitTest, ABodyIsPushedOutOfAPenetrationNoFasterThanItsMaximumDepenetrationVelocity)
{
    PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -1, 0)));
    floor->createShape(PxBoxGeometry(PxVec3(10, 1, 10)), *material);
    scene->addActor(*floor);
    // A ball sunk 0.3 (shallow) or 0.7 (deep) into the floor: how far one step lifts it.
    struct Case
    {
        float depth;
        float maximumVelocity; // 0: the default, no limit
        float highestRise;
        float lowestRise;
    };
    const float step = 0.02f;
    // A limit of 0.5 allows 0.5 * 0.02 = 0.01 in one step, plus a little for rounding. Without a
    // limit the rise must be at least 0.05. At depth 0.7 the ball's centre lies at -0.2, inside
    // the floor; at 0.3 it is at 0.2, still above it.
    const Case cases[] = {
        {0.7f, 0.0f, 1.0f, 0.05f},           // the deep recovery of the library, many times 0.5 m/s
        {0.7f, 0.5f, 0.5f * step + 1e-4f, 0.0f},
        {0.3f, 0.0f, 1.0f, 0.05f},
        {0.3f, 0.25f, 0.25f * step + 1e-4f, 0.0f},
    };
    for (const Case& c : cases)
    {
        PxRigidDynamic* ball = MakeBall(PxVec3(0, 0.5f - c.depth, 0));
        // For 0 the setter is not called at all, so the body keeps the kit's default.
        if (c.maximumVelocity > 0.0f)
            ball->setMaxDepenetrationVelocity(c.maximumVelocity);
        Step(step);
        const float rise = ball->getGlobalPose().p.y - (0.5f - c.depth);
        EXPECT_LE(rise, c.highestRise) << c.depth << " " << c.maximumVelocity;
        EXPECT_GE(rise, c.lowestRise) << c.depth << " " << c.maximumVelocity;
        ball->release();
    }
    floor->release();
}

TEST_F(PhysicsKitTest, EachIslandIsSolvedWithTheIterationCountsOfItsOwnBodies)
{
    PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -1, 0)));
    floor->createShape(PxBoxGeometry(PxVec3(50, 1, 50)), *material);
    scene->addActor(*floor);
    // Two like stacks of six heavy-topped boxes far apart, their own islands: the first solved with
    // many passes, the second with few. After a second the second has sunk further.
    std::vector<PxRigidDynamic*> boxes;
    for (PxU32 positionIterations : {100u, 1u})
        for (int level = 0; level < 6; ++level)
        {
            const float x = positionIterations == 1 ? 20.0f : -20.0f;
            PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(PxVec3(x, 0.5f + float(level), 0)));
            box->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material);
            // A top box of mass 20 on five of mass 1 is hard for an iterative solver, so the
            // number of passes shows clearly in how far the stack sinks.
            box->setMass(level == 5 ? 20.0f : 1.0f);
            box->setSolverIterationCounts(positionIterations, 1);
            scene->addActor(*box);
            boxes.push_back(box);
        }
    for (int i = 0; i < 50; ++i)
        Step(0.02f);
    const float many = boxes[5]->getGlobalPose().p.y;
    // Boxes 0 to 5 are the stack with 100 passes and 6 to 11 the one with 1, so 5 and 11 are the
    // two top boxes. Both start at y = 5.5.
    const float few = boxes[11]->getGlobalPose().p.y;
    EXPECT_GT(many, few + 1e-3f) << "more passes leave the stack less sunk";
    EXPECT_GT(many, 5.4f) << "the well-solved stack stands";
    for (PxRigidDynamic* box : boxes)
        box->release();
    floor->release();
}

// Balls that leave in any order hand the world's contact memory back stirred; once the last
// contact is gone, the contacts of the balls that follow lie in the order they were made, and the
// balls rest exactly where the first ones did.
TEST_F(PhysicsKitTest, ContactsAfterAllOthersWentLieInTheOrderTheyAreMade)
{
    PxRigidStatic* floor = MakeFloor(*material);
    // The cast reaches past the public interface to the list of contact manifolds, so it holds
    // only while the scene is a SceneImpl.
    const internal::SceneImpl& world = *static_cast<internal::SceneImpl*>(scene);
    // Puts eight balls in a row on the floor, 2 units apart, notes the addresses of their contacts
    // after the first step, lets them rest, and then releases them in the order given.
    auto dropBalls = [&](const std::vector<int>& leaveOrder, std::vector<const void*>& manifolds) {
        std::vector<PxRigidDynamic*> balls;
        for (int i = 0; i < 8; ++i)
            balls.push_back(MakeBall(PxVec3(2.0f * float(i) - 7.0f, 0.5f, 0.0f)));
        Step(0.02f);
        manifolds.clear();
        for (PxU32 m = 0; m < world.GetContactManifoldCount(); ++m)
            manifolds.push_back(world.GetContactManifold(m));
        for (int i = 0; i < 20; ++i)
            Step(0.02f);
        const float y = balls[0]->getGlobalPose().p.y;
        for (int i : leaveOrder)
            balls[size_t(i)]->release();
        return y;
    };
    std::vector<const void*> first, second;
    // The mixed order of release is what stirs the contact memory for the second round. The order
    // in which the second round's own balls leave does not matter to the checks.
    const float restFirst = dropBalls({3, 0, 6, 1, 7, 2, 5, 4}, first);
    const float restSecond = dropBalls({0, 1, 2, 3, 4, 5, 6, 7}, second);
    ASSERT_EQ(second.size(), 8u) << "one contact per ball on the floor";
    // Rising addresses in list order mean that the memory was handed out from the start again, not
    // from the places in the order the first balls freed them.
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end())) << "the new contacts lie in a row";
    EXPECT_EQ(restSecond, restFirst);
    floor->release();
}
