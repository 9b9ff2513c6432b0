/*
 * Builds particle systems, drives them through the manager's frame or through directly simulated
 * spans, and compares the resulting particles, state and log messages with worked-out values. A
 * frame has two steps: BeginUpdateAll schedules the systems' jobs, EndUpdateAll finishes them, and
 * whatever happens in between meets jobs that may still be running. The ParticleFrameJobs fixture
 * gives systems fixed seeds so that separate runs can be compared bit for bit, and
 * ParticleSimulate adds saving and restoring the game time. The job system, the clock and the
 * animation, physics and raycast interfaces are shared by the whole process, so a test that swaps
 * one puts it back when it ends. Blocks inside one test call DestroyAll so that the next block
 * starts with no systems of the last.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The job system restarted on the given processor count (one runs every job on the waiting
// thread) for one scope, then as the test program started it.
struct ProcessorsScope
{
    // The processor count is set between the teardown and the restart, since a job system already
    // running would keep the workers it has. Systems whose jobs are in flight must be finished
    // before a scope opens or closes.
    explicit ProcessorsScope(int processors)
    {
        StopJobWorkers();
        CleanupJobSystem();
        SetProcessorCountOverride(processors);
        InitializeJobSystem();
    }
    // An override of 0 means none, so the restart goes back to the program's own processor count.
    // Scopes therefore do not nest: the end of an inner one drops the outer one's count as well.
    ~ProcessorsScope()
    {
        StopJobWorkers();
        CleanupJobSystem();
        SetProcessorCountOverride(0);
        InitializeJobSystem();
    }
};

// Systems with fixed seeds, driven by the manager's two frame steps.
class ParticleFrameJobs : public ParticleSystemTestObjects
{
protected:
    // Hides the base fixture's Make and adds settings that make runs repeatable. With the default
    // rate of 0 a system emits only through a burst, a parent or a call of Emit. The shape module
    // is off, so particles start at the system's origin and fly along z, which later tests rely on
    // when they expect x to stay 0.
    ParticleSystem& Make(const char* name, float rate = 0.0f, float lifetime = 1.0f, const char* companion = nullptr)
    {
        ParticleSystem& system = ParticleSystemTestObjects::Make(name, companion);
        // With the automatic seed off, Play seeds the modules from randomSeed. Two systems made
        // with the same arguments then produce the same particles, which the comparisons between
        // runs depend on.
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().randomSeed = 11;
        system.GetModules().shape.enabled = false;
        system.SetRateOverTime(rate);
        system.SetStartLifetime(lifetime);
        InitialModule& initial = system.GetModules().initial;
        // Each particle draws a speed between minScalar 1 and scalar 5 from its own seed, so a
        // particle that got another seed shows up in the velocity words of a snapshot.
        initial.startSpeed.Reset(kMinMaxCurveTwoConstants, 5.0f);
        initial.startSpeed.minScalar = 1.0f;
        initial.gravityModifier.Reset(kMinMaxCurveConstant, 0.5f);
        return system;
    }
    // The child is referenced by instance ID and appended without a check. Repeated calls may list
    // one child under several parents, or a system under itself, and the chain and cycle tests use
    // both.
    static void AddSubEmitter(ParticleSystem& parent, ParticleSystem& child, int32_t kind)
    {
        SubModule& sub = parent.GetModules().sub;
        sub.enabled = true;
        sub.subEmitters.push_back(SubEmitterData{child.GetInstanceID(), kind, 0});
    }
    // Writes slot 0 and sets the burst count to 1, so a second call replaces the burst and does
    // not add another. The single cycle at time 0 gives count particles for each start of the
    // emission.
    static void SetBurst(ParticleSystem& system, float count)
    {
        EmissionModule& emission = system.GetModules().emission;
        emission.m_BurstCount = 1;
        emission.m_Bursts[0].time = 0.0f;
        emission.m_Bursts[0].countCurve.Reset(kMinMaxCurveConstant, count);
        emission.m_Bursts[0].cycleCount = 1;
        emission.m_Bursts[0].repeatInterval = 0.01f;
    }
    // Passes dt as both the scaled and the unscaled delta, so the clock a system uses makes no
    // difference here.
    static void Frame(float dt)
    {
        Manager().UpdateAllImmediate(dt, dt, 0.0);
    }
    // Every word of every live particle's record, and the cycle, in one list.
    static void Snapshot(const ParticleSystem& system, std::vector<float>& out)
    {
        // The count goes in before the records, so two lists that hold the same words split
        // differently between systems still compare as different.
        out.push_back(float(system.GetParticleCount()));
        out.push_back(system.GetState().cycleTime);
        for (int32_t i = 0; i < system.GetParticleCount(); ++i)
        {
            const ParticleSystemParticle record = system.GetParticle(i);
            // The record is read as raw words, so fields that are not floats, such as the random
            // seed, travel as bit patterns. Callers compare with memcmp and not with ==, which
            // makes equal NaN patterns match and tells 0 from -0.
            const float* words = reinterpret_cast<const float*>(&record);
            out.insert(out.end(), words, words + sizeof(record) / sizeof(float));
        }
    }
    static void MakeOrbiting(ParticleSystem& system)
    {
        VelocityModule& velocity = system.GetModules().velocity;
        velocity.enabled = true;
        velocity.orbitalY.Reset(kMinMaxCurveCurve, 3.0f);
        const Keyframe keys[] = {Keyframe(0.0f, 0.0f), Keyframe(0.3f, 1.0f), Keyframe(0.6f, -0.5f), Keyframe(1.0f, 1.0f)};
        // Assign takes a half-open range, so keys + 4 includes the key at 1.0. The swing from 1
        // down to -0.5 and back makes the orbit change direction during a particle's life.
        velocity.orbitalY.EnsureMaxCurve().curve.Assign(keys, keys + 4);
        // The optimized form is derived from the keys, so it has to be rebuilt after they are
        // assigned; otherwise evaluation could go on with the curve that Reset left.
        velocity.orbitalY.RebuildOptimized();
        velocity.orbitalX.Reset(kMinMaxCurveCurve, 1.0f);
        velocity.orbitalZ.Reset(kMinMaxCurveCurve, 1.0f);
        velocity.radial.Reset(kMinMaxCurveTwoConstants, 1.0f);
        velocity.speedModifier.Reset(kMinMaxCurveTwoConstants, 2.0f);
        velocity.speedModifier.minScalar = 0.5f;
    }
    // Ends one block of a test early. The object list is cleared after TearDown because gtest runs
    // TearDown again at the end of the test, and it must not meet objects that are already
    // destroyed. References taken from Make dangle from here on.
    void DestroyAll()
    {
        TearDown();
        m_Objects.clear();
    }
};

// A parent whose short-lived particles fire a death burst into a child, whose particles fire one
// into a grandchild when they die.
struct Chain
{
    ParticleSystem* parent;
    ParticleSystem* child;
    ParticleSystem* grandchild;
};
}

// Compares a three-level chain run by the manager on four processors with the same chain stepped
// in a fixed order on this thread. A child updated before its parent would receive the parent's
// deaths a frame late, which changes its ages and positions.
TEST_F(ParticleFrameJobs, SubEmittersRunAfterTheirParentsOnTheWorkers)
{
    // The chain runs once on the workers, once by hand with each system after its parent; the
    // particles agree word for word only when every child's job ran after its parent's.
    auto makeChain = [this]() {
        // One parent particle dies after 0.1 s and fires 3 child particles; each of those dies
        // after 0.3 s and fires 2 more, so a single parent particle leads to 3 * 2 = 6
        // grandchildren. Thirty frames of 1/30 s leave time for all levels to fill.
        Chain chain{&Make("Parent", 40.0f, 0.1f), &Make("Child", 0.0f, 0.3f), &Make("Grandchild", 0.0f, 0.3f)};
        SetBurst(*chain.child, 3.0f);
        SetBurst(*chain.grandchild, 2.0f);
        AddSubEmitter(*chain.parent, *chain.child, kParticleSystemSubEmitterDeath);
        AddSubEmitter(*chain.child, *chain.grandchild, kParticleSystemSubEmitterDeath);
        // Playing seeds the modules from the fixed seed, and the parent does so for its direct
        // sub-emitters only.
        chain.grandchild->Play();
        chain.grandchild->Stop(false);
        chain.parent->Play();
        return chain;
    };
    const float dt = 1.0f / 30.0f;
    std::vector<float> onWorkers;
    {
        // The scope covers the first run only. DestroyAll is called before it closes, so no system
        // of this run outlives the job system that updated it.
        ProcessorsScope processors(4);
        Chain chain = makeChain();
        for (int frame = 0; frame < 30; ++frame)
            Frame(dt);
        EXPECT_TRUE(chain.child->GetState().isSubEmitter);
        EXPECT_TRUE(chain.grandchild->GetState().isSubEmitter);
        EXPECT_FALSE(chain.parent->GetState().isSubEmitter);
        // Without particles in the two lower levels the word comparison at the end would say
        // nothing about their order.
        EXPECT_GT(chain.child->GetParticleCount(), 0);
        EXPECT_GT(chain.grandchild->GetParticleCount(), 0);
        for (const ParticleSystem* system : {chain.parent, chain.child, chain.grandchild})
            Snapshot(*system, onWorkers);
        DestroyAll();
    }
    std::vector<float> byHand;
    Chain chain = makeChain();
    // The frame as the manager runs it, one system after another: every delta taken first (none
    // for a system that does not play), the children started, then the stop step.
    ParticleSystem* const order[] = {chain.parent, chain.child, chain.grandchild};
    for (int frame = 0; frame < 30; ++frame)
    {
        // The deltas are fixed before any system is updated. A child that StartAsSubEmitter starts
        // in this frame thus keeps its delta of 0 and first advances by dt in the next one.
        float deltas[3];
        for (int i = 0; i < 3; ++i)
            deltas[i] = order[i]->GetState().playState == kPlayStatePlaying ? dt : 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
            {
                // Done on each frame, since the finish step below may have stopped the child. The
                // flag is set after the start and makes the child eligible to be finished once it
                // holds no particles.
                order[i]->StartAsSubEmitter();
                order[i]->GetState().stopEmitting = true;
            }
            order[i]->UpdateFrame(deltas[i]);
        }
        // Runs after all three updates. Finishing inside the loop above would mix the manager's
        // second step into its first and could stop a system before the rest of the chain has been
        // updated.
        for (ParticleSystem* system : order)
            if (system->GetState().stopEmitting && system->GetParticleCount() == 0)
                system->FinishStopped(Manager());
    }
    for (const ParticleSystem* system : {chain.parent, chain.child, chain.grandchild})
        Snapshot(*system, byHand);
    // An assertion and not an expectation: memcmp reads as many bytes from onWorkers as byHand
    // holds, so the test has to end here when the sizes differ.
    ASSERT_EQ(onWorkers.size(), byHand.size());
    EXPECT_EQ(std::memcmp(onWorkers.data(), byHand.data(), byHand.size() * sizeof(float)), 0);
}

// The same program of calls runs with one processor, where jobs run on the waiting thread, and
// with four. Equal bits mean that neither the scheduling nor the moment of a main-thread call
// leaks into the results.
TEST_F(ParticleFrameJobs, ResultsDoNotDependOnTheWorkerCount)
{
    // 64 systems for 200 frames while the main thread plays, stops, emits and writes values
    // between the frame's two steps, that is while the jobs run.
    auto run = [this](int processors) {
        ProcessorsScope scope(processors);
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 64; ++i)
        {
            // The systems differ in rate and lifetime so that exchanged results would show. For i
            // = 7 the rate is 20 + 7 % 5 = 22, the lifetime 0.57 s and the seed 107.
            ParticleSystem& system = Make("Many", 20.0f + float(i % 5), 0.5f + 0.01f * float(i));
            system.GetSettings().randomSeed = uint32_t(100 + i);
            // Every third system orbits by keyframe curves, which each job evaluates with its own caches.
            if (i % 3 == 0)
                MakeOrbiting(system);
            system.Play();
            systems.push_back(&system);
        }
        for (int frame = 0; frame < 200; ++frame)
        {
            // The jobs are scheduled here and collected by EndUpdateAll below. The calls in the
            // switch fall between the two, so each of them has to cope with an update that is
            // still pending.
            Manager().BeginUpdateAll(0.02f, 0.02f, 0.02 * frame);
            // Because 64 is a multiple of 4, a system meets the same kind of call each time its
            // turn comes: system 5 gets Play at frames 5, 69, 133 and 197, and system 4 gets Stop
            // at frames 4, 68, 132 and 196.
            ParticleSystem& touched = *systems[size_t(frame % 64)];
            switch (frame % 4)
            {
                case 0: touched.Stop(true); break;
                case 1: touched.Play(); break;
                case 2: touched.Emit(3); break;
                default: touched.SetRateOverTime(10.0f + float(frame % 9)); break;
            }
            Manager().EndUpdateAll();
        }
        std::vector<float> out;
        for (const ParticleSystem* system : systems)
            Snapshot(*system, out);
        // Destroys the systems while the scope still holds its job system, and leaves nothing
        // listed for the second run.
        DestroyAll();
        return out;
    };
    const std::vector<float> one = run(1);
    const std::vector<float> four = run(4);
    ASSERT_EQ(one.size(), four.size());
    // An empty system contributes two words, its count and its cycle time. An average above 40
    // words shows that the systems still carry particles after 200 frames.
    EXPECT_GT(one.size(), 64u * 40u);
    EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(float)), 0);
}

// Covers how the manager orders sub-emitters that can be reached by several paths: within one
// tree, around a cycle, and from two separate roots.
TEST_F(ParticleFrameJobs, SubEmitterChainsTakeTheDeepestPlaceAndStopAtCycles)
{
    ProcessorsScope processors(4);
    {
        SCOPED_TRACE("listed at depth 1 and again at depth 2 under another sub-emitter: one job, after both parents");
        ParticleSystem& root = Make("Root", 30.0f, 0.05f);
        ParticleSystem& middle = Make("Middle", 0.0f, 0.05f);
        ParticleSystem& shared = Make("Shared", 0.0f, 1.0f);
        SetBurst(middle, 2.0f);
        SetBurst(shared, 1.0f);
        // Shared is listed before Middle, so an order that kept the first place found would run it
        // ahead of Middle, although Middle feeds it too. Its place has to come from the longer
        // path, Root to Middle to Shared.
        AddSubEmitter(root, shared, kParticleSystemSubEmitterDeath);
        AddSubEmitter(root, middle, kParticleSystemSubEmitterDeath);
        AddSubEmitter(middle, shared, kParticleSystemSubEmitterDeath);
        root.Play();
        // Two references below one root are allowed and must stay silent, unlike the two roots
        // further down, which log a message.
        LogCapture log;
        for (int frame = 0; frame < 20; ++frame)
            Frame(0.02f);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_GT(shared.GetParticleCount(), 0);
        EXPECT_TRUE(shared.GetState().isSubEmitter && middle.GetState().isSubEmitter);
        DestroyAll();
    }
    {
        SCOPED_TRACE("a system listed as its own sub-emitter is a root that never feeds itself; a cycle ends");
        // The system references itself and nothing else references it. Its flag must stay false,
        // since counting its own entry would leave it with no root to start from.
        ParticleSystem& self = Make("Self", 30.0f, 0.05f);
        AddSubEmitter(self, self, kParticleSystemSubEmitterDeath);
        ParticleSystem& a = Make("A", 30.0f, 0.05f);
        ParticleSystem& b = Make("B", 0.0f, 0.05f);
        SetBurst(b, 1.0f);
        AddSubEmitter(a, b, kParticleSystemSubEmitterDeath);
        AddSubEmitter(b, a, kParticleSystemSubEmitterDeath);
        self.Play();
        a.Play();
        // That the frames return at all is part of the check, since a walk that kept following A
        // to B to A would not end.
        for (int frame = 0; frame < 5; ++frame)
            Frame(0.02f);
        EXPECT_FALSE(self.GetState().isSubEmitter);
        EXPECT_GT(self.GetParticleCount(), 0);
        // Each of A and B drives the other, so neither is a root.
        EXPECT_TRUE(a.GetState().isSubEmitter && b.GetState().isSubEmitter);
        DestroyAll();
    }
    {
        SCOPED_TRACE("a sub-emitter of two roots: its first update is completed and it runs again under the second");
        // Here the two parents belong to separate trees, so no single place in one chain comes
        // after both of them.
        ParticleSystem& first = Make("First", 30.0f, 0.05f);
        ParticleSystem& second = Make("Second", 30.0f, 0.05f);
        ParticleSystem& child = Make("Child", 0.0f, 1.0f);
        AddSubEmitter(first, child, kParticleSystemSubEmitterDeath);
        AddSubEmitter(second, child, kParticleSystemSubEmitterDeath);
        first.Play();
        second.Play();
        LogCapture log;
        Frame(0.02f);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Sub-emitters must be children of the system that spawns them");
        // The message is expected from whichever system stands second in the manager's list. The
        // ID is read from that list, so the check does not depend on the order in which Play added
        // the two roots.
        const InstanceID spawning = Manager().activeSystems[1]->GetInstanceID();
        EXPECT_EQ(log.Entries()[0].instanceID, int(spawning));
        // The child was updated twice in this frame; neither run may be left unfinished.
        EXPECT_FALSE(child.IsUpdatePending());
        DestroyAll();
    }
}

// AssignCollisionBudgets is called without a frame around it, so no particle ages or dies and the
// ray counts can be worked out from the emitted counts alone.
TEST_F(ParticleFrameJobs, CollisionBudgetsAndSkipCountdownsFollowTheQuality)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> qualities;
        std::vector<int32_t> counts;
        int32_t budget;
        std::vector<int64_t> rays;
    };
    // Qualities are 0 for high, 1 for medium and 2 for low. In the first row the budget of 600 is
    // split over the systems still waiting: 600 / 3 = 200, of which the first needs 100; 500 / 2 =
    // 250, of which the second needs 10; the third gets all of the remaining 490 for its 1000
    // particles.
    const Case cases[] = {
        {"medium systems share the budget in list order, the rest going to later ones", {1, 1, 1}, {100, 10, 1000}, 600, {100, 10, 490}},
        {"a budget of 0 grants medium and low nothing; high takes its count", {1, 2, 0}, {100, 100, 50}, 0, {0, 0, 50}},
        {"a negative budget is none", {1}, {8}, -5, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<ParticleSystem*> systems;
        for (size_t i = 0; i < c.qualities.size(); ++i)
        {
            ParticleSystem& system = Make("Colliding", 0.0f, 10.0f);
            // Makes room for the largest count in the table, 1000, so that Emit is not cut by the
            // particle limit.
            system.SetMaxParticles(2000);
            CollisionModule& collision = system.GetModules().collision;
            collision.enabled = true;
            collision.type = 1;
            collision.quality = c.qualities[i];
            system.Emit(c.counts[i]);
            systems.push_back(&system);
        }
        Manager().AssignCollisionBudgets(c.budget);
        for (size_t i = 0; i < systems.size(); ++i)
            EXPECT_EQ(systems[i]->GetRayBudget(), c.rays[i]) << i;
        DestroyAll();
    }
    {
        SCOPED_TRACE("from high to low quality: the countdown reloads to 4, a query every fifth frame");
        // High quality comes first and gets a ray for each of its 8 particles. Only the change to
        // low quality afterwards brings the countdown into play.
        ParticleSystem& system = Make("Switching", 0.0f, 10.0f);
        CollisionModule& collision = system.GetModules().collision;
        collision.enabled = true;
        collision.type = 1;
        collision.quality = 0;
        system.Emit(8);
        Manager().AssignCollisionBudgets(100);
        EXPECT_EQ(system.GetRayBudget(), 8);
        collision.quality = 2;
        std::string queried;
        for (int frame = 0; frame < 10; ++frame)
        {
            // The budget of 100 is far above the 8 particles, so a frame without rays is caused by
            // the countdown and not by a lack of budget. Four calls count down without rays and
            // the fifth queries and reloads, hence two marks in ten calls.
            Manager().AssignCollisionBudgets(100);
            queried += system.GetRayBudget() > 0 ? 'x' : '.';
        }
        EXPECT_EQ(queried, "....x....x");
        DestroyAll();
    }
}

// Each block takes one promise of the two frame steps: which fences are waited for, which clock a
// system follows, when a call has to wait for a job, and that a system can go away while its job
// runs.
TEST_F(ParticleFrameJobs, TheFrameStepsScheduleSyncAndFinishAsTheirCallersNeed)
{
    ProcessorsScope processors(4);
    {
        SCOPED_TRACE("with no listed system nothing is scheduled, yet the geometry fences are waited for");
        ASSERT_TRUE(Manager().activeSystems.empty());
        // The job writes through a pointer to this local, so it has to be finished before the
        // block ends; the wait inside BeginUpdateAll sees to that.
        int ran = 0;
        JobFence geometry;
        ScheduleJob(geometry, [](void* data) { ++*static_cast<int*>(data); }, &ran);
        // The manager's copy of the fence is the one waited for and emptied. The local one is not
        // used after this line.
        Manager().particleGeometryFence = geometry;
        Manager().BeginUpdateAll(0.02f, 0.02f, 0.0);
        EXPECT_TRUE(Manager().particleGeometryFence.IsEmpty());
        EXPECT_EQ(ran, 1);
        Manager().EndUpdateAll();
    }
    {
        SCOPED_TRACE("with time scale 0 only a system on the unscaled clock advances");
        ParticleSystem& scaled = Make("Scaled", 10.0f);
        ParticleSystem& unscaled = Make("Unscaled", 10.0f);
        unscaled.GetSettings().useUnscaledTime = true;
        scaled.Play();
        unscaled.Play();
        // The first delta is the scaled one, 0 here as for a paused game; the second is the
        // unscaled one. Only the system with useUnscaledTime may take the 0.1 s.
        Manager().UpdateAllImmediate(0.0f, 0.1f, 0.0);
        EXPECT_EQ(scaled.GetState().cycleTime, 0.0f);
        EXPECT_NEAR(unscaled.GetState().cycleTime, 0.1f, 1e-6f);
        EXPECT_GT(unscaled.GetParticleCount(), 0);
        DestroyAll();
    }
    {
        SCOPED_TRACE("a script call waits for the job; after a zero delta the system is not finished");
        ParticleSystem& system = Make("Synced", 10.0f);
        system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
        system.Play();
        Frame(0.1f);
        const Vector3f before = system.GetState().oldPosition;
        // Moves the system between frames, so that oldPosition tells whether finishing took place:
        // it keeps the earlier x while the system is not finished and becomes 3 once it is.
        system.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
        Manager().BeginUpdateAll(0.0f, 0.0f, 0.0);
        EXPECT_TRUE(system.IsUpdatePending());
        // Waiting for the job clears the pending state even though the update had a delta of 0.
        // The finishing work is left out in that case, so oldPosition must not have moved.
        system.SyncJobs(true);
        EXPECT_FALSE(system.IsUpdatePending());
        EXPECT_EQ(system.GetState().oldPosition.x, before.x);
        Manager().EndUpdateAll();
        Manager().BeginUpdateAll(0.1f, 0.1f, 0.0);
        // No explicit wait: Emit itself has to complete the job before it adds particles. With a
        // delta of 0.1 the update is also finished, and that is when oldPosition takes the new x
        // of 3.
        system.Emit(2);
        EXPECT_FALSE(system.IsUpdatePending());
        EXPECT_EQ(system.GetState().oldPosition.x, 3.0f);
        Manager().EndUpdateAll();
        DestroyAll();
    }
    {
        SCOPED_TRACE("destroying a system while its job runs waits for the job first");
        // A rate of 1000 gives the jobs some work, which makes it likelier that one is still
        // running when its system is destroyed.
        ParticleSystem& doomed = Make("Doomed", 1000.0f);
        ParticleSystem& other = Make("Other", 1000.0f);
        doomed.Play();
        other.Play();
        Frame(0.05f);
        Manager().BeginUpdateAll(0.05f, 0.05f, 0.0);
        // The reference doomed is invalid after this call. The system must already have left the
        // list, because EndUpdateAll below walks what is still listed.
        DestroyObjectImmediately(&doomed.GetGameObject());
        EXPECT_EQ(Manager().activeSystems.size(), 1u);
        Manager().EndUpdateAll();
        EXPECT_GT(other.GetParticleCount(), 0);
        DestroyAll();
    }
}

// The renderer update reaches the particle jobs only through the module interface. The same two
// calls are made without the module, where the job stays pending, and with it, where it is synced.
TEST_F(ParticleFrameJobs, TheRendererUpdateSyncsParticleJobsThroughTheInstalledModule)
{
    ProcessorsScope processors(4);
    ASSERT_NE(GetIParticleSystem(), nullptr) << "the module registry created the particle module at start-up";
    ParticleSystem& system = Make("Drawn", 100.0f);
    system.Play();
    // With the interface gone, UpdateAllRenderers has no particle module to call, so the update
    // scheduled below must still be pending after it.
    ParticlesModule::Destroy();
    EXPECT_EQ(GetIParticleSystem(), nullptr);
    Manager().BeginUpdateAll(0.05f, 0.05f, 0.0);
    RenderManager::UpdateAllRenderers();
    EXPECT_TRUE(system.IsUpdatePending());
    Manager().EndUpdateAll();
    // Puts back the module that was present at start-up. It is created only after the first frame
    // has ended, so that frame runs without it from start to finish.
    ParticlesModule::Create();
    ASSERT_NE(GetIParticleSystem(), nullptr);
    Manager().BeginUpdateAll(0.05f, 0.05f, 0.0);
    RenderManager::UpdateAllRenderers();
    EXPECT_FALSE(system.IsUpdatePending());
    Manager().EndUpdateAll();
}

namespace
{
// An animation interface that keeps what was registered with it.
struct RecordingAnimation : IAnimation
{
    bool BindSkinnedMeshBones(Object&, const uint32_t*, int32_t, int16_t*) override { return false; }
    // Keeps the addresses and does not take ownership, so the test can compare them with the type
    // and the binding it expects. The initial values, null and -1, mean that nothing was
    // registered.
    void RegisterAnimationBinding(const RTTI& type, int32_t index, IAnimationBinding* binding) override
    {
        registeredType = &type;
        registeredKind = index;
        registered = binding;
    }
    JobFence& GetAnimatorJobFence(Object&) override { return fence; }
    IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const dynamic_array<FloatCurve>*, ScriptingObjectPtr) override { return nullptr; }
    void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator*& evaluator) override { evaluator = nullptr; }
    const RTTI* registeredType = nullptr;
    int32_t registeredKind = -1;
    IAnimationBinding* registered = nullptr;
    JobFence fence;
};

using ParticlePropertyBindingTest = ParticleFrameJobs;

// Builds the bound curve directly, without going through BindValue and its checks. A path that
// names no property therefore still gives a curve, and the read and write functions have to deal
// with the unknown key.
BoundCurve Bound(ParticleSystem& system, const char* path)
{
    BoundCurve bound;
    bound.targetObject = &system;
    // The unsigned key is stored in a signed field with its bits unchanged; a key with the top bit
    // set becomes a negative index.
    bound.index = int32_t(ParticlePropertyKey(path));
    return bound;
}
}

// Goes from the sorted table of keys, through binding a path, to reading and writing values, and
// ends with a write made while the system's job runs.
TEST_F(ParticlePropertyBindingTest, PathsAreFoundByTheirSignedCrcAndWritesWaitForTheJob)
{
    ParticleSystemPropertyBinding binding(kMemParticles);
    // Two names of one key: the first registered wins after the sort.
    binding.AddProperty(ParticlePropertyKey("EmissionModule.enabled"), nullptr, kParticlePropertyFloat, 99);
    // Registering all modules adds the same key a second time. Both entries stay in the table,
    // hence one more than the 323 of the modules, and the index 99 tells which of the two Find
    // returns.
    binding.RegisterAllModules();
    const dynamic_array<ParticleSystemPropertyBinding::Entry>& entries = binding.GetEntries();
    ASSERT_EQ(entries.size(), 1u + 323u);
    // The order is that of signed numbers: 0x80000000 reads as the lowest int32 and comes before
    // 1. Equal neighbours are allowed because of the duplicated key.
    for (size_t i = 1; i < entries.size(); ++i)
        ASSERT_LE(int32_t(entries[i - 1].key), int32_t(entries[i].key)) << i;
    EXPECT_NE(entries[0].key & 0x80000000u, 0u) << "a key with its top bit set sorts first";
    // Looks up the first entry, at the edge of the search range, where a search that compared the
    // keys as unsigned numbers would go the wrong way.
    EXPECT_EQ(binding.Find(entries[0].key), &entries[0]);
    EXPECT_EQ(binding.Find(ParticlePropertyKey("EmissionModule.enabled"))->index, 99u);

    GenericBinding generic;
    EXPECT_TRUE(binding.GenerateBinding(core::string("VelocityModule.x.scalar"), false, generic));
    // The expected key is written out as a number. A comparison with ParticlePropertyKey would
    // still pass if the key function itself changed, while bindings keyed by the earlier values
    // would no longer be found.
    EXPECT_EQ(generic.attribute, 0x5D0546B7u);
    EXPECT_TRUE(binding.GenerateBinding(core::string("EmissionModule.rateOverTime.scalar"), false, generic));
    // Only the case of one letter differs from the path above. Paths are case-sensitive, so this
    // one has another key and is refused.
    EXPECT_FALSE(binding.GenerateBinding(core::string("EmissionModule.rateOvertime.scalar"), false, generic));
    for (const char* bare : {"looping", "simulationSpeed", "startDelay"})
        EXPECT_TRUE(binding.GenerateBinding(core::string(bare), false, generic)) << bare;

    ParticleSystem& system = Make("Animated", 10.0f);
    int32_t index = 0;
    generic.attribute = ParticlePropertyKey("EmissionModule.rateOverTime.scalar");
    // The return value tells the type of the property, and index receives the key's bits. It has
    // the form that Bound fills in by hand above.
    EXPECT_EQ(binding.BindValue(system, generic, index), &GetSimpleTypeRecord(kSimpleTypeFloat));
    EXPECT_EQ(uint32_t(index), generic.attribute);
    generic.attribute = ParticlePropertyKey("looping");
    EXPECT_EQ(binding.BindValue(system, generic, index), &GetSimpleTypeRecord(kSimpleTypeBool));
    // A curve of object references cannot drive a float or a bool, so binding fails even though
    // the attribute is still a known property.
    generic.isPPtrCurve = true;
    EXPECT_EQ(binding.BindValue(system, generic, index), nullptr);
    // Cleared again so that the next null can come only from the unknown attribute.
    generic.isPPtrCurve = false;
    generic.attribute = 12345u;
    EXPECT_EQ(binding.BindValue(system, generic, index), nullptr);

    // The bool rule, the settings' clamps, and an unknown key that reads 0 and writes nothing.
    ParticleSystemPropertyBinding all(kMemParticles);
    // A second table without the extra entry: in the first one EmissionModule.enabled leads to
    // index 99 and is typed as a float, so the bool rule could not be checked there.
    all.RegisterAllModules();
    const BoundCurve enabled = Bound(system, "EmissionModule.enabled");
    // The distance from zero decides, not the sign: 0.0005 counts as false and -0.5 as true.
    all.SetFloatValue(enabled, 0.0005f);
    EXPECT_FALSE(system.GetModules().emission.enabled);
    all.SetFloatValue(enabled, -0.5f);
    EXPECT_TRUE(system.GetModules().emission.enabled);
    // The write goes through the same range as the setter: 250 is stored as 100, and reading it
    // back through the binding gives the stored value.
    all.SetFloatValue(Bound(system, "simulationSpeed"), 250.0f);
    EXPECT_EQ(system.GetSimulationSpeed(), 100.0f);
    EXPECT_EQ(all.GetFloatValue(Bound(system, "simulationSpeed")), 100.0f);
    all.SetFloatValue(Bound(system, "looping"), 0.0f);
    EXPECT_FALSE(system.GetLooping());
    all.SetFloatValue(Bound(system, "startDelay"), 0.25f);
    EXPECT_EQ(system.GetStartDelayMultiplier(), 0.25f);
    const BoundCurve unknown = Bound(system, "NoModule.nothing");
    EXPECT_EQ(all.GetFloatValue(unknown), 0.0f);
    // There is no value to check afterwards; the write only has to return without touching
    // anything.
    all.SetFloatValue(unknown, 3.0f);

    // A write while the system's job runs waits for it first.
    ProcessorsScope processors(4);
    // The speed was left at 100 by the clamp check, which would turn the delta of 0.05 s below
    // into 5 s.
    system.GetSettings().simulationSpeed = 1.0f;
    system.Play();
    Manager().BeginUpdateAll(0.05f, 0.05f, 0.0);
    all.SetFloatValue(Bound(system, "EmissionModule.rateOverTime.scalar"), 4.0f);
    EXPECT_FALSE(system.IsUpdatePending());
    EXPECT_EQ(system.GetRateOverTime(), 4.0f);
    // Finishes the frame before the processors scope closes, because the scope's destructor stops
    // the workers and cleans up the job system.
    Manager().EndUpdateAll();
}

// Walks through the life of the shared binding without an animation module and then with a
// recording one.
TEST_F(ParticlePropertyBindingTest, TheBindingRegistersUnderKind27OnlyWithAnAnimationModule)
{
    // The program's start-up may have installed the animation module and registered the binding
    // with it: both are put back at the end.
    IAnimation* installed = GetIAnimation();
    // Read before anything is destroyed, since Get gives null afterwards and could no longer tell
    // whether a binding existed.
    const bool wasRegistered = ParticleSystemPropertyBinding::Get() != nullptr;
    SetIAnimation(nullptr);
    // Removes a binding left from start-up, so the null after Create shows that Create made none,
    // not that an old one was missing.
    ParticleSystemPropertyBinding::Destroy();
    ParticleSystemPropertyBinding::Create();
    EXPECT_EQ(ParticleSystemPropertyBinding::Get(), nullptr);
    RecordingAnimation animation;
    SetIAnimation(&animation);
    ParticleSystemPropertyBinding::Create();
    ASSERT_NE(ParticleSystemPropertyBinding::Get(), nullptr);
    EXPECT_EQ(animation.registeredKind, 27);
    EXPECT_EQ(animation.registeredType, ParticleSystem::GetTypeStatic());
    EXPECT_EQ(animation.registered, ParticleSystemPropertyBinding::Get());
    // The shared binding holds the modules' entries alone, without the extra one the previous test
    // adds to its own table.
    EXPECT_EQ(ParticleSystemPropertyBinding::Get()->GetEntries().size(), 323u);
    ParticleSystemPropertyBinding::Destroy();
    // The interface pointer leads to a local object, so it is taken back before that object goes
    // out of scope.
    SetIAnimation(nullptr);
    EXPECT_EQ(ParticleSystemPropertyBinding::Get(), nullptr);
    // The interface goes in first, because Create makes a binding only when an animation module is
    // present.
    SetIAnimation(installed);
    if (wasRegistered)
        ParticleSystemPropertyBinding::Create();
}

// ResolveSubEmitter turns a stored ID into a system and returns null for 0, for an object of
// another class and for an ID nobody holds. The second half shows that the walks over the list
// tolerate such entries.
TEST_F(ParticleFrameJobs, SubEmitterReferencesResolveOnlyToSystems)
{
    ParticleSystem& system = Make("Referenced");
    EXPECT_EQ(ParticleSystem::ResolveSubEmitter(0), nullptr);
    EXPECT_EQ(ParticleSystem::ResolveSubEmitter(system.GetInstanceID()), &system);
    EXPECT_EQ(ParticleSystem::ResolveSubEmitter(system.GetGameObject().GetInstanceID()), nullptr) << "an object of another class";
    // An ID no object and no file holds.
    EXPECT_EQ(ParticleSystem::ResolveSubEmitter(system.GetInstanceID() + 1000001), nullptr);
    // The walks that read the references skip one that names no system.
    ParticleSystem& parent = Make("Parent", 0.0f, 1.0f);
    AddSubEmitter(parent, system, kParticleSystemSubEmitterDeath);
    parent.GetModules().sub.subEmitters.push_back(SubEmitterData{system.GetGameObject().GetInstanceID(), kParticleSystemSubEmitterDeath, 0});
    // The parent's own lifetime of 1 is passed in and the valid child adds its 1, giving 2. The
    // entry that names a game object adds nothing.
    EXPECT_FLOAT_EQ(parent.MaxSubEmitterLifetime(1.0f), 1.0f + system.GetStartLifetime());
    dynamic_array<ParticleSystemSubEmitterEntry> entries(kMemTempAlloc);
    parent.SetupSubEmitterContext(entries);
    // Two references are listed and one entry comes out, so the length of this list may be smaller
    // than that of subEmitters.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].system, &system);
}

TEST_F(ParticleFrameJobs, SettingsAccessorsKeepTheirRanges)
{
    ParticleSystem& system = Make("Accessed");
    struct Case
    {
        float given;
        float stored;
    };
    // The speed is kept between 0 and 100. NaN compares false with both ends, so a clamp can let
    // it through; here it has to come out as 0.
    for (const Case& c : {Case{250.0f, 100.0f}, Case{-1.0f, 0.0f}, Case{2.5f, 2.5f}, Case{std::nanf(""), 0.0f}})
    {
        system.SetSimulationSpeed(c.given);
        EXPECT_EQ(system.GetSimulationSpeed(), c.stored) << c.given;
    }
    UVModule& uv = system.GetModules().uv;
    uv.tilesX = 4;
    uv.tilesY = 3;
    int32_t x = 0, y = 0;
    uv.enabled = false;
    system.GetUVTiles(x, y);
    // Packs both tile counts into one number: 11 is 1 by 1, the answer while the module is off
    // whatever its tile fields say, and 43 is 4 by 3.
    EXPECT_EQ(x * 10 + y, 11);
    uv.enabled = true;
    system.GetUVTiles(x, y);
    EXPECT_EQ(x * 10 + y, 43);
    system.SetLooping(false);
    EXPECT_FALSE(system.GetLooping());
    EXPECT_EQ(system.GetDuration(), system.GetSettings().lengthInSec);
}

namespace
{
// Spans simulated at once; the game time is put back after each test.
class ParticleSimulate : public ParticleFrameJobs
{
protected:
    // Some tests set the global clock to measure how long a system went unseen, so the time is
    // saved for TearDown to restore.
    void SetUp() override { m_SavedTime = GetTimeManager().GetCurTime(); }
    void TearDown() override
    {
        GetTimeManager().SetFrameTime(m_SavedTime);
        ParticleFrameJobs::TearDown();
    }
    // A rate of 20 living 1.5 s, gravity at half strength, a start speed between 1 and 5, in a
    // loop of 5 s: playing.
    ParticleSystem& PlayLooping(const char* name)
    {
        ParticleSystem& system = Make(name, 20.0f, 1.5f);
        system.GetSettings().looping = true;
        system.GetSettings().lengthInSec = 5.0f;
        // Play comes after the settings because the restart works out supportsProcedural, which
        // some tests read from the state right away.
        system.Play();
        return system;
    }
    double m_SavedTime = 0.0;
};
}

// Covers spans that are simulated in one go: prewarming before the first frame, catching up after
// culling, and the window of time a chain of sub-emitters needs.
TEST_F(ParticleSimulate, PrewarmAndCatchUpSimulateTheSpanTheySkip)
{
    // The expected counts and tolerances below assume this step, so a project setting with another
    // one ends the test here.
    ASSERT_FLOAT_EQ(GetTimeManager().GetFixedDeltaTime(), 0.02f);
    {
        SCOPED_TRACE("prewarm: 2 s from cycle time 3 of a 5 s loop, then Play restarts the cycle with those particles in flight");
        ParticleSystem& system = Make("Prewarmed", 10.0f, 2.0f);
        ParticleSystemSettings& settings = system.GetSettings();
        settings.looping = true;
        settings.lengthInSec = 5.0f;
        settings.prewarm = true;
        float span = 0.0f;
        // Returns the span to simulate and moves the cycle time back by it. A lifetime of 2 s in a
        // loop of 5 s gives a start at 5 - 2 = 3, so the simulated span ends exactly where the
        // loop begins again.
        ASSERT_TRUE(system.PrepareSimulateEmission(span, 0.0f));
        EXPECT_FLOAT_EQ(span, 2.0f);
        EXPECT_FLOAT_EQ(system.GetState().cycleTime, 3.0f);
        // A system that stands still has no finite span. The divisor is kept at 0.001 or more,
        // which gives 2 / 0.001 = 2000.
        settings.simulationSpeed = 0.0f;
        ASSERT_TRUE(system.PrepareSimulateEmission(span, 0.0f));
        EXPECT_FLOAT_EQ(span, 2000.0f) << "a speed of 0 divides by 0.001";
        settings.simulationSpeed = 1.0f;
        system.Play();
        EXPECT_EQ(system.GetState().cycleTime, 0.0f);
        EXPECT_TRUE(system.IsPlaying());
        EXPECT_TRUE(Manager().IsListed(&system));
        // A rate of 10 over a lifetime of 2 s keeps about 20 particles alive; the tolerance allows
        // for emission at either end of the span.
        EXPECT_NEAR(system.GetParticleCount(), 20, 2);
        // Starts at the full lifetime and only goes down. A result close to 0 means that the
        // particles emitted at the start of the span are still there, about to die.
        float oldest = 2.0f;
        for (int32_t i = 0; i < system.GetParticleCount(); ++i)
            oldest = std::min(oldest, system.GetParticle(i).remainingLifetime);
        EXPECT_LT(oldest, 0.2f) << "particles of a whole lifetime are in flight";
    }
    {
        SCOPED_TRACE("a span the fixed timestep cannot resolve logs the precision error and leaves the system empty");
        ParticleSystem& system = Make("Huge", 10.0f, 2.0f);
        system.GetSettings().looping = true;
        // Neighbouring floats near 1e9 are 64 apart, so adding a step of 0.02 to the cycle time
        // would leave it unchanged and the simulation would not get anywhere.
        system.GetSettings().lengthInSec = 1e9f;
        system.GetSettings().prewarm = true;
        LogCapture log;
        system.Simulate(ParticleSystem::kSimulateFixedStep | ParticleSystem::kSimulateRestart, 0.0f);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
            "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.");
        EXPECT_EQ(log.Entries()[0].instanceID, int(system.GetInstanceID()));
        EXPECT_EQ(system.GetParticleCount(), 0);
        EXPECT_EQ(system.GetState().playState, kPlayStateStopped);
    }
    {
        SCOPED_TRACE("a looping system unseen for 100 s catches up 100 modulo its 3 s cycle");
        ParticleSystem& system = Make("Culled", 10.0f, 1.0f);
        system.GetSettings().looping = true;
        system.GetSettings().lengthInSec = 3.0f;
        system.Play();
        for (int frame = 0; frame < 5; ++frame)
            Frame(0.1f);
        GetTimeManager().SetFrameTime(10.0);
        // Culling notes the current frame time, so the clock is set to 10 before it and to 110
        // before BecameVisible, which makes the absence 100 s.
        system.Cull();
        ASSERT_TRUE(system.GetState().culled);
        const float before = system.GetState().cycleTime;
        GetTimeManager().SetFrameTime(110.0);
        system.BecameVisible();
        // Of the 100 s, 33 whole cycles take 99, which leaves 1 s to simulate. The cycle time may
        // have wrapped and be smaller than before, so a cycle is added ahead of fmod to keep the
        // difference positive.
        const float advanced = std::fmod(system.GetState().cycleTime - before + 3.0f, 3.0f);
        EXPECT_NEAR(advanced, 1.0f, 0.03f);
        EXPECT_TRUE(system.IsPlaying());
        EXPECT_TRUE(Manager().IsListed(&system));
        EXPECT_GT(system.GetParticleCount(), 5);
    }
    {
        SCOPED_TRACE("a chain A > B > C of lifetimes 1, 2, 3 gives A a window of 6 s; a cycle of sub-emitters ends");
        ParticleSystem& a = Make("A", 0.0f, 1.0f);
        ParticleSystem& b = Make("B", 0.0f, 2.0f);
        ParticleSystem& c = Make("C", 0.0f, 3.0f);
        AddSubEmitter(a, b, kParticleSystemSubEmitterBirth);
        AddSubEmitter(b, c, kParticleSystemSubEmitterDeath);
        // The caller passes the system's own lifetime and each level below adds its own: 1 + 2 + 3
        // = 6.
        EXPECT_FLOAT_EQ(a.MaxSubEmitterLifetime(1.0f), 6.0f);
        // Closes the ring from C back to A, and the next line adds A to itself. A system already
        // on the path adds nothing, so A still gets 6, and C gets 3 + 1 + 2 = 6.
        AddSubEmitter(c, a, kParticleSystemSubEmitterDeath);
        AddSubEmitter(a, a, kParticleSystemSubEmitterDeath);
        EXPECT_FLOAT_EQ(a.MaxSubEmitterLifetime(1.0f), 6.0f);
        EXPECT_FLOAT_EQ(c.MaxSubEmitterLifetime(3.0f), 6.0f);
    }
}

namespace
{
// A curve of ten keys: more segments than the closed forms take.
void MakeUnfittable(MinMaxCurve& curve)
{
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    AnimationCurve& keys = curve.EnsureMaxCurve().curve;
    // Drops the keys that Reset put in, so the curve holds just the ten added below.
    keys = AnimationCurve();
    // The times run from 0 to 9 / 9 = 1 and the values alternate between 0 and 1, which makes nine
    // segments that cannot be merged into fewer.
    for (int k = 0; k < 10; ++k)
        keys.AddKey(Keyframe(float(k) / 9.0f, float(k % 2)));
    curve.RebuildOptimized();
}

// Gravity at its default pull: without the physics module (its warning kept from the output).
struct DefaultGravityScope
{
    // The members are initialised before the constructor's body runs, so the interface is saved
    // and the log capture is active by the time physics is taken away.
    IPhysics* physics = GetIPhysics();
    LogCapture log;
    DefaultGravityScope() { SetIPhysics(nullptr); }
    // Runs before the members are destroyed, so the interface is back while the log is still being
    // captured. Gravity has to be read inside the scope to get the default.
    ~DefaultGravityScope() { SetIPhysics(physics); }
};

// The particles of a system, oldest last, as (age in seconds, record).
std::vector<std::pair<float, ParticleSystemParticle>> ByAge(const ParticleSystem& system)
{
    // The stepped and the closed-form path may store their particles in different orders. Sorting
    // by age gives a common order in which the i-th entries of two systems describe the same
    // emission.
    std::vector<std::pair<float, ParticleSystemParticle>> out;
    for (int32_t i = 0; i < system.GetParticleCount(); ++i)
    {
        const ParticleSystemParticle particle = system.GetParticle(i);
        out.emplace_back(particle.startLifetime - particle.remainingLifetime, particle);
    }
    // Compares the ages alone, since the records have no order of their own. Particles of equal
    // age may end up in either order; at a rate of 20 they lie 0.05 s apart.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}
}

// SupportsProcedural decides whether particles may be computed from their age alone instead of
// being stepped. Anything that depends on the path travelled, on other objects or on the order of
// emission rules that out.
TEST_F(ParticleSimulate, SupportsProceduralHoldsOnlyWhenEveryConditionDoes)
{
    // A row changes one condition of an otherwise supported system. Several come in pairs that
    // show when a setting is read: arc.mode matters for a cone but not for a sphere, and the x
    // rotation curve only with separateAxes.
    const struct
    {
        const char* what;
        std::function<void(ParticleSystem&)> change;
        bool supported;
    } cases[] = {
        {"the plain system", [](ParticleSystem&) {}, true},
        {"world space", [](ParticleSystem& s) { s.GetSettings().moveWithTransform = kSimulationSpaceWorld; }, false},
        {"a stop action", [](ParticleSystem& s) { s.GetSettings().stopAction = kStopActionDisable; }, false},
        {"emission by distance", [](ParticleSystem& s) { s.GetModules().emission.rateOverDistance.scalar = 1.0f; }, false},
        {"external forces", [](ParticleSystem& s) { s.GetModules().externalForces.enabled = true; }, false},
        {"limit velocity", [](ParticleSystem& s) { s.GetModules().clampVelocity.enabled = true; }, false},
        {"rotation by speed", [](ParticleSystem& s) { s.GetModules().rotationBySpeed.enabled = true; }, false},
        {"collision", [](ParticleSystem& s) { s.GetModules().collision.enabled = true; }, false},
        {"triggers", [](ParticleSystem& s) { s.GetModules().trigger.enabled = true; }, false},
        {"sub-emitters", [](ParticleSystem& s) { s.GetModules().sub.enabled = true; }, false},
        {"noise", [](ParticleSystem& s) { s.GetModules().noise.enabled = true; }, false},
        {"per-particle trails", [](ParticleSystem& s) { s.GetModules().trail.enabled = true; s.GetModules().trail.mode = 0; }, false},
        {"ribbon trails", [](ParticleSystem& s) { s.GetModules().trail.enabled = true; s.GetModules().trail.mode = 1; }, true},
        {"a random gravity modifier", [](ParticleSystem& s) { s.GetModules().initial.gravityModifier.minMaxState = kMinMaxCurveTwoConstants; }, false},
        {"an endless lifetime",
            [](ParticleSystem& s) { s.GetModules().initial.startLifetime.scalar = std::numeric_limits<float>::infinity(); }, false},
        {"a cone walked in order", [](ParticleSystem& s) { s.GetModules().shape.enabled = true; s.GetModules().shape.type = kShapeCone;
                                       s.GetModules().shape.arc.mode = 1; }, false},
        {"a cone at random", [](ParticleSystem& s) { s.GetModules().shape.enabled = true; s.GetModules().shape.type = kShapeCone; }, true},
        {"a sphere's arc mode is not read", [](ParticleSystem& s) { s.GetModules().shape.enabled = true;
                                                s.GetModules().shape.type = kShapeSphere; s.GetModules().shape.arc.mode = 1; }, true},
        {"an edge walked in order", [](ParticleSystem& s) { s.GetModules().shape.enabled = true; s.GetModules().shape.type = kShapeEdge;
                                        s.GetModules().shape.radius.mode = 2; }, false},
        {"a rotation curve without closed form", [](ParticleSystem& s) { s.GetModules().rotation.enabled = true;
                                                     MakeUnfittable(s.GetModules().rotation.curve); }, false},
        {"an unfittable x rotation read only with separate axes", [](ParticleSystem& s) { s.GetModules().rotation.enabled = true;
                                                                      MakeUnfittable(s.GetModules().rotation.x); }, true},
        {"the same with separate axes", [](ParticleSystem& s) { s.GetModules().rotation.enabled = true; s.GetModules().rotation.separateAxes = true;
                                            MakeUnfittable(s.GetModules().rotation.x); }, false},
        {"velocity along fitting curves", [](ParticleSystem& s) { s.GetModules().velocity.enabled = true;
                                               s.GetModules().velocity.x.Reset(kMinMaxCurveCurve, 1.0f);
                                               s.GetModules().velocity.y.Reset(kMinMaxCurveCurve, 1.0f);
                                               s.GetModules().velocity.z.Reset(kMinMaxCurveCurve, 1.0f); }, true},
        // Mixed modes move nothing in either path (the module refuses them), so neither path is chosen for them.
        {"velocity with one axis in another mode", [](ParticleSystem& s) { s.GetModules().velocity.enabled = true;
                                                       s.GetModules().velocity.y.Reset(kMinMaxCurveCurve, 1.0f); }, false},
        {"velocity along a curve without closed form", [](ParticleSystem& s) { s.GetModules().velocity.enabled = true;
                                                           MakeUnfittable(s.GetModules().velocity.z); }, false},
        {"an orbit", [](ParticleSystem& s) { s.GetModules().velocity.enabled = true; s.GetModules().velocity.orbitalY.scalar = 1.0f; }, false},
        {"a radial pull", [](ParticleSystem& s) { s.GetModules().velocity.enabled = true; s.GetModules().velocity.radial.scalar = -1.0f; }, false},
        {"a constant force", [](ParticleSystem& s) { s.GetModules().force.enabled = true; }, true},
        {"a force drawn each frame", [](ParticleSystem& s) { s.GetModules().force.enabled = true; s.GetModules().force.randomizePerFrame = true; }, false},
        {"a force curve without closed form", [](ParticleSystem& s) { s.GetModules().force.enabled = true;
                                                  MakeUnfittable(s.GetModules().force.x); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem& system = Make(c.what, 10.0f, 1.0f);
        // These values are cleared so that a row which merely enables the velocity module is not
        // refused because of an orbit or a radial pull. This happens before change runs, since
        // some rows set one of them on purpose.
        system.GetModules().velocity.orbitalX.scalar = system.GetModules().velocity.orbitalY.scalar = 0.0f;
        system.GetModules().velocity.orbitalZ.scalar = system.GetModules().velocity.radial.scalar = 0.0f;
        system.GetModules().emission.rateOverDistance.scalar = 0.0f;
        c.change(system);
        EXPECT_EQ(system.SupportsProcedural(), c.supported);
        // Worked out at the restart of Play.
        system.Play();
        // Other code reads the stored flag, so it has to agree with the direct answer after a
        // restart.
        EXPECT_EQ(system.GetState().supportsProcedural, c.supported);
    }
}

// A replay record describes the particles emitted in one step, and the closed-form path rebuilds
// the living ones from the records. The counts therefore have to respect the particle limit, and
// records have to leave once their particles are dead.
TEST_F(ParticleSimulate, TheReplayRecordsKeepTheEmissionUnderTheLimitAndLoseTheDead)
{
    {
        SCOPED_TRACE("queued counts stop at maxNumParticles with the records already queued");
        ParticleSystem& system = Make("Queued", 0.0f, 1.0f);
        system.GetModules().initial.maxNumParticles = 5;
        // The remainder and spacing are set by hand so that the record's offset and spacing have
        // known sources: 0.25 is taken over as it is, and 0.5 of a step of 0.02 s gives 0.01 s.
        system.GetState().emissionState.emitRemainder = 0.25f;
        system.GetState().emissionState.emitSpacing = 0.5f;
        // The limit is 5. The first call queues 3, the second asks for 4 and gets the 2 that are
        // left, and the third finds no room and adds no record, so two records remain.
        system.QueueEmitReplay(3, 3, 1.5f, 0.02f);
        system.QueueEmitReplay(0, 4, 1.6f, 0.02f);
        system.QueueEmitReplay(1, 1, 1.7f, 0.02f);
        const dynamic_array<ParticleSystemEmitReplay>& records = system.GetEmitReplay();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].count, 3);
        EXPECT_EQ(records[0].countOverTime, 3u);
        EXPECT_FLOAT_EQ(records[0].time, 1.5f);
        EXPECT_EQ(records[0].age, 0.0f);
        EXPECT_FLOAT_EQ(records[0].offset, 0.25f);
        EXPECT_FLOAT_EQ(records[0].spacing, 0.01f) << "the spacing in seconds: emitSpacing times the emitting part";
        EXPECT_EQ(records[1].count, 2) << "cut to what the limit leaves";
        system.Clear();
        EXPECT_TRUE(system.GetEmitReplay().empty()) << "the history goes with the particles";
    }
    {
        SCOPED_TRACE("a closed-form second of a rate of 20: one record per emitting step, aged to the span's end");
        ParticleSystem& system = Make("Replayed", 20.0f, 0.3f);
        system.GetSettings().looping = true;
        system.GetSettings().lengthInSec = 5.0f;
        system.Play();
        ASSERT_TRUE(system.GetState().supportsProcedural);
        // Simulates one second in steps of 0.02. Of the 20 particles emitted, those from the last
        // 0.3 s are still alive, which is about 6.
        system.UpdateNow(kParticleSystemUpdateFixedStep | kParticleSystemUpdateProcedural, 0, 1.0f);
        const dynamic_array<ParticleSystemEmitReplay>& records = system.GetEmitReplay();
        ASSERT_FALSE(records.empty());
        int32_t queued = 0;
        for (const ParticleSystemEmitReplay& record : records)
        {
            // A step that emitted nothing leaves no record, so empty ones must not appear in the
            // list.
            EXPECT_GE(record.count, 1);
            EXPECT_NEAR(record.age + record.time, system.GetState().cycleTime, 1e-4f) << "aged by every step after its own";
            EXPECT_LT(record.age, 0.3f + 0.02f) << "a record whose particles all died has left";
            queued += record.count;
        }
        // The particle arrays are rebuilt from the records, so the two totals have to match
        // exactly, with nothing left over from an earlier rebuild.
        EXPECT_EQ(system.GetParticleCount(), queued);
        EXPECT_NEAR(queued, 6, 1) << "0.3 s of a rate of 20 is alive";
    }
}

// SpawnProcedural works in groups of four and appends at count. The test calls it directly with
// handmade records, where the age of particle i is the record's age plus i times the spacing.
TEST_F(ParticleSimulate, AReplayedBatchWritesOnlyGroupsWithALiveParticle)
{
    ParticleSystem& system = Make("Batches", 0.0f, 1.0f);
    InitialModule& initial = system.GetModules().initial;
    // The arrays are reached through a const accessor, so the constness is cast away to give them
    // room before particles are written into them.
    ParticleSystemParticles& p = const_cast<ParticleSystemParticles&>(system.GetParticles());
    p.Resize(16);
    initial.ResetRandomSeed(system.GetSettings());
    // A copy of the generator as seeded, from which the test can repeat the draws the call should
    // have made.
    const Random4 start = initial.random;
    Matrix4x4f identity;
    identity.SetIdentity();
    size_t count = 0;
    // Ages 5 s and more for a life of 1 s: nothing written, one lifetime draw spent per group.
    initial.SpawnProcedural(system.GetSettings(), p, identity, Vector3f(0.0f, 0.0f, 0.0f), ParticleSystemEmitReplay{0.0f, 5.0f, 0.0f, 0.1f, 6, 6}, count);
    EXPECT_EQ(count, 0u);
    // Six particles make two groups, so two draws are spent even though nothing is written.
    // Skipping the draws for dead groups would shift the random values of all particles that
    // follow.
    Random4 expected = start;
    expected.GetFloat();
    expected.GetFloat();
    EXPECT_EQ(initial.random.GetFloat().x, expected.GetFloat().x);
    // Ages 3, 2.5, 2, 1.5 | 1, 0.5: only the second group has a live particle, and it adds its
    // two, the first of which is dead and left for the caller.
    initial.SpawnProcedural(system.GetSettings(), p, identity, Vector3f(0.0f, 0.0f, 0.0f), ParticleSystemEmitReplay{0.0f, 3.0f, 0.0f, -0.5f, 6, 6}, count);
    ASSERT_EQ(count, 2u);
    // A particle aged exactly 1 s of a life of 1 s is at 100 percent. It is written because its
    // group also holds the one at 50 percent, so count is not the number of living particles until
    // the caller has removed the dead.
    EXPECT_FLOAT_EQ(p.agePercent[0], 100.0f);
    EXPECT_FLOAT_EQ(p.agePercent[1], 50.0f);
    EXPECT_FLOAT_EQ(p.invStartLifetime[1], 1.0f);
    EXPECT_EQ(p.velocity[2][1], 1.0f) << "along the frame's z axis";
    // A burst (no rate particles) shares the record's age.
    initial.SpawnProcedural(system.GetSettings(), p, identity, Vector3f(0.0f, 0.0f, 0.0f), ParticleSystemEmitReplay{0.0f, 0.25f, 0.0f, 0.5f, 3, 0}, count);
    ASSERT_EQ(count, 5u);
    // The burst was appended behind the two particles already there. Its spacing of 0.5 is ignored
    // because countOverTime is 0, so all three stand at 0.25 s of a life of 1 s.
    for (size_t i = 2; i < 5; ++i)
        EXPECT_FLOAT_EQ(p.agePercent[i], 25.0f);
}

// Runs two equally seeded systems over the same second, one by fixed steps and one by the closed
// form, and checks both against the formulas for constant pull and constant speed.
TEST_F(ParticleSimulate, TheClosedFormAgreesWithTheStepsAtTheSameAges)
{
    DefaultGravityScope gravity;
    // Gravity at half strength and a start speed between 1 and 5; one second of a rate of 20.
    ParticleSystem& stepped = PlayLooping("Stepped");
    ParticleSystem& closed = PlayLooping("Closed");
    ASSERT_TRUE(closed.GetState().supportsProcedural);
    const float dt = 0.02f;
    ASSERT_FLOAT_EQ(GetTimeManager().GetFixedDeltaTime(), dt);
    stepped.UpdateNow(kParticleSystemUpdateFixedStep, 0, 1.0f);
    closed.UpdateNow(kParticleSystemUpdateFixedStep | kParticleSystemUpdateProcedural, 0, 1.0f);
    // Compared exactly, because the closed form advances the cycle time by the same steps and
    // differs only in how it gets the particles.
    EXPECT_EQ(closed.GetState().cycleTime, stepped.GetState().cycleTime);
    const auto a = ByAge(stepped);
    const auto b = ByAge(closed);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_NEAR(float(a.size()), 20.0f, 1.0f);
    // The pull on a particle is the gravity scaled by the modifier of 0.5 that Make sets.
    const float g = closed.GetModules().initial.GetGravity().y * 0.5f;
    const MinMaxCurve& speed = closed.GetModules().initial.startSpeed;
    for (size_t i = 0; i < a.size(); ++i)
    {
        SCOPED_TRACE(i);
        const float age = b[i].first;
        const ParticleSystemParticle& s = a[i].second;
        const ParticleSystemParticle& c = b[i].second;
        EXPECT_NEAR(a[i].first, age, 1e-4f);
        // The fall depends on the age alone: the steps differ from the parabola only by their
        // own error, half a step's pull per second of flight at most.
        EXPECT_NEAR(c.position.y, 0.5f * g * age * age, 1e-4f);
        EXPECT_NEAR(s.position.y, c.position.y, std::fabs(g) * dt * age + 1e-4f);
        EXPECT_NEAR(c.velocity.y, g * age, 1e-4f);
        // Much tighter than the bound for the position: with a constant pull the step gains add up
        // to g * age, so only the position carries an error from the step length.
        EXPECT_NEAR(s.velocity.y, c.velocity.y, 1e-4f);
        // The start speed is each particle's own draw, the same rule on both paths.
        for (const ParticleSystemParticle* p : {&s, &c})
        {
            // Repeats the draw from the particle's own seed. The constant has to be the one the
            // start speed uses, or the value would belong to a different draw.
            const float v = speed.Evaluate(0.0f, Random01FromSeed(p->randomSeed, 0x96AA4DE3u));
            EXPECT_GE(v, 1.0f);
            EXPECT_LE(v, 5.0f);
            EXPECT_NEAR(p->velocity.z, v, 1e-4f);
            // With no shape and no other force along z, the distance is simply speed times age,
            // and x stays exactly 0.
            EXPECT_NEAR(p->position.z, v * age, 1e-3f);
            EXPECT_EQ(p->position.x, 0.0f);
        }
    }
}

// The velocity module's linear velocity moves a particle by its age on both paths, and the
// closed form's box reaches where it goes.
TEST_F(ParticleSimulate, TheVelocityModulesClosedFormMovesAsItsSteps)
{
    DefaultGravityScope gravity;
    ParticleSystem& stepped = PlayLooping("SteppedVelocity");
    ParticleSystem& closed = PlayLooping("ClosedVelocity");
    // The module is changed after PlayLooping has already played the systems. The test therefore
    // asks SupportsProcedural again and does not rely on the flag stored by Play.
    for (ParticleSystem* system : {&stepped, &closed})
    {
        VelocityModule& velocity = system->GetModules().velocity;
        velocity.enabled = true;
        // All three axes are put in the same mode, because the module refuses axes in mixed modes
        // and the particles would then not move by it.
        velocity.x.Reset(kMinMaxCurveConstant, 2.0f);
        velocity.y.Reset(kMinMaxCurveConstant, 0.0f);
        velocity.z.Reset(kMinMaxCurveConstant, 0.0f);
    }
    ASSERT_TRUE(closed.SupportsProcedural());
    const float dt = 0.02f;
    stepped.UpdateNow(kParticleSystemUpdateFixedStep, 0, 1.0f);
    closed.UpdateNow(kParticleSystemUpdateFixedStep | kParticleSystemUpdateProcedural, 0, 1.0f);
    const auto a = ByAge(stepped);
    const auto b = ByAge(closed);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 10u);
    for (size_t i = 0; i < a.size(); ++i)
    {
        SCOPED_TRACE(i);
        const float age = b[i].first;
        EXPECT_NEAR(b[i].second.position.x, 2.0f * age, 1e-3f);
        // The paths may differ by the drift of one step, 2 * 0.02 = 0.04, plus rounding.
        EXPECT_NEAR(a[i].second.position.x, b[i].second.position.x, 2.0f * dt + 1e-3f);
    }
    float shortest = 0.0f, longest = 0.0f;
    closed.GetModules().initial.startLifetime.GetScalarRange(shortest, longest);
    // The lifetime is 1.5 s at most, so a drift of 2 per second needs the box to reach x = 3. At
    // the end of the simulated second no particle is older than 1 s, so the box has to come from
    // the settings and not from the particles.
    EXPECT_GE(closed.GetState().maxAABB.x, 2.0f * longest - 1e-3f) << "the box reaches the oldest particle's drift";
}

// The rebuilt particles of the closed-form path choose their lights as emitted ones do: with a
// ratio of 1 every one carries a light, with 0 none does.
TEST_F(ParticleSimulate, TheClosedFormRebuildChoosesWhichParticlesCarryLights)
{
    for (const float ratio : {1.0f, 0.0f})
    {
        SCOPED_TRACE(ratio);
        ParticleSystem& closed = PlayLooping(ratio > 0.0f ? "ClosedAllLit" : "ClosedNoneLit");
        LightsModule& lights = closed.GetModules().lights;
        lights.enabled = true;
        lights.ratio = ratio;
        lights.randomDistribution = false;
        closed.Play();
        ASSERT_TRUE(closed.SupportsProcedural());
        closed.UpdateNow(kParticleSystemUpdateFixedStep | kParticleSystemUpdateProcedural, 0, 1.0f);
        const ParticleSystemParticles& p = closed.GetParticles();
        // The bits are meaningful only while they are in use, so this is checked before any of
        // them is read.
        ASSERT_TRUE(p.usesLightBits);
        // With no particles both ratios would pass, as the count of lit ones would be 0 in either
        // case.
        ASSERT_GT(p.array_size(), 10u);
        size_t lit = 0;
        for (uint32_t i = 0; i < uint32_t(p.array_size()); ++i)
            lit += p.lightBits.Test(i) ? 1 : 0;
        EXPECT_EQ(lit, ratio > 0.0f ? p.array_size() : 0u);
    }
}

// Checks the box computed from the settings in two ways: against figures worked out by hand, and
// against a stepped system that runs long enough to show every age.
TEST_F(ParticleSimulate, ClosedFormBoundsHoldEveryParticleOverTheLife)
{
    DefaultGravityScope gravity;
    ParticleSystem& closed = PlayLooping("Closed");
    ParticleSystem& stepped = PlayLooping("Stepped");
    closed.UpdateNow(kParticleSystemUpdateFixedStep | kParticleSystemUpdateProcedural, 0, 1.0f);
    // A reference to the live state and not a copy. The box must stay as it is until the stepped
    // particles have been compared with it, so UpdateBounds is called again only after that loop.
    const ParticleSystemState& box = closed.GetState();
    // No shape: straight up z at 1 to 5 for 1.5 s, a fall of half of g 1.5² at half strength,
    // then the margin for a particle of size 1.
    const float fall = 0.5f * closed.GetModules().initial.GetGravity().y * 0.5f * 1.5f * 1.5f;
    const float margin = 0.71f;
    EXPECT_NEAR(box.minAABB.z, -margin, 1e-4f);
    // The fastest particle covers 5 * 1.5 = 7.5 along z. The lower end stays at the origin less
    // the margin, as the slowest one still moves up at 1.
    EXPECT_NEAR(box.maxAABB.z, 7.5f + margin, 1e-4f);
    // The fall is negative, so it sets the lower end, while the upper end is the height at which
    // the particles start.
    EXPECT_NEAR(box.minAABB.y, fall - margin, 1e-4f);
    EXPECT_NEAR(box.maxAABB.y, margin, 1e-4f);
    EXPECT_NEAR(box.minAABB.x, -margin, 1e-4f);
    // Trusting no figure: the stepped twin's particles stay inside at every frame of two cycles.
    // The stepped twin reads its own box from the particles; with a force the box reaches further.
    stepped.GetState().invalidateProcedural = true;
    // 500 steps of 0.02 s are 10 s, two cycles of the 5 s loop. Many particles live their whole
    // life in that time, so the largest distances are reached.
    for (int frame = 0; frame < 500; ++frame)
    {
        stepped.UpdateNow(kParticleSystemUpdateFixedStep, 0, 0.02f);
        for (int32_t i = 0; i < stepped.GetParticleCount(); ++i)
        {
            const Vector3f p = stepped.GetParticle(i).position;
            for (int axis = 0; axis < 3; ++axis)
            {
                ASSERT_GE(p[axis], box.minAABB[axis]) << frame;
                ASSERT_LE(p[axis], box.maxAABB[axis]) << frame;
            }
        }
    }
    closed.GetModules().force.enabled = true;
    closed.GetModules().force.x.Reset(kMinMaxCurveConstant, 2.0f);
    closed.UpdateBounds();
    // A constant force of 2 over 1.5 s moves a particle by 0.5 * 2 * 2.25 = 2.25. Only the side
    // the force points to grows; the lower end of x keeps the margin alone.
    EXPECT_NEAR(closed.GetState().maxAABB.x, 0.5f * 2.0f * 1.5f * 1.5f + margin, 1e-3f);
    EXPECT_NEAR(closed.GetState().minAABB.x, -margin, 1e-4f);
}

// A culled system leaves the manager's list and catches up later from its settings. Where
// collision or noise shapes the motion, the system has to go on stepping while it is unseen.
TEST_F(ParticleSimulate, ASystemWithCollisionOrNoiseIsNeverCulled)
{
    const struct
    {
        const char* what;
        std::function<void(ParticleSystem&)> change;
        bool culled;
    } cases[] = {
        {"the plain system", [](ParticleSystem&) {}, true},
        {"collision", [](ParticleSystem& s) { s.GetModules().collision.enabled = true; }, false},
        {"noise", [](ParticleSystem& s) { s.GetModules().noise.enabled = true; }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The renderer is made along with the system as its companion, since visibility is what
        // this test is about.
        ParticleSystem& system = Make(c.what, 20.0f, 1.0f, "ParticleSystemRenderer");
        system.GetSettings().looping = true;
        c.change(system);
        system.Play();
        Frame(0.1f);
        system.BecameInvisible();
        EXPECT_EQ(system.GetState().culled, c.culled);
        // The flag and the list have to agree: a culled system that stayed listed would still be
        // stepped by the next frame.
        EXPECT_EQ(Manager().IsListed(&system), !c.culled);
        // A culled system does not advance in a frame, so the check below holds only for the two
        // that stay active.
        if (c.culled)
            continue;
        // Unseen, it still steps and emits.
        const float cycle = system.GetState().cycleTime;
        Frame(0.1f);
        EXPECT_GT(system.GetState().cycleTime, cycle);
    }
}

namespace
{
// A raycast interface that only counts the pushes it is handed.
struct RecordingRaycast : IRaycast
{
    bool Raycast(const Ray&, int32_t, int32_t, RaycastHit&, float) override { return false; }
    void RaycastAll(const Ray&, int32_t, int32_t, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
    void CollideParticles(const void*, const dynamic_array<ParticleBlock>&, int32_t, const ParticleCollisionSettings&,
        dynamic_array<ParticleCollisionRecord>&, dynamic_array<ParticleForceRecord>&) override
    {
    }
    // Calls and records are counted apart, so two forces handed over in one call can be told from
    // two calls with one force each.
    void ApplyParticleCollisionForces(const dynamic_array<ParticleForceRecord>& forces) override
    {
        batches += 1;
        records += int(forces.size());
    }
    void TestParticleTriggers(dynamic_array<ParticleTriggerBlock>&, const dynamic_array<Collider*>&, int32_t) override {}
    int batches = 0;
    int records = 0;
};
}

// A system with triggers needs its job completed within the frame's first step, before the
// collision forces are applied. The test tells three moments apart: job done, forces pushed, and
// system finished.
TEST_F(ParticleFrameJobs, TriggeringSystemsFinishBeforeTheForcesAndTheirFinishLimitsAges)
{
    ProcessorsScope processors(4);
    IRaycast* previous = GetIRaycast();
    RecordingRaycast raycast;
    // The interface pointer refers to a local object, so the previous one has to be back before
    // the test returns.
    SetIRaycast(&raycast);
    ParticleSystem& triggering = Make("Triggering", 200.0f, 5.0f);
    triggering.GetModules().trigger.enabled = true;
    ASSERT_TRUE(triggering.MustFinishBeforeForces());
    triggering.Play();
    // One ordinary frame at a rate of 200 provides the living particles that are marked below.
    Frame(0.1f);
    ASSERT_GT(triggering.GetParticleCount(), 0);
    // The forces are queued by hand in place of real collisions. The next BeginUpdateAll should
    // pass both on in one call and empty the batch.
    triggering.GetRaycastBatch().push_back(ParticleForceRecord{Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), nullptr});
    triggering.GetRaycastBatch().push_back(ParticleForceRecord{Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), nullptr});
    Manager().BeginUpdateAll(0.1f, 0.1f, 0.0);
    // The job is done before the frame's first step returns, though not yet finished.
    EXPECT_TRUE(triggering.IsUpdatePending());
    // The fence says that the job has run, while the pending state says that the main thread has
    // not finished the system yet. Only EndUpdateAll clears the second.
    EXPECT_TRUE(IsFenceDone(triggering.GetUpdateFence()));
    EXPECT_EQ(raycast.batches, 1);
    EXPECT_EQ(raycast.records, 2);
    EXPECT_TRUE(triggering.GetRaycastBatch().empty());
    // A script marked a particle dead far beyond its life, and the trigger step listed events.
    ParticleSystemParticles& particles = const_cast<ParticleSystemParticles&>(triggering.GetParticles());
    // Writing to the particles is possible here because the job has ended, as the fence check
    // above established.
    particles.agePercent[0] = 500.0f;
    particles.triggerEventLists[1].push_back(0);
    Manager().EndUpdateAll();
    EXPECT_FALSE(triggering.IsUpdatePending());
    // The limit is the next float above 100, so the particle still counts as past its life, but
    // its age no longer reaches far beyond it.
    EXPECT_EQ(triggering.GetParticles().agePercent[0], 100.00001f);
    // One event was placed in list 1. All lists have to come out empty, so that events of one
    // frame are not reported again in the next.
    for (const dynamic_array<uint32_t>& list : triggering.GetParticles().triggerEventLists)
        EXPECT_TRUE(list.empty());
    SetIRaycast(previous);
}
