#pragma once
#include <cstdint>
#include "Runtime/Math/Rand.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

class ParticleSystem;

// The particle systems that need frame updates, and the generator that gives automatic seeds. A
// system is listed from Play (or from loading while it waits to play on awake) until the frame end
// finds it stopped with no particle left; its m_ManagerIndex is its slot. The frame end runs on
// the main thread and walks a copy of the list, so that scripts a stop action runs may play, stop
// or destroy systems meanwhile. One per engine, made and dropped with it. Main thread.
class ParticleSystemManager
{
public:
    dynamic_array<ParticleSystem*> activeSystems;
    // Seeded from the clock; a fixed run seed replaces that with SeedRandom.
    Rand random;
    // The fences of the geometry batches the last camera render scheduled (job fences, then the
    // device's CPU fences); particle data may change only after they completed.
    JobFence particleGeometryFence;
    JobFence trailGeometryFence;
    uint32_t particleGeometryCPUFence = 0;
    uint32_t trailGeometryCPUFence = 0;

    explicit ParticleSystemManager(MemLabelId label);

    // Listing twice keeps one entry; removing takes the last entry into the freed slot.
    void AddSystem(ParticleSystem& system);
    void RemoveSystem(ParticleSystem& system);
    bool IsListed(const ParticleSystem* system) const;
    void SeedRandom(uint32_t seed) { random.SetSeed(seed); }

    // The frame's update of every listed system whose object is active (its matrices, then one
    // update by the delta of the clock it reads), then the stop step of those stopped with no
    // particle left. A system no longer listed when its turn comes is skipped.
    void EndUpdateAll(float deltaTime, float unscaledDeltaTime);

    // The particle renderers' callback of camera renders, registered while the manager lives: it
    // forwards to the renderer's geometry planning.
    static void GeometryJobCallback(const void* renderers, int count, void* view);
    // Told the fences of the batches just scheduled.
    static void StoreParticleGeometryFence(const JobFence& fence, void* batch);
    static void StoreTrailGeometryFence(const JobFence& fence, void* batch);
};

// Null before the engine made it or after it dropped it.
ParticleSystemManager* GetParticleSystemManagerPtr();

// Waits until the geometry jobs of the last camera render no longer read particle data: the
// device's CPU fences, then the job fences, which are cleared. Main thread; nothing without them.
void SyncParticleGeometryJobs();
