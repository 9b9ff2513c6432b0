#pragma once
#include <cstdint>
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Utilities/DynamicArray.h"

// The particle systems that need frame updates, the generator that gives automatic seeds and the
// fences of the frame's particle geometry work. A system is listed from Play (or from loading
// while it waits to play on awake) until the frame end finds it stopped with no particle left;
// its m_ManagerIndex is its slot. The frame's first step prepares every listed system on the main
// thread and schedules one update job per system on the job workers, each sub-emitter behind its
// parent (a chain with a system that queries the physics scene runs on the main thread instead,
// before the frame's pushes on bodies are applied); the frame end waits for each job, finishes the system and applies the stop actions,
// walking a copy of the list so that scripts a stop action runs may play, stop or destroy systems
// meanwhile. One per engine, made and dropped with it. Main thread; only the jobs run elsewhere,
// each on its own system.
class ParticleSystemManager
{
public:
    // What one update job owns: the context it steps by and the sub-emitter table the context
    // views. Made on the main thread, freed by the job.
    struct UpdateJobData
    {
        explicit UpdateJobData(MemLabelId label) : entries(label) {}
        ParticleSystemUpdateContext context{};
        dynamic_array<ParticleSystemSubEmitterEntry> entries;
    };

    dynamic_array<ParticleSystem*> activeSystems;
    // The fences of the geometry batches the last camera render scheduled (job fences, then the
    // device's CPU fences); particle data may change only after they completed.
    JobFence particleGeometryFence;
    JobFence trailGeometryFence;
    uint32_t particleGeometryCPUFence = 0;
    uint32_t trailGeometryCPUFence = 0;
    // The instanced mesh jobs, one fence each.
    dynamic_array<JobFence> instancedGeometryFences;
    uint32_t instancedGeometryCPUFence = 0;
    // Seeded from the clock; a fixed run seed replaces that with SeedRandom.
    Rand random;
    // The deltas the last schedule read; a system synced after a frame of zero delta is not
    // finished.
    float frameDeltaTime = 0.0f;
    float frameUnscaledDeltaTime = 0.0f;

    explicit ParticleSystemManager(MemLabelId label);
    ~ParticleSystemManager();

    // Listing twice keeps one entry; removing takes the last entry into the freed slot.
    void AddSystem(ParticleSystem& system);
    void RemoveSystem(ParticleSystem& system);
    bool IsListed(const ParticleSystem* system) const;
    void SeedRandom(uint32_t seed) { random.SetSeed(seed); }

    // The frame's first step: UpdateMainThreadSystems, ScheduleUpdateJobs, FlushCollisionForces.
    // now is the game time sub-emitters take as their stop time.
    void BeginUpdateAll(float deltaTime, float unscaledDeltaTime, double now);
    void UpdateMainThreadSystems();
    void ScheduleUpdateJobs(float deltaTime, float unscaledDeltaTime, double now, float timeScale);
    // Each sub-emitter of system (and of those below it that are not listed themselves) is driven
    // by its parent this frame. A walk stops at systems already on its path, so a cycle ends.
    static void MarkSubEmitters(ParticleSystem& system, dynamic_array<ParticleSystem*>& path);
    // The rays each system may cast this frame: a high-quality system its particle count, the
    // medium and low ones the quality level's budget shared in list order; low quality queries
    // one frame in five.
    void AssignCollisionBudgets(int32_t budget);
    // The pushes the jobs queued for rigid bodies go to the raycast interface, once per frame.
    void FlushCollisionForces();
    // Waits until the geometry jobs of the last camera render no longer read particle data: the
    // device's CPU fences, then the job fences, which are cleared. Before particles change and
    // before scripts write them.
    void SyncGeometryJobs();
    // Every listed system waited for and finished, then the stop step of those stopped with no
    // particle left. A system no longer listed when its turn comes is skipped.
    void EndUpdateAll();
    // Both steps at once, for updates outside the player loop (tests drive frames so).
    void UpdateAllImmediate(float deltaTime, float unscaledDeltaTime, double now);

    // The particle renderers' callback of camera renders, registered while the manager lives: it
    // forwards to the renderer's geometry planning.
    static void GeometryJobCallback(const void* renderers, int count, void* view);
    // Told the fences of the batches just scheduled.
    static void StoreParticleGeometryFence(const JobFence& fence, void* batch);
    static void StoreTrailGeometryFence(const JobFence& fence, void* batch);
    static void StoreInstancedGeometryFence(const JobFence& fence, void* record);

private:
    // One root's job list: the root, then its sub-emitters depth first, each behind its parent.
    struct JobListEntry
    {
        ParticleSystem* system;
        UpdateJobData* data;
        ParticleSystem* parent;
        ParticleSystemSubEmitterEntry* referrer;
        int32_t depth;
    };
    UpdateJobData* CreateJobData(ParticleSystem& system, float delta);
    void AddSubEmittersToJobList(UpdateJobData& parent, int32_t depth, dynamic_array<JobListEntry>& list, dynamic_array<ParticleSystem*>& path,
        float deltaTime, float unscaledDeltaTime, float timeScale);
    void ScheduleUpdateJobChain(ParticleSystem& root, class JobBatchDispatcher& dispatcher, double now, float deltaTime, float unscaledDeltaTime,
        float timeScale, dynamic_array<UpdateJobData*>& mainThread);
};

// Null before the engine made it or after it dropped it.
ParticleSystemManager* GetParticleSystemManagerPtr();

// The manager's SyncGeometryJobs; nothing before the engine made it.
void SyncParticleGeometryJobs();

// The particle module's interface object: installed as the engine's IParticleSystem by Create
// (the module registry's create callbacks), removed and freed by Destroy. No state of its own.
class ParticlesModule : public IParticleSystem
{
public:
    void SyncAll() override;
    static void Create();
    static void Destroy();
};
