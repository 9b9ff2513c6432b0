/*
 * Runs a particle system through its play states, its time steps, its emission and its bounds. A
 * frame has three stages: the context is prepared from the scene, Update simulates and may run as
 * a job, and FinishUpdate sends the script messages and closes the frame. Update cuts the pending
 * time into steps that move the old particles and then emit new ones, or, for suitable settings,
 * records emissions and rebuilds the particles in closed form. Settings, state, modules and
 * particle arrays are shared between these stages, so entry points that change them call SyncJobs
 * first.
 */
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModulePropertyBindings.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Math/Float4.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

RTTI ParticleSystem::s_TypeRecord;

namespace
{
// The change systems of the particle systems' transforms: moves, turns and scales; children added
// or taken away. Registered with the class, dropped with it.
TransformChangeSystemHandle s_TRSInterest = -1;
// A handle of -1 means not registered. SetTransformInterest and HasTransformInterest do nothing
// useful until the class set-up has replaced it.
TransformHierarchyChangeSystemHandle s_HierarchyInterest = -1;
constexpr uint32_t kTRSInterestKinds = 7;

// Calls the action on the transform's own system first and then walks down through the children,
// also through objects that carry no system. The parent-first order matters to PlayWithChildren
// and StopWithChildren, which learn a system's sub-emitters before they reach them.
template<class Action>
void ForSystems(Transform& transform, bool withChildren, const Action& action)
{
    if (GameObject* owner = transform.GetGameObjectPtr())
        if (ParticleSystem* system = owner->QueryComponent<ParticleSystem>())
            action(*system);
    if (!withChildren)
        return;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        ForSystems(transform.GetChild(i), true, action);
}

// Without a time manager the clock reads 0, so time differences taken from it come out as 0 as
// well.
double CurrentGameTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

}

// The modules and the particle arrays live in the shared data, and m_Modules and m_Particles are
// bound to it. Members initialise in the order the class declares them, so m_Shared has to be
// declared before those two.
ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode), m_Settings(label),
    m_Shared(ParticleSystemSharedData::Create(label)), m_Modules(m_Shared->modules), m_Particles(m_Shared->particles), m_RaycastBatch(label), m_EmitReplay(label)
{
    // The shape's source mesh sends its messages to this system.
    m_Modules.shape.m_MeshUserNode.SetData(this);
}

// Unlisting is repeated here so that a system destroyed without CleanupBeforeDestroy still leaves
// the manager's list before its shared data is released.
ParticleSystem::~ParticleSystem()
{
    Unlist();
    m_Shared->Release();
}

// The batch deleter runs destructors on a thread of its own: the system leaves the frame step's
// list here, on the main thread while the object is unregistered, so the step never reaches a
// system whose memory that thread frees. A job still reading the system (a script destroys it
// between the frame's two steps) is waited for first.
void ParticleSystem::CleanupBeforeDestroy()
{
    SyncJobs(true);
    Unlist();
    m_Modules.shape.Cleanup();
    m_Modules.lights.Cleanup();
    Zelko::Component::CleanupBeforeDestroy();
}

void ParticleSystem::Unlist()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->RemoveSystem(*this);
}

void ParticleSystem::List()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->AddSystem(*this);
}

void ParticleSystem::OnAfterLoad(AwakeFromLoadMode mode)
{
    Zelko::Component::OnAfterLoad(mode);
    // Default and animation loads only refresh the base component. The other modes go on, and only
    // for a system on an active object, so an inactive one is not seeded or started here.
    if (mode == kDefaultAwakeFromLoad || mode == kAnimationAwakeFromLoad || m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    // The modules' generators wake from the stored seed.
    SeedModules(true);
    m_State.maxEmittedSize = 0.0f;
    m_State.invalidateProcedural = false;
    m_State.emittedWith3DRotation = false;
    m_State.emittedWith3DSize = false;
    // Starting by itself is limited to the running game. The next test also lists a system that
    // already holds particles or is playing, so that its particles keep being stepped.
    if (IsGamePlaying() && m_Settings.playOnAwake)
        Play(true);
    if (m_Particles.array_size() > 0 || IsAlive())
        List();
}

void ParticleSystem::OnDeactivate(int mode)
{
    // The wait comes first because a running job may still be writing the particles that are
    // cleared below.
    SyncJobs(true);
    // Both flags go up before Clear: Clear sets the play state to stopped only when it finds
    // stopEmitting, and needRestart makes the next Play begin a new cycle instead of resuming.
    m_State.needRestart = true;
    m_State.stopEmitting = true;
    TimeManager* time = GetTimeManagerPtr();
    m_State.stopTime = time != nullptr ? time->GetCurTime() : 0.0;
    Clear();
    Unlist();
    SetTransformInterest(false);
    Zelko::Component::OnDeactivate(mode);
}

void ParticleSystem::CheckConsistency()
{
    Zelko::Component::CheckConsistency();
    // The settings are corrected before the modules because the emission check is given the
    // duration, which has to be valid by then.
    m_Settings.CheckConsistency();
    m_Modules.emission.CheckConsistency(m_Settings.lengthInSec);
    m_Modules.shape.CheckConsistency();
    m_Modules.uv.CheckConsistency();
    m_Modules.customData.CheckConsistency();
}

bool ParticleSystem::IsAlive() const
{
    // A culled system is not being stepped, so its play state alone cannot tell that its last
    // particle would have died meanwhile; the clock decides instead. Paused and stopped systems
    // both count as not alive.
    if (m_State.culled)
    {
        TimeManager* time = GetTimeManagerPtr();
        if (!IsWithinLifetime(time != nullptr ? time->GetCurTime() : 0.0))
            return false;
    }
    return m_State.playState == kPlayStatePlaying;
}

bool ParticleSystem::IsWithinLifetime(double now) const
{
    // Works from the clock only, without looking at particles. A one-shot system ends one lifetime
    // after its duration: with a length of 5, a lifetime of 2 and a cycle time of 4 when culled,
    // 3.5 seconds later 7.5 > 7 and it is over.
    const double lifetime = double(m_Modules.initial.startLifetime.scalar);
    if (!m_Settings.looping && (now - m_State.cullTime) + double(m_State.cycleTime) > double(m_Settings.lengthInSec) + lifetime)
        return false;
    // Once emission has stopped, looping or not, the last particle is gone one lifetime after
    // stopTime.
    return !(m_State.stopEmitting && now - m_State.stopTime > lifetime);
}

void ParticleSystem::BecameInvisible()
{
    // Culling is refused without a renderer in a scene, and for a system already culled, whose
    // cullTime would otherwise be moved forward and lose part of the skipped span.
    const ParticleSystemRenderer* renderer = m_GameObject != nullptr ? m_GameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
    if (renderer == nullptr || !renderer->IsInScene() || m_State.culled)
        return;
    // Only a playing system: the flag of one culled while stopped would outlive its next Play, which
    // keeps a flag it finds, and make a playing system read as dead.
    if (m_State.playState == kPlayStatePlaying && m_State.supportsProcedural && !m_State.invalidateProcedural)
        Cull();
}

void ParticleSystem::Cull()
{
    if (!IsGamePlaying())
        return;
    // cullTime marks where the skipped span begins; IsWithinLifetime and BecameVisible measure
    // from it. Leaving the manager's list is what stops the frame steps.
    m_State.culled = true;
    m_State.cullTime = CurrentGameTime();
    Unlist();
}

void ParticleSystem::BecameVisible()
{
    if (!m_State.culled)
        return;
    m_State.culled = false;
    if (m_State.playState != kPlayStatePlaying || !IsGamePlaying())
        return;
    const double now = CurrentGameTime();
    // A system that ran out while unseen is ended instead of caught up. stopEmitting is raised
    // before Clear so that the play state becomes stopped.
    if (!IsWithinLifetime(now))
    {
        m_State.needRestart = true;
        m_State.stopEmitting = true;
        m_State.stopTime = now;
        Clear();
        return;
    }
    // The span skipped while culled is caught up at once (a looping cycle only modulo its length),
    // in two parts when the emission stopped meanwhile.
    const bool stopEmitting = m_State.stopEmitting;
    // Both values are copied now because Simulate and Play below overwrite the state they come
    // from.
    const double stopTime = m_State.stopTime;
    const double length = double(m_Settings.lengthInSec);
    const double culledFor = now - m_State.cullTime;
    // For a looping system only the remainder is simulated: 12 skipped seconds of a 5 second cycle
    // become 2. A one-shot system simulates the full span.
    auto wrap = [&](double span) { return float(m_Settings.looping ? std::fmod(span, length) : span); };
    if (stopTime > m_State.cullTime)
    {
        // Emission is switched on for the part before the stop and off for the rest. Culled at 10,
        // stopped at 12 and seen again at 15, a one-shot system emits over 2 seconds and then only
        // ages its particles for 3.
        m_State.stopEmitting = false;
        const double emitting = m_Settings.looping ? std::fmod(stopTime - m_State.cullTime, length) : stopTime - m_State.cullTime;
        Simulate(kSimulateFixedStep, float(emitting));
        m_State.stopEmitting = true;
        Simulate(kSimulateFixedStep, wrap(culledFor - emitting));
    }
    else if (culledFor > 0.0)
        Simulate(kSimulateFixedStep, wrap(culledFor));
    // With needRestart false, Play resumes: it draws no new seed and leaves the cycle time where
    // Simulate put it. Play also clears stopEmitting, so the stopped state is written back
    // afterwards, or a stopped system would start emitting again.
    const bool needRestart = m_State.needRestart;
    m_State.needRestart = false;
    Play(true);
    m_State.needRestart = needRestart;
    m_State.stopEmitting = stopEmitting;
    m_State.stopTime = stopTime;
}

void ParticleSystem::Play(bool prewarmNow)
{
    // Counts calls, including those that return early below because the object is inactive or the
    // sub-emitter already plays.
    ++m_PlayCount;
    if (m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    // A job may still be using the arrays, and ReserveForPlay may move them, so the wait has to
    // come first.
    SyncJobs(true);
    ReserveForPlay();
    ParticleSystemState& state = m_State;
    // A sub-emitter gets no cycle of its own: it is marked playing, listed so that its particles
    // are stepped, and given a seed. Its particles come from EmitFromParentEvent.
    if (state.isSubEmitter)
    {
        if (state.playState == kPlayStatePlaying)
            return;
        state.playState = kPlayStatePlaying;
        state.needRestart = true;
        List();
        TakeAutomaticSeed();
        return;
    }
    // Only a restart resets cycle, seeds and flags. A paused system, whose needRestart is false,
    // skips this block and goes on from where it was.
    if (state.needRestart)
    {
        TakeAutomaticSeed();
        // A prewarmed cycle starts with one lifetime's worth of particles in flight.
        if (prewarmNow)
            Prewarm();
        // Prewarm runs through Simulate, which leaves the system paused with its cycle time moved
        // on. Play state and counters are therefore set after it, not before.
        state.playState = kPlayStatePlaying;
        if (!m_Settings.prewarm)
            state.startDelayRemaining = EvaluateStartDelay();
        state.cycleTime = 0.0f;
        state.numLoops = 0;
        state.invalidateProcedural = false;
        state.emittedWith3DRotation = false;
        state.emittedWith3DSize = false;
        // Whether the closed form applies is decided once per restart. Changes made later through
        // script emission or the start-value setters raise invalidateProcedural, which is cleared
        // only here and on load.
        state.supportsProcedural = SupportsProcedural();
        state.accumulatedDt = 0.0f;
        state.emissionState.Reset(m_Settings.randomSeed);
        ResetModuleSeeds();
    }
    state.playState = kPlayStatePlaying;
    state.stopEmitting = false;
    // Tells the next Update to take the present position as the previous one, so a system moved
    // while it was idle does not see that jump as emitter velocity.
    state.firstUpdate = true;
    UpdateTransformDataFromSource();
    SetTransformInterest(true);
    List();
}

void ParticleSystem::TakeAutomaticSeed()
{
    // With a fixed seed the stored value stays, so each restart repeats the same particles. A new
    // seed is drawn only for automatic seeding and only when a manager exists.
    if (m_Settings.autoRandomSeed)
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
            m_Settings.randomSeed = manager->random.Get();
}

float ParticleSystem::EvaluateStartDelay() const
{
    // The delay's random factor is the first draw of a generator seeded with the system's seed.
    Rand random(m_Settings.randomSeed);
    // Both Play and the first Update of a cycle ask for the delay. As the generator is built anew
    // from the seed each time, they get the same answer while the seed is unchanged.
    return m_Settings.startDelay.Evaluate(0.0f, random.GetFloat());
}

void ParticleSystem::SeedModules(bool awake)
{
    // The awake flag changes only how the shape starts: loading runs its full wake-up, a restart
    // only its seed. The other modules are seeded alike in both cases.
    m_Modules.initial.ResetRandomSeed(m_Settings);
    if (awake)
        m_Modules.shape.OnAfterLoad(*this, m_Settings);
    else
        m_Modules.shape.ResetSeed(m_Settings);
    m_Modules.collision.SeedRandom(m_Settings);
    m_Modules.lights.SeedRandom(m_Settings);
    m_Modules.force.SeedRandom(m_Settings);
    m_Modules.noise.ResetScrollOffset();
}

void ParticleSystem::ResetModuleSeeds()
{
    SeedModules(false);
    // The direct sub-emitters start their cycle with the parent, each from its own seed.
    dynamic_array<ParticleSystem*> subEmitters(kMemTempAlloc);
    // Goes one level down: the sub-emitters' own sub-emitters are not seeded here. The test
    // against this keeps the system from being seeded a second time when it is among its own
    // sub-emitters.
    AddSubEmitters(subEmitters);
    for (ParticleSystem* sub : subEmitters)
        if (sub != this)
            sub->SeedModules(false);
}

void ParticleSystem::Stop(bool keepParticles)
{
    // Scripts come in through here, on the main thread. Code running inside the update calls
    // StopWithoutSync instead, because waiting there would mean waiting for the job it is part of.
    SyncJobs(true);
    StopWithoutSync(keepParticles);
}

void ParticleSystem::StopWithoutSync(bool keepParticles)
{
    m_LastStopBehavior = keepParticles ? kStopEmitting : kStopEmittingAndClear;
    ++m_StopCount;
    // Kept particles live on: the play state remains playing while only the emission is off, and
    // needRestart makes the next Play start a fresh cycle.
    m_State.needRestart = true;
    m_State.stopEmitting = true;
    TimeManager* time = GetTimeManagerPtr();
    m_State.stopTime = time != nullptr ? time->GetCurTime() : 0.0;
    // With no particles to wait for, a stop that keeps them is the same as one that clears, so the
    // system becomes stopped at once.
    if (!keepParticles || m_Particles.array_size() == 0)
        Clear();
}

void ParticleSystem::Clear()
{
    ClearParticles();
    m_State.cullTime = 0.0;
    m_State.stopTime = 0.0;
    // Clearing a system that still emits leaves it playing, and it fills up again. Callers that
    // want it stopped set stopEmitting before the call.
    if (m_State.stopEmitting)
        m_State.playState = kPlayStateStopped;
    // An empty system has empty bounds.
    m_State.minAABB = Vector3f(0.0f, 0.0f, 0.0f);
    m_State.maxAABB = Vector3f(0.0f, 0.0f, 0.0f);
}

ParticleSystem* ParticleSystem::ResolveSubEmitter(int32_t instanceID)
{
    // An ID of 0 is an empty slot. An ID that leads to some other kind of object gives null as
    // well, so callers need only test for null.
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    // A sub-emitter stored in a file that is not loaded yet is read now, as a reference would be.
    if (object == nullptr && IsPersistentManagerCreated())
        object = GetPersistentManager().LoadObjectGuarded(instanceID);
    return object != nullptr && object->Is<ParticleSystem>() ? static_cast<ParticleSystem*>(object) : nullptr;
}

void ParticleSystem::AddSubEmitters(dynamic_array<ParticleSystem*>& visited) const
{
    const SubModule& sub = m_Modules.sub;
    if (!sub.enabled)
        return;
    // The counts by kind are required by the collector but not needed here. New systems are
    // appended after what visited already holds, which StopWithChildren relies on to find the ones
    // just added.
    uint32_t counts[SubModule::kKinds];
    sub.CollectSubEmitters(this, visited, nullptr, counts);
}

void ParticleSystem::PlayWithChildren(Transform& transform, bool withChildren, dynamic_array<ParticleSystem*>& visited)
{
    ForSystems(transform, withChildren, [&visited](ParticleSystem& system) {
        // The system's sub-emitters join the list before anything is played, and the walk goes
        // parent first, so a sub-emitter placed below its parent is already known when the walk
        // reaches it.
        system.AddSubEmitters(visited);
        // A sub-emitter plays when its parent's particles call for it; only its matrices follow.
        if (std::find(visited.begin(), visited.end(), &system) != visited.end())
        {
            system.UpdateTransformDataFromSource();
            system.SetTransformInterest(true);
        }
        else
            system.Play(true);
    });
}

void ParticleSystem::StopWithChildren(Transform& transform, bool withChildren, int32_t stopBehavior, dynamic_array<ParticleSystem*>& visited)
{
    ForSystems(transform, withChildren, [stopBehavior, &visited](ParticleSystem& system) {
        // Marks where this system's sub-emitters begin in the shared list, so the loop below does
        // not stop those of earlier systems a second time.
        const size_t first = visited.size();
        system.AddSubEmitters(visited);
        // When clearing, sub-emitters are stopped directly, which also reaches ones outside the
        // walked hierarchy. When particles are kept they are left alone: their parents no longer
        // emit, and the test below skips them.
        if (stopBehavior == kStopEmittingAndClear)
            for (size_t i = first; i < visited.size(); ++i)
                visited[i]->Stop(false);
        if (std::find(visited.begin(), visited.end(), &system) == visited.end())
            system.Stop(stopBehavior != kStopEmittingAndClear);
    });
}

// Makes room for a block that starts on a group of four and returns that start. requested comes in
// as the wish and goes out as what the limit allows; firstNew is where the block should end up
// once CompactParticles has closed the gap.
size_t ParticleSystem::ReserveForEmission(ParticleSystemParticles& particles, int32_t maxNumParticles, size_t& requested, size_t& firstNew)
{
    const uint64_t n = particles.array_size();
    // The limit is signed data compared unsigned; sums in 64 bits so that no count wraps.
    const uint64_t limit = uint32_t(maxNumParticles);
    if (n >= limit)
    {
        // At the limit the arrays are left untouched and requested becomes 0, which callers test
        // before they write.
        requested = 0;
        firstNew = n;
        return n;
    }
    const uint64_t end = n + uint64_t(requested) < limit ? n + uint64_t(requested) : limit;
    const uint64_t k = end - n;
    // Old and new parts are each rounded up to groups of four. With 5 particles and 6 wanted this
    // gives 8 + 8 = 16 slots, a reserve of 32, firstNew 5 and a block starting at 8; slots 5 to 7
    // are the gap.
    const uint64_t sized = (n + 3) / 4 * 4 + (k + 3) / 4 * 4;
    particles.Reserve(size_t((sized + 31) / 32 * 32));
    particles.Resize(size_t(sized));
    requested = size_t(k);
    firstNew = size_t(n);
    return size_t((n + 3) / 4 * 4);
}

void ParticleSystem::CompactParticles(ParticleSystemParticles& particles, size_t spawnStart, size_t firstNew, size_t added)
{
    // The new block's last particles fill the gap before it, so the block ends up rotated.
    const size_t gap = spawnStart - firstNew;
    for (size_t i = 0; i < gap && i < added; ++i)
        particles.CopyParticle(firstNew + i, spawnStart + added - 1 - i);
    particles.Resize(firstNew + added);
}

namespace
{
// Points a system at the context of the update in progress and back when it ends.
struct UpdateContextScope
{
    UpdateContextScope(const ParticleSystemUpdateContext*& slot, const ParticleSystemUpdateContext* context) : slot(slot), previous(slot)
    {
        slot = context;
    }
    // Restoring in the destructor covers the early returns of the functions that use the scope, so
    // the pointer does not stay on a context that has ended. previous lets scopes nest.
    ~UpdateContextScope() { slot = previous; }
    const ParticleSystemUpdateContext*& slot;
    const ParticleSystemUpdateContext* previous;
};
}

void ParticleSystem::KillParticle(ParticleSystemParticles& particles, size_t index, size_t& count, const ParticleSystemUpdateContext* context)
{
    // Death sub-emitters are raised before the slot is overwritten, since they read the dying
    // particle by its index. Without a context the particle goes silently.
    if (context != nullptr && context->system != nullptr)
    {
        ParticleSystem& parent = *context->system;
        const ParticleSubEmitterTimes times = {0.0f, 0.0f, 1.0f, 0.0f};
        for (uint32_t s = 0; s < context->subEmitterCountByKind[kParticleSystemSubEmitterDeath]; ++s)
        {
            ParticleSystemEmissionState emission;
            // The seed mixes the parent's generator state with the particle's own seed, so
            // particles dying in the same step do not all give the same burst.
            emission.random.SetSeed(parent.m_State.emissionState.random.x + particles.randomSeed[index]);
            parent.EmitSubEmitterFromParticle(*context, kParticleSystemSubEmitterDeath, s, index, times, emission);
        }
    }
    // The last live particle fills the hole, which changes the order. The arrays are not shrunk
    // here: count goes down and the caller resizes after its loop. Callers walk from the end down,
    // so the particle moved in has already been judged.
    particles.CopyParticle(index, count - 1);
    --count;
}

// Keeps only a pointer to the first entry and a length for each kind, so entries of one kind must
// lie next to each other. Kinds 0, 0, 2 give kind 0 the run at entry 0 with length 2 and kind 2
// the run at entry 2 with length 1. The array is not copied and must outlive the context.
void ParticleSystemUpdateContext::SetSubEmitters(const ParticleSystemSubEmitterEntry* entries, uint32_t count)
{
    subEmitters = entries;
    subEmitterCount = count;
    // Starts from empty runs, so a kind without entries reads as null with a count of 0 even when
    // the context is filled a second time.
    for (int kind = 0; kind < kParticleSystemSubEmitterKinds; ++kind)
    {
        subEmittersByKind[kind] = nullptr;
        subEmitterCountByKind[kind] = 0;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t kind = entries[i].kind;
        // Entries of an unknown kind would index outside the two tables and are left out.
        if (kind < 0 || kind >= kParticleSystemSubEmitterKinds)
            continue;
        if (subEmittersByKind[kind] == nullptr)
            subEmittersByKind[kind] = entries + i;
        ++subEmitterCountByKind[kind];
    }
}

void ParticleSystem::EmitSubEmitterFromParticle(const ParticleSystemUpdateContext& context, int32_t kind, uint32_t subIndex, size_t i,
    const ParticleSubEmitterTimes& times, ParticleSystemEmissionState& emission)
{
    if (kind < 0 || kind >= kParticleSystemSubEmitterKinds || subIndex >= context.subEmitterCountByKind[kind])
        return;
    const ParticleSystemSubEmitterEntry& entry = context.subEmittersByKind[kind][subIndex];
    ParticleSystem* child = entry.system;
    // Emitting into the arrays the step is walking could move them under it.
    if (child == nullptr || child == this)
        return;
    const ParticleSystemParticles& p = m_Particles;
    Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
    Vector3f velocity(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i], p.velocity[2][i] + p.animatedVelocity[2][i]);
    // The event carries world positions and velocities because parent and child may simulate in
    // different spaces. EmitFromParentEvent takes them into the child's space.
    if (m_Settings.moveWithTransform != kSimulationSpaceWorld)
    {
        position = m_State.localToWorld.MultiplyPoint3(position);
        velocity = m_State.localToWorld.MultiplyVector3(velocity);
    }
    // What is due: a birth by distance and by time over its span, the other kinds the first burst.
    const EmissionModule& childEmission = child->m_Modules.emission;
    const uint32_t limit = uint32_t(std::max(child->m_Modules.initial.maxNumParticles, 0));
    ParticleSystemEmitEvent byDistance = {};
    ParticleSystemEmitEvent byTime = {};
    if (kind == kParticleSystemSubEmitterBirth)
    {
        const float span = times.end - times.start;
        // Both emission functions leave their spacing and remainder in the same state object, so
        // the distance values are copied out before the time emission overwrites them. This is
        // also why two separate events are sent.
        byDistance.count = EmissionModule::EmitOverDistance(emission, childEmission, velocity, times.end, span, times.duration, limit);
        byDistance.rateCount = byDistance.count;
        byDistance.emitSpacing = emission.emitSpacing;
        byDistance.emitRemainder = emission.emitRemainder;
        byTime.count = EmissionModule::EmitOverTime(emission, byTime.rateCount, childEmission, times.start, times.end, times.duration, limit);
        byTime.emitSpacing = emission.emitSpacing;
        byTime.emitRemainder = emission.emitRemainder;
        byDistance.deltaTime = byTime.deltaTime = span;
    }
    else if (childEmission.m_BurstCount > 0)
    {
        // For kinds other than birth only the child's first burst is used. rateCount stays 0, so
        // these particles are not spread over a step but start together.
        const int32_t burst = EmissionModule::EvaluateBurstCount(emission, childEmission.m_Bursts[0].countCurve, times.normalized);
        byTime.count = burst > 0 ? uint64_t(burst) : 0;
    }
    if (byDistance.count == 0 && byTime.count == 0)
        return;
    InheritedProperties inherited;
    inherited.parentRandomSeed = p.randomSeed[i];
    // The bits choose what is handed down: 1 colour, 2 size, 4 rotation, 8 lifetime. The full
    // particle record is built only for colour or size, whose modules need it.
    const int32_t bits = entry.properties;
    // Colour and size as the parent draws them: the start values through its enabled modules.
    const ParticleSystemParticle record = (bits & 3) != 0 ? GetParticle(int32_t(i)) : ParticleSystemParticle();
    if (bits & 1)
    {
        ColorRGBA32 c = p.color[i];
        if (m_Modules.color.enabled)
            m_Modules.color.EvaluateParticle(record, c);
        if (m_Modules.colorBySpeed.enabled)
            m_Modules.colorBySpeed.EvaluateParticle(record, c);
        // Packed with red in the lowest byte and alpha in the highest.
        inherited.color = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
    }
    if (bits & 2)
    {
        const bool allAxes = p.uses3DSize;
        // Without separate axis sizes only the first array holds values, so it stands in for y and
        // z too.
        float size[3] = {p.startSize[0][i], allAxes ? p.startSize[1][i] : p.startSize[0][i], allAxes ? p.startSize[2][i] : p.startSize[0][i]};
        if (m_Modules.size.enabled)
            m_Modules.size.ApplyToParticle(record, allAxes, size);
        if (m_Modules.sizeBySpeed.enabled)
            m_Modules.sizeBySpeed.ApplyToParticle(record, allAxes, size);
        inherited.size = allAxes ? Vector3f(size[0], size[1], size[2]) : Vector3f(size[0], size[0], size[0]);
    }
    if (bits & 4)
    {
        inherited.rotation = Vector3f(p.uses3DRotation ? p.rotation[0][i] : 0.0f, p.uses3DRotation ? p.rotation[1][i] : 0.0f, p.rotation[2][i]);
        if (p.usesAxisOfRotation)
            inherited.axisOfRotation = Vector3f(p.axisOfRotation[0][i], p.axisOfRotation[1][i], p.axisOfRotation[2][i]);
    }
    // The share of the parent's life left: none for a death.
    if (bits & 8)
        inherited.lifetimeScale = std::max(0.0f, 1.0f - times.normalized);
    // The shared fields are filled once for both events. The child returns at once from an event
    // whose count is 0.
    for (ParticleSystemEmitEvent* event : {&byDistance, &byTime})
    {
        event->position = position;
        event->velocity = velocity;
        event->inherited = inherited;
        child->EmitFromParentEvent(entry.context, *event);
    }
}

void ParticleSystem::EmitFromParentEvent(const ParticleSystemUpdateContext* context, const ParticleSystemEmitEvent& event)
{
    // The new particles' steps meet the planes and sources gathered for this system's own update.
    UpdateContextScope contextScope(m_UpdateContext, context);
    // While the game runs, an event older than the child's start lifetime is dropped, since its
    // particles would be dead before they were seen.
    if (event.count == 0 || (IsGamePlaying() && event.age >= m_Modules.initial.startLifetime.scalar))
        return;
    const ParticleSystemState& state = m_State;
    // The frame faces along the parent's motion, turned by the emitter.
    Vector3f velocity = event.velocity;
    // Below the small threshold the direction is left at zero instead of dividing by almost
    // nothing. The look rotation then fails and the frame starts from the identity.
    const float speed = Magnitude(velocity);
    const Vector3f direction = speed > 0.00001f ? velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    // The up vector slides from z to y as the motion turns towards z. Moving along x it is (0, 0,
    // 1) and moving along z it is (0, 1, 0), so it does not line up with the direction and the
    // rotation stays defined.
    const Vector3f up = Lerp(Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 1.0f, 0.0f), std::fabs(direction.z));
    Matrix3x3f rotation;
    if (!LookRotationToMatrix(direction, up, rotation))
        rotation.SetIdentity();
    rotation *= state.emitterRotationMatrix;
    Matrix4x4f frame(rotation);
    for (int row = 0; row < 3; ++row)
        frame.Get(row, 3) = event.position[row];
    // From here on frame and velocity are in the child's own simulation space. The velocity goes
    // through the vector form, which leaves the translation out.
    if (m_Settings.moveWithTransform != kSimulationSpaceWorld)
    {
        Matrix4x4f local = state.worldToLocal;
        local *= frame;
        frame = local;
        velocity = state.worldToLocal.MultiplyVector3(velocity);
    }
    // The emitter's scale is applied to the axis columns only; the position in the fourth column
    // stays as it is.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            frame.Get(row, column) *= state.matrixScale[column];
    // The steps that bring the new particles up to the event's age, coarser for an old event.
    float step = GetParticleTimeStep(true, m_Settings.useUnscaledTime, event.age);
    // For an age of 12 and a 5 second cycle the step becomes 1, so 12 steps replace the 600 that a
    // step of 0.02 would need. A step that is already coarser is kept.
    if (event.age > 10.0f && step <= 1.0f)
        step = std::min(m_Settings.lengthInSec, 1.0f);
    else if (event.age > 5.0f && event.age <= 10.0f && step <= 0.2f)
        step = std::min(m_Settings.lengthInSec, 0.2f);
    EnsureParticleArrays();
    size_t added = size_t(std::min<uint64_t>(event.count, uint64_t(INT32_MAX)));
    size_t firstNew = 0;
    const size_t spawnStart = ReserveForEmission(m_Particles, m_Modules.initial.maxNumParticles, added, firstNew);
    if (added == 0)
        return;
    // The inherited values sit in the main module only while this block is spawned. They are reset
    // right after, or the system's later emissions would inherit from this parent too.
    m_Modules.initial.inheritedProperties = event.inherited;
    // The rate count is cut to what was really added, since the limit may have allowed less than
    // the event asked for.
    SpawnParticles(spawnStart, size_t(std::min<uint64_t>(event.rateCount, added)), event.deltaTime, 0.0f, velocity, frame, event.emitSpacing,
        event.emitRemainder, added, true);
    if (m_Modules.lights.enabled)
        m_Modules.lights.SelectLitParticles(m_Particles, spawnStart, added);
    m_Modules.initial.inheritedProperties = InheritedProperties();
    // The block's padding up to a group of four goes before the steps, which may kill.
    m_Particles.Resize(spawnStart + added);
    float age = event.age;
    // A step near zero would not bring the age down, so the loop is skipped. It also ends early
    // once the whole new block has died. What remains below one step is not simulated.
    if (step > 0.0001f)
        while (age >= step && m_Particles.array_size() > spawnStart)
        {
            // Starts at spawnStart, so the system's older particles and the gap before the block
            // are not moved.
            SimulateParticles(spawnStart, step);
            age -= step;
        }
    // The block's length is read from the array size again because the steps may have killed part
    // of it.
    CompactParticles(m_Particles, spawnStart, firstNew, m_Particles.array_size() - spawnStart);
}

// Brings the optional arrays in line with the modules that are switched on. It has to run before
// particles are written or stepped, because later code tests only the uses flags and then indexes
// the arrays.
void ParticleSystem::EnsureParticleArrays()
{
    ParticleSystemParticles& p = m_Particles;
    const ParticleSystemModuleSet& m = m_Modules;
    const ParticleSystemRenderer* renderer = m_GameObject != nullptr ? m_GameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
    // A particle record carries a rotation, an angular velocity and a start size of three axes,
    // whatever the main module says.
    p.SetUses3DRotation();
    p.SetUsesRotationalSpeed();
    p.SetUses3DSize();
    // Needed only when the inherited share changes over the life. For a constant or a pair of
    // constants the velocity is added once at birth and need not be remembered.
    if (m.inheritVelocity.enabled && m.inheritVelocity.m_Mode == 0 &&
        (m.inheritVelocity.m_Curve.minMaxState == kMinMaxCurveCurve || m.inheritVelocity.m_Curve.minMaxState == kMinMaxCurveTwoCurves))
        p.SetUsesEmitterVelocityAtBirth();
    const MinMaxCurve& speedModifier = m.velocity.speedModifier;
    // A modifier fixed at 1 changes nothing, so no array is made and AgeAndIntegrate can take the
    // loop without the extra multiplication.
    if (m.velocity.enabled && (speedModifier.minMaxState != kMinMaxCurveConstant || speedModifier.scalar != 1.0f))
        p.SetUsesSpeedModifier();
    if (m.trail.enabled && m.trail.mode == 0)
        p.SetUsesTrailData();
    else
        p.usesTrailData = false;  // the storage stays
    if (m.lights.enabled)
        p.SetUsesLightBits();
    // The noise's size part reads the last step's noise vector.
    const bool noiseResizes = m.noise.enabled && m.noise.sizeAmount.scalar > 0.0f;
    if (noiseResizes || (m.noise.enabled && renderer != nullptr && renderer->HasNoiseImpulseStream()))
        p.SetUsesNoiseImpulse();
    if (m.noise.enabled && renderer != nullptr && renderer->HasNoiseSumStream())
        p.SetUsesNoiseSum();
    // The current size is stored apart from the start size only when some module changes it.
    // Otherwise UpdateSizeModules returns at once.
    if (m.size.enabled || m.sizeBySpeed.enabled || noiseResizes)
        p.SetUsesSize();
    else
        p.usesSize = false;  // the storage stays
    if (m.trail.enabled && m.trail.splitSubEmitterRibbons)
        p.SetUsesParentRandomSeed();
    for (int stream = 0; stream < CustomDataModule::kStreamCount; ++stream)
        if (m.customData.enabled && m.customData.mode[stream] != 0)
            p.SetUsesCustomData(stream);
}

void ParticleSystem::ClearParticles()
{
    // Besides the particles themselves, what refers to them has to go: the emission history, from
    // which UpdateProcedural would build them again, and the trigger lists and inside bits.
    m_Particles.Resize(0);
    // Lights of particles that are gone wait in the free list for the next ones.
    m_Modules.lights.ReclaimNodes();
    m_EmitReplay.clear();
    for (auto& list : m_Particles.triggerEventLists)
        list.clear();
    m_Particles.triggerInsideBits.ClearAll();
}

void ParticleSystem::EnsureAxisOfRotation()
{
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.SetUsesAxisOfRotation();
}

// Fills one slot from a record, touching only the arrays in use; an optional array without its
// uses flag may have no storage. i must lie below the current array size.
void ParticleSystem::WriteParticle(size_t i, const ParticleSystemParticle& particle)
{
    ParticleSystemParticles& p = m_Particles;
    for (int axis = 0; axis < 3; ++axis)
    {
        p.position[axis][i] = particle.position[axis];
        p.velocity[axis][i] = particle.velocity[axis];
        p.animatedVelocity[axis][i] = particle.animatedVelocity[axis];
    }
    // The z rotation is stored for every system, while x and y exist only with rotation about
    // three axes.
    p.rotation[2][i] = particle.rotation.z;
    if (p.uses3DRotation)
    {
        p.rotation[0][i] = particle.rotation.x;
        p.rotation[1][i] = particle.rotation.y;
    }
    if (p.usesRotationalSpeed)
        for (int axis = p.uses3DRotation ? 0 : 2; axis < 3; ++axis)
            p.rotationalSpeed[axis][i] = particle.rotationalSpeed[axis];
    if (p.usesAxisOfRotation)
        for (int axis = 0; axis < 3; ++axis)
            p.axisOfRotation[axis][i] = particle.axisOfRotation[axis];
    if (p.usesEmitterVelocityAtBirth)
        for (int axis = 0; axis < 3; ++axis)
            p.emitterVelocityAtBirth[axis][i] = particle.emitterVelocityAtBirth[axis];
    for (int axis = 0; axis < (p.uses3DSize ? 3 : 1); ++axis)
    {
        p.startSize[axis][i] = particle.startSize[axis];
        // The current size begins as the start size, so a particle is drawn sensibly before the
        // size modules have run on it.
        if (p.usesSize)
            p.size[axis][i] = particle.startSize[axis];
    }
    p.color[i] = particle.color;
    p.randomSeed[i] = particle.randomSeed;
    // Starts at the neutral factor until the velocity module writes the real one.
    if (p.usesSpeedModifier)
        p.speedModifier[i] = 1.0f;
    for (int a = 0; a < p.numEmitAccumulators && a < 2; ++a)
        p.emitAccumulator[a][i] = particle.emitAccumulator[a];
    // A slot's bit may be left over from the particle that held it before. Without clearing it,
    // the new one would seem to have been inside a trigger already.
    if (p.usesTriggerBits && i < p.triggerInsideBits.size())
        p.triggerInsideBits.Set(uint32_t(i), false);
    // Age as a share of the lifetime: what is left of a given lifetime is already spent. A
    // lifetime of 0 or an infinite one starts at age 0.
    const float lifetime = particle.startLifetime;
    p.invStartLifetime[i] = 1.0f / lifetime;
    // A lifetime of 4 with 1 second left gives (4 - 1) / 4 * 100 = 75. The two special cases are
    // tested first because 0 / 0 and infinity / infinity would give NaN, which no age test would
    // catch.
    p.agePercent[i] = lifetime == 0.0f || std::isinf(lifetime) ? 0.0f : (lifetime - particle.remainingLifetime) / lifetime * 100.0f;
}

// The counterpart of WriteParticle: properties whose arrays are not in use come back as defaults,
// such as the z axis for the axis of rotation and x for the sizes of y and z. records needs room
// for count entries.
void ParticleSystem::ReadParticleRecords(const ParticleSystemParticles& p, ParticleSystemParticle* records, size_t count, size_t first)
{
    const auto read = [](const ParticleFloatArray* arrays, size_t i) { return Vector3f(arrays[0][i], arrays[1][i], arrays[2][i]); };
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = first + k;
        ParticleSystemParticle& r = records[k];
        r.position = read(p.position, i);
        r.velocity = read(p.velocity, i);
        r.animatedVelocity = read(p.animatedVelocity, i);
        r.emitterVelocityAtBirth = p.usesEmitterVelocityAtBirth ? read(p.emitterVelocityAtBirth, i) : zero;
        r.axisOfRotation = p.usesAxisOfRotation ? read(p.axisOfRotation, i) : Vector3f(0.0f, 0.0f, 1.0f);
        r.rotation = p.uses3DRotation ? read(p.rotation, i) : Vector3f(0.0f, 0.0f, p.rotation[2][i]);
        r.rotationalSpeed = zero;
        if (p.usesRotationalSpeed)
            r.rotationalSpeed = p.uses3DRotation ? read(p.rotationalSpeed, i) : Vector3f(0.0f, 0.0f, p.rotationalSpeed[2][i]);
        r.startSize = p.uses3DSize ? read(p.startSize, i) : Vector3f(p.startSize[0][i], p.startSize[0][i], p.startSize[0][i]);
        r.color = p.color[i];
        r.randomSeed = p.randomSeed[i];
        // Only the inverse is stored, so the lifetime is recovered by dividing; an infinite one,
        // stored as 0, comes back as infinity.
        r.startLifetime = 1.0f / p.invStartLifetime[i];
        // With a lifetime of 4 and an age of 75 percent, 1 second remains.
        r.remainingLifetime = r.startLifetime * (1.0f - p.agePercent[i] * 0.01f);
        for (int a = 0; a < 2; ++a)
            r.emitAccumulator[a] = a < p.numEmitAccumulators ? p.emitAccumulator[a][i] : 0.0f;
    }
}

ParticleSystemParticle ParticleSystem::GetParticle(int32_t index) const
{
    ParticleSystemParticle particle;
    ReadParticleRecords(m_Particles, &particle, 1, size_t(index));
    return particle;
}

namespace
{
// The sRGB curve's power b^2.4 as 2^(2.4 log2 b), both by the short polynomials the renderer's
// colours have always used.
float PowerTwoPointFour(float b)
{
    uint32_t bits;
    std::memcpy(&bits, &b, sizeof(bits));
    // Splits the float into its power of two and a mantissa in [1, 2), which takes b to be
    // positive and not denormal. For b = 0.5 the exponent is -1 and the mantissa 1.
    const int exponent = int((bits >> 23) & 0xFFu) - 127;
    uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F800000u;
    float mantissa;
    std::memcpy(&mantissa, &mantissaBits, sizeof(mantissa));
    const float d = mantissa - 1.0f;
    // At d = 1 the polynomial gives 1, so one power of two meets the next without a jump. The same
    // holds for the second polynomial, which gives 2 at f = 1.
    const float log2b = float(exponent) + d * 1.4379071f + d * d * (0.19438113f * d - 0.6322882f);
    // The lower bound keeps the exponent handed to ldexp small for tiny inputs.
    const float y = std::max(2.4f * log2b, -127.0f);
    const float whole = std::floor(y);
    const float f = y - whole;
    // For b = 0.5, y is -2.4, so whole is -3 and f is 0.6. The result is about 1.5237 / 8 =
    // 0.1905, where the exact power is 0.1895.
    return std::ldexp(1.0f + 0.6822701f * f + 0.31772992f * f * f, int(whole));
}

uint8_t LinearByte(uint8_t value)
{
    const float c = float(value) / 255.0f;
    // Full white is returned as it is, so that the approximation cannot turn it into 254.
    if (value == 255)
        return 255;
    // Dark values take the straight part of the curve: 10 is 0.0392, which becomes 0.00304 and
    // rounds to byte 1. The power approximation serves the rest.
    float linear = c <= 0.04045f ? c / 12.92f : PowerTwoPointFour((c + 0.055f) / 1.055f);
    linear = linear < 0.0f ? 0.0f : (linear > 1.0f ? 1.0f : linear);
    return uint8_t(linear * 255.0f + 0.5f);
}
}

void ParticleSystem::EvaluateRenderColorsAndUVs(const ParticleSystemModuleSet& modules, const ParticleSystemParticles& particles, ColorRGBA32* colours,
    bool convertToLinear, float* sheetPositions)
{
    // colours needs one entry per particle. The stored particle colours are only read: module
    // tints are worked out anew into the output on each call, so they do not pile up.
    const size_t count = particles.array_size();
    for (size_t i = 0; i < count; ++i)
        colours[i] = particles.color[i];
    if (modules.color.enabled)
        modules.color.Evaluate(particles, colours);
    if (modules.colorBySpeed.enabled)
        modules.colorBySpeed.Evaluate(particles, colours);
    if (modules.uv.enabled && sheetPositions != nullptr)
        modules.uv.Evaluate(particles, sheetPositions);
    // The conversion comes after both colour modules because they work on the stored encoding.
    // Alpha is a coverage value and is passed through unchanged.
    if (!convertToLinear)
        return;
    for (size_t i = 0; i < count; ++i)
        colours[i] = ColorRGBA32(LinearByte(colours[i].r), LinearByte(colours[i].g), LinearByte(colours[i].b), colours[i].a);
}

float ParticleSystem::SplitTimeStep(float dt, float maximum)
{
    // Divides dt into equal parts no longer than the maximum: 0.05 with a maximum of 0.03 makes
    // ceil(1.67) = 2 parts of 0.025. A maximum of 0 or less means no splitting.
    if (maximum > 0.0f && maximum < dt)
        return dt / std::ceil(dt / maximum);
    return dt;
}

float ParticleSystem::GetParticleTimeStep(bool fixedStep, bool useUnscaledTime, float dt)
{
    TimeManager* time = GetTimeManagerPtr();
    // With fixed steps the given dt is ignored and the game's fixed step is used. Outside the
    // running game, or without a time manager, 0.02 stands in so that a simulation still moves on.
    if (fixedStep)
    {
        if (!IsGamePlaying() || time == nullptr)
            return 0.02f;
        const TimeChannel& fixed = time->GetFixedChannel();
        return useUnscaledTime ? fixed.unscaledDeltaTime : fixed.deltaTime;
    }
    return SplitTimeStep(dt, time != nullptr ? time->GetMaximumParticleTimestep() : 0.0f);
}

Vector3f ParticleSystem::EmitterVelocityAtBirth() const
{
    // Particles in local or custom space are carried along by their frame, so the emitter's own
    // motion must not be added to them again.
    return m_Settings.moveWithTransform == kSimulationSpaceWorld ? m_State.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
}

Matrix4x4f ParticleSystem::GetSpawnFrame() const
{
    // In local space the particles already live in the emitter's axes, so nothing has to be
    // transformed. For world space the emitter matrix leads to the world, for custom space into
    // the custom transform's axes.
    if (m_Settings.moveWithTransform == kSimulationSpaceLocal)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        return identity;
    }
    return m_State.emitterMatrix;
}

void ParticleSystem::Update(const ParticleSystemUpdateContext& context, int flags, int64_t rayBudget)
{
    ParticleSystemState& state = m_State;
    UpdateContextScope contextScope(m_UpdateContext, &context);
    // Rounded up to whole groups of four: a budget of 10 becomes 12, and 0 stays 0.
    state.rayBudget = (rayBudget + 3) / 4 * 4;
    const Vector3f position(state.localToWorld.Get(0, 3), state.localToWorld.Get(1, 3), state.localToWorld.Get(2, 3));
    if (state.firstUpdate)
    {
        // Makes the first measured motion zero instead of a jump from wherever the emitter was
        // before.
        state.oldPosition = position;
        // The delay is set again only at a true start of a cycle. A system resumed in mid-cycle or
        // after culling does not wait a second time.
        if (state.cycleTime == 0.0f && state.cullTime == 0.0)
            state.startDelayRemaining = EvaluateStartDelay();
        state.firstUpdate = false;
    }
    const float dt = context.deltaTime;
    // Frames with almost no time keep the last velocity instead of dividing by nearly 0.
    if (dt > 0.0001f)
    {
        // With a rigidbody the emitter's velocity is the body's velocity plus the emitter's own
        // motion relative to the body. If both moved by the same amount the first part is 0 and
        // only the physics velocity remains.
        if (state.rigidbodyValid)
            state.emitterVelocity = ((state.rigidbodyOldPosition - state.oldPosition) - (state.rigidbodyPosition - position)) / dt + state.rigidbodyVelocity;
        else
            state.emitterVelocity = (position - state.oldPosition) / dt;
    }
    // The events belong to one update; FinishUpdate reads them after it.
    m_Particles.collisionEvents.clear();
    EnsureParticleArrays();
    // The emitter velocity above uses real frame time, while the particles run on time scaled by
    // the simulation speed. A negative speed counts as 0.
    const float scaled = dt * std::max(m_Settings.simulationSpeed, 0.0f);
    const float step = GetParticleTimeStep((flags & kParticleSystemUpdateFixedStep) != 0, m_Settings.useUnscaledTime, scaled);
    // With no time to simulate, the update ends before the shape's source is prepared, so there is
    // nothing to release.
    if (step < 0.00001f)
        return;
    state.accumulatedDt += scaled;
    // The shape reads its sources' copies while the steps emit.
    ShapeModule& shape = m_Modules.shape;
    // PrepareSource is paired with ReleasePreparedSource below. A new early return between the two
    // would leave the source prepared.
    if (shape.enabled)
        shape.PrepareSource(this, state.worldToLocal);
    const EmissionModule& emission = m_Modules.emission;
    // Emission over distance is handled once for the whole update, ahead of the steps, because the
    // emitter's motion is known only per frame.
    if (!state.stopEmitting && emission.enabled && emission.rateOverDistance.scalar > 0.0f)
    {
        const float length = m_Settings.lengthInSec;
        float t = state.accumulatedDt + state.cycleTime;
        // The time within the cycle at the end of this update: 4.95 plus 0.1 pending in a looping
        // cycle of 5 gives 0.05, while a one-shot cycle stops at 5.
        t = m_Settings.looping ? std::fmod(t, length) : std::min(t, length);
        const uint64_t n = EmissionModule::EmitOverDistance(state.emissionState, emission, state.emitterVelocity, t, scaled, length,
            uint32_t(std::max(m_Modules.initial.maxNumParticles, 0)));
        // The count is passed as the rate count too, so all of these particles are spread along
        // the path instead of starting together.
        EmitParticles(n, n, t, scaled, 0.0f);
    }
    UpdateTimeSteps(context, flags, step);
    // In this mode the steps have only recorded emissions; the particles are built from the record
    // now, before trails and bounds look at them.
    if ((flags & kParticleSystemUpdateProcedural) != 0)
        UpdateProcedural(context);
    if (shape.enabled)
        shape.ReleasePreparedSource();
    const bool perParticleTrails = m_Modules.trail.enabled && m_Modules.trail.mode == 0 && m_Particles.usesTrailData;
    m_Particles.trailVertexCount = perParticleTrails ? m_Particles.trailData.CountStripVertices(m_Particles.array_size()) : 0;
    UpdateBounds();
}

void ParticleSystem::UpdateRigidbodyVelocity()
{
    ParticleSystemState& state = m_State;
    IPhysics* physics = GetIPhysics();
    // The body's type is looked up by name and the physics interface may be null, so particles
    // also work without physics. The search covers the object and its parents.
    const RTTI* bodyType = FindTypeByName("Rigidbody");
    Zelko::Component* body = nullptr;
    if (IsGamePlaying() && m_Settings.useRigidbodyForVelocity && physics != nullptr && bodyType != nullptr && m_GameObject != nullptr)
        body = FindComponentInParents(*m_GameObject, *bodyType);
    // Without a body, or with a kinematic one, the emitter's velocity is the transform's motion. A body
    // is a component by single inheritance, so its address is the component's.
    Rigidbody* rigidbody = reinterpret_cast<Rigidbody*>(body);
    if (body == nullptr || body->GetGameObject().GetTransformPtr() == nullptr || physics->GetRigidbodyIsKinematic(*rigidbody))
    {
        state.rigidbodyValid = false;
        return;
    }
    state.rigidbodyVelocity = physics->GetRigidbodyVelocity(*rigidbody);
    const Vector3f position = body->GetGameObject().GetTransformPtr()->GetPosition();
    // On the first update, or when a body has just been found, old and new position are made equal
    // so that no false motion is measured. This reads firstUpdate before Update clears it, which
    // is why it belongs to the preparation.
    state.rigidbodyOldPosition = state.firstUpdate || !state.rigidbodyValid ? position : state.rigidbodyPosition;
    state.rigidbodyPosition = position;
    state.rigidbodyValid = true;
}

namespace
{
// The part of a step left once the start delay is over; the delay shrinks by the step.
void ConsumeStartDelay(float& delay, float& r)
{
    if (delay <= 0.0f)
        return;
    // A delay of 0.3 and a step of 0.5 leave 0.2 of the step and no delay. A delay of 1 becomes
    // 0.5 and leaves nothing of the step.
    const float left = r - delay;
    delay -= r;
    r = left > 0.0f ? left : 0.0f;
    delay = delay > 0.0f ? delay : 0.0f;
}
}

void ParticleSystem::UpdateFrame(float deltaTime)
{
    RunUpdate(deltaTime, 0, m_RayBudget);
}

void ParticleSystem::UpdateNow(int flags, int64_t rayBudget, float t)
{
    // A system that is not playing is given a time of 0, whatever the caller asked for.
    RunUpdate(m_State.playState == kPlayStatePlaying ? t : 0.0f, flags, rayBudget);
}

void ParticleSystem::RunUpdate(float deltaTime, int flags, int64_t rayBudget)
{
    // The context points into entries, so the array is kept here until Update has returned. The
    // stages run one after the other on the calling thread, unlike UpdateJob, which runs only the
    // middle one.
    dynamic_array<ParticleSystemSubEmitterEntry> entries(kMemTempAlloc);
    ParticleSystemUpdateContext context{this, deltaTime};
    PrepareUpdateContext(context, entries);
    Update(context, flags, rayBudget);
    FinishUpdate();
}

void ParticleSystem::Prewarm()
{
    // Needs looping as well: the particles put in flight are those of a previous cycle, which a
    // one-shot system does not have.
    if (m_Settings.prewarm && m_Settings.looping)
        Simulate(kSimulateFixedStep | kSimulateRestart, 0.0f);
}

void ParticleSystem::Simulate(int flags, float t)
{
    // Everything below writes state and particles directly, so a job still running has to be
    // finished first.
    SyncJobs(true);
    ParticleSystemState& state = m_State;
    const int stepFlags = (flags & kSimulateFixedStep) != 0 ? kParticleSystemUpdateFixedStep : 0;
    bool simulated = true;
    // Without a restart the present particles are simply moved on by t, whatever the play state
    // was before.
    if ((flags & kSimulateRestart) == 0)
    {
        state.playState = kPlayStatePlaying;
        UpdateNow(stepFlags, 0, t);
    }
    else
    {
        ResetModuleSeeds();
        state.needRestart = true;
        // These flags bring the system to a clean stop, so that Play takes its restart path. Play
        // is called with false, since true would prewarm and come back here.
        state.stopEmitting = true;
        state.stopTime = CurrentGameTime();
        Clear();
        Play(false);
        // For a looping system with a given t, the usual start is prepared first and t is then
        // stepped on top. Otherwise t itself goes into the preparation, which can skip the part
        // whose particles would be dead by its end.
        const bool whole = t == 0.0f || !m_Settings.looping;
        float x = 0.0f;
        if (whole)
        {
            x = t;
            if (state.cycleTime == 0.0f)
                ConsumeStartDelay(state.startDelayRemaining, x);
        }
        float span = 0.0f;
        // A refusal means that nothing would be alive at the requested time, or that the times are
        // too large to step. The system is then left cleared and stopped.
        if (!PrepareSimulateEmission(span, x))
        {
            state.needRestart = true;
            state.stopEmitting = true;
            state.stopTime = CurrentGameTime();
            Clear();
            simulated = false;
        }
        else
        {
            // The last lifetime's worth in closed form when the system allows it, else in steps.
            const bool procedural = state.supportsProcedural && !state.invalidateProcedural;
            UpdateNow(stepFlags | (procedural ? kParticleSystemUpdateProcedural : 0), 0, span);
            if (!whole)
                UpdateNow(stepFlags, 0, t);
        }
    }
    if (simulated)
    {
        // The result is held as paused and off the manager's list, so frames do not move it on.
        // needRestart is false so that a later Play continues from here.
        state.playState = kPlayStatePaused;
        state.needRestart = false;
        Unlist();
    }
    if (!m_Modules.sub.enabled)
        return;
    // The parent's steps emitted into the direct sub-emitters, which had no update of their own to
    // refresh their bounds.
    dynamic_array<ParticleSystem*> subEmitters(kMemTempAlloc);
    AddSubEmitters(subEmitters);
    for (ParticleSystem* sub : subEmitters)
        if (sub != this)
            sub->UpdateBounds();
}

// Splits the time x into an early part that is only accounted for and a last span that is really
// simulated. It sets the cycle time at which the span begins and the carry of the emission, and
// returns the span for UpdateNow.
bool ParticleSystem::PrepareSimulateEmission(float& span, float x)
{
    const TimeManager* time = GetTimeManagerPtr();
    const float a = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    const float length = m_Settings.lengthInSec;
    float lowest = 0.0f, lifetime = 0.0f;
    m_Modules.initial.startLifetime.GetScalarRange(lowest, lifetime);
    // A one-shot system is empty once its duration and the longest lifetime have both passed.
    if (!m_Settings.looping && lifetime + length < x)
        return false;
    const float chain = m_Modules.sub.enabled ? MaxSubEmitterLifetime(lifetime) : 0.0f;
    // The span has to reach back as far as the longest life still visible, including chains of
    // sub-emitters.
    const float c = std::max(lifetime, chain);
    // g is the part of x that does not fill a whole fixed step. With x = 6.1, a step of 0.25 and a
    // lifetime of 2, g is 0.1, h is 4 and the span is 2.1, which together make 6.1 again.
    const float g = std::fmod(x, a);
    float h = x - c - g;
    span = g + c;
    if (!m_Settings.prewarm)
    {
        // Without prewarming nothing may begin before time 0, so a short x is simulated whole: x =
        // 1 with a lifetime of 2 gives h = 0 and a span of 1.
        h = std::max(h, 0.0f);
        span = std::min(span, x);
    }
    // Update multiplies its time by the simulation speed, so the span is divided by it here. The
    // floor of 0.001 avoids a division by 0.
    span /= std::max(m_Settings.simulationSpeed, 0.001f);
    const float sign = h < 0.0f ? -1.0f : 1.0f;
    const float magnitude = std::fabs(h);
    // A prewarmed start lies before time 0 and is moved up by whole cycles. With x = 0, a lifetime
    // of 2 and a length of 5, h goes from -2 to 3, and the 2 simulated seconds end exactly at the
    // end of the cycle.
    if (h < 0.0f)
        h += length * std::ceil(-h / length);
    const float end = magnitude + h;
    ParticleSystemState& state = m_State;
    state.cycleTime = std::fmod(h, length);
    // If adding one step no longer changes the number, the floats are too coarse and the replay
    // loop below would not end. Infinite and NaN times are caught by the same test.
    if (!(a + end > end) || !(a + h > h))
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.",
            GetInstanceID());
        return false;
    }
    // The emission of the skipped part only moves the bookkeeping on; its particles would be dead.
    ParticleSystemEmissionState replay;
    replay.Reset(m_Settings.randomSeed);
    float remainder = 0.0f;
    const EmissionModule& emission = m_Modules.emission;
    const uint32_t limit = uint32_t(std::max(m_Modules.initial.maxNumParticles, 0));
    if (h + 0.0001f < end)
    {
        for (float m = h;;)
        {
            if (emission.enabled)
            {
                // The emitter counts as standing still during the skipped part. The call is made
                // for its effect on the replay state, and its count is dropped.
                EmissionModule::EmitOverDistance(replay, emission, Vector3f(0.0f, 0.0f, 0.0f), std::fmod(m + a, length), a, length, limit);
                uint64_t countOverTime = 0;
                EmissionModule::EmitOverTime(replay, countOverTime, emission, std::fmod(m, length), std::fmod(m + a, length), length, limit);
            }
            m += a;
            // The tolerance keeps rounding in the repeated addition from causing one step too
            // many.
            if (m + 0.0001f >= end)
                break;
        }
        remainder = replay.emitRemainder;
    }
    // When the start was moved back across the cycle's beginning, the complement of the remainder
    // is used: 0.3 becomes 0.7, and both cases get the small 0.0001 on top.
    state.emissionState.emitRemainder = (sign > 0.0f ? remainder : 1.0f - remainder) + 0.0001f;
    return true;
}

float ParticleSystem::MaxSubEmitterLifetime(float lifetime) const
{
    dynamic_array<const ParticleSystem*> path(kMemTempAlloc);
    return MaxSubEmitterLifetime(lifetime, path);
}

float ParticleSystem::MaxSubEmitterLifetime(float lifetime, dynamic_array<const ParticleSystem*>& path) const
{
    // path holds the systems from the root down to this one. It is popped again at the end, so a
    // system that appears on two separate branches is counted on both.
    path.push_back(this);
    float result = 0.0f;
    for (const SubEmitterData& data : m_Modules.sub.subEmitters)
    {
        const ParticleSystem* child = ResolveSubEmitter(data.emitterInstanceID);
        // A cycle of sub-emitters ends where it comes back to a system on the path.
        if (child == nullptr || std::find(path.begin(), path.end(), child) != path.end())
            continue;
        float lowest = 0.0f, highest = 0.0f;
        child->m_Modules.initial.startLifetime.GetScalarRange(lowest, highest);
        // A child may be born at the very end of its parent's life, so the lifetimes add up: 2 for
        // the parent, 3 for the child and 1 for the grandchild give 6. Without children the result
        // is 0.
        const float h = lifetime + highest;
        result = std::max(result, std::max(h, child->MaxSubEmitterLifetime(h, path)));
    }
    path.pop_back();
    return result;
}

void ParticleSystem::PrepareUpdateContext(ParticleSystemUpdateContext& context, dynamic_array<ParticleSystemSubEmitterEntry>& entries)
{
    // The transform data come first because the planes gathered below are given this state.
    // Everything here reads the scene or other objects, so it has to happen before Update is
    // handed to a job.
    UpdateTransformDataFromSource();
    UpdateRigidbodyVelocity();
    if (m_Modules.lights.enabled)
        m_Modules.lights.UpdateTemplate();
    entries.clear();
    if (m_Modules.sub.enabled)
        SetupSubEmitterContext(entries);
    // The context keeps the pointer, so entries must not grow after this line.
    context.SetSubEmitters(entries.data(), uint32_t(entries.size()));
    // What the modules would otherwise read from the scene during the update, read now.
    if (m_Modules.externalForces.enabled)
    {
        ExternalForcesModule::AllocateSources(context);
        ExternalForcesModule::FillSources(context);
    }
    if (m_Modules.collision.enabled)
        m_Modules.collision.GatherPlanes(context, m_State, m_Settings.moveWithTransform == kSimulationSpaceWorld);
    if (m_Modules.trigger.enabled)
        m_Modules.trigger.GatherColliders(context);
}

void ParticleSystem::SetupSubEmitterContext(dynamic_array<ParticleSystemSubEmitterEntry>& entries)
{
    // Collected by kind, so the table reads as kind runs; a system is never its own sub-emitter.
    dynamic_array<ParticleSystem*> systems(kMemTempAlloc);
    dynamic_array<int32_t> properties(kMemTempAlloc);
    uint32_t counts[SubModule::kKinds];
    m_Modules.sub.CollectSubEmitters(this, systems, &properties, counts);
    // k runs over the flat list while the outer loops follow the counts by kind, which gives each
    // child its kind back. The resulting runs are what SetSubEmitters expects.
    size_t k = 0;
    for (int32_t kind = 0; kind < SubModule::kKinds; ++kind)
        for (uint32_t c = 0; c < counts[kind]; ++c, ++k)
        {
            ParticleSystem* child = systems[k];
            entries.push_back(ParticleSystemSubEmitterEntry{kind, child, properties[k], nullptr});
            // The parent's update emits into the child, possibly from a job, so the child's arrays
            // are made ready now.
            child->EnsureParticleArrays();
            ParticleSystemState& state = child->m_State;
            // From now on the child lives on its parent's events: its own emission is off, and the
            // closed form, which knows only its own emission, is ruled out.
            state.stopEmitting = true;
            state.invalidateProcedural = true;
            state.isSubEmitter = true;
        }
    const uint32_t births = counts[kParticleSystemSubEmitterBirth];
    // Each birth sub-emitter carries its fraction of a particle over from step to step.
    if (births > 0 && m_Particles.numEmitAccumulators < int32_t(std::min(births, 2u)))
        m_Particles.SetNumEmitAccumulators(int(std::min(births, 2u)));
}

void ParticleSystem::StartAsSubEmitter()
{
    if (m_GameObject == nullptr || !m_GameObject->IsActive())
        return;
    // A system that already plays keeps its state; it is only made sure to be listed.
    if (m_State.playState != kPlayStatePlaying)
        RunWithoutOwnEmission();
    List();
}

void ParticleSystem::RunWithoutOwnEmission()
{
    ParticleSystemState& state = m_State;
    // Playing with the emission off: existing and handed-in particles are stepped, but the system
    // creates none itself. Parents' events and script emission both use this state.
    state.playState = kPlayStatePlaying;
    state.stopEmitting = true;
    // Modules are reseeded only when a new cycle is due. Sub-emitters are left out, since
    // ResetModuleSeeds of their parent reaches them.
    if (state.needRestart && !state.isSubEmitter)
        ResetModuleSeeds();
    SetTransformInterest(true);
}

namespace
{
// The collision module's type that queries the physics scene (0 collides with planes).
constexpr int32_t kCollisionTypeWorldValue = 1;
}

bool ParticleSystem::MustFinishBeforeForces() const
{
    // Triggers and collisions with the physics world query the scene, while collision against
    // planes works on data gathered beforehand and does not ask for this.
    const CollisionModule& collision = m_Modules.collision;
    return m_Modules.trigger.enabled || (collision.enabled && collision.type == kCollisionTypeWorldValue);
}

void ParticleSystem::SyncJobs(bool waitForGeometryJobs)
{
    if (m_UpdatePending)
    {
        // The flag is cleared before FinishUpdate runs: scripts answering its messages may call
        // methods that come back to SyncJobs, which would otherwise finish the same update again.
        m_UpdatePending = false;
        SyncFence(m_UpdateFence);
        // A frame of zero delta changed nothing the main thread would finish.
        ParticleSystemManager* manager = GetParticleSystemManagerPtr();
        // The manager's frame time must be the one this system was updated with, so the choice
        // follows useUnscaledTime. Without a manager the delta is 0 and finishing is skipped.
        const float delta = manager == nullptr ? 0.0f : (m_Settings.useUnscaledTime ? manager->frameUnscaledDeltaTime : manager->frameDeltaTime);
        if (delta != 0.0f)
            FinishUpdate();
    }
    // Waiting for geometry jobs is optional. Callers that change or clear particles ask for it,
    // while SyncAll only needs the updates finished.
    if (waitForGeometryJobs)
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
            manager->SyncGeometryJobs();
}

void ParticleSystem::SyncAll()
{
    // Walks by index and reads the size again each time, because finishing an update sends
    // messages to scripts, and those can add systems to the list or take them out.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        for (size_t i = 0; i < manager->activeSystems.size(); ++i)
            manager->activeSystems[i]->SyncJobs(false);
}

namespace
{
// The collision message carries the other GameObject, whereas the trigger message has no argument.
MessageDefinition kParticleCollision("OnParticleCollision", kMessageSendToScripts, &GameObject::s_TypeRecord);
MessageDefinition kParticleTrigger("OnParticleTrigger", kMessageSendToScripts);
}

void ParticleSystem::FinishUpdate()
{
    // The part of the update that has to run on the main thread after the simulation: lights,
    // script messages, transform interest and the position to measure the next motion from.
    if (m_Modules.lights.enabled)
        RegisterParticleLightsCulling();
    if (m_GameObject != nullptr && !m_GameObject->IsDestroying())
    {
        // Scripts answering may not destroy objects at once while the events are read.
        const uint32_t previous = SetDisallowedCallFlags(GetDisallowedCallFlags() | kDisallowImmediateDestruction);
        if (m_Modules.collision.enabled && m_Modules.collision.collisionMessages)
        {
            // The events are sorted by receiver: one message pair per distinct receiver.
            int32_t last = 0;
            for (const ParticleCollisionEvent& event : m_Particles.collisionEvents)
            {
                // Receivers 7, 7, 9 give two message pairs. This depends on the order of the
                // events; unsorted, a receiver would be told more than once. An ID of 0 equals the
                // starting value and is passed over.
                if (event.receiverInstanceID == last)
                    continue;
                last = event.receiverInstanceID;
                Object* receiver = Object::IDToPointer(event.receiverInstanceID);
                Zelko::Component* component = receiver != nullptr && receiver->Is<Zelko::Component>() ? static_cast<Zelko::Component*>(receiver) : nullptr;
                if (component == nullptr || component->GetGameObjectPtr() == nullptr)
                    continue;
                GameObject& other = component->GetGameObject();
                MessageData toSelf = MessageData::FromObject(&other, &GameObject::s_TypeRecord);
                // Each side is told about the other: this object gets the one that was hit, and
                // the one that was hit gets this object.
                m_GameObject->SendMessage(kParticleCollision, toSelf);
                MessageData toOther = MessageData::FromObject(m_GameObject, &GameObject::s_TypeRecord);
                other.SendMessage(kParticleCollision, toOther);
                // A script may have changed the system's object during the messages, so it is
                // tested again before the loop goes on and before the trigger message.
                if (m_GameObject == nullptr)
                    break;
            }
        }
        if (m_Modules.trigger.enabled && m_GameObject != nullptr)
        {
            MessageData none;
            m_GameObject->SendMessage(kParticleTrigger, none);
            // Particles a script marked dead stay dead, but no further than that.
            ParticleFloatArray& age = m_Particles.agePercent;
            // The bound is the same value at which AgeAndIntegrate holds ages. It is just over
            // 100, so the particle still counts as dead in the next step.
            for (size_t i = 0; i < m_Particles.array_size(); ++i)
                age[i] = std::min(age[i], 100.00001f);
        }
        // The trigger lists are meant for the scripts of this frame and are emptied once they have
        // answered.
        for (dynamic_array<uint32_t>& list : m_Particles.triggerEventLists)
            list.clear();
        SetDisallowedCallFlags(previous);
    }
    if (m_State.playState == kPlayStateStopped || (m_State.culled && !IsWithinLifetime(CurrentGameTime())))
        SetTransformInterest(false);
    ParticleSystemState& state = m_State;
    // Saved last: Update measures the emitter's velocity against this position, so overwriting it
    // earlier would lose the motion.
    state.oldPosition = Vector3f(state.localToWorld.Get(0, 3), state.localToWorld.Get(1, 3), state.localToWorld.Get(2, 3));
}

void ParticleSystem::UpdateJob(void* jobData)
{
    ParticleSystemManager::UpdateJobData* data = static_cast<ParticleSystemManager::UpdateJobData*>(jobData);
    // Only the middle stage runs on the job thread. FinishUpdate follows on the main thread when
    // SyncJobs meets the pending flag.
    data->context.system->Update(data->context, 0, data->context.system->m_RayBudget);
    // The job owns its data and frees them with the label they were allocated under.
    ZELKO_DELETE(data, kMemTempJobAlloc);
}


// With a cycle of 5, a backlog of 12 runs in steps of 1 and one of 7 in steps of 0.2. When a
// backlog falls from 10.5 to 9.5, the step of 1 is kept until 5 or less remain. Below that, the
// regular step is used, or what is left if that is shorter.
float ParticleSystem::ChooseTimeStep(float pending, float previous, float regular, float length)
{
    // A long backlog goes in coarse steps, a coarser earlier one kept.
    if (pending > 10.0f)
        return previous > 1.0f ? previous : std::min(length, 1.0f);
    if (pending > 5.0f)
        return previous > 0.2f ? previous : std::min(length, 0.2f);
    return std::min(pending, regular);
}

void ParticleSystem::UpdateTimeSteps(const ParticleSystemUpdateContext& context, int flags, float x)
{
    ParticleSystemState& state = m_State;
    const bool fixedStep = (flags & kParticleSystemUpdateFixedStep) != 0;
    const bool procedural = (flags & kParticleSystemUpdateProcedural) != 0;
    const float length = m_Settings.lengthInSec;
    const float c0 = state.cycleTime;
    // With fixed steps a rest shorter than a step stays in accumulatedDt for the next update.
    // Otherwise the pending time is used up, except for a tiny remainder.
    float threshold = fixedStep ? x : 0.000001f;
    float step = x;
    const uint32_t limit = uint32_t(std::max(m_Modules.initial.maxNumParticles, 0));
    while (state.accumulatedDt >= threshold)
    {
        const float a = state.accumulatedDt;
        step = ChooseTimeStep(a, step, x, length);
        const float t0 = state.cycleTime;
        // A step as long as the whole cycle can end at the same cycle time at which it began. The
        // nudge keeps start and end apart for the emission.
        const float from = step >= length ? t0 + 0.000001f : t0;
        if (state.startDelayRemaining < step)
        {
            // Only the part of the step after the start delay moves the cycle: a delay of 0.3 in a
            // step of 0.5 adds 0.2.
            state.cycleTime += step - state.startDelayRemaining;
            if (m_Settings.looping && state.cycleTime > length)
            {
                state.cycleTime -= length;
                state.numLoops += 1;
            }
            if (!m_Settings.looping)
                state.cycleTime = std::min(state.cycleTime, length);
        }
        // The end of a one-shot cycle stops the emission and lets the particles live out. This
        // runs inside the update, so the form that does not wait for jobs is used.
        if (!m_Settings.looping && state.cycleTime >= length && !state.stopEmitting)
            StopWithoutSync(true);
        // The closed form only ages its emission history; the particles are rebuilt at the end.
        if (procedural)
            for (ParticleSystemEmitReplay& record : m_EmitReplay)
                record.age += step;
        else
            SimulateParticles(0, step, &context);
        // Emission comes after the older particles have moved. The new ones get their own partial
        // step in SpawnParticles and must not be stepped a second time.
        if (!state.stopEmitting)
        {
            float r = step;
            // The delay is consumed only in an update that began at the very start of a cycle; c0
            // is the cycle time from before the loop.
            if (c0 == 0.0f)
                ConsumeStartDelay(state.startDelayRemaining, r);
            const EmissionModule& emission = m_Modules.emission;
            if (r > 0.0f && emission.enabled)
            {
                uint64_t countOverTime = 0;
                const uint64_t total = EmissionModule::EmitOverTime(state.emissionState, countOverTime, emission, from, state.cycleTime, length, limit);
                // The last argument of the stepping path is the number of steps still to come in
                // this update: 0.06 pending with a step of 0.02 gives 2. SpawnParticles uses it to
                // place the particles further back along the emitter's path.
                if (procedural)
                    QueueEmitReplay(countOverTime, total, state.cycleTime, r);
                else
                    EmitParticles(countOverTime, total, state.cycleTime, r, std::max(a / step - 1.0f, 0.0f));
            }
        }
        state.accumulatedDt -= step;
        // Spherical wind reaches the particles by the bounds, which follow them between steps.
        if (!procedural && a >= step && m_Modules.externalForces.enabled)
            UpdateBounds();
        // A backlog may have picked a coarser step than x. The threshold follows it, so that
        // another step is not taken with less time than that.
        if (fixedStep)
            threshold = step;
    }
    // Sizes nobody reads during the steps are worked out once, for what the steps left.
    if (!NeedsSizeDuringSimulation())
        UpdateSizeModules(0, m_Particles.array_size());
}

// The closed form works out a particle from its age alone, so anything that depends on the path,
// the surroundings or the number of steps rules it out.
bool ParticleSystem::SupportsProcedural() const
{
    const ParticleSystemModuleSet& m = m_Modules;
    // World and custom space depend on where the emitter was at each birth, which the emission
    // history does not record.
    if (m_Settings.moveWithTransform != kSimulationSpaceLocal || m_Settings.stopAction != kStopActionNone)
        return false;
    if (m.emission.rateOverDistance.scalar != 0.0f)
        return false;
    // These modules react to speed, scene or neighbouring steps and have no formula over the age.
    if (m.externalForces.enabled || m.clampVelocity.enabled || m.rotationBySpeed.enabled || m.collision.enabled || m.trigger.enabled ||
        m.sub.enabled || m.noise.enabled)
        return false;
    if (m.trail.enabled && m.trail.mode == 0)
        return false;
    // Gravity has to be constant for the half g t squared formula, and ages are stored as a share
    // of the lifetime, which an infinite one does not have.
    if (m.initial.gravityModifier.minMaxState != kMinMaxCurveConstant || std::isinf(m.initial.startLifetime.scalar))
        return false;
    if (m.shape.enabled)
    {
        const int32_t type = m.shape.type;
        // Walking the arc or the edge in order depends on the steps taken.
        if ((type == kShapeCone || type == kShapeConeVolume || type == kShapeCircle || type == kShapeDonut) && m.shape.arc.mode != 0)
            return false;
        if (type == kShapeEdge && m.shape.radius.mode != 0)
            return false;
    }
    if (m.rotation.enabled)
    {
        if (!m.rotation.curve.IsProceduralFriendly())
            return false;
        if (m.rotation.separateAxes && !(m.rotation.x.IsProceduralFriendly() && m.rotation.y.IsProceduralFriendly()))
            return false;
    }
    if (m.velocity.enabled)
    {
        const VelocityModule& v = m.velocity;
        if (!(v.x.IsProceduralFriendly() && v.y.IsProceduralFriendly() && v.z.IsProceduralFriendly()))
            return false;
        // An orbit bends the path at each step, so even a constant orbital or radial speed rules
        // the closed form out.
        if (v.orbitalX.scalar != 0.0f || v.orbitalY.scalar != 0.0f || v.orbitalZ.scalar != 0.0f || v.radial.scalar != 0.0f)
            return false;
        // The module's own share: its three linear curves in one mode.
        if (!v.SupportsProcedural())
            return false;
    }
    if (m.force.enabled)
    {
        const ForceModule& f = m.force;
        // A force drawn anew each frame cannot be found again from the age.
        if (!(f.x.IsProceduralFriendly() && f.y.IsProceduralFriendly() && f.z.IsProceduralFriendly()) || f.randomizePerFrame)
            return false;
    }
    return true;
}

void ParticleSystem::QueueEmitReplay(uint64_t countOverTime, uint64_t total, float time, float emittingPart)
{
    // All recorded particles count against the limit, as live ones do when stepping. With a limit
    // of 100, 95 queued and 10 due, only 5 are recorded.
    uint64_t queued = 0;
    for (const ParticleSystemEmitReplay& record : m_EmitReplay)
        queued += uint64_t(std::max(record.count, 0));
    // The limit is signed data compared unsigned, as the spawning path compares it.
    const uint64_t limit = uint32_t(m_Modules.initial.maxNumParticles);
    const uint64_t n = std::min(limit, total + queued);
    if (n <= queued)
        return;
    // The emission's spacing is a share of a step. Multiplied by the emitting part it becomes
    // seconds, which is the unit the record's age is counted in.
    const ParticleSystemEmissionState& emission = m_State.emissionState;
    m_EmitReplay.push_back(ParticleSystemEmitReplay{time, 0.0f, emission.emitRemainder, emission.emitSpacing * emittingPart,
        int32_t(std::min<uint64_t>(n - queued, uint64_t(INT32_MAX))), countOverTime});
}

void ParticleSystem::UpdateProcedural(const ParticleSystemUpdateContext& context)
{
    (void)context;
    if (m_EmitReplay.empty())
        return;
    ParticleSystemModuleSet& m = m_Modules;
    ParticleSystemParticles& p = m_Particles;
    // The curve's scalar alone is enough here, since SupportsProcedural admits only a constant
    // gravity modifier.
    Vector3f gravity = m.initial.GetGravity() * m.initial.gravityModifier.scalar;
    if (m_Settings.moveWithTransform != kSimulationSpaceWorld)
        gravity = m_State.worldToLocal.MultiplyVector3(gravity);
    uint64_t total = 0;
    for (const ParticleSystemEmitReplay& record : m_EmitReplay)
        total += uint64_t(std::max(record.count, 0));
    // The history describes every live particle: the set is rebuilt from it, with room for the
    // slots a group may write past the last particle.
    const size_t room = size_t((total + 3) / 4 * 4 + 4);
    p.Reserve((room + 31) / 32 * 32);
    p.Resize(room);
    const Matrix4x4f frame = GetSpawnFrame();
    const Vector3f emitterVelocity = EmitterVelocityAtBirth();
    dynamic_array<size_t> ends(kMemTempAlloc);
    ends.reserve(m_EmitReplay.size());
    size_t count = 0;
    for (const ParticleSystemEmitReplay& record : m_EmitReplay)
    {
        // count goes in as the next free slot and comes back moved on. Its value after each record
        // is kept, so record r owns the particles from ends[r - 1] up to ends[r].
        m.initial.SpawnProcedural(m_Settings, p, frame, emitterVelocity, record, count);
        ends.push_back(count);
    }
    // The shape works in groups of four, so the size is rounded up for it and cut back to the true
    // count afterwards.
    p.Resize((count + 3) / 4 * 4);
    // Which rebuilt particles carry lights, as for every emission.
    if (m.lights.enabled && count > 0)
        m.lights.SelectLitParticles(p, 0, count);
    if (m.shape.enabled && count > 0)
    {
        // The rebuilt set is placed by a generator started from the seed, so that every rebuild
        // places alike; the stepped emission's own sequence goes on afterwards as it was.
        const Random4 saved = m.shape.m_Random;
        m.shape.m_Random.Seed(m_Settings.randomSeed);
        m.shape.GeneratePositions(m_Settings, m_State, p, ParticleSystemEmissionState(), frame, 0, true, count);
        m.shape.m_Random = saved;
    }
    p.Resize(count);
    // The start speed along the spawn direction, then the fall by gravity, each over the age.
    size_t i = 0;
    // i runs on across the records, and t is the cycle time at which the record's particles were
    // emitted, because the start speed is read at birth.
    for (size_t r = 0; r < ends.size(); ++r)
    {
        const float t = m_EmitReplay[r].time / m_Settings.lengthInSec;
        for (; i < ends[r]; ++i)
        {
            // Turns the stored share into seconds: 50 percent of a 4 second life is 0.5 / 0.25 =
            // 2.
            const float age = p.agePercent[i] * 0.01f / p.invStartLifetime[i];
            // The same salt as in ApplyStartSpeedAndInheritVelocity, so a particle gets the same
            // random start speed whether it is stepped or rebuilt.
            const float speed = m.initial.startSpeed.Evaluate(t, Random01FromSeed(p.randomSeed[i], 0x96AA4DE3u));
            for (int axis = 0; axis < 3; ++axis)
            {
                // velocity holds the spawn direction up to here. Position gains v t + g t squared
                // / 2 and velocity becomes v + g t, so the two stay consistent for code that steps
                // on from them.
                const float v = p.velocity[axis][i] * speed;
                p.position[axis][i] += v * age + 0.5f * gravity[axis] * age * age;
                p.velocity[axis][i] = v + gravity[axis] * age;
            }
        }
    }
    // Records whose particles have all died leave the history, the last moving into their place.
    for (size_t r = ends.size(); r-- > 0;)
        if (ends[r] == (r == 0 ? 0 : ends[r - 1]))
        {
            // Going from the last record down means that the record moved in has already been
            // tested. ends keeps its old order and is not used again after this loop.
            m_EmitReplay[r] = m_EmitReplay.back();
            m_EmitReplay.pop_back();
        }
    // Particles past their life leave before the modules run. No context is passed, because
    // systems with sub-emitters do not take this path.
    for (size_t n = count; n-- > 0;)
        if (p.agePercent[n] > 100.0f)
            KillParticle(p, n, count);
    p.Resize(count);
    // Each module adds its closed-form share onto the positions and velocities found above; the
    // sizes come last.
    if (m.rotation.enabled)
        m.rotation.UpdateProcedural(p, m.initial.randomizeRotationDirection);
    if (m.velocity.enabled)
        m.velocity.UpdateProcedural(m_Settings, m_State, p);
    if (m.force.enabled)
        m.force.UpdateProcedural(m_Settings, m_State, p);
    UpdateSizeModules(0, count);
}

void ParticleSystem::SimulateParticles(size_t first, float dt, const ParticleSystemUpdateContext* context)
{
    const float steps[4] = {dt, dt, dt, dt};
    // The order is fixed: the modules set the velocities, the integration uses them and removes
    // the dead, and the last group of modules works on the new positions. The array may be shorter
    // after the second call, so its size is not kept across it.
    UpdateModulesIncremental(first, m_Particles.array_size(), steps, true);
    AgeAndIntegrate(first, dt, context);
    UpdateModulesPost(first, dt);
}

void ParticleSystem::UpdateModulesPost(size_t from, float dt)
{
    // Collision, triggers, lights, then trails (trails not drawn per particle keep nothing), the
    // sub-emitter births last.
    ParticleSystemParticles& p = m_Particles;
    // Collision, triggers and births need the data gathered before the update, so they are left
    // out when no context is set, as for a step outside RunUpdate or UpdateJob.
    const ParticleSystemUpdateContext* context = m_UpdateContext;
    if (context != nullptr && m_Modules.collision.enabled)
        m_Modules.collision.Update(*context, p, from, dt);
    if (context != nullptr && m_Modules.trigger.enabled)
    {
        const float steps[4] = {dt, dt, dt, dt};
        m_Modules.trigger.Update(*context, p, from, steps);
    }
    if (m_Modules.lights.enabled)
        m_Modules.lights.Update(m_Settings, m_State, m_Modules, p, DrawsMeshParticles());
    const bool perParticleTrails = m_Modules.trail.enabled && m_Modules.trail.mode == 0;
    if (perParticleTrails && p.usesTrailData)
        m_Modules.trail.Update(m_Settings, m_State, p, from, dt);
    else if (p.usesTrailData)
        ResetTrailData();
    // Done after collision and trails and ahead of the births, so sub-emitters see this step's
    // sizes.
    if (NeedsSizeDuringSimulation())
        UpdateSizeModules(from, p.array_size());
    if (context != nullptr && m_Modules.sub.enabled)
    {
        const float steps[4] = {dt, dt, dt, dt};
        SubModule::Update(*context, p, from, p.array_size(), steps);
    }
}

void ParticleSystem::ResetTrailData()
{
    m_Particles.trailData.Clear();
}

bool ParticleSystem::DrawsMeshParticles() const
{
    const ParticleSystemRenderer* renderer = m_GameObject != nullptr ? m_GameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
    return renderer != nullptr && renderer->GetSettings().m_RenderMode == kParticleRenderModeMesh;
}

bool ParticleSystem::NeedsSizeDuringSimulation() const
{
    // Names the readers of the current size during the steps: drag that depends on size,
    // collision, light range, trail lifetime and triggers. A new module that reads the size has to
    // be added here, or it would see the value of an earlier update.
    const ParticleSystemModuleSet& m = m_Modules;
    return (m.clampVelocity.enabled && m.clampVelocity.drag.scalar != 0.0f && m.clampVelocity.multiplyDragByParticleSize) ||
        m.collision.enabled || (m.lights.enabled && m.lights.range) || (m.trail.enabled && m.trail.sizeAffectsLifetime) ||
        m.trigger.enabled;
}

void ParticleSystem::UpdateSizeModules(size_t first, size_t end)
{
    // Sizes are worked out anew from the start sizes each time, so how often this runs does not
    // change them. The noise's size part joins with the noise module.
    ParticleSystemParticles& p = m_Particles;
    if (!p.usesSize || first >= end)
        return;
    // Tells the following modules whether this pass has already written sizes, so that they
    // multiply onto them, or whether they have to begin from the start size.
    bool applied = false;
    if (m_Modules.size.enabled)
    {
        m_Modules.size.Update(p, first, end);
        applied = true;
    }
    if (m_Modules.sizeBySpeed.enabled)
    {
        m_Modules.sizeBySpeed.Update(p, first, end, applied);
        applied = true;
    }
    if (m_Modules.noise.enabled)
        m_Modules.noise.UpdateSize(p, applied, first, end);
}

void ParticleSystem::UpdateModulesIncremental(size_t from, size_t to, const float dt[4], bool fullStep)
{
    // The shape's loops move once per full step, before that step's emission.
    if (fullStep && m_Modules.shape.enabled)
        m_Modules.shape.AdvanceSpeeds(m_Settings, m_State, dt[0]);
    // Tested after the shape has moved on, so that its loops advance in a system that has no
    // particles at the moment.
    if (from >= to)
        return;
    // The other modules take their turns here as they are built; they stay off meanwhile.
    ParticleSystemModuleSet& m = m_Modules;
    const bool rotationModules = m.rotation.enabled || m.rotationBySpeed.enabled;
    // The order of the calls is part of the result: modules that add velocity come first, the
    // clamp then limits their sum, and rotation by speed reads the limited speed.
    m.initial.Update(m_Settings, m_State, m_Particles, from, to, dt, rotationModules);
    const float direction = m.initial.randomizeRotationDirection;
    if (m.rotation.enabled)
        m.rotation.Update(m_Particles, direction, from, to);
    // After the rotation module, before noise and the forces.
    if (m.velocity.enabled)
        m.velocity.Update(m_Settings, m_State, m_Particles, from, to, dt);
    if (m.noise.enabled)
        m.noise.Update(m_Settings, m_Particles, from, to, dt, fullStep, m_State.cycleTime);
    if (m.inheritVelocity.enabled)
        m.inheritVelocity.Update(m_Settings, m_State, m_Particles, from, to);
    if (m.force.enabled)
        m.force.Update(m_Settings, m_State, m_Particles, from, to, dt);
    // The forces were collected into the context before the update, so without one there is
    // nothing to apply.
    if (m.externalForces.enabled && m_UpdateContext != nullptr)
        m.externalForces.Update(*m_UpdateContext, m_State, m_Settings.moveWithTransform == kSimulationSpaceWorld, m_Particles, from, to, dt);
    if (m.clampVelocity.enabled)
        m.clampVelocity.Update(m_Settings, m_State, m_Particles, from, to, dt);
    if (m.rotationBySpeed.enabled)
        m.rotationBySpeed.Update(m_Particles, direction, from, to);
    if (m.customData.enabled)
        m.customData.Update(m_Particles, from, to);
}

void ParticleSystem::AgeAndIntegrate(size_t first, float dt, const ParticleSystemUpdateContext* context)
{
    // Array by array and four lanes at a time, the rest one by one (ParticleStep measures these).
    typedef Float4Ops F;
    ParticleSystemParticles& p = m_Particles;
    size_t count = p.array_size();
    // The end of the last full group counted from first: with first 8 and count 14 it is 12, and
    // particles 12 and 13 take the scalar loops.
    const size_t whole = first + (count > first ? (count - first) / 4 * 4 : 0);
    // Ages are in percent, so a step of 0.02 in a 4 second life adds 2 * 0.25 = 0.5.
    const float d = dt * 100.0f;
    float* age = p.agePercent.data();
    const float* inverse = p.invStartLifetime.data();
    // The cap lies just over 100: high enough for the tests against 100 to see the particle as
    // dead, while a particle kept for its trail does not age without end.
    const F::Type d4 = F::Splat(d), cap4 = F::Splat(100.00001f), dt4 = F::Splat(dt);
    for (size_t i = first; i < whole; i += 4)
        F::Store(age + i, F::Min(F::Add(F::Load(age + i), F::Mul(d4, F::Load(inverse + i))), cap4));
    for (size_t i = whole; i < count; ++i)
        age[i] = std::min(age[i] + d * inverse[i], 100.00001f);
    // A dead particle whose trail outlives it stands still until the trail has faded.
    const ParticleSystemTrails& trails = p.trailData;
    // Applies only to per-particle trails that are told to outlive their particle.
    const bool lastingTrails = m_Modules.trail.enabled && m_Modules.trail.mode == 0 && !m_Modules.trail.dieWithParticles && p.usesTrailData;
    if (lastingTrails)
        for (size_t i = first; i < count; ++i)
            if (age[i] > 100.0f)
                for (int axis = 0; axis < 3; ++axis)
                    p.velocity[axis][i] = p.animatedVelocity[axis][i] = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        float* position = p.position[axis].data();
        const float* velocity = p.velocity[axis].data();
        const float* animated = p.animatedVelocity[axis].data();
        // Decided once per axis, outside the particle loops; the modifier scales the sum of both
        // velocities.
        if (p.usesSpeedModifier)
        {
            const float* modifier = p.speedModifier.data();
            for (size_t i = first; i < whole; i += 4)
            {
                const F::Type v = F::Mul(F::Add(F::Load(velocity + i), F::Load(animated + i)), F::Load(modifier + i));
                F::Store(position + i, F::Add(F::Load(position + i), F::Mul(v, dt4)));
            }
            for (size_t i = whole; i < count; ++i)
                position[i] += (velocity[i] + animated[i]) * modifier[i] * dt;
        }
        else
        {
            for (size_t i = first; i < whole; i += 4)
                F::Store(position + i, F::Add(F::Load(position + i), F::Mul(F::Add(F::Load(velocity + i), F::Load(animated + i)), dt4)));
            for (size_t i = whole; i < count; ++i)
                position[i] += (velocity[i] + animated[i]) * dt;
        }
    }
    if (p.usesRotationalSpeed)
        for (int axis = p.uses3DRotation ? 0 : 2; axis < 3; ++axis)
        {
            float* rotation = p.rotation[axis].data();
            const float* speed = p.rotationalSpeed[axis].data();
            for (size_t i = first; i < whole; i += 4)
                F::Store(rotation + i, F::Add(F::Load(rotation + i), F::Mul(F::Load(speed + i), dt4)));
            for (size_t i = whole; i < count; ++i)
                rotation[i] += speed[i] * dt;
        }
    // From the last particle down, so that the one a death moves in was already looked at.
    for (size_t n = count; n-- > first;)
        if (age[n] > 100.0f && (!lastingTrails || n >= trails.pointCount.size() || trails.pointCount[n] == 0))
            KillParticle(p, n, count, context);
    // KillParticle only copies and counts down, so the raw pointers taken above stay valid during
    // the loop. The arrays shrink once, here.
    p.Resize(count);
}

void ParticleSystem::ApplyStartSpeedAndInheritVelocity(size_t first, float t, bool applyStartSpeed, bool inherit, const Vector3f* birthVelocity)
{
    ParticleSystemParticles& p = m_Particles;
    const size_t end = p.array_size();
    // For sub-emitters the caller passes the velocity inherited from the parent particle;
    // otherwise the emitter's own velocity is used.
    const Vector3f emitterVelocity = birthVelocity != nullptr ? *birthVelocity : m_State.emitterVelocity;
    const InheritVelocityModule& inheritance = m_Modules.inheritVelocity;
    for (size_t i = first; i < end; ++i)
    {
        if (applyStartSpeed)
        {
            // At this point the velocity is the unit of motion given by the shape or the spawn
            // frame, and the start speed scales it. This must therefore run once per particle.
            const float speed = m_Modules.initial.startSpeed.Evaluate(t, Random01FromSeed(p.randomSeed[i], 0x96AA4DE3u));
            for (int axis = 0; axis < 3; ++axis)
                p.velocity[axis][i] *= speed;
        }
        if (!inherit || !inheritance.enabled || inheritance.m_Mode != 0)
            continue;
        const int state = inheritance.m_Curve.minMaxState;
        // A constant share is final, so it is added to the velocity here. For curves only the
        // birth velocity is stored, and the module applies the share over the particle's life.
        if (state == kMinMaxCurveConstant || state == kMinMaxCurveTwoConstants)
        {
            const float value = inheritance.m_Curve.Evaluate(t, Random01FromSeed(p.randomSeed[i], 3401255u));
            for (int axis = 0; axis < 3; ++axis)
                p.velocity[axis][i] += emitterVelocity[axis] * value;
        }
        else if (p.usesEmitterVelocityAtBirth)
            for (int axis = 0; axis < 3; ++axis)
                p.emitterVelocityAtBirth[axis][i] = emitterVelocity[axis];
    }
}

void ParticleSystem::SpawnParticles(size_t firstNew, size_t rateCount, float dt, float extraSteps, const Vector3f& v, const Matrix4x4f& frame,
    float spacing, float offset, uint64_t count, bool fromParent)
{
    ParticleSystemParticles& p = m_Particles;
    // The time within the cycle as a share from 0 to 1, which is how the start curves are read.
    const float t = m_State.cycleTime / m_Settings.lengthInSec;
    const float times[4] = {t, t, t, t};
    m_Modules.initial.Spawn(p, frame, firstNew, times);
    if (m_Modules.shape.enabled)
    {
        // Hands spacing and offset to the shape in a temporary state, so that the emitter's real
        // emission state is not touched.
        ParticleSystemEmissionState emission;
        emission.emitSpacing = spacing;
        emission.emitRemainder = offset;
        m_Modules.shape.GeneratePositions(m_Settings, m_State, p, emission, frame, firstNew, true, count);
    }
    const bool world = m_Settings.moveWithTransform == kSimulationSpaceWorld;
    // Own particles inherit only in world space, while a parent's event passes its velocity on in
    // whatever space the child uses.
    ApplyStartSpeedAndInheritVelocity(firstNew, t, true, world || fromParent, fromParent ? &v : nullptr);
    const size_t end = p.array_size();
    for (size_t g = firstNew; g < end; g += 4)
    {
        float d[4];
        float f[4];
        for (int l = 0; l < 4; ++l)
        {
            const size_t lane = g - firstNew + size_t(l);
            // Spreads the rate particles within the step: a spacing of 0.4 and an offset of 0.5
            // give shares of 0.2, 0.6 and 1.0. Particles past rateCount come from bursts and get
            // the smallest share, as if born at the end of the step.
            const float share = lane < rateCount ? spacing * (offset + float(lane)) : 0.0f;
            f[l] = share < 0.000001f ? 0.000001f : (share > 1.0f ? 1.0f : share);
            d[l] = dt * f[l];
        }
        const size_t groupEnd = std::min(g + 4, end);
        // Each lane takes its own partial time, which is why the modules accept four values of dt.
        // The false keeps the shape's loops from being advanced again by every group.
        UpdateModulesIncremental(g, groupEnd, d, false);
        for (size_t i = g; i < groupEnd; ++i)
        {
            const int l = int(i - g);
            p.agePercent[i] += d[l] * 100.0f * p.invStartLifetime[i];
            // Moves the particle by its partial step and back along the emitter's path to where it
            // was born. With an emitter speed of 10, a step of 0.02, a share of 0.5 and 2 steps
            // still to come, it starts 0.5 further back.
            for (int axis = 0; axis < 3; ++axis)
                p.position[axis][i] += (p.velocity[axis][i] + p.animatedVelocity[axis][i]) * d[l] - v[axis] * dt * (extraSteps + f[l]);
            if (p.usesRotationalSpeed)
                for (int axis = p.uses3DRotation ? 0 : 2; axis < 3; ++axis)
                    p.rotation[axis][i] += p.rotationalSpeed[axis][i] * d[l];
        }
        if (NeedsSizeDuringSimulation())
            UpdateSizeModules(g, groupEnd);
        // New parents raise their birth events over their first partial step too.
        if (m_Modules.sub.enabled && m_UpdateContext != nullptr)
            SubModule::Update(*m_UpdateContext, p, g, groupEnd, d);
    }
}

void ParticleSystem::EmitParticles(uint64_t rateCount, uint64_t count, float cycleTime, float dt, float extraSteps)
{
    (void)cycleTime;
    if (count == 0)
        return;
    EnsureParticleArrays();
    // The 64-bit count is cut to the signed 32-bit range before the particle limit is applied to
    // it.
    size_t added = size_t(std::min<uint64_t>(count, uint64_t(INT32_MAX)));
    size_t firstNew = 0;
    const size_t spawnStart = ReserveForEmission(m_Particles, m_Modules.initial.maxNumParticles, added, firstNew);
    if (added == 0)
        return;
    // Zero unless the system simulates in world space, so particles in local and custom space are
    // not shifted back along the path.
    const Vector3f velocity = EmitterVelocityAtBirth();
    SpawnParticles(spawnStart, size_t(std::min<uint64_t>(rateCount, added)), dt, extraSteps, velocity, GetSpawnFrame(), m_State.emissionState.emitSpacing,
        m_State.emissionState.emitRemainder, added);
    if (m_Modules.lights.enabled)
        m_Modules.lights.SelectLitParticles(m_Particles, spawnStart, added);
    // New particles already past their lifetime go before the block is closed up.
    ParticleSystemParticles& p = m_Particles;
    size_t live = spawnStart + added;
    // The loop goes downwards and fills each hole with the block's last live particle, which has
    // already been tested. No death sub-emitters are raised for these.
    for (size_t n = live; n-- > spawnStart;)
        if (p.agePercent[n] > 100.0f)
        {
            p.CopyParticle(n, live - 1);
            --live;
        }
    CompactParticles(p, spawnStart, firstNew, live - spawnStart);
}

void ParticleSystem::UpdateBounds()
{
    ParticleSystemState& state = m_State;
    const ParticleSystemParticles& p = m_Particles;
    const size_t count = p.array_size();
    // Closed-form systems get a box worked out from their settings. It covers the whole life and
    // can be had without stepping, also while there are no particles.
    const bool procedural = state.supportsProcedural && !state.invalidateProcedural;
    if (count == 0 && !procedural)
    {
        const Vector3f centre = m_Settings.moveWithTransform == kSimulationSpaceWorld
            ? Vector3f(state.localToWorld.Get(0, 3), state.localToWorld.Get(1, 3), state.localToWorld.Get(2, 3))
            : Vector3f(0.0f, 0.0f, 0.0f);
        // An empty system keeps a tiny box at its emitter, so that its bounds are valid and lie
        // where the effect will appear.
        const Vector3f margin(0.00001f, 0.00001f, 0.00001f);
        state.minAABB = centre - margin;
        state.maxAABB = centre + margin;
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f low(inf, inf, inf), high(-inf, -inf, -inf);
    // Starts from the largest size a script has emitted, which the start values and curves know
    // nothing about.
    float size = state.maxEmittedSize;
    const size_t whole = count / 4 * 4;
    const ParticleSystemRenderer* renderer = m_GameObject != nullptr ? m_GameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
    const ParticleRenderSettings* look = renderer != nullptr ? &renderer->GetSettings() : nullptr;
    if (procedural)
        ProceduralBounds(look, low, high);
    else
        ParticleBounds(look, low, high);
    // The renderer is passed on only when it draws meshes, because only then does the mesh's own
    // size count.
    const Vector3f factors = SizeFactors(look != nullptr && look->m_RenderMode == kParticleRenderModeMesh ? renderer : nullptr);
    // Sizes are start sizes times the largest factor the modules can reach, so the margin holds
    // for the rest of each particle's life.
    for (int axis = 0; axis < (p.uses3DSize ? 3 : 1); ++axis)
    {
        const float* sizes = p.startSize[axis].data();
        Float4Ops::Type largest = Float4Ops::Splat(0.0f);
        float axisSize = 0.0f;
        for (size_t i = 0; i < whole; i += 4)
            largest = Float4Ops::Max(largest, Float4Ops::Load(sizes + i));
        axisSize = Float4Ops::MaxLane(largest);
        for (size_t i = whole; i < count; ++i)
            axisSize = std::max(axisSize, sizes[i]);
        size = std::max(size, axisSize * factors[axis]);
    }
    // A pivot moves the particle off its position by its size.
    float pivotMargin = 0.0f;
    if (look != nullptr)
        pivotMargin = size * std::max(std::fabs(look->m_Pivot.x), std::max(std::fabs(look->m_Pivot.y), std::fabs(look->m_Pivot.z)));
    // The margin for a particle's extent (0.71 rather than a half diagonal), scaled in world space.
    float margin = size * 0.71f;
    // Sizes are in the emitter's units, so in world space the largest axis scale is applied. In
    // the other spaces the box is scaled together with its frame.
    if (m_Settings.moveWithTransform == kSimulationSpaceWorld)
        margin *= std::max(state.matrixScale.x, std::max(state.matrixScale.y, state.matrixScale.z));
    margin += pivotMargin;
    const Vector3f grow(margin, margin, margin);
    state.minAABB = low - grow;
    state.maxAABB = high + grow;
}

void ParticleSystem::ParticleBounds(const ParticleRenderSettings* look, Vector3f& low, Vector3f& high) const
{
    const ParticleSystemParticles& p = m_Particles;
    const size_t count = p.array_size();
    const size_t whole = count / 4 * 4;
    const float inf = std::numeric_limits<float>::infinity();
    // Four lanes at a time, the rest one by one (ParticleStep measures this loop).
    for (int axis = 0; axis < 3; ++axis)
    {
        const float* position = p.position[axis].data();
        // Starting from plus and minus infinity makes the first particle define the box on its
        // own.
        Float4Ops::Type a = Float4Ops::Splat(inf), b = Float4Ops::Splat(-inf);
        for (size_t i = 0; i < whole; i += 4)
        {
            const Float4Ops::Type v = Float4Ops::Load(position + i);
            a = Float4Ops::Min(a, v);
            b = Float4Ops::Max(b, v);
        }
        float lanes[4], highs[4];
        Float4Ops::Store(lanes, a);
        Float4Ops::Store(highs, b);
        // The particles after the last full group are folded into lane 0, and the four lanes are
        // then reduced to one value.
        for (size_t i = whole; i < count; ++i)
        {
            lanes[0] = std::min(lanes[0], position[i]);
            highs[0] = std::max(highs[0], position[i]);
        }
        low[axis] = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
        high[axis] = std::max(std::max(highs[0], highs[1]), std::max(highs[2], highs[3]));
    }
    const auto include = [&low, &high](const Vector3f& point) {
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], point[axis]);
            high[axis] = std::max(high[axis], point[axis]);
        }
    };
    if (look != nullptr && look->m_RenderMode == kParticleRenderModeStretch)
        // A stretched particle reaches back along its velocity to its tail.
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
            const Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                p.velocity[2][i] + p.animatedVelocity[2][i]);
            const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
            // The tail's length is the speed times m_VelocityScale plus the start size times
            // m_LengthScale. Dividing by the speed here is undone when the sum is multiplied by v.
            // Particles almost at rest have no direction and get no length part.
            const float length = squared > 1e-30f ? p.startSize[0][i] * look->m_LengthScale / std::sqrt(squared) : 0.0f;
            include(position - v * (look->m_VelocityScale + length));
        }
    const ParticleSystemTrails& trails = p.trailData;
    if (m_Modules.trail.enabled && m_Modules.trail.mode == 0 && p.usesTrailData && trails.maxPointsPerParticle > 0)
        // A trail reaches back to its oldest point.
        for (size_t i = 0; i < count && i < trails.pointCount.size(); ++i)
            if (trails.pointCount[i] > 0)
            {
                // Each particle owns a stretch of maxPointsPerParticle points, and startOffset
                // marks its oldest. The index is checked against the storage before the point is
                // read.
                const size_t point = i * trails.maxPointsPerParticle + size_t(trails.startOffset[i]);
                if (point < trails.points.size())
                    include(trails.points[point].position);
            }
}

void ParticleSystem::ProceduralBounds(const ParticleRenderSettings* look, Vector3f& low, Vector3f& high) const
{
    const ParticleSystemModuleSet& m = m_Modules;
    const ParticleSystemState& state = m_State;
    float lowest = 0.0f, lifetime = 0.0f, slowest = 0.0f, fastest = 0.0f;
    m.initial.startLifetime.GetScalarRange(lowest, lifetime);
    m.initial.startSpeed.GetScalarRange(slowest, fastest);
    // Before the shape is applied particles fly along z. Start speeds from -1 to 3 over a lifetime
    // of 2 reach from -2 to 6, and the box also contains 0, where they start.
    const float distances[2] = {slowest * lifetime, fastest * lifetime};
    MinMaxAABB box(Vector3f(0.0f, 0.0f, std::min(0.0f, std::min(distances[0], distances[1]))),
        Vector3f(0.0f, 0.0f, std::max(0.0f, std::max(distances[0], distances[1]))));
    if (m.shape.enabled)
        m.shape.CalculateBounds(box, state.emitterScale, distances);
    // The greatest fall is half g times the lifetime squared: 9.81 over 2 seconds gives 19.62.
    Vector3f fall = m.initial.GetGravity() * (0.5f * m.initial.gravityModifier.scalar * lifetime * lifetime);
    if (m_Settings.moveWithTransform != kSimulationSpaceWorld)
        fall = state.worldToLocal.MultiplyVector3(fall);
    // The fall widens only the side it points to, since at birth the particles are still at the
    // unshifted place.
    for (int axis = 0; axis < 3; ++axis)
        (fall[axis] > 0.0f ? box.max[axis] : box.min[axis]) += fall[axis];
    // A module's reach widens the box by its extremes, keeping what the box covered before.
    const auto extend = [&box](const MinMaxAABB& reach) {
        for (int axis = 0; axis < 3; ++axis)
        {
            // The outer min and max keep a reach with an unexpected sign from shrinking the box.
            box.min[axis] = std::min(box.min[axis], box.min[axis] + reach.min[axis]);
            box.max[axis] = std::max(box.max[axis], box.max[axis] + reach.max[axis]);
        }
    };
    if (m.velocity.enabled)
    {
        float reach[6];
        // The box is kept in the system's local space, which is the only one the closed form
        // supports, so world-space velocities are turned by worldToLocal.
        m.velocity.CalculateProceduralBounds(reach, state.worldToLocal, lifetime);
        extend(MinMaxAABB(Vector3f(reach[0], reach[1], reach[2]), Vector3f(reach[3], reach[4], reach[5])));
    }
    if (m.force.enabled)
    {
        MinMaxAABB reach;
        m.force.GetDisplacementBounds(reach, state.worldToLocal, lifetime);
        extend(reach);
    }
    if (look != nullptr && look->m_RenderMode == kParticleRenderModeStretch)
    {
        // A stretched particle's tail reaches back by its speed and its size.
        const float speed = std::max(std::fabs(slowest), std::fabs(fastest));
        float sizeLow = 0.0f, sizeHigh = 0.0f;
        m.initial.startSize.GetScalarRange(sizeLow, sizeHigh);
        // Multiplied out, this is the speed times m_VelocityScale plus the length scale times the
        // largest size. The tail's direction is not known here, so the box grows on all sides.
        const float tail = speed > 0.000001f ? speed * (look->m_VelocityScale + std::fabs(look->m_LengthScale) * sizeHigh / speed) : look->m_VelocityScale;
        box.min -= Vector3f(tail, tail, tail);
        box.max += Vector3f(tail, tail, tail);
    }
    low = box.min;
    high = box.max;
}

Vector3f ParticleSystem::SizeFactors(const ParticleSystemRenderer* meshRenderer) const
{
    const auto largest = [](const MinMaxCurve& curve) {
        // Takes the upper end of the curve's range, so the factor covers each moment of the life
        // and each random blend.
        float low = 0.0f, high = 0.0f;
        curve.GetScalarRange(low, high);
        return high;
    };
    Vector3f factors(1.0f, 1.0f, 1.0f);
    const SizeModule& size = m_Modules.size;
    if (size.enabled)
        factors = size.separateAxes ? Vector3f(largest(size.curve), largest(size.y), largest(size.z)) : factors * largest(size.curve);
    const SizeBySpeedModule& bySpeed = m_Modules.sizeBySpeed;
    if (bySpeed.enabled)
    {
        const Vector3f speedFactors = bySpeed.separateAxes ? Vector3f(largest(bySpeed.curve), largest(bySpeed.y), largest(bySpeed.z))
                                                           : Vector3f(1.0f, 1.0f, 1.0f) * largest(bySpeed.curve);
        // The factors of both modules multiply, as the modules work on the same size one after the
        // other.
        factors = Scale(factors, speedFactors);
    }
    if (meshRenderer != nullptr)
    {
        // A mesh particle is as large as its mesh; without valid mesh bounds, a unit cube.
        const MinMaxAABB& bounds = meshRenderer->GetMeshBounds();
        // Extents are half sizes, hence the doubling to get the mesh's full width.
        factors = Scale(factors, bounds.IsValid() ? bounds.GetExtent() * 2.0f : Vector3f(1.0f, 1.0f, 1.0f));
    }
    return factors;
}

void ParticleSystem::PrepareScriptEmission()
{
    // A stopped or paused system has to be set running, or the particles a script emits would not
    // be stepped. Its own emission remains off.
    if (m_GameObject != nullptr && m_GameObject->IsActive() && m_State.playState != kPlayStatePlaying)
    {
        RunWithoutOwnEmission();
        List();
    }
    EnsureParticleArrays();
}

// Switches on the optional arrays that a script's record needs. This has to come before
// WriteParticle, which drops values whose arrays are not in use.
void ParticleSystem::EnsureArraysForRecord(const ParticleSystemParticle& r)
{
    ParticleSystemParticles& p = m_Particles;
    if (r.rotationalSpeed.x != 0.0f || r.rotationalSpeed.y != 0.0f || r.rotationalSpeed.z != 0.0f)
        p.SetUsesRotationalSpeed();
    if (r.rotation.x != 0.0f || r.rotation.y != 0.0f || r.rotationalSpeed.x != 0.0f || r.rotationalSpeed.y != 0.0f)
    {
        p.SetUses3DRotation();
        // Remembers that scripts brought in rotation about three axes, whatever the main module is
        // set to. The mark lasts until the next restart or load.
        m_State.emittedWith3DRotation = true;
    }
    if (r.startSize.y != r.startSize.x || r.startSize.z != r.startSize.x)
    {
        p.SetUses3DSize();
        m_State.emittedWith3DSize = true;
    }
    if (r.axisOfRotation.x != 0.0f || r.axisOfRotation.y != 0.0f || r.axisOfRotation.z != 0.0f)
        EnsureAxisOfRotation();
}

void ParticleSystem::Emit(int32_t count)
{
    if (count <= 0)
        return;
    SyncJobs(true);
    PrepareScriptEmission();
    // The emission is placed by the transform as it is now; the frame's own data come back after.
    const ParticleSystemState saved = m_State;
    UpdateTransformDataFromSource();
    const size_t before = m_Particles.array_size();
    if (m_Modules.shape.enabled)
        m_Modules.shape.PrepareSource(this, m_State.worldToLocal);
    // With a rate count and a step of 0 the particles are treated like a burst: they start
    // together at age 0 and are not moved back along a path.
    EmitParticles(0, uint64_t(count), m_State.cycleTime, 0.0f, 0.0f);
    if (m_Modules.shape.enabled)
        m_Modules.shape.ReleasePreparedSource();
    // Sizes are redone from the start of the group that holds the first new particle: with 5
    // particles before, from index 4.
    if (!NeedsSizeDuringSimulation())
        UpdateSizeModules(before / 4 * 4, m_Particles.array_size());
    // Only the transform fields go back. The rest of the state, such as what the emission itself
    // changed, has to stay, which is why saved is not copied back whole.
    m_State.localToWorld = saved.localToWorld;
    m_State.worldToLocal = saved.worldToLocal;
    m_State.emitterMatrix = saved.emitterMatrix;
    m_State.emitterRotation = saved.emitterRotation;
    m_State.emitterRotationMatrix = saved.emitterRotationMatrix;
    m_State.emitterScale = saved.emitterScale;
    m_State.matrixScale = saved.matrixScale;
}

void ParticleSystem::EmitParticle(const ParticleSystemParticle& given)
{
    SyncJobs(true);
    // The closed form rebuilds the particles from the emission history, which does not contain
    // this one, so rebuilding would lose it.
    m_State.invalidateProcedural = true;
    ParticleSystemParticle particle = given;
    // More time left than the whole lifetime would give a negative age.
    particle.remainingLifetime = std::min(particle.remainingLifetime, particle.startLifetime);
    m_State.maxEmittedSize = std::max(m_State.maxEmittedSize, std::max(particle.startSize.x, std::max(particle.startSize.y, particle.startSize.z)));
    // Written as a negation so that NaN is refused along with 0 and negative values.
    if (!(particle.remainingLifetime > 0.0f))
        return;
    PrepareScriptEmission();
    EnsureArraysForRecord(particle);
    size_t added = 1;
    size_t firstNew = 0;
    const size_t spawnStart = ReserveForEmission(m_Particles, m_Modules.initial.maxNumParticles, added, firstNew);
    if (added == 0)
        return;
    // The birth velocity comes from the system, not from the caller's record.
    particle.emitterVelocityAtBirth = EmitterVelocityAtBirth();
    // The record fills its whole group of four.
    for (size_t i = spawnStart; i < m_Particles.array_size(); ++i)
        WriteParticle(i, particle);
    if (m_Modules.lights.enabled)
        m_Modules.lights.SelectLitParticles(m_Particles, spawnStart, 1);
    CompactParticles(m_Particles, spawnStart, firstNew, 1);
    UpdateSizeModules(firstNew, m_Particles.array_size());
    // A system that is not playing gets no frame step to refresh its bounds, so they are worked
    // out right away.
    if (!IsAlive())
        UpdateBounds();
}

void ParticleSystem::EmitWithParams(const ParticleSystemEmitParams& params, int32_t count)
{
    SyncJobs(true);
    m_State.invalidateProcedural = true;
    PrepareScriptEmission();
    // Done ahead of the count test, so a call with nothing to emit still prepares the arrays and
    // starts the system.
    EnsureArraysForRecord(params.particle);
    if (count <= 0)
        return;
    // Only as many records as the particle limit leaves room for are made.
    const size_t live = m_Particles.array_size();
    const size_t limit = size_t(uint32_t(m_Modules.initial.maxNumParticles));
    // Clipping here already, instead of leaving it to ReserveForEmission, keeps a huge count from
    // allocating a huge temporary array.
    const size_t room = live < limit ? limit - live : 0;
    const size_t n = std::min(size_t(count), room);
    if (n == 0)
        return;
    dynamic_array<ParticleSystemParticle> records(kMemTempAlloc);
    // Rounded up to a group of four and filled in full below, since the array starts
    // uninitialised.
    records.resize_uninitialized((n + 3) / 4 * 4);
    ParticleSystemParticle given = params.particle;
    given.emitterVelocityAtBirth = EmitterVelocityAtBirth();
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = given;
    m_Modules.initial.SpawnFromEmitParams(m_Settings, m_State, m_Particles, GetSpawnFrame(), params, records.data(), n);
    for (size_t i = 0; i < n; ++i)
    {
        // The lifetimes may have been drawn by SpawnFromEmitParams, so the remaining time is
        // limited again for each record.
        records[i].remainingLifetime = std::min(records[i].remainingLifetime, records[i].startLifetime);
        const Vector3f& s = records[i].startSize;
        m_State.maxEmittedSize = std::max(m_State.maxEmittedSize, std::max(s.x, std::max(s.y, s.z)));
    }
    size_t added = n;
    size_t firstNew = 0;
    const size_t spawnStart = ReserveForEmission(m_Particles, m_Modules.initial.maxNumParticles, added, firstNew);
    const size_t end = m_Particles.array_size();
    // Slots that pad the last group take a copy of the first record, so that the grouped code
    // below works on valid values.
    for (size_t i = spawnStart; i < end; ++i)
        WriteParticle(i, records[i - spawnStart < added ? i - spawnStart : 0]);
    // A position set by the script is respected unless it also asks for the shape to be applied.
    // The shape's source has to be prepared here because no update is running to do so.
    if (m_Modules.shape.enabled && (!params.positionSet || params.applyShapeToPosition))
    {
        // A script's velocity wins over the shape's direction.
        const ParticleSystemEmissionState still;
        m_Modules.shape.PrepareSource(this, m_State.worldToLocal);
        m_Modules.shape.GeneratePositions(m_Settings, m_State, m_Particles, still, GetSpawnFrame(), spawnStart, !params.axisOfRotationSet, added);
        m_Modules.shape.ReleasePreparedSource();
        // GeneratePositions has replaced the velocities with the shape's directions, so the
        // script's own are written again.
        if (params.velocitySet)
            for (size_t i = spawnStart; i < end; ++i)
                for (int axis = 0; axis < 3; ++axis)
                    m_Particles.velocity[axis][i] = params.particle.velocity[axis];
    }
    const float t = m_State.cycleTime / m_Settings.lengthInSec;
    // The start speed is not applied to a velocity given by the script, which would otherwise be
    // scaled by it.
    ApplyStartSpeedAndInheritVelocity(spawnStart, t, !params.velocitySet, m_Settings.moveWithTransform == kSimulationSpaceWorld);
    UpdateSizeModules(spawnStart, end);
    if (m_Modules.lights.enabled)
        m_Modules.lights.SelectLitParticles(m_Particles, spawnStart, added);
    CompactParticles(m_Particles, spawnStart, firstNew, added);
    if (!IsAlive())
        UpdateBounds();
}

namespace
{
MessageDefinition kParticleSystemStopped("OnParticleSystemStopped", kMessageSendToScripts);
}

void ParticleSystem::FinishStopped(ParticleSystemManager& manager)
{
    // State, list and transform interest are settled before the stop action. A callback that plays
    // the system again is therefore not undone by lines that follow.
    m_State.playState = kPlayStateStopped;
    manager.RemoveSystem(*this);
    SetTransformInterest(false);
    const int32_t action = m_Settings.stopAction;
    // Stop actions belong to systems that stop by themselves in the running game; a sub-emitter's
    // end is decided by its parent.
    if (action == kStopActionNone || m_State.isSubEmitter || !IsGamePlaying() || m_GameObject == nullptr)
        return;
    switch (action)
    {
        case kStopActionDisable: m_GameObject->Deactivate(0); break;
        case kStopActionDestroy: DestroyObjectDelayed(m_GameObject, -100.0f); break;
        case kStopActionCallback:
        {
            MessageData data;
            m_GameObject->SendMessage(kParticleSystemStopped, data);
            break;
        }
        // The action comes from stored data, so a value outside the known ones is reported and
        // otherwise ignored.
        default: ErrorStringObject("Unexpected ParticleSystemStopAction", GetInstanceID()); break;
    }
}

void ParticleSystem::StepAll(float deltaTime)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->UpdateAllImmediate(deltaTime, deltaTime, CurrentGameTime());
}

int ParticleSystem::GetTransformSource(Transform*& source, bool resolve) const
{
    // The result tells UpdateTransformData how to use source: 0 for the own transform, 2 for a
    // custom one. The caller sets source to the own transform beforehand, and it stays so when
    // resolve is false.
    if (m_Settings.moveWithTransform != kSimulationSpaceCustom)
        return 0;
    if (resolve)
    {
        // A reference that does not resolve keeps the own transform as the custom one.
        Object* custom = Object::IDToPointer(m_Settings.moveWithCustomTransform.GetInstanceID());
        if (custom != nullptr && custom->Is<Transform>())
            source = static_cast<Transform*>(custom);
    }
    return 2;
}

namespace
{
// A rotation of (almost) zero length is taken as none, so no NaN reaches the matrices.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    return SqrMagnitude(q) > 1e-30f ? Normalize(q) : Quaternionf();
}
}

void ParticleSystem::UpdateTransformData(int kind, Transform& own, Transform& source)
{
    ParticleSystemState& state = m_State;
    // The hierarchy read: a renderer's for kind 1, the system's own otherwise.
    Transform& t = kind == 1 ? source : own;
    const Quaternionf rotation = NormalizedOrIdentity(t.GetRotation());
    Matrix4x4f emitter;
    // The three scaling modes differ in where the scale goes. Hierarchy puts the full world scale
    // into the matrix, local only the object's own, and the last mode keeps the matrix free of
    // scale and passes it to the shape through emitterScale.
    if (kind == 1 || m_Settings.scalingMode == kScalingModeHierarchy)
    {
        t.GetLocalToWorldMatrix(emitter);
        state.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        state.matrixScale = t.GetApproximateWorldScale();
    }
    else if (m_Settings.scalingMode == kScalingModeLocal)
    {
        state.matrixScale = t.GetLocalScale();
        state.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        emitter.SetTRS(t.GetPosition(), rotation, state.matrixScale);
    }
    else
    {
        state.matrixScale = Vector3f(1.0f, 1.0f, 1.0f);
        emitter.SetTR(t.GetPosition(), rotation);
        state.emitterScale = t.GetApproximateWorldScale();
    }
    state.localToWorld = emitter;
    state.emitterRotation = rotation;
    state.emitterMatrix = emitter;
    // In custom space the particles live in the custom transform's axes. localToWorld becomes that
    // transform, and emitterMatrix becomes its inverse times the emitter, which is the emitter as
    // seen from there.
    if (kind == 2)
    {
        Matrix4x4f custom;
        source.GetLocalToWorldMatrix(custom);
        custom.Get(3, 3) = 1.0f;
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(custom, inverse);
        state.emitterMatrix = inverse;
        state.emitterMatrix *= emitter;
        state.localToWorld = custom;
    }
    // Unlike the matrix above, this takes the local rotation; EmitFromParentEvent uses it to turn
    // the frame of a sub-emitter.
    QuaternionToMatrix3x3(NormalizedOrIdentity(t.GetLocalRotation()), state.emitterRotationMatrix);
    // A singular frame has a zero inverse.
    Matrix4x4f::InvertAffine(state.localToWorld, state.worldToLocal);
}

void ParticleSystem::UpdateTransformDataFromSource()
{
    Transform* own = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    // Without a transform the last known matrices stay in use.
    if (own == nullptr)
        return;
    Transform* source = own;
    const int kind = GetTransformSource(source, true);
    UpdateTransformData(kind, *own, *source);
}

void ParticleSystem::ReserveForPlay()
{
    // Reserves for the expected number of particles but no more than the system may hold, rounded
    // up to 32: 33 becomes 64. Doing it at the start spares growing the arrays during the steps.
    const double limit = std::min(EstimateMaxParticles(), double(std::max(m_Modules.initial.maxNumParticles, 0)));
    const size_t capacity = (size_t(std::ceil(limit)) + 31) / 32 * 32;
    if (capacity > 0)
        m_Particles.Reserve(capacity);
}

double ParticleSystem::EstimateMaxParticles() const
{
    const auto largest = [](const MinMaxCurve& curve) {
        float low = 0.0f, high = 0.0f;
        curve.GetScalarRange(low, high);
        return double(high);
    };
    const EmissionModule& emission = m_Modules.emission;
    const double lifetime = largest(m_Modules.initial.startLifetime);
    double bursts = 0.0;
    for (int i = 0; i < emission.m_BurstCount && i < EmissionModule::kMaxBursts; ++i)
    {
        double sum = 0.0;
        // Finds the most burst particles alive together by starting at each burst and adding the
        // later ones within a lifetime. Bursts of 10, 20 and 30 at 0, 1 and 5 seconds with a
        // lifetime of 2 give sums of 30, 20 and 30, so 30.
        for (int j = i; j < emission.m_BurstCount && j < EmissionModule::kMaxBursts; ++j)
            if (double(emission.m_Bursts[j].time) <= double(emission.m_Bursts[i].time) + lifetime)
                sum += largest(emission.m_Bursts[j].countCurve);
        bursts = std::max(bursts, sum);
    }
    // A steady rate keeps about rate times lifetime particles alive: 10 per second over 2 seconds
    // makes 20, plus the bursts. The distance rate is counted as if the emitter moved one unit per
    // second.
    const double estimate = std::ceil(lifetime * (largest(emission.rateOverTime) + largest(emission.rateOverDistance))) + bursts;
    // Huge, infinite or NaN values in the data: NaN as none, the rest no more than the cap.
    if (!(estimate > 0.0))
        return 0.0;
    // Only the reserve is capped here; a system that needs more grows its arrays while emitting.
    return std::min(estimate, 50000.0);
}

void ParticleSystem::SetStartSpeedMultiplier(float value)
{
    SetStartScalar(m_Modules.initial.startSpeed, value, &MinMaxCurve::ClampScalarsSigned);
}

void ParticleSystem::SetStartSizeMultiplier(float value)
{
    SetStartScalar(m_Modules.initial.startSize, value, &MinMaxCurve::ClampScalars);
}

void ParticleSystem::SetStartScalar(MinMaxCurve& curve, float value, void (MinMaxCurve::*clamp)())
{
    // A non-finite value is refused: the previous one stays.
    if (!std::isfinite(value))
        return;
    ParticlePropertySetters::SetCurveScalar(*this, curve, value, clamp);
    // Particles already emitted no longer follow the closed form of the old values.
    m_State.invalidateProcedural = true;
}

void ParticleSystem::SetStartColor(const MinMaxGradient& value)
{
    SyncJobs(true);
    m_Modules.initial.startColor = value;
    m_State.invalidateProcedural = true;
}

void ParticleSystem::SetMaxParticles(int32_t value)
{
    SyncJobs(true);
    // Lowering the limit does not remove live particles. ReserveForEmission just adds none until
    // enough of them have died.
    m_Modules.initial.maxNumParticles = value < 0 ? 0 : value;
}

void ParticleSystem::SetLooping(bool looping)
{
    SyncJobs(true);
    m_Settings.looping = looping;
}

void ParticleSystem::SetSimulationSpeed(float value)
{
    SyncJobs(true);
    // NaN takes the lower bound.
    m_Settings.simulationSpeed = !(value > 0.0f) ? 0.0f : std::min(value, 100.0f);
}

void ParticleSystem::SetStartDelayMultiplier(float value)
{
    SyncJobs(true);
    MinMaxCurve& delay = m_Settings.startDelay;
    delay.scalar = value;
    delay.RebuildOptimized();
}

void ParticleSystem::GetUVTiles(int32_t& tilesX, int32_t& tilesY) const
{
    const UVModule& uv = m_Modules.uv;
    // A switched-off module counts as a texture of one tile, so callers can divide by the results.
    tilesX = uv.enabled ? uv.tilesX : 1;
    tilesY = uv.enabled ? uv.tilesY : 1;
}

bool ParticleSystem::QueriesWorldCollisionThisFrame() const
{
    const CollisionModule& collision = m_Modules.collision;
    // Scene queries can be skipped on some frames; only when the countdown stands at 0 does this
    // frame need them.
    return collision.enabled && collision.type == kCollisionTypeWorldValue && m_CollisionSkipCountdown == 0 && IsActive();
}

void ParticleSystem::SetStartLifetime(float value)
{
    SyncJobs(true);
    // A lifetime is never negative; NaN counts as none.
    m_Modules.initial.startLifetime.scalar = value > 0.0f ? std::min(value, 100000.0f) : 0.0f;
}

void ParticleSystem::SetRateOverTime(float value)
{
    SyncJobs(true);
    m_Modules.emission.rateOverTime.scalar = value > 0.0f ? std::min(value, 100000.0f) : 0.0f;
}

int32_t ParticleSystem::GetBurstCount() const
{
    const EmissionModule& emission = m_Modules.emission;
    // Reports the first burst only, matching SetBurstCount, which leaves a system with one burst
    // at most.
    return emission.m_BurstCount > 0 ? int32_t(emission.m_Bursts[0].countCurve.scalar) : 0;
}

void ParticleSystem::SetBurstCount(int32_t value)
{
    SyncJobs(true);
    EmissionModule& emission = m_Modules.emission;
    const int32_t count = value < 0 ? 0 : value;
    // Replaces all bursts by one with a constant count, or by none for 0 and less. The first
    // burst's other settings, such as its time, are kept.
    emission.m_BurstCount = count > 0 ? 1 : 0;
    emission.m_Bursts[0].countCurve.Reset(kMinMaxCurveConstant, float(count));
}

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    // Only the tolerant reader can meet data of another version, so the version question is
    // compiled in for that transfer alone.
    constexpr bool kTolerant = TransferFunction::kTransferKind == kTransferKindSafeRead;
    transfer.SetVersion(ParticleSystemSettings::kStoredVersion);
    Super::Transfer(transfer);
    bool oldestForm = false;
    if constexpr (kTolerant)
        oldestForm = transfer.IsStoredVersionAtMost(1);
    // Space and scaling are remembered before the settings are read, to find out afterwards
    // whether they changed.
    const int32_t space = m_Settings.moveWithTransform;
    const int32_t scaling = m_Settings.scalingMode;
    m_Settings.Transfer(transfer);
    // Each module is a node named by its class; a node missing from the data leaves the module as
    // it was.
    m_Modules.ForEachInModuleSetOrder([&transfer](auto& module) { transfer.Transfer(module, module.GetTypeString()); });
    if constexpr (TransferFunction::kIsReading)
    {
        // The closed-form span simulation is not offered yet, and read values count as changed.
        m_State.supportsProcedural = false;
        m_State.invalidateProcedural = true;
        // A new frame or scale for the particles: the renderer's bounds follow.
        if (m_Settings.moveWithTransform != space || m_Settings.scalingMode != scaling)
            m_State.rendererNoticePending = true;
    }
    if (oldestForm)
    {
        // The oldest form kept the inherited velocity in the main module.
        const float inherited = m_Modules.initial.inheritVelocity;
        if (inherited > 0.0f)
        {
            m_Modules.inheritVelocity.enabled = true;
            m_Modules.inheritVelocity.m_Curve.Reset(kMinMaxCurveConstant, inherited);
        }
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(ParticleSystem)

void ParticleSystem::ResetFromContext()
{
    Zelko::Component::ResetFromContext();
    // The seed is drawn after the reset, which would otherwise overwrite it.
    m_Settings.Reset();
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        m_Settings.randomSeed = manager->random.Get();
    m_Modules.ForEachInModuleSetOrder([](auto& module) { module.Reset(); });
}

void ParticleSystem::SetTransformInterest(bool on)
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr || s_HierarchyInterest < 0)
        return;
    const TransformAccess access = transform->GetTransformAccessNoSync();
    // The hierarchy interest stands for both kinds, which are switched together below. When it
    // already has the wanted value nothing is done, so repeated calls cost little.
    if (access.hierarchy == nullptr || TransformHierarchyChangeDispatch::IsSystemInterested(*access.hierarchy, access.index, s_HierarchyInterest) == on)
        return;
    // The move interest is optional: without its dispatcher or handle the hierarchy interest is
    // still set.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch != nullptr && s_TRSInterest >= 0)
        dispatch->SetSystemInterested(*access.hierarchy, access.index, s_TRSInterest, on);
    TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, s_HierarchyInterest, on);
}

bool ParticleSystem::HasTransformInterest() const
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr || s_HierarchyInterest < 0)
        return false;
    const TransformAccess access = transform->GetTransformAccessNoSync();
    // Asks the same flag that SetTransformInterest uses for its early return, so the two agree.
    return access.hierarchy != nullptr && TransformHierarchyChangeDispatch::IsSystemInterested(*access.hierarchy, access.index, s_HierarchyInterest);
}

void ParticleSystem::SetPlayOnAwakeRecursive(bool playOnAwake)
{
    // Sets the value here and hands it down, but stops at a child without a system. ForSystems
    // differs in that it walks on through such objects.
    m_Settings.playOnAwake = playOnAwake;
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    // The copy goes down as far as each branch carries systems.
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            if (ParticleSystem* system = child->QueryComponent<ParticleSystem>())
                system->SetPlayOnAwakeRecursive(playOnAwake);
}

int32_t ParticleSystem::GetTRSInterestSystem()
{
    return s_TRSInterest;
}

namespace
{
// A system whose children changed hands its play-on-awake down to the systems below it.
void OnParticleSystemHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = accesses[i].hierarchy->transforms[accesses[i].index];
        GameObject* owner = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (ParticleSystem* system = owner != nullptr ? owner->QueryComponent<ParticleSystem>() : nullptr)
            system->SetPlayOnAwakeRecursive(system->GetSettings().playOnAwake);
    }
}

// The shape's source mesh changed: its tables are rebuilt once the jobs that read them are done.
void OnShapeMeshModified(Object* receiver, int32_t, MessageData*)
{
    // The cast relies on the handler being registered for the ParticleSystem type.
    ParticleSystem* system = static_cast<ParticleSystem*>(receiver);
    system->SyncJobs(false);
    system->GetModules().shape.BuildSpawnTables();
}

void OnShapeMeshDeleted(Object* receiver, int32_t, MessageData*)
{
    static_cast<ParticleSystem*>(receiver)->GetModules().shape.DidDeleteMesh();
}

void InitializeParticleSystemClass()
{
    // Both messages reach a system through the shape's mesh user node, which the constructor
    // pointed at it.
    GetMessageDispatchTable().AddHandler(*ParticleSystem::GetTypeStatic(), kDidModifyMesh, &OnShapeMeshModified, nullptr);
    GetMessageDispatchTable().AddHandler(*ParticleSystem::GetTypeStatic(), kDidModifyMeshDelete, &OnShapeMeshDeleted, &Mesh::s_TypeRecord);
    // Older data stored the simulation speed under its first name.
    RegisterAllowedFieldRename("ParticleSystem", "speed", "simulationSpeed");
    // Registers only while no handle is held, so a repeated call does not register the interest
    // twice.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch != nullptr && s_TRSInterest < 0)
        s_TRSInterest = dispatch->RegisterSystem("gParticleSystemTRSInterest", kTRSInterestKinds);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr(); dispatch != nullptr && s_HierarchyInterest < 0)
        s_HierarchyInterest = dispatch->RegisterSystem("gParticleSystemHierarchyInterest", kHierarchyChangeChildren, &OnParticleSystemHierarchyChanged);
    // Animation clips reach particle settings only when an animation module is there to bind them.
    ParticleSystemPropertyBinding::Create();
}

void CleanupParticleSystemClass()
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch != nullptr && s_TRSInterest >= 0)
        dispatch->UnregisterSystem(s_TRSInterest);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr(); dispatch != nullptr && s_HierarchyInterest >= 0)
        dispatch->UnregisterSystem(s_HierarchyInterest);
    // Reset even when the dispatchers are already gone. SetTransformInterest then returns early,
    // and a later set-up can register again.
    s_TRSInterest = -1;
    s_HierarchyInterest = -1;
    ParticleSystemPropertyBinding::Destroy();
}
}

void ParticleSystem::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    // Set-up and clean-up are passed as callbacks, so the message handlers, transform interests
    // and property bindings are tied to the class and not to a single system.
    callbacks.initialize = &InitializeParticleSystemClass;
    callbacks.cleanup = &CleanupParticleSystemClass;
    RegisterObjectClassOf<ParticleSystem>("ParticleSystem", "", "ParticleSystem", 198, kClassFlagSealed, callbacks);
}
