#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Interfaces/IAnimation.h"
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
    explicit ProcessorsScope(int processors)
    {
        StopJobWorkers();
        CleanupJobSystem();
        SetProcessorCountOverride(processors);
        InitializeJobSystem();
    }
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
    ParticleSystem& Make(const char* name, float rate = 0.0f, float lifetime = 1.0f)
    {
        ParticleSystem& system = ParticleSystemTestObjects::Make(name);
        system.GetSettings().autoRandomSeed = false;
        system.GetSettings().randomSeed = 11;
        system.GetModules().shape.enabled = false;
        system.SetRateOverTime(rate);
        system.SetStartLifetime(lifetime);
        InitialModule& initial = system.GetModules().initial;
        initial.startSpeed.Reset(kMinMaxCurveTwoConstants, 5.0f);
        initial.startSpeed.minScalar = 1.0f;
        initial.gravityModifier.Reset(kMinMaxCurveConstant, 0.5f);
        return system;
    }
    static void AddSubEmitter(ParticleSystem& parent, ParticleSystem& child, int32_t kind)
    {
        SubModule& sub = parent.GetModules().sub;
        sub.enabled = true;
        sub.subEmitters.push_back(SubEmitterData{child.GetInstanceID(), kind, 0});
    }
    static void SetBurst(ParticleSystem& system, float count)
    {
        EmissionModule& emission = system.GetModules().emission;
        emission.m_BurstCount = 1;
        emission.m_Bursts[0].time = 0.0f;
        emission.m_Bursts[0].countCurve.Reset(kMinMaxCurveConstant, count);
        emission.m_Bursts[0].cycleCount = 1;
        emission.m_Bursts[0].repeatInterval = 0.01f;
    }
    static void Frame(float dt)
    {
        Manager().UpdateAllImmediate(dt, dt, 0.0);
    }
    // Every word of every live particle's record, and the cycle, in one list.
    static void Snapshot(const ParticleSystem& system, std::vector<float>& out)
    {
        out.push_back(float(system.GetParticleCount()));
        out.push_back(system.GetState().cycleTime);
        for (int32_t i = 0; i < system.GetParticleCount(); ++i)
        {
            const ParticleSystemParticle record = system.GetParticle(i);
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
        velocity.orbitalY.EnsureMaxCurve().curve.Assign(keys, keys + 4);
        velocity.orbitalY.RebuildOptimized();
        velocity.orbitalX.Reset(kMinMaxCurveCurve, 1.0f);
        velocity.orbitalZ.Reset(kMinMaxCurveCurve, 1.0f);
        velocity.radial.Reset(kMinMaxCurveTwoConstants, 1.0f);
        velocity.speedModifier.Reset(kMinMaxCurveTwoConstants, 2.0f);
        velocity.speedModifier.minScalar = 0.5f;
    }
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

TEST_F(ParticleFrameJobs, SubEmittersRunAfterTheirParentsOnTheWorkers)
{
    // The chain runs once on the workers, once by hand with each system after its parent; the
    // particles agree word for word only when every child's job ran after its parent's.
    auto makeChain = [this]() {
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
        ProcessorsScope processors(4);
        Chain chain = makeChain();
        for (int frame = 0; frame < 30; ++frame)
            Frame(dt);
        EXPECT_TRUE(chain.child->GetState().isSubEmitter);
        EXPECT_TRUE(chain.grandchild->GetState().isSubEmitter);
        EXPECT_FALSE(chain.parent->GetState().isSubEmitter);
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
        float deltas[3];
        for (int i = 0; i < 3; ++i)
            deltas[i] = order[i]->GetState().playState == kPlayStatePlaying ? dt : 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
            {
                order[i]->StartAsSubEmitter();
                order[i]->GetState().stopEmitting = true;
            }
            order[i]->UpdateFrame(deltas[i]);
        }
        for (ParticleSystem* system : order)
            if (system->GetState().stopEmitting && system->GetParticleCount() == 0)
                system->FinishStopped(Manager());
    }
    for (const ParticleSystem* system : {chain.parent, chain.child, chain.grandchild})
        Snapshot(*system, byHand);
    ASSERT_EQ(onWorkers.size(), byHand.size());
    EXPECT_EQ(std::memcmp(onWorkers.data(), byHand.data(), byHand.size() * sizeof(float)), 0);
}

TEST_F(ParticleFrameJobs, ResultsDoNotDependOnTheWorkerCount)
{
    // 64 systems for 200 frames while the main thread plays, stops, emits and writes values
    // between the frame's two steps, that is while the jobs run.
    auto run = [this](int processors) {
        ProcessorsScope scope(processors);
        std::vector<ParticleSystem*> systems;
        for (int i = 0; i < 64; ++i)
        {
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
            Manager().BeginUpdateAll(0.02f, 0.02f, 0.02 * frame);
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
        DestroyAll();
        return out;
    };
    const std::vector<float> one = run(1);
    const std::vector<float> four = run(4);
    ASSERT_EQ(one.size(), four.size());
    EXPECT_GT(one.size(), 64u * 40u);
    EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(float)), 0);
}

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
        AddSubEmitter(root, shared, kParticleSystemSubEmitterDeath);
        AddSubEmitter(root, middle, kParticleSystemSubEmitterDeath);
        AddSubEmitter(middle, shared, kParticleSystemSubEmitterDeath);
        root.Play();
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
        ParticleSystem& self = Make("Self", 30.0f, 0.05f);
        AddSubEmitter(self, self, kParticleSystemSubEmitterDeath);
        ParticleSystem& a = Make("A", 30.0f, 0.05f);
        ParticleSystem& b = Make("B", 0.0f, 0.05f);
        SetBurst(b, 1.0f);
        AddSubEmitter(a, b, kParticleSystemSubEmitterDeath);
        AddSubEmitter(b, a, kParticleSystemSubEmitterDeath);
        self.Play();
        a.Play();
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
        const InstanceID spawning = Manager().activeSystems[1]->GetInstanceID();
        EXPECT_EQ(log.Entries()[0].instanceID, int(spawning));
        EXPECT_FALSE(child.IsUpdatePending());
        DestroyAll();
    }
}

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
            Manager().AssignCollisionBudgets(100);
            queried += system.GetRayBudget() > 0 ? 'x' : '.';
        }
        EXPECT_EQ(queried, "....x....x");
        DestroyAll();
    }
}

TEST_F(ParticleFrameJobs, TheFrameStepsScheduleSyncAndFinishAsTheirCallersNeed)
{
    ProcessorsScope processors(4);
    {
        SCOPED_TRACE("with no listed system nothing is scheduled, yet the geometry fences are waited for");
        ASSERT_TRUE(Manager().activeSystems.empty());
        int ran = 0;
        JobFence geometry;
        ScheduleJob(geometry, [](void* data) { ++*static_cast<int*>(data); }, &ran);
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
        system.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
        Manager().BeginUpdateAll(0.0f, 0.0f, 0.0);
        EXPECT_TRUE(system.IsUpdatePending());
        system.SyncJobs(true);
        EXPECT_FALSE(system.IsUpdatePending());
        EXPECT_EQ(system.GetState().oldPosition.x, before.x);
        Manager().EndUpdateAll();
        Manager().BeginUpdateAll(0.1f, 0.1f, 0.0);
        system.Emit(2);
        EXPECT_FALSE(system.IsUpdatePending());
        EXPECT_EQ(system.GetState().oldPosition.x, 3.0f);
        Manager().EndUpdateAll();
        DestroyAll();
    }
    {
        SCOPED_TRACE("destroying a system while its job runs waits for the job first");
        ParticleSystem& doomed = Make("Doomed", 1000.0f);
        ParticleSystem& other = Make("Other", 1000.0f);
        doomed.Play();
        other.Play();
        Frame(0.05f);
        Manager().BeginUpdateAll(0.05f, 0.05f, 0.0);
        DestroyObjectImmediately(&doomed.GetGameObject());
        EXPECT_EQ(Manager().activeSystems.size(), 1u);
        Manager().EndUpdateAll();
        EXPECT_GT(other.GetParticleCount(), 0);
        DestroyAll();
    }
}

TEST_F(ParticleFrameJobs, TheRendererUpdateSyncsParticleJobsThroughTheInstalledModule)
{
    ProcessorsScope processors(4);
    ASSERT_NE(GetIParticleSystem(), nullptr) << "the module registry created the particle module at start-up";
    ParticleSystem& system = Make("Drawn", 100.0f);
    system.Play();
    ParticlesModule::Destroy();
    EXPECT_EQ(GetIParticleSystem(), nullptr);
    Manager().BeginUpdateAll(0.05f, 0.05f, 0.0);
    RenderManager::UpdateAllRenderers();
    EXPECT_TRUE(system.IsUpdatePending());
    Manager().EndUpdateAll();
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

BoundCurve Bound(ParticleSystem& system, const char* path)
{
    BoundCurve bound;
    bound.targetObject = &system;
    bound.index = int32_t(ParticlePropertyKey(path));
    return bound;
}
}

TEST_F(ParticlePropertyBindingTest, PathsAreFoundByTheirSignedCrcAndWritesWaitForTheJob)
{
    ParticleSystemPropertyBinding binding(kMemParticles);
    // Two names of one key: the first registered wins after the sort.
    binding.AddProperty(ParticlePropertyKey("EmissionModule.enabled"), nullptr, kParticlePropertyFloat, 99);
    binding.RegisterAllModules();
    const dynamic_array<ParticleSystemPropertyBinding::Entry>& entries = binding.GetEntries();
    ASSERT_EQ(entries.size(), 1u + 323u);
    for (size_t i = 1; i < entries.size(); ++i)
        ASSERT_LE(int32_t(entries[i - 1].key), int32_t(entries[i].key)) << i;
    EXPECT_NE(entries[0].key & 0x80000000u, 0u) << "a key with its top bit set sorts first";
    EXPECT_EQ(binding.Find(entries[0].key), &entries[0]);
    EXPECT_EQ(binding.Find(ParticlePropertyKey("EmissionModule.enabled"))->index, 99u);

    GenericBinding generic;
    EXPECT_TRUE(binding.GenerateBinding(core::string("VelocityModule.x.scalar"), false, generic));
    EXPECT_EQ(generic.attribute, 0x5D0546B7u);
    EXPECT_TRUE(binding.GenerateBinding(core::string("EmissionModule.rateOverTime.scalar"), false, generic));
    EXPECT_FALSE(binding.GenerateBinding(core::string("EmissionModule.rateOvertime.scalar"), false, generic));
    for (const char* bare : {"looping", "simulationSpeed", "startDelay"})
        EXPECT_TRUE(binding.GenerateBinding(core::string(bare), false, generic)) << bare;

    ParticleSystem& system = Make("Animated", 10.0f);
    int32_t index = 0;
    generic.attribute = ParticlePropertyKey("EmissionModule.rateOverTime.scalar");
    EXPECT_EQ(binding.BindValue(system, generic, index), &GetSimpleTypeRecord(kSimpleTypeFloat));
    EXPECT_EQ(uint32_t(index), generic.attribute);
    generic.attribute = ParticlePropertyKey("looping");
    EXPECT_EQ(binding.BindValue(system, generic, index), &GetSimpleTypeRecord(kSimpleTypeBool));
    generic.isPPtrCurve = true;
    EXPECT_EQ(binding.BindValue(system, generic, index), nullptr);
    generic.isPPtrCurve = false;
    generic.attribute = 12345u;
    EXPECT_EQ(binding.BindValue(system, generic, index), nullptr);

    // The bool rule, the settings' clamps, and an unknown key that reads 0 and writes nothing.
    ParticleSystemPropertyBinding all(kMemParticles);
    all.RegisterAllModules();
    const BoundCurve enabled = Bound(system, "EmissionModule.enabled");
    all.SetFloatValue(enabled, 0.0005f);
    EXPECT_FALSE(system.GetModules().emission.enabled);
    all.SetFloatValue(enabled, -0.5f);
    EXPECT_TRUE(system.GetModules().emission.enabled);
    all.SetFloatValue(Bound(system, "simulationSpeed"), 250.0f);
    EXPECT_EQ(system.GetSimulationSpeed(), 100.0f);
    EXPECT_EQ(all.GetFloatValue(Bound(system, "simulationSpeed")), 100.0f);
    all.SetFloatValue(Bound(system, "looping"), 0.0f);
    EXPECT_FALSE(system.GetLooping());
    all.SetFloatValue(Bound(system, "startDelay"), 0.25f);
    EXPECT_EQ(system.GetStartDelayMultiplier(), 0.25f);
    const BoundCurve unknown = Bound(system, "NoModule.nothing");
    EXPECT_EQ(all.GetFloatValue(unknown), 0.0f);
    all.SetFloatValue(unknown, 3.0f);

    // A write while the system's job runs waits for it first.
    ProcessorsScope processors(4);
    system.GetSettings().simulationSpeed = 1.0f;
    system.Play();
    Manager().BeginUpdateAll(0.05f, 0.05f, 0.0);
    all.SetFloatValue(Bound(system, "EmissionModule.rateOverTime.scalar"), 4.0f);
    EXPECT_FALSE(system.IsUpdatePending());
    EXPECT_EQ(system.GetRateOverTime(), 4.0f);
    Manager().EndUpdateAll();
}

TEST_F(ParticlePropertyBindingTest, TheBindingRegistersUnderKind27OnlyWithAnAnimationModule)
{
    // The program's start-up may have installed the animation module and registered the binding
    // with it: both are put back at the end.
    IAnimation* installed = GetIAnimation();
    const bool wasRegistered = ParticleSystemPropertyBinding::Get() != nullptr;
    SetIAnimation(nullptr);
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
    EXPECT_EQ(ParticleSystemPropertyBinding::Get()->GetEntries().size(), 323u);
    ParticleSystemPropertyBinding::Destroy();
    SetIAnimation(nullptr);
    EXPECT_EQ(ParticleSystemPropertyBinding::Get(), nullptr);
    SetIAnimation(installed);
    if (wasRegistered)
        ParticleSystemPropertyBinding::Create();
}

TEST_F(ParticleFrameJobs, SettingsAccessorsKeepTheirRanges)
{
    ParticleSystem& system = Make("Accessed");
    struct Case
    {
        float given;
        float stored;
    };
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
    void SetUp() override { m_SavedTime = GetTimeManager().GetCurTime(); }
    void TearDown() override
    {
        GetTimeManager().SetFrameTime(m_SavedTime);
        ParticleFrameJobs::TearDown();
    }
    double m_SavedTime = 0.0;
};
}

TEST_F(ParticleSimulate, PrewarmAndCatchUpSimulateTheSpanTheySkip)
{
    ASSERT_FLOAT_EQ(GetTimeManager().GetFixedDeltaTime(), 0.02f);
    {
        SCOPED_TRACE("prewarm: 2 s from cycle time 3 of a 5 s loop, then Play restarts the cycle with those particles in flight");
        ParticleSystem& system = Make("Prewarmed", 10.0f, 2.0f);
        ParticleSystemSettings& settings = system.GetSettings();
        settings.looping = true;
        settings.lengthInSec = 5.0f;
        settings.prewarm = true;
        float span = 0.0f;
        ASSERT_TRUE(system.PrepareSimulateEmission(span, 0.0f));
        EXPECT_FLOAT_EQ(span, 2.0f);
        EXPECT_FLOAT_EQ(system.GetState().cycleTime, 3.0f);
        settings.simulationSpeed = 0.0f;
        ASSERT_TRUE(system.PrepareSimulateEmission(span, 0.0f));
        EXPECT_FLOAT_EQ(span, 2000.0f) << "a speed of 0 divides by 0.001";
        settings.simulationSpeed = 1.0f;
        system.Play();
        EXPECT_EQ(system.GetState().cycleTime, 0.0f);
        EXPECT_TRUE(system.IsPlaying());
        EXPECT_TRUE(Manager().IsListed(&system));
        EXPECT_NEAR(system.GetParticleCount(), 20, 2);
        float oldest = 2.0f;
        for (int32_t i = 0; i < system.GetParticleCount(); ++i)
            oldest = std::min(oldest, system.GetParticle(i).remainingLifetime);
        EXPECT_LT(oldest, 0.2f) << "particles of a whole lifetime are in flight";
    }
    {
        SCOPED_TRACE("a span the fixed timestep cannot resolve logs the precision error and leaves the system empty");
        ParticleSystem& system = Make("Huge", 10.0f, 2.0f);
        system.GetSettings().looping = true;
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
        system.Cull();
        ASSERT_TRUE(system.GetState().culled);
        const float before = system.GetState().cycleTime;
        GetTimeManager().SetFrameTime(110.0);
        system.BecameVisible();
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
        EXPECT_FLOAT_EQ(a.MaxSubEmitterLifetime(1.0f), 6.0f);
        AddSubEmitter(c, a, kParticleSystemSubEmitterDeath);
        AddSubEmitter(a, a, kParticleSystemSubEmitterDeath);
        EXPECT_FLOAT_EQ(a.MaxSubEmitterLifetime(1.0f), 6.0f);
        EXPECT_FLOAT_EQ(c.MaxSubEmitterLifetime(3.0f), 6.0f);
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

TEST_F(ParticleFrameJobs, TriggeringSystemsFinishBeforeTheForcesAndTheirFinishLimitsAges)
{
    ProcessorsScope processors(4);
    IRaycast* previous = GetIRaycast();
    RecordingRaycast raycast;
    SetIRaycast(&raycast);
    ParticleSystem& triggering = Make("Triggering", 200.0f, 5.0f);
    triggering.GetModules().trigger.enabled = true;
    ASSERT_TRUE(triggering.MustFinishBeforeForces());
    triggering.Play();
    Frame(0.1f);
    ASSERT_GT(triggering.GetParticleCount(), 0);
    triggering.GetRaycastBatch().push_back(ParticleForceRecord{Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), nullptr});
    triggering.GetRaycastBatch().push_back(ParticleForceRecord{Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), nullptr});
    Manager().BeginUpdateAll(0.1f, 0.1f, 0.0);
    // The job is done before the frame's first step returns, though not yet finished.
    EXPECT_TRUE(triggering.IsUpdatePending());
    EXPECT_TRUE(IsFenceDone(triggering.GetUpdateFence()));
    EXPECT_EQ(raycast.batches, 1);
    EXPECT_EQ(raycast.records, 2);
    EXPECT_TRUE(triggering.GetRaycastBatch().empty());
    // A script marked a particle dead far beyond its life, and the trigger step listed events.
    ParticleSystemParticles& particles = const_cast<ParticleSystemParticles&>(triggering.GetParticles());
    particles.agePercent[0] = 500.0f;
    particles.triggerEventLists[1].push_back(0);
    Manager().EndUpdateAll();
    EXPECT_FALSE(triggering.IsUpdatePending());
    EXPECT_EQ(triggering.GetParticles().agePercent[0], 100.00001f);
    for (const dynamic_array<uint32_t>& list : triggering.GetParticles().triggerEventLists)
        EXPECT_TRUE(list.empty());
    SetIRaycast(previous);
}
