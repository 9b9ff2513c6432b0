/*
 * Runs realtime GI on the main thread around a single module-owned manager, which is published on
 * creation and unpublished before it is deleted. Each frame the player-loop step calls Update,
 * which renders queued system materials, sends environment, lights and worker properties, applies
 * rendered albedo, runs the kit and uploads the atlas textures the kit marked dirty. Albedo
 * travels through two sorted GUID queues: a successful render moves a system from the render queue
 * to the apply queue, and a successful apply takes it out. The update manager has to exist before
 * Update does any work; a change of thread count, irradiance format or lightmaps mode replaces it
 * and adds the loaded data again. The kit's threads share update counters, atlas flags and use
 * counts with this code, so the order of flushes, atomic reads and releases matters throughout.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include <algorithm>
#include <chrono>
#include <cstring>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/GIWorkerCommands.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/GIInputHashes.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/GI/GIMetaPass.h"
#include "Runtime/GI/GISkybox.h"
#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace gikit;

// Element 0 is rewritten by SelectIrradianceFormat. A running manager picks up the new value
// through NeedsUpdateManagerRecreation, which compares it with the format its update manager was
// made for.
int32_t irradianceTextureFormat[2] = {22, 4};

namespace
{
// Non-null from CreateEnlightenRuntimeManager until DestroyEnlightenRuntimeManager. The module
// functions test it, so they may be called before creation or after destruction.
EnlightenRuntimeManager* s_EnlightenManager = nullptr;

// The albedo render queue's frame counters: the pending count the previous frame saw and the
// frames in a row in which the queue did not empty.
size_t s_PreviousAlbedoRenderCount = 0;
int32_t s_UnfinishedAlbedoFrames = 0;

// Both budgets are 8 ms, one counted in milliseconds and the other in nanoseconds. They are tested
// after a system has been handled, so a slow system can overrun them, but a non-empty queue gets
// at least one attempt.
constexpr int32_t kAlbedoBudgetMs = 8;
constexpr int64_t kAlbedoApplyBudgetNs = 8000000;

// The steady clock is monotonic, so a change of the system time cannot stretch or cut short a
// frame's albedo budget.
int64_t ElapsedNanoseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

const EnlightenSceneMapping& ActiveSceneMapping()
{
    // A function-local static, because the function returns a reference: callers can keep it for
    // the length of their work even when no LightmapSettings exists.
    static const EnlightenSceneMapping kEmpty;
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetEnlightenSceneMapping() : kEmpty;
}

int32_t ActiveLightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightmapsMode() : 0;
}

// Plain functions with an owner pointer, as GIDataCacheLookup takes them. The manager's
// constructor passes its own address as the owner, which makes the cast back valid.
bool FindKitSystemOfCache(void* owner, const Hash128& hash)
{
    return static_cast<EnlightenRuntimeManager*>(owner)->FindKitSystem(hash);
}
bool FindKitProbeSetOfCache(void* owner, const Hash128& hash)
{
    return static_cast<EnlightenRuntimeManager*>(owner)->FindKitProbeSet(hash);
}

// Keeps a queue ordered by GUID and free of duplicates, so a system queued several times in one
// frame is handled once. With {A, C} queued, adding B gives {A, B, C}, and adding B again changes
// nothing. Work is therefore taken in GUID order, not in order of arrival.
void InsertSortedUnique(dynamic_array<Geo::GeoGuid>& queue, const Geo::GeoGuid& guid)
{
    Geo::GeoGuid* place = std::lower_bound(queue.begin(), queue.end(), guid);
    // lower_bound answers end() for an empty queue or a GUID above the last one, so end() must be
    // ruled out before the element is read. Inserting at end() then appends.
    if (place != queue.end() && *place == guid)
        return;
    queue.insert(place, guid);
}

// Relies on the order InsertSortedUnique keeps. A GUID that is not queued is left alone, without
// an error.
void EraseSorted(dynamic_array<Geo::GeoGuid>& queue, const Geo::GeoGuid& guid)
{
    Geo::GeoGuid* place = std::lower_bound(queue.begin(), queue.end(), guid);
    if (place != queue.end() && *place == guid)
        queue.erase(place);
}

// The kit's call that sets one system's update counter, as a parameter command.
typedef Enlighten::SetParameterCommand<Enlighten::BaseSystem, int32_t> SetSystemCounterCommand;
void SetSystemUpdateCounter(Enlighten::BaseSystem* system, const int32_t& counter)
{
    system->m_UpdateCounter = counter;
}

// Registered at load; the cleanup also runs in hosts that never reach the engine's cleanup (tests),
// so the manager never outlives the memory manager.
InitCleanupRegistry::Node s_EnlightenNode;
void InitializeEnlightenModule(void*)
{
    CreateEnlightenRuntimeManager();
}
void CleanupEnlightenModule(void*)
{
    // Does nothing if the shutdown callback has already destroyed the manager, so both cleanup
    // routes may run in either order.
    DestroyEnlightenRuntimeManager(0);
}
RegisterInitCleanup s_EnlightenRegistration(s_EnlightenNode, &InitializeEnlightenModule, &CleanupEnlightenModule, 0);
} // namespace

Geo::GeoGuid GuidFromHash(const Hash128& hash)
{
    Geo::GeoGuid guid;
    // Copies bytes instead of casting the pointer, which avoids any alignment or aliasing
    // assumption between the two types. HashFromGuid is the exact inverse, so a round trip keeps
    // the value.
    std::memcpy(&guid, hash.bytes, sizeof(guid));
    return guid;
}

Hash128 HashFromGuid(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    std::memcpy(hash.bytes, &guid, sizeof(guid));
    return hash;
}

const EnlightenSceneMapping& GetActiveGISceneMapping()
{
    return ActiveSceneMapping();
}

// ---- The module ----

namespace
{
// The lights' falloff source while the manager exists: its table with the caller's reference.
SharedLightData::ZelkoInputLightFalloffTable* AcquireManagerLightFalloffTable()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (manager == nullptr)
        return nullptr;
    SharedLightData::ZelkoInputLightFalloffTable* table = manager->GetLightFalloffTable();
    // Taken while the manager still holds its own reference, so the count cannot reach zero in
    // between. The caller owes one Release.
    table->AddRef();
    return table;
}
}

void CreateEnlightenRuntimeManager()
{
    if (s_EnlightenManager != nullptr)
        return;
    // The kit's allocator is the services' (GI label, any alignment), installed once for the process.
    InstallGIKitServices();
    // Constructed after the kit services are installed and published through SetIEnlighten only
    // once complete, so a user of the interface never sees a half-built manager.
    s_EnlightenManager = ZELKO_NEW_ALIGNED(EnlightenRuntimeManager, kMemGI, 16)();
    SetIEnlighten(s_EnlightenManager);
    SharedLightData::SetLightFalloffTableSource(&AcquireManagerLightFalloffTable);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The test keeps a second creation in the same process from registering the callback twice,
    // which would leave one entry behind when destruction unregisters it once.
    if (!callbacks.shutdownBegin.IsRegistered(&DestroyEnlightenRuntimeManager))
        callbacks.shutdownBegin.Register(&DestroyEnlightenRuntimeManager);
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateEnlightenRuntimeUpdate, &EnlightenRuntimeUpdateStep);
    if (!callbacks.graphicsCapsReady.IsRegistered(&SelectIrradianceFormat))
        callbacks.graphicsCapsReady.Register(&SelectIrradianceFormat);
}

void DestroyEnlightenRuntimeManager(int)
{
    if (s_EnlightenManager == nullptr)
        return;
    // Interface, falloff source and module pointer are cleared before the delete. Code reached
    // from the destructor that asks for the manager gets null instead of an object being torn
    // down.
    SetIEnlighten(nullptr);
    SharedLightData::SetLightFalloffTableSource(nullptr);
    EnlightenRuntimeManager* manager = s_EnlightenManager;
    s_EnlightenManager = nullptr;
    ZELKO_DELETE(manager, kMemGI);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (callbacks.graphicsCapsReady.IsRegistered(&SelectIrradianceFormat))
        callbacks.graphicsCapsReady.Unregister(&SelectIrradianceFormat);
    if (callbacks.shutdownBegin.IsRegistered(&DestroyEnlightenRuntimeManager))
        callbacks.shutdownBegin.Unregister(&DestroyEnlightenRuntimeManager);
    // The slot is emptied only while it still holds this module's step, so a step someone else
    // installed there in the meantime survives.
    if (GetPlayerLoopSystemTable().updateSlots[kPlayerLoopPostLateUpdateEnlightenRuntimeUpdate] == &EnlightenRuntimeUpdateStep)
        InstallPlayerLoopStep(kPlayerLoopPostLateUpdateEnlightenRuntimeUpdate, nullptr);
}

void EnlightenRuntimeUpdateStep()
{
    if (s_EnlightenManager != nullptr)
        s_EnlightenManager->Update();
}

void SelectIrradianceFormat()
{
    // Only the irradiance entry is chosen here; the directionality entry keeps its 4.
    // CreateUpdateManager later turns 22 into the kit's output format 5 and anything else into 6.
    irradianceTextureFormat[0] = GraphicsCaps::Instance().IsFormatSupported(73, 0) ? 22 : 4;
}

bool IsEnlightenRuntimeCreated()
{
    return s_EnlightenManager != nullptr;
}

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return s_EnlightenManager;
}

void EnlightenRuntimeManager::ResetAlbedoFrameCounters()
{
    s_PreviousAlbedoRenderCount = 0;
    s_UnfinishedAlbedoFrames = 0;
}

// ---- The manager ----

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_DataCache(GIDataCacheLookup{this, &FindKitSystemOfCache, &FindKitProbeSetOfCache}), m_ProcessorCount(::GetProcessorCount())
{
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // LightProbes is detached from the realtime coefficients first, before the manager's probe
    // output goes away with its other members. Clear follows while the update manager still
    // exists, since the removals are sent through it.
    if (LightProbes* probes = GetLightProbes())
        probes->SetRealtimeCoefficients(nullptr);
    Clear();
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    if (m_EnvironmentValues != nullptr)
        ZELKO_FREE(kMemGI, m_EnvironmentValues);
    m_EnvironmentValues = nullptr;
    // Lights holding the table keep it until their last release.
    if (SharedLightData::ZelkoInputLightFalloffTable* table = m_LightFalloffTable.exchange(nullptr))
        table->Release();
}

bool EnlightenRuntimeManager::AtlasHashLess(const Hash128& a, const Hash128& b)
{
    // A strict ordering for the atlas map: the first 64-bit half decides and the second breaks
    // ties. (1, 9) comes before (2, 0), and (2, 0) before (2, 5).
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

void EnlightenRuntimeManager::FlushUpdateManager()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
}

void EnlightenRuntimeManager::Clear()
{
    // Both purges come before the removals, while the key maps and the kit still hold their
    // objects. The lookups handed to the cache, FindKitSystem and FindKitProbeSet, answer from
    // exactly those.
    m_DataCache.PurgeSystemsUnknownToManager();
    m_DataCache.PurgeProbeSetsUnknownToManager();
    RemoveAllSystemsAndProbeSets(true);
    // A worker not yet threaded ran the removals at once; a threaded one runs them with one more
    // pass, and the removed systems give their atlas uses back as it destroys them.
    if (m_UpdateManager != nullptr && m_UpdateManager->GetWorker()->IsThreaded())
    {
        m_UpdateManager->Update();
        m_UpdateManager->FlushCommands();
    }
    m_PendingAlbedoRenders.clear();
    m_PendingAlbedoApplies.clear();
    // Has to follow the extra pass and flush above: until then a worker may still be destroying
    // systems that refer to these atlas records.
    ReleaseAllAtlasTextures();
    m_LightRecords.Clear();
    m_LightRecordsFollowKeyCache = false;
    m_EnvironmentHash = Hash128();
}

void EnlightenRuntimeManager::RemoveAllSystemsAndProbeSets(bool unload)
{
    // An empty wanted set makes the two syncs below treat whatever the kit holds as no longer
    // needed, so removal shares its path with normal scene changes.
    HashedSortedMap<EnlightenSystemKey> none;
    SyncSystems(none, unload, ActiveSceneMapping());
    const ProbeSetIndexMap noIndex(kMemTempAlloc);
    SyncProbeSets(none, unload, noIndex);
}

// Reports whether the results are complete and uploaded. One system with invalid input lighting,
// or one existing atlas texture that is dirty or not yet valid, makes it false; with no systems it
// is true.
bool EnlightenRuntimeManager::AreOutputsReady()
{
    for (const auto& entry : m_SystemObjects)
    {
        const AtlasedSystem* system = entry.second;
        if (system->GetInputLighting() != nullptr && !system->IsInputLightingValid())
            return false;
        const AtlasTextures* atlas = system->atlas;
        if (atlas == nullptr)
            continue;
        for (int32_t j = 0; j < 3; ++j)
        {
            // In lightmaps mode 0 output 1 is not waited for. The mode tested is the one the
            // update manager was made with, not the one the settings ask for now.
            if (j == 1 && m_LightmapsModeInUse == 0)
                continue;
            // A texture that does not exist cannot become ready, so it is passed over; waiting for
            // it would hold the answer at false.
            if (dynamic_pptr_cast<Texture2D>(Object::IDToPointer(atlas->textureIDs[j])) == nullptr)
                continue;
            // Dirty means the kit wrote pixels that UploadDirtyAtlasTextures has not handled yet.
            // The acquire load comes first so that the relaxed read of the valid flag sees what
            // was written before dirty was published.
            if (atlas->dirty[j].load(std::memory_order_acquire) || !atlas->valid[j].load(std::memory_order_relaxed))
                return false;
        }
    }
    return true;
}

bool EnlightenRuntimeManager::FindKitSystem(const Hash128& dataHash)
{
    auto found = m_SystemKeys.Find(dataHash);
    // A key alone is not enough: the manager may list a system that the kit does not hold, for
    // example when there is no update manager. The data hash finds the key, and the key's GUID is
    // what the kit is asked for.
    return found != m_SystemKeys.end() && m_UpdateManager != nullptr && m_UpdateManager->FindSystem(found->guid) != nullptr;
}

bool EnlightenRuntimeManager::FindKitProbeSet(const Hash128& dataHash)
{
    auto found = m_ProbeSetKeys.Find(dataHash);
    return found != m_ProbeSetKeys.end() && m_UpdateManager != nullptr && m_UpdateManager->FindProbeSet(found->guid) != nullptr;
}

void EnlightenRuntimeManager::QueueAlbedoRender(const Geo::GeoGuid& guid)
{
    InsertSortedUnique(m_PendingAlbedoRenders, guid);
}

void EnlightenRuntimeManager::QueueAlbedoApply(const Geo::GeoGuid& guid)
{
    InsertSortedUnique(m_PendingAlbedoApplies, guid);
}

// ---- The frame ----

void EnlightenRuntimeManager::Update()
{
    if (!LightmapSettings::IsRealtimeGIEnabled(LightmapSettings::GetLightingSettingsForWrite()) || m_UpdateManager == nullptr)
        return;
    // Recreation is checked before the pause flag, so a changed format or mode takes effect even
    // while updates are paused. It can fail and leave no update manager, hence the second null
    // test below.
    if (NeedsUpdateManagerRecreation())
        CreateUpdateManager();
    if (m_UpdateManager == nullptr || m_Paused.load(std::memory_order_acquire))
        return;
    // Skips the frame while the worker still has its limit of updates queued, so passes do not
    // pile up. Synchronous mode goes on regardless because it flushes after each pass.
    if (m_UpdateManager->IsQueuedUpdateLimitReached() && !m_SynchronousMode)
        return;

    // While the render queue shrinks from frame to frame the rest waits; when it stops
    // shrinking the rest goes on every fifth frame.
    const size_t pendingRenders = m_PendingAlbedoRenders.size();
    // Both sizes are taken at the start of a frame, before any rendering. If one frame starts with
    // 12 pending and the next with 9, the queue is shrinking and the second frame returns early
    // unless it empties the queue. If it starts with 9 again, the frame returns only while the
    // unfinished count is below 5; at 5 the remaining steps run and the count restarts.
    const size_t previousRenders = s_PreviousAlbedoRenderCount;
    s_PreviousAlbedoRenderCount = pendingRenders;
    if (!ProcessAlbedoRenderQueue(kAlbedoBudgetMs, ActiveSceneMapping()))
    {
        ++s_UnfinishedAlbedoFrames;
        if (pendingRenders < previousRenders || s_UnfinishedAlbedoFrames < 5)
            return;
        s_UnfinishedAlbedoFrames = 0;
    }

    // Environment, lights and worker properties are sent before RunKitUpdate so that this frame's
    // pass already works with them.
    UpdateEnvironment();
    UpdateLights();
    UpdateWorkerProperties(false);

    if (!m_PendingAlbedoApplies.empty())
    {
        const auto start = std::chrono::steady_clock::now();
        while (!m_PendingAlbedoApplies.empty())
        {
            // A copy, not a reference: EraseSorted shifts the array, and a reference to element 0
            // would then name the next system.
            const Geo::GeoGuid guid = m_PendingAlbedoApplies[0];
            const bool applied = m_ApplyStepForTests != nullptr ? m_ApplyStepForTests(guid) : ApplyAlbedo(guid);
            if (!applied)
            {
                // A failure keeps its GUID in front and ends this frame's applies: retrying at
                // once would fail the same way for the rest of the budget.
                ErrorString("Failed to issue albedo update.");
                break;
            }
            EraseSorted(m_PendingAlbedoApplies, guid);
            if (ElapsedNanoseconds(start) >= kAlbedoApplyBudgetNs)
                break;
        }
        // The full update waits until the queue is empty, so a batch spread over several frames
        // triggers it once and not after each part.
        if (m_PendingAlbedoApplies.empty())
            m_UpdateManager->SetAllObjectsToFullUpdate();
        // Counts frames that tried to apply albedo, not systems: ten GUIDs handled in one frame
        // add 1.
        ++m_AlbedoUpdateCount;
    }

    RunKitUpdate();
    UploadDirtyAtlasTextures();

    bool probesChanged = false;
    for (auto& entry : m_ProbeSetObjects)
    {
        // The kit may raise the counter from its own threads in any frame. Comparing with the
        // value stored last time catches a change whichever frame it lands in, and several changed
        // probe sets still lead to a single callback.
        const int32_t counter = entry.second.probeSet->m_UpdateCounter.load(std::memory_order_acquire);
        if (counter != entry.second.lastUpdateCounter)
            probesChanged = true;
        entry.second.lastUpdateCounter = counter;
    }

    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        // Worker threads give uses back as they destroy systems. The acquire load makes their last
        // writes visible before the record is freed, and a record still in use is looked at again
        // next frame.
        if (it->second->useCount.load(std::memory_order_acquire) != 0)
        {
            ++it;
            continue;
        }
        AtlasTextures::Release(*it->second);
        AtlasTextures* record = it->second;
        ZELKO_DELETE(record, kMemGI);
        // erase returns the following entry, which is why the loop header does not advance the
        // iterator itself.
        it = m_AtlasTextures.erase(it);
    }

    if (probesChanged)
        GetGlobalCallbacks().lightProbesChanged.Invoke();
}

void EnlightenRuntimeManager::RunKitUpdate()
{
    if (!m_SynchronousMode)
    {
        m_UpdateManager->Update();
        return;
    }
    // The counters belong to the kit's systems, so each is set to 1 by a command sent to the
    // worker, not written directly from here.
    for (const auto& entry : m_SystemObjects)
        SendWorkerCommand(*m_UpdateManager, SetSystemCounterCommand(entry.first, 1, &SetSystemUpdateCounter));
    // Passes run one after another until no system has updates left. A pass that moves no counter
    // would repeat forever: it ends the loop with an error instead.
    dynamic_array<int32_t> previous(kMemTempAlloc);
    for (;;)
    {
        m_UpdateManager->Update();
        // The flush finishes the pass before the counters are read below. Without it the loop
        // could compare values a worker is still changing.
        m_UpdateManager->FlushCommands();
        if (m_SystemObjects.empty())
            break;
        dynamic_array<int32_t> counters(kMemTempAlloc);
        bool anyLeft = false;
        for (const auto& entry : m_SystemObjects)
        {
            counters.push_back(entry.second->m_UpdateCounter);
            anyLeft = anyLeft || entry.second->m_UpdateCounter > 0;
        }
        if (!anyLeft)
            break;
        // The first pass has nothing to compare with, so it cannot stop the loop this way. Both
        // arrays have one entry per system in the same order, since the loop does not change
        // m_SystemObjects. Counters of {0, 3} after two passes in a row stop it here, while {0, 0}
        // has already left through the test above.
        if (!previous.empty() && std::equal(previous.begin(), previous.end(), counters.begin()))
        {
            ErrorString("Realtime GI synchronous update stopped: a pass changed no system's update counter.");
            break;
        }
        previous = counters;
    }
}

void EnlightenRuntimeManager::UploadDirtyAtlasTextures()
{
    bool anyDirty = false;
    for (auto& entry : m_AtlasTextures)
    {
        AtlasTextures& atlas = *entry.second;
        for (int32_t k = 0; k < 3; ++k)
        {
            // The flag is cleared before the upload. If the kit writes again meanwhile, it sets
            // the flag anew and the next frame uploads once more; clearing afterwards would lose
            // that update.
            if (!atlas.dirty[k].exchange(false, std::memory_order_acq_rel))
                continue;
            anyDirty = true;
            if (Texture2D* texture = dynamic_pptr_cast<Texture2D>(Object::IDToPointer(atlas.textureIDs[k])))
                texture->Apply(false, false);
        }
    }
    if (anyDirty)
        ++m_OutputUpdateCount;
}

// ---- The update manager ----

bool EnlightenRuntimeManager::NeedsUpdateManagerRecreation()
{
    // Compares the three values CreateUpdateManager recorded with what the device and settings ask
    // for now. They are fixed when an update manager is made, so a difference calls for a new one.
    return ComputeWorkerThreadCount(m_ProcessorCount) != m_WorkerThreadCount || irradianceTextureFormat[0] != m_IrradianceFormatInUse ||
           ActiveLightmapsMode() != m_LightmapsModeInUse;
}

void EnlightenRuntimeManager::CreateUpdateManager()
{
    // Without unload the data stay in the cache, which lets SyncWithLoadedData add the same
    // systems and probe sets to the new update manager.
    RemoveAllSystemsAndProbeSets(false);
    if (m_UpdateManager != nullptr)
    {
        // Queued commands, including the removals just sent, are finished before the threads stop,
        // and the threads stop before the release, so no worker runs on a released manager.
        m_UpdateManager->FlushCommands();
        m_UpdateManager->StopThreads();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // The new update manager knows no lights, so the records are emptied to have them sent again.
    // The follow flag has to drop with them, because the key cache still lists last frame's
    // lights.
    m_LightRecords.Clear();
    m_LightRecordsFollowKeyCache = false;
    m_EnvironmentHash = Hash128();

    m_IrradianceFormatInUse = irradianceTextureFormat[0];
    m_LightmapsModeInUse = ActiveLightmapsMode();
    m_WorkerThreadCount = ComputeWorkerThreadCount(m_ProcessorCount);
    Enlighten::UpdateManagerProperties properties;
    properties.m_SolveType = m_LightmapsModeInUse;
    properties.m_IrradianceOutputFormat = m_IrradianceFormatInUse == 22 ? 5 : 6;
    properties.m_CubemapOutputFormat = 0;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_InputLightingPrecisionHint = 0;
    properties.m_UseEntireProbeSetSolver = false;
    properties.m_UseProbeSetLod = false;
    properties.m_WorkerThreadAffinity = -1;
    properties.m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerThreadCount);
    m_UpdateManager = HLRTManager::CreateFromProperties(properties);
    if (m_UpdateManager == nullptr)
    {
        // No manager was made to take over the thread group, so it is released here.
        properties.m_ThreadGroup->Release();
        ErrorString("Realtime GI: the update manager could not be made.");
        return;
    }
    // A new update manager starts from the kit's default worker properties.
    m_WorkerProperties = Enlighten::UpdateManagerWorkerProperties();
    // Forced, because the settings may equal the defaults just stored, and an unforced call would
    // then send nothing to the new manager.
    UpdateWorkerProperties(true);
    ProbeSetIndexMap indexMap(kMemTempAlloc);
    if (LightProbes* probes = GetLightProbes())
        BuildProbeSetIndexMap(probes->GetData(), indexMap);
    SyncWithLoadedData(indexMap);
}

void EnlightenRuntimeManager::UpdateWorkerProperties(bool force)
{
    float bounce = 1.0f, indirect = 1.0f, temporal = 1.0f;
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        settings->MakeSharedDataUnique();
        const GISettings& gi = settings->GetGISettings();
        bounce = gi.m_BounceScale;
        indirect = gi.m_IndirectOutputScale;
        temporal = gi.m_TemporalCoherenceThreshold;
    }
    Enlighten::UpdateManagerWorkerProperties& stored = m_WorkerProperties;
    // Exact comparison is intended: the values are copies of the settings, so an untouched setting
    // compares equal. Returning here also keeps the update counters below from being reset each
    // frame.
    if (!force && stored.m_BounceScale == bounce && stored.m_IndirectOutputScale == indirect && stored.m_TemporalCoherenceThreshold == temporal &&
        stored.m_MaxQueuedUpdates == kMaxQueuedUpdates)
        return;
    stored.m_MaxQueuedUpdates = kMaxQueuedUpdates;
    stored.m_IndirectOutputScale = indirect;
    stored.m_BounceScale = bounce;
    stored.m_TemporalCoherenceThreshold = temporal;
    stored.m_Value4 = 0.2f;
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->SetWorkerProperties(stored);
    m_UpdateManager->SetAllUpdateCounters(-1);
}

// ---- IEnlighten's other operations ----

void EnlightenRuntimeManager::QueueAlbedoRenderForAllSystems()
{
    for (const auto& entry : m_SystemObjects)
        InsertSortedUnique(m_PendingAlbedoRenders, entry.first);
}

bool EnlightenRuntimeManager::QueueAlbedoRenderForRenderer(int rendererInstanceID)
{
    const Hash128 system = ActiveSceneMapping().GetInputSystemHash(rendererInstanceID);
    // A renderer that belongs to no system has the default hash, and nothing is queued for it.
    if (system == Hash128())
        return false;
    InsertSortedUnique(m_PendingAlbedoRenders, GuidFromHash(system));
    return true;
}

bool EnlightenRuntimeManager::UpdateRendererEmissiveColor(Renderer* renderer, const ColorRGBAf& color)
{
    const EnlightenSceneMapping& mapping = ActiveSceneMapping();
    const EnlightenRendererInformation* info = mapping.GetRendererInformation(renderer != nullptr ? renderer->GetInstanceID() : 0);
    // The system index comes from stored scene data, so a negative or too large value is refused
    // before it is used to index the systems.
    if (info == nullptr || info->systemId < 0 || size_t(info->systemId) >= mapping.GetSystems().size())
        return false;
    const EnlightenSystemInformation& system = mapping.GetSystems()[size_t(info->systemId)];
    // Two hashes of the same system are in play: the radiosity hash finds the cached data, while
    // the input system hash is the GUID the queues and the kit use.
    RadiosityData* data = m_DataCache.FindSystemData(system.radiositySystemHash);
    if (!FastUpdateEmissiveColor(info->instanceHash, data, color))
        return false;
    // Goes straight to the apply queue, because FastUpdateEmissiveColor has already rebuilt the
    // emissive buffer and no material render is needed.
    InsertSortedUnique(m_PendingAlbedoApplies, GuidFromHash(system.inputSystemHash));
    return true;
}

void EnlightenRuntimeManager::InvalidateEnvironment()
{
    // Filled with ones, not set to the default hash. The default is also what GetEnvironmentHash
    // gives when there is no environment, so with it a needed removal would look already done.
    std::memset(m_EnvironmentHash.bytes, 0xff, sizeof(m_EnvironmentHash.bytes));
}

// ---- Albedo and environment ----

bool EnlightenRuntimeManager::ProcessAlbedoRenderQueue(int32_t budgetMs, const EnlightenSceneMapping& mapping)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        if (m_PendingAlbedoRenders.empty())
            return true;
        const Geo::GeoGuid guid = m_PendingAlbedoRenders[0];
        const bool rendered = m_RenderStepForTests != nullptr ? m_RenderStepForTests(guid) : RenderSystemMaterials(guid, mapping);
        // A failed render still leaves the queue, so one broken system cannot block those behind
        // it. Applies differ: there a failed GUID stays in front.
        if (rendered)
            InsertSortedUnique(m_PendingAlbedoApplies, guid);
        EraseSorted(m_PendingAlbedoRenders, guid);
        // The division drops fractions: 7,999,999 ns counts as 7 ms and goes on, 8,000,000 ns
        // stops. If the last system used up the budget, the answer is still true because the queue
        // is empty.
        if (ElapsedNanoseconds(start) / 1000000 >= budgetMs)
            return m_PendingAlbedoRenders.empty();
    }
}

bool EnlightenRuntimeManager::RenderSystemMaterials(const Geo::GeoGuid& guid, const EnlightenSceneMapping& mapping)
{
    auto found = m_SystemDataHashes.find(guid);
    // An unknown GUID is looked up under the default hash, and missing data ends the render with
    // false.
    RadiosityData* data = m_DataCache.FindSystemData(found != m_SystemDataHashes.end() ? found->second : Hash128());
    if (data == nullptr)
        return false;
    uint8_t* albedoTexture = data->GetAlbedoTextureData();
    uint8_t* emissiveTexture = data->GetEmissiveTextureData();
    Enlighten::AlbedoBuffer* albedoBuffer = data->GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* emissiveBuffer = data->GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    if (albedoTexture == nullptr || emissiveTexture == nullptr || albedoBuffer == nullptr || emissiveBuffer == nullptr || workspace == nullptr ||
        data->materialData == nullptr)
        return false;
    int32_t w = 0, h = 0;
    if (!data->GetAlbedoTextureSize(w, h) || w <= 0 || h <= 0)
        return false;

    // The system's renderers in mapping order, each with its scale-offset in the system.
    const int32_t systemIndex = mapping.FindSystemIndex(HashFromGuid(guid));
    // A system missing from the mapping gets a count of 0, and the passes below run with no
    // renderers.
    const EnlightenRendererInformation* infos = systemIndex >= 0 ? mapping.GetSystemRenderers(systemIndex) : nullptr;
    const uint32_t count = infos != nullptr ? mapping.GetSystemRendererCount(systemIndex) : 0;
    dynamic_array<GIMetaPassRenderer> records(kMemTempAlloc);
    records.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t id = infos[i].renderer.GetInstanceID();
        Object* object = Object::IDToPointer(id);
        // The exact type is compared, which is what justifies the static_cast. Any other object,
        // or one that no longer exists, is passed on as null.
        const BaseRenderer* renderer = object != nullptr && object->GetType() == MeshRenderer::GetTypeStatic() ? static_cast<MeshRenderer*>(object) : nullptr;
        const Vector4f st = GetDynamicLightmapST(renderer, infos[i]);
        records[i] = GIMetaPassRenderer{id, {st.x, st.y, st.z, st.w}, {1.0f, 1.0f, 0.0f, 0.0f}};
    }
    // The chart map is used only when it matches the doubled render size in both directions. For a
    // 64 by 32 albedo texture it has to be 128 by 64; otherwise the passes run without it.
    const int32_t* chartMap = data->ecmImage != nullptr && data->ecmImage->width == 2 * w && data->ecmImage->height == 2 * h
                                  ? reinterpret_cast<const int32_t*>(data->ecmImage->pixels)
                                  : nullptr;

    // Rendering goes to a temporary buffer so that a failed pass leaves the cached texture as it
    // was. A 64 by 32 system needs 8192 bytes here at four bytes a texel, and 16384 for emission
    // at eight.
    uint8_t* albedo = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, size_t(w) * size_t(h) * 4, 16));
    if (albedo == nullptr)
        return false;
    if (!RenderGIAlbedo(2 * w, 2 * h, records.data(), int(count), albedo, 1, 1, kGIMetaAlbedo, true, chartMap))
    {
        ZELKO_FREE(kMemTempAlloc, albedo);
        return false;
    }
    std::memcpy(albedoTexture, albedo, size_t(w) * size_t(h) * 4);
    ZELKO_FREE(kMemTempAlloc, albedo);

    uint16_t* emission = static_cast<uint16_t*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, size_t(w) * size_t(h) * 8, 16));
    if (emission == nullptr)
        return false;
    if (!RenderGIEmission(2 * w, 2 * h, records.data(), int(count), emission, 1, 1, kGIMetaRealtimeEmission, true, chartMap))
    {
        ZELKO_FREE(kMemTempAlloc, emission);
        return false;
    }
    std::memcpy(emissiveTexture, emission, size_t(w) * size_t(h) * 8);
    ZELKO_FREE(kMemTempAlloc, emission);

    // The kit buffers are rebuilt only after both passes succeeded. The last parameter is the row
    // pitch in bytes, four per texel here and eight for emission.
    const Enlighten::TextureParameters albedoParameters{albedoTexture, {}, w, h, w * 4};
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(workspace, data->materialData, albedoParameters, 1, albedoBuffer))
        return false;
    const Enlighten::TextureParameters emissiveParameters{emissiveTexture, {}, w, h, w * 8};
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, emissiveParameters, 1, emissiveBuffer);
}

bool EnlightenRuntimeManager::FastUpdateEmissiveColor(const Hash128& materialGuid, RadiosityData* data, const ColorRGBAf& color)
{
    if (data == nullptr)
        return false;
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    uint8_t* emissiveTexture = data->GetEmissiveTextureData();
    Enlighten::EmissiveBuffer* emissiveBuffer = data->GetEmissiveBuffer();
    if (workspace == nullptr || emissiveTexture == nullptr || emissiveBuffer == nullptr || data->materialData == nullptr)
        return false;
    // The kit gets linear colour, so red, green and blue are converted from gamma space; alpha is
    // passed on unchanged.
    const float linear[4] = {ShaderPropertySheet::GammaToLinear(color.r), ShaderPropertySheet::GammaToLinear(color.g),
                             ShaderPropertySheet::GammaToLinear(color.b), color.a};
    const int32_t lookupSize = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data->materialData);
    void* lookup = lookupSize > 0 ? Geo::GeoAlignedMalloc(size_t(lookupSize), 16, "Enlighten::CalcMaterialGuidsLookupWorkspaceSize(radData->materialData) 16") : nullptr;
    const Geo::GeoGuid material = GuidFromHash(materialGuid);
    const Geo::GeoGuid allOnes{~uint64_t(0), ~uint64_t(0)};
    // Both run even when the first fails.
    const bool dynamic = Enlighten::InitialiseMaterialEmissiveAsDynamic(workspace, data->materialData, material, allOnes, allOnes, lookup);
    const bool coloured = Enlighten::SetMaterialEmissiveColour(workspace, data->materialData, material, allOnes, allOnes, linear, lookup);
    // Freed before the results are tested, so the failure return below does not leak the lookup
    // memory.
    if (lookup != nullptr)
        Geo::GeoAlignedFree(lookup, 16, "emissiveWorkspaceMemory");
    int32_t w = 0, h = 0;
    if (!dynamic || !coloured || !data->GetAlbedoTextureSize(w, h))
        return false;
    const Enlighten::TextureParameters emissiveParameters{emissiveTexture, {}, w, h, w * 8};
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, emissiveParameters, 1, emissiveBuffer);
}

// Hands one system's albedo and emissive buffers to the kit. Needs an update manager, which Update
// has checked before it gets here; false leaves the GUID queued for a later frame.
bool EnlightenRuntimeManager::ApplyAlbedo(const Geo::GeoGuid& guid)
{
    auto found = m_SystemDataHashes.find(guid);
    const Hash128 dataHash = found != m_SystemDataHashes.end() ? found->second : Hash128();
    RadiosityData* data = m_DataCache.FindSystemData(dataHash);
    if (data == nullptr)
    {
        ErrorString(Format("Failed to apply albedo. SystemCoreData %s not found.", Hash128ToString(dataHash).c_str()).c_str());
        return false;
    }
    Enlighten::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    if (albedo == nullptr || emissive == nullptr || workspace == nullptr || data->materialData == nullptr)
    {
        ErrorString(Format("ApplyAlbedo: missing buffer... albedo:%p emissive:%p materialWS:%p materialData:%p.", static_cast<void*>(albedo),
                           static_cast<void*>(emissive), static_cast<void*>(workspace), static_cast<void*>(data->materialData)).c_str());
        return false;
    }
    // Their answers are not looked at: the data command carries the buffers either way.
    Enlighten::UpdateAlbedoBuffer(workspace, data->materialData, albedo);
    Enlighten::UpdateEmissiveBuffer(workspace, data->materialData, emissive);
    Enlighten::SystemAlbedoData record{};
    // The record carries addresses, not contents, so the cached data have to outlive the kit's use
    // of these buffers.
    record.m_AlbedoBuffer = albedo;
    record.m_EmissiveBuffer = emissive;
    record.m_Unused = nullptr;
    record.m_Valid = 1;
    EnqueueSetSystemAlbedoData(*m_UpdateManager, guid, &SetSystemAlbedoData, record);
    return true;
}

Hash128 EnlightenRuntimeManager::GetEnvironmentHash() const
{
    // The default hash stands for no environment, and UpdateEnvironment answers it by removing the
    // one in the kit.
    return LightmapSettings::IsBakeType4ActiveWithFlags(LightmapSettings::GetLightingSettings()) ? ComputeEnvironmentHash() : Hash128();
}

void EnlightenRuntimeManager::UpdateEnvironment()
{
    const Hash128 hash = GetEnvironmentHash();
    if (hash == m_EnvironmentHash)
        return;
    const int32_t resolution = m_EnvironmentResolution;
    // 24 floats of four bytes for each R²: at resolution 8 that is 1536 floats, or 6144 bytes.
    const int32_t bytes = 96 * resolution * resolution;
    if (hash != Hash128())
    {
        if (m_EnvironmentValuesSize != bytes)
        {
            if (m_EnvironmentValues != nullptr)
                ZELKO_FREE(kMemGI, m_EnvironmentValues);
            m_EnvironmentValues = static_cast<float*>(ZELKO_MALLOC_ALIGNED(kMemGI, size_t(bytes), 16));
            m_EnvironmentValuesSize = m_EnvironmentValues != nullptr ? bytes : 0;
        }
        // Without a buffer the skybox processing fails, and the environment is removed.
        if (ProcessSkyboxForGI(resolution, m_EnvironmentValues))
            m_UpdateManager->UpdateEnvironment(kEnvironmentGuid, resolution, m_EnvironmentValues);
        else
            m_UpdateManager->RemoveEnvironment(kEnvironmentGuid);
    }
    else
        m_UpdateManager->RemoveEnvironment(kEnvironmentGuid);
    m_UpdateManager->SetAllObjectsToFullUpdate();
    // Stored whether the skybox was processed or not, so a failure is not repeated each frame but
    // only once the hash changes or InvalidateEnvironment is called.
    m_EnvironmentHash = hash;
}

bool EnlightenRuntimeManager::SetEnvironmentData(const dynamic_array<float>& values)
{
    const int32_t resolution = m_EnvironmentResolution;
    if (values.empty())
    {
        // Empty input gives up the values set by hand: with the default hash stored, the next
        // UpdateEnvironment builds the scene's own environment again if it has one.
        m_EnvironmentHash = Hash128();
        return true;
    }
    // The values go to the update manager: without one there is nothing to send them to.
    if (values.size() != size_t(24 * resolution * resolution) || m_UpdateManager == nullptr)
        return false;
    if (m_EnvironmentValues == nullptr)
    {
        m_EnvironmentValues = static_cast<float*>(ZELKO_MALLOC_ALIGNED(kMemGI, size_t(96 * resolution * resolution), 16));
        if (m_EnvironmentValues == nullptr)
            return false;
        m_EnvironmentValuesSize = 96 * resolution * resolution;
    }
    std::memcpy(m_EnvironmentValues, values.data(), values.size() * sizeof(float));
    m_UpdateManager->UpdateEnvironment(kEnvironmentGuid, resolution, m_EnvironmentValues);
    m_UpdateManager->SetAllObjectsToFullUpdate();
    // Recording the scene's current hash makes UpdateEnvironment find nothing changed, so the
    // values set here stay in force until the scene's environment changes or is invalidated.
    m_EnvironmentHash = GetEnvironmentHash();
    return true;
}
