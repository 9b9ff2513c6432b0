#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// The frame end run by hand.
class ParticleSystemLifecycle : public ParticleSystemTestObjects
{
};

// A live system as the root node of stored data.
struct WholeSystem
{
    ParticleSystem& system;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t) { system.Transfer(t); }
};

// Stored data with only the settings and one main module of an older version: every other
// module node is missing.
struct PartialStoredSystem
{
    int version = 5;
    PPtr<GameObject> gameObject;
    ParticleSystemSettings settings{kMemParticles};
    float inheritVelocity = 0.5f;
    static const char* GetTypeString() { return "ParticleSystem"; }
    // The oldest main module kept the inherited velocity.
    struct OldInitial
    {
        bool enabled = true;
        float inheritVelocity = 0.0f;
        static const char* GetTypeString() { return "InitialModule"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& t)
        {
            t.SetVersion(1);
            t.Transfer(enabled, "enabled");
            t.Align();
            t.Transfer(inheritVelocity, "inheritVelocity");
        }
    };
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(version);
        t.Transfer(gameObject, "m_GameObject");
        settings.Transfer(t);
        OldInitial initial;
        initial.inheritVelocity = inheritVelocity;
        t.Transfer(initial, "InitialModule");
    }
};
}

TEST_F(ParticleSystemLifecycle, PlayStopClearAndStopActionsFollowTheStateTable)
{
    ASSERT_NE(GetParticleSystemManagerPtr(), nullptr);
    ParticleSystem& system = Make("Sparks");
    system.GetSettings().playOnAwake = false;
    EXPECT_EQ(system.GetState().playState, kPlayStateStopped);
    EXPECT_TRUE(system.GetState().needRestart);

    // Play starts a new cycle: an automatic seed from the manager's generator, time 0, the module
    // generators seeded with it, and the system listed.
    Manager().SeedRandom(7);
    Rand expected(7);
    const uint32_t firstSeed = expected.Get();
    system.GetState().cycleTime = 3.0f;
    system.SetBurstCount(10);
    system.Play();
    EXPECT_EQ(system.GetState().playState, kPlayStatePlaying);
    EXPECT_EQ(system.GetSettings().randomSeed, firstSeed);
    EXPECT_EQ(system.GetState().cycleTime, 0.0f);
    EXPECT_TRUE(Manager().IsListed(&system));
    Random4 lanes;
    lanes.Seed(firstSeed);
    EXPECT_EQ(system.GetModules().initial.random.w[2], lanes.w[2]);
    EXPECT_EQ(system.GetModules().force.random.x[3], lanes.x[3]);
    // The burst at time 0 fires in the first step.
    EXPECT_EQ(system.GetParticleCount(), 0);
    ParticleSystem::StepAll(0.01f);
    EXPECT_EQ(system.GetParticleCount(), 10);
    // Playing again restarts the cycle with a new seed: the burst fires again at the next step.
    system.Play();
    EXPECT_EQ(system.GetSettings().randomSeed, expected.Get());
    EXPECT_EQ(system.GetState().cycleTime, 0.0f);
    ParticleSystem::StepAll(0.01f);
    EXPECT_EQ(system.GetParticleCount(), 20);

    // Stop with StopEmitting keeps the live particles and the system alive, not emitting; the
    // frame end finds it empty only once they died, and then unlists it and stops it once.
    system.Stop(true);
    EXPECT_TRUE(system.GetState().stopEmitting && system.GetState().needRestart);
    EXPECT_EQ(system.GetParticleCount(), 20);
    EXPECT_TRUE(system.IsAlive());
    EXPECT_FALSE(system.IsPlaying());
    ParticleSystem::StepAll(0.5f);
    EXPECT_TRUE(Manager().IsListed(&system));
    EXPECT_EQ(system.GetState().playState, kPlayStatePlaying);
    ParticleSystem::StepAll(0.6f);
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_EQ(system.GetState().playState, kPlayStateStopped);
    EXPECT_FALSE(Manager().IsListed(&system));
    EXPECT_EQ(system.GetManagerIndex(), -1);

    // StopAndClear clears at once and stops, but stays listed until the frame end.
    system.Play();
    ParticleSystem::StepAll(0.01f);
    ASSERT_EQ(system.GetParticleCount(), 10);
    system.Stop(false);
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_EQ(system.GetState().playState, kPlayStateStopped);
    EXPECT_FALSE(system.IsAlive());
    EXPECT_TRUE(Manager().IsListed(&system));
    ParticleSystem::StepAll(0.0f);
    EXPECT_FALSE(Manager().IsListed(&system));

    // A stop with nothing alive clears too; Clear of a system still emitting keeps it playing.
    system.SetBurstCount(0);
    system.Play();
    system.Stop(true);
    EXPECT_EQ(system.GetState().playState, kPlayStateStopped);
    system.Play();
    system.Emit(3);
    system.Clear();
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_EQ(system.GetState().playState, kPlayStatePlaying);

    // Play on an inactive object changes nothing.
    ParticleSystem& hidden = Make("Hidden");
    hidden.SetBurstCount(5);
    hidden.GetGameObject().Deactivate(0);
    const uint32_t seed = hidden.GetSettings().randomSeed;
    hidden.Play();
    EXPECT_EQ(hidden.GetState().playState, kPlayStateStopped);
    EXPECT_TRUE(hidden.GetState().needRestart);
    EXPECT_EQ(hidden.GetSettings().randomSeed, seed);
    EXPECT_EQ(hidden.GetParticleCount(), 0);
}

TEST_F(ParticleSystemLifecycle, StopActionsRunOnceWhenTheLastParticleDies)
{
    // Disable deactivates the object; none and the callback leave it as it is.
    const struct
    {
        int32_t action;
        bool activeAfter;
    } cases[] = {{kStopActionNone, true}, {kStopActionDisable, false}, {kStopActionCallback, true}};
    for (const auto& c : cases)
    {
        ParticleSystem& system = Make("Sparks");
        system.GetSettings().stopAction = c.action;
        system.SetBurstCount(2);
        system.Play();
        system.Stop(true);
        ParticleSystem::StepAll(2.0f);
        EXPECT_EQ(system.GetParticleCount(), 0);
        EXPECT_EQ(system.GetGameObject().IsActive(), c.activeAfter) << c.action;
        EXPECT_FALSE(Manager().IsListed(&system));
        // Nothing more at later frame ends.
        system.GetGameObject().Activate();
        ParticleSystem::StepAll(1.0f);
        EXPECT_TRUE(system.GetGameObject().IsActive()) << c.action;
    }
    // A value the stored form never gives is reported, and the system still stops and leaves.
    ParticleSystem& odd = Make("Odd");
    odd.GetSettings().stopAction = 7;
    odd.Play();
    odd.Stop(false);
    LogCapture log;
    ParticleSystem::StepAll(0.0f);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unexpected ParticleSystemStopAction");
    EXPECT_EQ(log.Entries()[0].instanceID, odd.GetInstanceID());
    EXPECT_FALSE(Manager().IsListed(&odd));
    EXPECT_EQ(odd.GetState().playState, kPlayStateStopped);
}

// The list keeps its slots in step with the systems, and a destroyed system leaves it before the
// frame end walks it.
TEST_F(ParticleSystemLifecycle, ListedSlotsStayInStepAndDestroyedSystemsLeaveTheList)
{
    ParticleSystem& first = Make("First");
    ParticleSystem& second = Make("Second");
    ParticleSystem& third = Make("Third");
    for (ParticleSystem* system : {&first, &second, &third})
    {
        system->GetSettings().playOnAwake = false;
        system->SetBurstCount(1);
        system->Play();
    }
    ASSERT_TRUE(Manager().IsListed(&second));
    // Removing the first takes the last into its slot.
    const int32_t firstSlot = first.GetManagerIndex();
    Manager().RemoveSystem(first);
    EXPECT_EQ(third.GetManagerIndex(), firstSlot);
    EXPECT_EQ(Manager().activeSystems[size_t(firstSlot)], &third);
    Manager().AddSystem(first);
    Manager().AddSystem(first);
    size_t listed = 0;
    for (ParticleSystem* system : Manager().activeSystems)
        listed += system == &first ? 1 : 0;
    EXPECT_EQ(listed, 1u) << "listing twice keeps one entry";

    // The second's object destroyed: the frame end does not reach it.
    const InstanceID secondObject = second.GetGameObject().GetInstanceID();
    first.GetSettings().stopAction = kStopActionNone;
    first.Stop(false);
    DestroyObjectImmediately(Object::IDToPointer(secondObject));
    EXPECT_EQ(Manager().activeSystems.size(), 2u);
    ParticleSystem::StepAll(0.1f);
    EXPECT_FALSE(Manager().IsListed(&first));
    EXPECT_TRUE(Manager().IsListed(&third));
    EXPECT_EQ(third.GetParticleCount(), 1);
}

TEST_F(ParticleSystemLifecycle, ReservingForPlayStaysFiniteAndBoundedWhateverTheData)
{
    ParticleSystem& system = Make("Sparks");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float lifetime;
        float rate;
        int32_t burst;
        double estimate;
    } cases[] = {
        {5.0f, 10.0f, 0, 50.0}, {2.0f, 10.0f, 12, 32.0}, {1e30f, 1e30f, 0, 50000.0}, {inf, 10.0f, 0, 50000.0}, {nan, 10.0f, 0, 0.0},
        {1.0f, 0.0f, 30, 30.0},
    };
    for (const auto& c : cases)
    {
        InitialModule& initial = system.GetModules().initial;
        initial.startLifetime.Reset(kMinMaxCurveConstant, c.lifetime);
        system.GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, c.rate);
        system.SetBurstCount(c.burst);
        EXPECT_EQ(system.EstimateMaxParticles(), c.estimate) << c.lifetime << " " << c.rate;
        initial.maxNumParticles = 1000;
        system.ReserveForPlay();
        EXPECT_LE(system.GetParticles().array_capacity(), 1024u);
    }
    // Bursts within one lifetime of each other add up; a later one counts on its own.
    EmissionModule& emission = system.GetModules().emission;
    system.GetModules().initial.startLifetime.Reset(kMinMaxCurveConstant, 1.0f);
    emission.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    emission.m_BurstCount = 3;
    const float times[3] = {0.0f, 0.5f, 3.0f};
    const float counts[3] = {10.0f, 20.0f, 25.0f};
    for (int i = 0; i < 3; ++i)
    {
        emission.m_Bursts[i].time = times[i];
        emission.m_Bursts[i].countCurve.Reset(kMinMaxCurveConstant, counts[i]);
    }
    EXPECT_EQ(system.EstimateMaxParticles(), 30.0);
}

// The simulation frame by space and scaling mode, under a parent scaled by 2 with local scale 3.
TEST_F(ParticleSystemLifecycle, MatricesFollowTheSpaceAndTheScalingMode)
{
    GameObject* parent = CreateGameObject("Parent", true, "Transform", nullptr);
    m_Objects.insert(m_Objects.begin(), parent->GetInstanceID());
    parent->GetTransformPtr()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    parent->GetTransformPtr()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    ParticleSystem& system = Make("Sparks");
    Transform& own = *system.GetGameObject().GetTransformPtr();
    own.SetParent(parent->GetTransformPtr());
    own.SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
    own.SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    const struct
    {
        int32_t mode;
        float matrixScale;
        float emitterScale;
        float axisLength;
    } cases[] = {{kScalingModeHierarchy, 6.0f, 1.0f, 6.0f}, {kScalingModeLocal, 3.0f, 1.0f, 3.0f}, {kScalingModeShape, 1.0f, 6.0f, 1.0f}};
    for (const auto& c : cases)
    {
        system.GetSettings().scalingMode = c.mode;
        system.UpdateTransformDataFromSource();
        const ParticleSystemState& state = system.GetState();
        EXPECT_FLOAT_EQ(state.matrixScale.x, c.matrixScale) << c.mode;
        EXPECT_FLOAT_EQ(state.emitterScale.y, c.emitterScale) << c.mode;
        EXPECT_FLOAT_EQ(state.localToWorld.Get(0, 0), c.axisLength) << c.mode;
        // The parent's scale moves the position in every mode.
        EXPECT_FLOAT_EQ(state.localToWorld.Get(0, 3), 12.0f) << c.mode;
        EXPECT_FLOAT_EQ(state.worldToLocal.Get(0, 0), 1.0f / c.axisLength) << c.mode;
        EXPECT_EQ(state.emitterMatrix.Get(0, 0), state.localToWorld.Get(0, 0));
    }

    // Custom space: the frame is the custom transform's, the emitter relative to it; a reference
    // that does not resolve takes the system's own transform.
    system.GetSettings().scalingMode = kScalingModeLocal;
    system.GetSettings().moveWithTransform = kSimulationSpaceCustom;
    system.GetSettings().moveWithCustomTransform = PPtr<Transform>(parent->GetTransformPtr()->GetInstanceID());
    system.UpdateTransformDataFromSource();
    EXPECT_FLOAT_EQ(system.GetState().localToWorld.Get(0, 0), 2.0f);
    EXPECT_FLOAT_EQ(system.GetState().emitterMatrix.Get(0, 0), 1.5f) << "3 in the parent's frame of 2";
    EXPECT_FLOAT_EQ(system.GetState().emitterMatrix.Get(0, 3), 1.0f);
    system.GetSettings().moveWithCustomTransform = PPtr<Transform>();
    system.UpdateTransformDataFromSource();
    EXPECT_FLOAT_EQ(system.GetState().localToWorld.Get(0, 0), 6.0f);
    EXPECT_FLOAT_EQ(system.GetState().emitterMatrix.Get(0, 0), 0.5f);

    // A singular transform gives a zero inverse, a zero-length rotation the identity.
    system.GetSettings().moveWithTransform = kSimulationSpaceLocal;
    system.GetSettings().scalingMode = kScalingModeHierarchy;
    own.SetLocalScale(Vector3f(0.0f, 1.0f, 1.0f));
    system.UpdateTransformDataFromSource();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(system.GetState().worldToLocal.GetPtr()[i], 0.0f) << i;
    EXPECT_EQ(system.GetState().emitterRotation.w, 1.0f);
    EXPECT_FALSE(std::isnan(system.GetState().emitterRotationMatrix.Get(0, 0)));
}

TEST_F(ParticleSystemLifecycle, ResetFromContextRestoresTheDefaultsWithAFreshSeed)
{
    ParticleSystem& system = Make("Sparks");
    system.GetSettings().lengthInSec = 2.0f;
    system.GetSettings().looping = false;
    system.GetModules().emission.enabled = false;
    system.GetModules().noise.enabled = true;
    system.GetModules().initial.maxNumParticles = 5;
    Manager().SeedRandom(99);
    const uint32_t seed = Rand(99).Get();
    system.ResetFromContext();
    EXPECT_EQ(system.GetSettings().lengthInSec, 5.0f);
    EXPECT_TRUE(system.GetSettings().looping);
    EXPECT_EQ(system.GetSettings().randomSeed, seed);
    EXPECT_TRUE(system.GetModules().emission.enabled);
    EXPECT_FALSE(system.GetModules().noise.enabled);
    EXPECT_EQ(system.GetModules().initial.maxNumParticles, 1000);
}

TEST_F(ParticleSystemLifecycle, WakingDeactivatingAndTheWalksLeaveSubEmittersToTheirParents)
{
    // A system woken on an inactive object waits; it plays on awake once the object wakes active.
    GameObject* asleep = CreateGameObject("Asleep", false, "Transform", "ParticleSystem", nullptr);
    m_Objects.push_back(asleep->GetInstanceID());
    ParticleSystem& woken = *asleep->QueryComponent<ParticleSystem>();
    woken.SetBurstCount(5);
    EXPECT_EQ(woken.GetState().playState, kPlayStateStopped);
    EXPECT_FALSE(Manager().IsListed(&woken));
    asleep->Activate();
    EXPECT_EQ(woken.GetState().playState, kPlayStatePlaying);
    EXPECT_TRUE(Manager().IsListed(&woken));
    ParticleSystem::StepAll(0.01f);
    EXPECT_EQ(woken.GetParticleCount(), 5);
    // An animated write wakes nothing.
    woken.Stop(false);
    woken.OnAfterLoad(kAnimationAwakeFromLoad);
    EXPECT_EQ(woken.GetState().playState, kPlayStateStopped);

    // Deactivation clears and unlists at once: no stop action follows (an odd one would be logged).
    woken.Play();
    ParticleSystem::StepAll(0.01f);
    ASSERT_EQ(woken.GetParticleCount(), 5);
    woken.GetSettings().stopAction = 7;
    asleep->Deactivate(0);
    EXPECT_EQ(woken.GetParticleCount(), 0);
    EXPECT_EQ(woken.GetState().playState, kPlayStateStopped);
    EXPECT_TRUE(woken.GetState().needRestart && woken.GetState().stopEmitting);
    EXPECT_FALSE(Manager().IsListed(&woken));
    {
        LogCapture log;
        ParticleSystem::StepAll(0.1f);
        EXPECT_TRUE(log.Entries().empty());
    }

    // A child that is its parent's sub-emitter is left to the parent by the walks.
    ParticleSystem& parent = Make("Parent");
    ParticleSystem& child = Make("Child");
    ParticleSystem& other = Make("Other");
    Transform& top = *parent.GetGameObject().GetTransformPtr();
    child.GetGameObject().GetTransformPtr()->SetParent(&top);
    other.GetGameObject().GetTransformPtr()->SetParent(&top);
    parent.GetModules().sub.enabled = true;
    parent.GetModules().sub.subEmitters.push_back(SubEmitterData{child.GetInstanceID(), 0, 0});
    dynamic_array<ParticleSystem*> visited(kMemTempAlloc);
    ParticleSystem::PlayWithChildren(top, true, visited);
    EXPECT_EQ(parent.GetState().playState, kPlayStatePlaying);
    EXPECT_EQ(other.GetState().playState, kPlayStatePlaying);
    EXPECT_EQ(child.GetState().playState, kPlayStateStopped) << "the sub-emitter is not played";
    ASSERT_EQ(visited.size(), 1u);
    EXPECT_EQ(visited[0], &child);
    // StopEmitting leaves the sub-emitter's particles alone; StopAndClear clears them.
    // The particles come from a script: a frame would mark the child as the parent's sub-emitter,
    // which then emits nothing of its own.
    child.Play();
    child.Emit(3);
    for (int32_t behavior : {int32_t(ParticleSystem::kStopEmitting), int32_t(ParticleSystem::kStopEmittingAndClear)})
    {
        dynamic_array<ParticleSystem*> stopped(kMemTempAlloc);
        ParticleSystem::StopWithChildren(top, true, behavior, stopped);
        EXPECT_TRUE(parent.GetState().stopEmitting && other.GetState().stopEmitting) << behavior;
        const bool cleared = behavior == ParticleSystem::kStopEmittingAndClear;
        EXPECT_EQ(child.GetParticleCount(), cleared ? 0 : 3) << behavior;
        EXPECT_EQ(child.GetState().stopEmitting, cleared) << behavior;
    }
    // Without children only the system itself.
    child.Play();
    dynamic_array<ParticleSystem*> alone(kMemTempAlloc);
    ParticleSystem::PlayWithChildren(*child.GetGameObject().GetTransformPtr(), false, alone);
    EXPECT_TRUE(alone.empty());
}

namespace
{
// The first draws of each module generator that the system seeds, and the noise's offset.
std::vector<float> ModuleDraws(ParticleSystem& system)
{
    ParticleSystemModuleSet& m = system.GetModules();
    return {m.initial.random.GetFloat().x, m.shape.m_Random.GetFloat().y, m.collision.random.GetFloat().z, m.force.random.GetFloat().w,
        m.lights.random.GetFloat(), m.noise.scrollOffset};
}
std::vector<float> SeededDraws(uint32_t seed)
{
    Random4 four;
    four.Seed(seed);
    std::vector<float> draws;
    for (int lane = 0; lane < 4; ++lane)
    {
        Random4 copy = four;
        draws.push_back(copy.GetFloat()[lane]);
    }
    return {draws[0], draws[1], draws[2], draws[3], Rand(seed).GetFloat(), 0.0f};
}
}

TEST_F(ParticleSystemLifecycle, WakingAndNewCyclesSeedTheModuleGeneratorsAndTheSubEmitters)
{
    ParticleSystem& parent = Make("Parent");
    ParticleSystem& sub = Make("Sub");
    for (ParticleSystem* system : {&parent, &sub})
        system->GetSettings().autoRandomSeed = false;
    parent.GetSettings().randomSeed = 41;
    sub.GetSettings().randomSeed = 97;
    // Waking on an active object seeds from the stored seed, whether or not it plays.
    for (ParticleSystem* system : {&parent, &sub})
    {
        system->GetModules().noise.scrollOffset = 3.0f;
        system->OnAfterLoad(kDidLoadFromDisk);
    }
    EXPECT_EQ(ModuleDraws(parent), SeededDraws(41));
    EXPECT_EQ(ModuleDraws(sub), SeededDraws(97));
    // A new cycle seeds the direct sub-emitters too, each from its own seed.
    parent.GetModules().sub.enabled = true;
    parent.GetModules().sub.subEmitters.push_back(SubEmitterData{sub.GetInstanceID(), 0, 0});
    sub.GetModules().noise.scrollOffset = 3.0f;
    parent.Play();
    EXPECT_EQ(ModuleDraws(parent), SeededDraws(41));
    EXPECT_EQ(ModuleDraws(sub), SeededDraws(97));
    EXPECT_EQ(sub.GetState().playState, kPlayStateStopped) << "seeded, not played";
}

TEST_F(ParticleSystemLifecycle, PlayingSystemsWatchTheirTransformsAndHandPlayOnAwakeDown)
{
    ASSERT_GE(ParticleSystem::GetTRSInterestSystem(), 0) << "registered with the class";
    ParticleSystem& parent = Make("Parent");
    ParticleSystem& child = Make("Child");
    ParticleSystem& grandchild = Make("Grandchild");
    GameObject* plain = CreateGameObject("Plain", true, "Transform", nullptr);
    m_Objects.push_back(plain->GetInstanceID());
    ParticleSystem& below = Make("BelowPlain");
    Transform& top = *parent.GetGameObject().GetTransformPtr();
    child.GetGameObject().GetTransformPtr()->SetParent(&top);
    grandchild.GetGameObject().GetTransformPtr()->SetParent(child.GetGameObject().GetTransformPtr());
    plain->GetTransformPtr()->SetParent(&top);
    below.GetGameObject().GetTransformPtr()->SetParent(plain->GetTransformPtr());
    EXPECT_FALSE(parent.HasTransformInterest()) << "a stopped system watches nothing";

    // The copy reaches the grandchild, not a system below an object without one.
    for (ParticleSystem* system : {&child, &grandchild, &below})
        system->GetSettings().playOnAwake = true;
    parent.SetPlayOnAwakeRecursive(false);
    EXPECT_FALSE(child.GetSettings().playOnAwake);
    EXPECT_FALSE(grandchild.GetSettings().playOnAwake);
    EXPECT_TRUE(below.GetSettings().playOnAwake);

    // Playing switches the interests on; a child that joins a playing system takes its setting.
    parent.Play();
    Transform& parentTransform = *parent.GetGameObject().GetTransformPtr();
    const TransformAccess access = parentTransform.GetTransformAccessNoSync();
    EXPECT_TRUE(parent.HasTransformInterest());
    EXPECT_TRUE(GetTransformChangeDispatch().IsSystemInterested(*access.hierarchy, access.index, ParticleSystem::GetTRSInterestSystem()));
    ParticleSystem& late = Make("Late");
    late.GetSettings().playOnAwake = true;
    late.GetGameObject().GetTransformPtr()->SetParent(&parentTransform);
    EXPECT_FALSE(late.GetSettings().playOnAwake) << "told through the hierarchy interest";

    // Stopped at the frame end, or deactivated: the interests go off.
    parent.Stop(false);
    ParticleSystem::StepAll(0.01f);
    EXPECT_FALSE(parent.HasTransformInterest());
    child.Play();
    EXPECT_TRUE(child.HasTransformInterest());
    child.GetGameObject().Deactivate(0);
    EXPECT_FALSE(child.HasTransformInterest());
}

TEST_F(ParticleSystemLifecycle, ACulledSystemIsAliveOnlyWhileItsParticlesCouldLive)
{
    // lengthInSec 1 and start lifetime 1: a one-shot cycle or a stopped emission ends 1 s later.
    ParticleSystem& system = Make("Sparks");
    system.GetSettings().lengthInSec = 1.0f;
    const struct
    {
        bool looping;
        bool stopEmitting;
        double cullTime;
        float cycleTime;
        double stopTime;
        double now;
        bool within;
    } cases[] = {
        {false, false, 0.0, 0.5f, 0.0, 1.0, true},  {false, false, 0.0, 0.5f, 0.0, 1.6, false}, {true, false, 0.0, 0.5f, 0.0, 100.0, true},
        {true, true, 0.0, 0.0f, 1.0, 1.9, true},     {true, true, 0.0, 0.0f, 1.0, 2.5, false},
    };
    for (const auto& c : cases)
    {
        system.GetSettings().looping = c.looping;
        ParticleSystemState& state = system.GetState();
        state.stopEmitting = c.stopEmitting;
        state.cullTime = c.cullTime;
        state.cycleTime = c.cycleTime;
        state.stopTime = c.stopTime;
        EXPECT_EQ(system.IsWithinLifetime(c.now), c.within) << c.now;
    }
    // Playing and culled long after its emission stopped: no longer alive.
    system.Play();
    system.GetState().culled = true;
    system.GetState().stopEmitting = true;
    system.GetState().stopTime = -10.0;
    EXPECT_FALSE(system.IsAlive());
    system.GetState().culled = false;
    EXPECT_TRUE(system.IsAlive());

    // The consistency check reaches the emission's bursts with the cycle length.
    system.GetModules().emission.m_Bursts[0].time = 9.0f;
    system.CheckConsistency();
    EXPECT_EQ(system.GetModules().emission.m_Bursts[0].time, 1.0f);
}

TEST_F(ParticleSystemLifecycle, TheStoredFormHoldsTheSettingsAndEveryModuleByName)
{
    ParticleSystem& system = Make("Sparks");
    WholeSystem whole{system};
    TypeTree tree;
    GenerateTestTypeTree(whole, tree);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 5);
    const char* const expected[] = {"m_GameObject", "lengthInSec", "simulationSpeed", "stopAction", "looping", "prewarm", "playOnAwake",
        "useUnscaledTime", "autoRandomSeed", "useRigidbodyForVelocity", "startDelay", "moveWithTransform", "moveWithCustomTransform",
        "scalingMode", "randomSeed", "InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule", "ColorModule",
        "UVModule", "VelocityModule", "InheritVelocityModule", "ForceModule", "ExternalForcesModule", "ClampVelocityModule",
        "NoiseModule", "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule", "CollisionModule", "TriggerModule",
        "SubModule", "LightsModule", "TrailModule", "CustomDataModule"};
    size_t index = 0;
    for (TypeTreeCursor child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling(), ++index)
    {
        ASSERT_LT(index, std::size(expected));
        EXPECT_STREQ(child.Name(), expected[index]);
        // A module's node carries its class name as its type, its switch first.
        if (index >= 15)
        {
            EXPECT_STREQ(child.Type(), expected[index]);
            EXPECT_STREQ(child.FirstChild().Name(), "enabled") << expected[index];
        }
    }
    EXPECT_EQ(index, std::size(expected));

    // Written and read back: the settings and the modules' values, with the read values counted
    // as changed and the renderer told of the new frame.
    system.GetSettings().lengthInSec = 1.0f;
    system.GetSettings().looping = false;
    system.GetSettings().moveWithTransform = kSimulationSpaceWorld;
    system.GetModules().initial.maxNumParticles = 12;
    system.GetModules().initial.startSpeed.Reset(kMinMaxCurveConstant, 3.0f);
    system.GetModules().emission.m_BurstCount = 2;
    system.GetModules().emission.m_Bursts[1].countCurve.Reset(kMinMaxCurveConstant, 30.0f);
    system.GetModules().noise.enabled = true;
    const std::vector<uint8_t> bytes = WriteBinary(whole);
    ParticleSystem& copy = Make("Copy");
    WholeSystem copied{copy};
    BinaryReadBytes(copied, bytes);
    EXPECT_EQ(copy.GetSettings().lengthInSec, 1.0f);
    EXPECT_FALSE(copy.GetSettings().looping);
    EXPECT_EQ(copy.GetModules().initial.maxNumParticles, 12);
    EXPECT_EQ(copy.GetModules().initial.startSpeed.scalar, 3.0f);
    EXPECT_EQ(copy.GetModules().emission.m_BurstCount, 2);
    EXPECT_EQ(copy.GetModules().emission.m_Bursts[1].countCurve.scalar, 30.0f);
    EXPECT_TRUE(copy.GetModules().noise.enabled);
    EXPECT_TRUE(copy.GetState().invalidateProcedural);
    EXPECT_FALSE(copy.GetState().supportsProcedural);
    EXPECT_TRUE(copy.GetState().rendererNoticePending) << "local space before, world space read";
    // The same frame read again raises nothing new.
    copy.GetState().rendererNoticePending = false;
    BinaryReadBytes(copied, bytes);
    EXPECT_FALSE(copy.GetState().rendererNoticePending);
}

TEST_F(ParticleSystemLifecycle, OlderOrPartialStoredFormsKeepMissingModulesAndMoveTheInheritedVelocity)
{
    // version, inherited velocity stored, expected: module enabled and its constant
    const struct
    {
        int version;
        float inherited;
        bool enabled;
        float constant;
    } cases[] = {{1, 0.5f, true, 0.5f}, {1, 0.0f, false, 0.0f}, {5, 0.5f, false, 0.0f}};
    for (const auto& c : cases)
    {
        PartialStoredSystem stored;
        stored.version = c.version;
        stored.inheritVelocity = c.inherited;
        stored.settings.lengthInSec = 2.0f;
        const std::vector<uint8_t> bytes = WriteBinary(stored);
        TypeTree tree;
        GenerateTestTypeTree(stored, tree);
        ParticleSystem& system = Make("Sparks");
        system.GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, 7.0f);
        system.GetModules().noise.enabled = true;
        WholeSystem whole{system};
        SafeReadBytes(whole, bytes, tree);
        EXPECT_EQ(system.GetSettings().lengthInSec, 2.0f) << c.version;
        EXPECT_EQ(system.GetModules().emission.rateOverTime.scalar, 7.0f) << "a missing node keeps the module";
        EXPECT_TRUE(system.GetModules().noise.enabled);
        EXPECT_EQ(system.GetModules().inheritVelocity.enabled, c.enabled) << c.version << " " << c.inherited;
        EXPECT_EQ(system.GetModules().inheritVelocity.m_Curve.scalar, c.constant) << c.version << " " << c.inherited;
        EXPECT_TRUE(system.GetState().invalidateProcedural);
    }
}

// A stop action that changes the list during the frame end's walk: the walk goes over the list as
// it was, skipping the systems that left it, and reaches each of the others once.
TEST_F(ParticleSystemLifecycle, AStopActionThatTakesTheNextSystemOffTheListLeavesTheWalkWhole)
{
    ParticleSystem& parent = Make("Parent");
    ParticleSystem& child = Make("Child");
    ParticleSystem& last = Make("Last");
    child.GetGameObject().GetTransformPtr()->SetParent(parent.GetGameObject().GetTransformPtr());
    for (ParticleSystem* system : {&parent, &child, &last})
    {
        system->GetSettings().stopAction = kStopActionDisable;
        system->Play();
        system->Stop(false);
    }
    ASSERT_EQ(Manager().activeSystems.size(), 3u);
    ASSERT_EQ(Manager().activeSystems[1], &child);
    // Disabling the parent deactivates the child below it, which leaves the list before its turn.
    ParticleSystem::StepAll(0.1f);
    EXPECT_FALSE(parent.GetGameObject().IsSelfActive());
    EXPECT_TRUE(child.GetGameObject().IsSelfActive()) << "the child's own stop action never ran";
    EXPECT_FALSE(child.GetGameObject().IsActive());
    EXPECT_FALSE(last.GetGameObject().IsSelfActive()) << "the system after them was reached";
    EXPECT_TRUE(Manager().activeSystems.empty());
}
