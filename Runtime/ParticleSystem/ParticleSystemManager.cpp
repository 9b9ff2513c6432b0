#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include <algorithm>
#include <ctime>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"

namespace
{
ParticleSystemManager* s_Manager = nullptr;

void ParticleSystemEndUpdateAll()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        s_Manager->EndUpdateAll(0.0f, 0.0f);
    else
        s_Manager->EndUpdateAll(time->GetDeltaTime(), time->GetActiveChannel().unscaledDeltaTime);
}

void CreateManager(void*)
{
    s_Manager = ZELKO_NEW(ParticleSystemManager, kMemManager)(kMemManager);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateParticleSystemEndUpdateAll, &ParticleSystemEndUpdateAll);
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererParticleSystem].Register(&ParticleSystemManager::GeometryJobCallback);
}

void DestroyManager(void*)
{
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererParticleSystem].Unregister(&ParticleSystemManager::GeometryJobCallback);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateParticleSystemEndUpdateAll, nullptr);
    // The geometry jobs finish before the manager and the fences that track them go.
    SyncParticleGeometryJobs();
    ZELKO_DELETE(s_Manager, kMemManager);
    s_Manager = nullptr;
}

InitCleanupRegistry::Node s_Node;
RegisterInitCleanup s_Registration(s_Node, &CreateManager, &DestroyManager, 0);
}

ParticleSystemManager* GetParticleSystemManagerPtr()
{
    return s_Manager;
}

ParticleSystemManager::ParticleSystemManager(MemLabelId label) : activeSystems(label), random(uint32_t(time(nullptr)))
{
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
    ParticleSystem* last = activeSystems.back();
    activeSystems[size_t(index)] = last;
    last->SetManagerIndex(index);
    activeSystems.pop_back();
    system.SetManagerIndex(-1);
}

bool ParticleSystemManager::IsListed(const ParticleSystem* system) const
{
    // By address alone: a system destroyed during the walk left the list and may be freed.
    return std::find(activeSystems.begin(), activeSystems.end(), system) != activeSystems.end();
}

void SyncParticleGeometryJobs()
{
    if (s_Manager == nullptr)
        return;
    uint32_t* cpuFences[2] = {&s_Manager->particleGeometryCPUFence, &s_Manager->trailGeometryCPUFence};
    for (uint32_t* fence : cpuFences)
    {
        if (*fence != 0 && IsGfxDevicePresent())
            GetGfxDevice().WaitOnCPUFence(*fence);
        *fence = 0;
    }
    SyncFence(s_Manager->particleGeometryFence);
    SyncFence(s_Manager->trailGeometryFence);
}

void ParticleSystemManager::EndUpdateAll(float deltaTime, float unscaledDeltaTime)
{
    SyncParticleGeometryJobs();
    dynamic_array<ParticleSystem*> walk(kMemTempAlloc);
    walk.assign(activeSystems.begin(), activeSystems.end());
    for (ParticleSystem* system : walk)
    {
        if (!IsListed(system) || !system->IsActive())
            continue;
        system->UpdateFrame(system->GetSettings().useUnscaledTime ? unscaledDeltaTime : deltaTime);
    }
    for (ParticleSystem* system : walk)
        if (IsListed(system) && system->IsActive() && system->GetState().stopEmitting && system->GetParticleCount() == 0)
            system->FinishStopped(*this);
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
