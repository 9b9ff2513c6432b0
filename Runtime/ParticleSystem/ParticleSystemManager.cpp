/*
 * Steps the listed particle systems through a frame in two halves hooked into the player loop,
 * both working on the one manager in s_Manager. The begin half picks the active systems that are
 * no other system's sub-emitter, builds a chain of job data from each down through its
 * sub-emitters, and gives the chains to the workers or runs them in place. The end half waits for
 * those jobs and retires stopped systems that are empty. Renderer callbacks leave geometry fences
 * here, which the begin half waits on before particles may change.
 */
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include <algorithm>
#include <ctime>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/Modules/LightsModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
// Null outside the manager's life. The player loop steps use it unchecked, so they may be
// installed only while it is set; the fence callbacks test it first.
ParticleSystemManager* s_Manager = nullptr;

// The batch of update jobs is kicked once, after every root is scheduled.
constexpr int32_t kMaxJobsPerBatch = 100;

void ParticleSystemBeginUpdateAll()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        s_Manager->BeginUpdateAll(0.0f, 0.0f, 0.0);
    else
        s_Manager->BeginUpdateAll(time->GetDeltaTime(), time->GetActiveChannel().unscaledDeltaTime, time->GetCurTime());
}

void ParticleSystemEndUpdateAll()
{
    s_Manager->EndUpdateAll();
}

void CreateManager(void*)
{
    s_Manager = ZELKO_NEW(ParticleSystemManager, kMemManager)(kMemManager);
    InstallPlayerLoopStep(kPlayerLoopPreLateUpdateParticleSystemBeginUpdateAll, &ParticleSystemBeginUpdateAll);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateParticleSystemEndUpdateAll, &ParticleSystemEndUpdateAll);
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererParticleSystem].Register(&ParticleSystemManager::GeometryJobCallback);
}

void DestroyManager(void*)
{
    // The sources of new work go first, the geometry callback and the two loop steps, and only
    // then is the scheduled work waited for. In the other order a job could be scheduled behind
    // the wait.
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererParticleSystem].Unregister(&ParticleSystemManager::GeometryJobCallback);
    InstallPlayerLoopStep(kPlayerLoopPreLateUpdateParticleSystemBeginUpdateAll, nullptr);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateParticleSystemEndUpdateAll, nullptr);
    // The geometry jobs finish before the manager and the fences that track them go.
    s_Manager->SyncGeometryJobs();
    ZELKO_DELETE(s_Manager, kMemManager);
    s_Manager = nullptr;
}

InitCleanupRegistry::Node s_Node;
RegisterInitCleanup s_Registration(s_Node, &CreateManager, &DestroyManager, 0);

// A system's delta this frame: its clock's, by the time scale, and none unless it plays.
float SystemDelta(const ParticleSystem& system, float deltaTime, float unscaledDeltaTime, float timeScale)
{
    // A system that is not playing still gets job data and a place in its chain, only with no time
    // to advance by.
    if (system.GetState().playState != kPlayStatePlaying)
        return 0.0f;
    return (system.GetSettings().useUnscaledTime ? unscaledDeltaTime : deltaTime) * timeScale;
}

bool IsOnPath(const dynamic_array<ParticleSystem*>& path, const ParticleSystem* system)
{
    return std::find(path.begin(), path.end(), system) != path.end();
}
}

ParticleSystemManager* GetParticleSystemManagerPtr()
{
    return s_Manager;
}

ParticleSystemManager::ParticleSystemManager(MemLabelId label)
    : activeSystems(label), instancedGeometryFences(label), random(uint32_t(time(nullptr)))
{
    activeSystems.reserve(32);
}

ParticleSystemManager::~ParticleSystemManager()
{
    SyncGeometryJobs();
    UnregisterParticleLightsCulling();
}

void ParticleSystemManager::AddSystem(ParticleSystem& system)
{
    if (system.GetManagerIndex() >= 0)
        return;
    system.SetManagerIndex(int32_t(activeSystems.size()));
    activeSystems.push_back(&system);
}

void ParticleSystemManager::RemoveSystem(ParticleSystem& system)
{
    const int32_t index = system.GetManagerIndex();
    if (index < 0)
        return;
    // The last entry fills the gap: removing B from A, B, C, D moves D to slot 1 and gives A, D,
    // C. List order changes, and with it the order in which the collision budget is handed out.
    ParticleSystem* last = activeSystems.back();
    activeSystems[size_t(index)] = last;
    last->SetManagerIndex(index);
    activeSystems.pop_back();
    // Must come last: when system is itself the last entry, the steps above have just written its
    // old index back into it.
    system.SetManagerIndex(-1);
}

bool ParticleSystemManager::IsListed(const ParticleSystem* system) const
{
    // By address alone: a system destroyed during the walk left the list and may be freed.
    return std::find(activeSystems.begin(), activeSystems.end(), system) != activeSystems.end();
}

void ParticleSystemManager::BeginUpdateAll(float deltaTime, float unscaledDeltaTime, double now)
{
    UpdateMainThreadSystems();
    ScheduleUpdateJobs(deltaTime, unscaledDeltaTime, now, 1.0f);
    FlushCollisionForces();
}

void ParticleSystemManager::UpdateAllImmediate(float deltaTime, float unscaledDeltaTime, double now)
{
    BeginUpdateAll(deltaTime, unscaledDeltaTime, now);
    EndUpdateAll();
}

void ParticleSystemManager::UpdateMainThreadSystems()
{
    // The matrices of every system are brought up to date as its job is prepared; here only the
    // renderers' pending notices are passed on.
    for (ParticleSystem* system : activeSystems)
        system->GetState().rendererNoticePending = false;
}

void ParticleSystemManager::MarkSubEmitters(ParticleSystem& system, dynamic_array<ParticleSystem*>& path)
{
    path.push_back(&system);
    const SubModule& sub = system.GetModules().sub;
    for (const SubEmitterData& data : sub.subEmitters)
    {
        Object* object = Object::IDToPointer(data.emitterInstanceID);
        if (object == nullptr || !object->Is<ParticleSystem>())
            continue;
        ParticleSystem& child = *static_cast<ParticleSystem*>(object);
        // A system is never its own sub-emitter, and a cycle is walked once.
        if (IsOnPath(path, &child))
            continue;
        ParticleSystemState& state = child.GetState();
        state.stopEmitting = true;
        state.invalidateProcedural = true;
        state.isSubEmitter = true;
        // A listed child is not descended into, because ScheduleUpdateJobs starts a walk of its
        // own from it. The sub-emitters of an unlisted child can only be reached from here.
        if (child.GetManagerIndex() < 0 && child.GetModules().sub.enabled)
            MarkSubEmitters(child, path);
    }
    path.pop_back();
}

void ParticleSystemManager::ScheduleUpdateJobs(float deltaTime, float unscaledDeltaTime, double now, float timeScale)
{
    frameDeltaTime = deltaTime;
    frameUnscaledDeltaTime = unscaledDeltaTime;
    // All marks are cleared before any is set. In one joint loop, a child listed after its parent
    // would lose the mark the parent had just given it.
    for (ParticleSystem* system : activeSystems)
        system->GetState().isSubEmitter = false;
    dynamic_array<ParticleSystem*> path(kMemTempAlloc);
    for (ParticleSystem* system : activeSystems)
        if (system->GetModules().sub.enabled)
            MarkSubEmitters(*system, path);
    dynamic_array<ParticleSystem*> roots(kMemTempAlloc);
    for (ParticleSystem* system : activeSystems)
        if (!system->GetState().isSubEmitter && system->IsActive())
            roots.push_back(system);
    if (!roots.empty())
        if (IPhysics* physics = GetIPhysics())
            physics->SyncTransformsIfAutoSync();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Runs even when there are no roots, so that the countdowns of listed systems advance every
    // frame. Without quality settings the shared budget is zero.
    AssignCollisionBudgets(quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0);
    // Geometry jobs may still be reading the particle arrays that the update jobs write, so they
    // are waited for before the first chain is prepared.
    SyncGeometryJobs();
    if (roots.empty())
        return;
    dynamic_array<UpdateJobData*> mainThread(kMemTempAlloc);
    {
        JobBatchDispatcher dispatcher(kScheduleJobsDefault, kMaxJobsPerBatch);
        for (ParticleSystem* root : roots)
            ScheduleUpdateJobChain(*root, dispatcher, now, deltaTime, unscaledDeltaTime, timeScale, mainThread);
        dispatcher.KickJobs();
    }
    // Chains that query the physics scene run here while the workers take the others: the scene's
    // queries are main-thread only, and their forces reach the bodies this frame.
    for (UpdateJobData* data : mainThread)
        ParticleSystem::UpdateJob(data);
}

ParticleSystemManager::UpdateJobData* ParticleSystemManager::CreateJobData(ParticleSystem& system, float delta)
{
    // The context views entries and the job list points into it, so the table must not grow once
    // it is filled here.
    UpdateJobData* data = ZELKO_NEW(UpdateJobData, kMemTempJobAlloc)(kMemTempJobAlloc);
    data->context.system = &system;
    data->context.deltaTime = delta;
    system.PrepareUpdateContext(data->context, data->entries);
    return data;
}

void ParticleSystemManager::AddSubEmittersToJobList(UpdateJobData& parent, int32_t depth, dynamic_array<JobListEntry>& list,
    dynamic_array<ParticleSystem*>& path, float deltaTime, float unscaledDeltaTime, float timeScale)
{
    path.push_back(parent.context.system);
    for (ParticleSystemSubEmitterEntry& entry : parent.entries)
    {
        ParticleSystem* child = entry.system;
        if (child == nullptr || IsOnPath(path, child))
            continue;
        // Met before in this chain: a shallower occurrence gives way to this deeper one, which
        // runs after more of its parents; an occurrence as deep or deeper stays.
        bool keep = true;
        for (JobListEntry& earlier : list)
        {
            if (earlier.system != child || earlier.data == nullptr)
                continue;
            // A new entry would sit at depth + 1, so this asks whether the earlier one is at least
            // that deep. With the child at depth 2 and a parent at depth 0 the earlier entry
            // stays; with both at depth 1 it gives way to a new one at depth 2.
            if (earlier.depth > depth)
            {
                entry.context = &earlier.data->context;
                keep = false;
                break;
            }
            if (earlier.referrer != nullptr)
                earlier.referrer->context = nullptr;
            ZELKO_DELETE(earlier.data, kMemTempJobAlloc);
        }
        if (!keep)
            continue;
        UpdateJobData* data = CreateJobData(*child, SystemDelta(*child, deltaTime, unscaledDeltaTime, timeScale));
        entry.context = &data->context;
        // The address of entry is kept so that a later, deeper find of the same child can take the
        // context back from this parent.
        list.push_back(JobListEntry{child, data, parent.context.system, &entry, depth + 1});
        // Descending at once puts the child's own sub-emitters behind it in the list, the order
        // ScheduleUpdateJobChain relies on for its fences.
        AddSubEmittersToJobList(*data, depth + 1, list, path, deltaTime, unscaledDeltaTime, timeScale);
    }
    path.pop_back();
}

void ParticleSystemManager::ScheduleUpdateJobChain(ParticleSystem& root, JobBatchDispatcher& dispatcher, double now, float deltaTime,
    float unscaledDeltaTime, float timeScale, dynamic_array<UpdateJobData*>& mainThread)
{
    dynamic_array<JobListEntry> list(kMemTempAlloc);
    dynamic_array<ParticleSystem*> path(kMemTempAlloc);
    UpdateJobData* rootData = CreateJobData(root, SystemDelta(root, deltaTime, unscaledDeltaTime, timeScale));
    list.push_back(JobListEntry{&root, rootData, nullptr, nullptr, 0});
    AddSubEmittersToJobList(*rootData, 0, list, path, deltaTime, unscaledDeltaTime, timeScale);
    // One system of the chain that collides with the world or tests triggers keeps the whole
    // chain on the main thread, in its order, parents before their sub-emitters.
    bool onMainThread = false;
    // Settled over the whole list before anything is scheduled, since a colliding system at the
    // very end must still keep the root on this thread.
    for (const JobListEntry& item : list)
        onMainThread = onMainThread || (item.data != nullptr && item.system->MustFinishBeforeForces());
    for (size_t i = 0; i < list.size(); ++i)
    {
        JobListEntry& item = list[i];
        if (item.data == nullptr)
            continue;
        ParticleSystem& system = *item.system;
        if (i > 0)
        {
            // Entry 0 is the root and keeps its own playback. The others are started as
            // sub-emitters with their own emission stopped as of now.
            system.StartAsSubEmitter();
            system.GetState().stopEmitting = true;
            system.GetState().stopTime = now;
        }
        for (const ParticleSystemSubEmitterEntry& entry : item.data->entries)
        {
            ParticleSystem* child = entry.system;
            if (child == nullptr || !child->IsUpdatePending())
                continue;
            ErrorStringObject("Sub-emitters must be children of the system that spawns them", system.GetInstanceID());
            child->SetUpdatePending(false);
            SyncFence(child->GetUpdateFence());
        }
        // The parent stands earlier in the list, so on the workers its fence is already that of
        // this frame's job. A root gets an empty fence and waits for nothing.
        const JobFence dependency = item.parent != nullptr ? item.parent->GetUpdateFence() : JobFence();
        system.SetUpdatePending(true);
        if (onMainThread)
            mainThread.push_back(item.data);
        else
            dispatcher.ScheduleJobDepends(system.GetUpdateFence(), &ParticleSystem::UpdateJob, item.data, dependency);
    }
}

void ParticleSystemManager::AssignCollisionBudgets(int32_t budget)
{
    // Frames skipped between queries by quality: high and medium query every frame, low every fifth.
    static const int32_t kSkipFrames[3] = {0, 0, 4};
    dynamic_array<ParticleSystem*> shared(kMemTempAlloc);
    for (ParticleSystem* system : activeSystems)
    {
        const CollisionModule& collision = system->GetModules().collision;
        const int32_t q = collision.quality;
        if (q != system->CollisionQuality())
        {
            system->CollisionQuality() = q;
            // Values outside 0 to 2 skip no frames. A change of quality restarts the wait, so a
            // system switched to low begins at 4.
            const int32_t skip = q >= 0 && q < 3 ? kSkipFrames[q] : 0;
            system->CollisionSkipFrames() = skip;
            system->CollisionSkipCountdown() = skip;
        }
        system->SetRayBudget(0);
        int32_t& countdown = system->CollisionSkipCountdown();
        if (system->QueriesWorldCollisionThisFrame())
        {
            if (q == 0)
                system->SetRayBudget(system->GetParticleCount());
            else
                shared.push_back(system);
        }
        // Moved after the query test, so the test sees this frame's value. At low quality it runs
        // 4, 3, 2, 1, 0 and is then reloaded with 4, a period of five frames.
        if (countdown != 0)
            --countdown;
        else
            countdown = system->CollisionSkipFrames();
    }
    if (shared.empty())
        return;
    int64_t left = std::max(budget, 0);
    // The division may round down to zero: a budget of 2 over three systems grants nothing in the
    // first round, and the second gives both rays to the first system if it has two particles.
    const int64_t share = std::max<int64_t>(left / int64_t(shared.size()), 0);
    for (ParticleSystem* system : shared)
    {
        const int64_t grant = std::min<int64_t>(share, system->GetParticleCount());
        system->SetRayBudget(grant);
        left = std::max<int64_t>(left - grant, 0);
    }
    // What the first systems could not take goes to the later ones.
    for (ParticleSystem* system : shared)
    {
        // With a budget of 100 and particle counts of 10, 50 and 60 the share is 33, and the first
        // round grants 10, 33 and 33, leaving 24. This round adds 0, 17 and 7, which ends at 10,
        // 50 and 40.
        const int64_t more = std::min<int64_t>(system->GetParticleCount() - system->GetRayBudget(), left);
        system->SetRayBudget(system->GetRayBudget() + more);
        left -= more;
    }
}

void ParticleSystemManager::FlushCollisionForces()
{
    IRaycast* raycast = GetIRaycast();
    for (ParticleSystem* system : activeSystems)
    {
        dynamic_array<ParticleForceRecord>& batch = system->GetRaycastBatch();
        if (batch.empty())
            continue;
        // Bodies of the 2D scene have no interface in this program: their pushes are dropped.
        if (raycast != nullptr && system->GetModules().collision.collisionMode != 1)
            raycast->ApplyParticleCollisionForces(batch);
        // Cleared whether or not the batch was applied; otherwise old pushes would pile up and
        // reach the bodies in a later frame.
        batch.clear();
    }
}

void ParticleSystemManager::SyncGeometryJobs()
{
    uint32_t* cpuFences[3] = {&particleGeometryCPUFence, &trailGeometryCPUFence, &instancedGeometryCPUFence};
    for (uint32_t* fence : cpuFences)
    {
        // Zero stands for no fence. The value is reset even without a device, so a stale number is
        // not waited on later.
        if (*fence != 0 && IsGfxDevicePresent())
            GetGfxDevice().WaitOnCPUFence(*fence);
        *fence = 0;
    }
    SyncFence(particleGeometryFence);
    SyncFence(trailGeometryFence);
    for (JobFence& fence : instancedGeometryFences)
        SyncFence(fence);
    // StoreInstancedGeometryFence only appends, so without this the list would grow with every
    // render.
    instancedGeometryFences.clear();
}

void SyncParticleGeometryJobs()
{
    if (s_Manager != nullptr)
        s_Manager->SyncGeometryJobs();
}

void ParticleSystemManager::GeometryJobCallback(const void* renderers, int count, void* view)
{
    ParticleSystemRenderer::ScheduleFrameGeometry(renderers, count, view);
}

void ParticleSystemManager::StoreParticleGeometryFence(const JobFence& fence, void*)
{
    if (s_Manager != nullptr)
        s_Manager->particleGeometryFence = fence;
}

void ParticleSystemManager::StoreTrailGeometryFence(const JobFence& fence, void*)
{
    if (s_Manager != nullptr)
        s_Manager->trailGeometryFence = fence;
}

void ParticleSystemManager::StoreInstancedGeometryFence(const JobFence& fence, void*)
{
    if (s_Manager != nullptr)
        s_Manager->instancedGeometryFences.push_back(fence);
}

void ParticleSystemManager::EndUpdateAll()
{
    dynamic_array<ParticleSystem*> walk(kMemTempAlloc);
    walk.assign(activeSystems.begin(), activeSystems.end());
    for (ParticleSystem* system : walk)
    {
        // Tested before any member is touched. A system listed after the copy was made is not
        // visited until the next frame's end.
        if (!IsListed(system))
            continue;
        system->SyncJobs(false);
        // The particles moved: culling needs the renderer's new box.
        if (ParticleSystemRenderer* renderer = system->GetGameObjectPtr() != nullptr ? system->GetGameObject().QueryComponent<ParticleSystemRenderer>() : nullptr)
            renderer->RequestBoundsUpdate();
        // The list is asked again, first in the condition, in case the steps since the last test
        // took the system off it. A stopped system with live particles fails the count test and
        // stays listed until a later frame finds it empty.
        if (IsListed(system) && system->IsActive() && system->GetState().stopEmitting && system->GetParticleCount() == 0)
            system->FinishStopped(*this);
    }
}

void ParticlesModule::SyncAll()
{
    ParticleSystem::SyncAll();
}

void ParticlesModule::Create()
{
    SetIParticleSystem(ZELKO_NEW_ALIGNED(ParticlesModule, kMemParticles, 16)());
}

void ParticlesModule::Destroy()
{
    IParticleSystem* module = GetIParticleSystem();
    if (module == nullptr)
        return;
    // Taken out before it is freed, so that GetIParticleSystem does not hand out a deleted module.
    // A second Destroy finds null and returns.
    SetIParticleSystem(nullptr);
    ZELKO_DELETE(module, kMemParticles);
}

namespace
{
void NoParticleModuleCallback()
{
}
}

// Replaces the empty registration the static module list carries for a program without particles.
void RegisterParticleSystemModule()
{
    GetModuleRegistry().RegisterModule(&GetParticleSystemModuleRuntimeTypes(), &NoParticleModuleCallback, &ParticlesModule::Create,
        &ParticlesModule::Destroy);
}
