// The realtime GI manager's scene side: the GI data of loaded scenes into the cache, the kit's
// systems and probe sets kept equal to the merged scene mapping, and the systems' outputs placed
// in their atlas textures, which are published as the realtime lightmaps.
#include <chrono>
#include <climits>
#include <cstring>
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/Enlighten/AtlasTextures.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIWorkerCommands.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ZelkoGPUTexture.h"
#include "Runtime/GI/GITextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace gikit;

namespace
{
// Callers get a usable reference even when no LightmapSettings exist: the mapping is then empty,
// so a sync run against it finds no systems, atlases or probe sets.
const EnlightenSceneMapping& SceneSystemsActiveMapping()
{
    // Static because the function returns a reference, which must outlive the call.
    static const EnlightenSceneMapping kEmpty;
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetEnlightenSceneMapping() : kEmpty;
}

int64_t ElapsedMilliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

void AppendHashes(HashedSortedSet<Hash128>& set, const dynamic_array<Hash128>& hashes)
{
    for (const Hash128& hash : hashes)
        set.Append(hash);
}

// The wanted hashes as keys without GUIDs, to diff against what the kit holds.
void ToKeyMap(HashedSortedSet<Hash128>& hashes, HashedSortedMap<EnlightenSystemKey>& out)
{
    // Only dataHash is filled in. The code that adds entries reads just the hash and takes the
    // GUID from the loaded data, while removals use the GUID of the key already held, so the blank
    // GUID here is not used for either.
    for (const Hash128& hash : hashes)
        out.Append().dataHash = hash;
}

// Textures are held by instance ID rather than by pointer. An ID of 0, an object that no longer
// exists or one that is not a Texture2D resolves to null, which callers take as "make it again" or
// "show black".
Texture2D* ResolveTexture(int32_t id)
{
    return id != 0 ? dynamic_pptr_cast<Texture2D>(Object::IDToPointer(id)) : nullptr;
}
} // namespace

// The folder sits beside the scene and carries its name: "Levels/Town.unity" gives
// "Levels/GI/Town".
core::string GetSceneGIFolder(const core::string& scenePath)
{
    return AppendPathName(AppendPathName(GetParentDirectory(scenePath), "GI"), RemovePathExtension(GetLastPathComponent(scenePath)));
}

// ---- Loading ----

void EnlightenRuntimeManager::OnSceneLoaded(int sceneHandle, int loadMode)
{
    // Modes 1 and 5 add this scene's systems to those already held; with any other mode the
    // systems are made equal to the whole mapping and the rest are dropped.
    UpdateSceneSystems(sceneHandle, loadMode == 1 || loadMode == 5, GetSceneGIFolder(GetScenePath(sceneHandle)));
}

// The order matters: data goes into the cache first, then the probe output is sized, then the
// kit's systems and probe sets are changed, and only then are leftovers unloaded and the textures
// published. Each step relies on the one before it, since the kit is handed pointers into both the
// cache and the probe output.
void EnlightenRuntimeManager::UpdateSceneSystems(int sceneHandle, bool additive, const core::string& giFolder)
{
    FlushUpdateManager();
    const EnlightenSceneMapping& mapping = SceneSystemsActiveMapping();
    HashedSortedSet<Hash128> wantedSystems;
    if (additive)
    {
        // An additive load wants only the systems in this scene's range. A range with firstIndex 3
        // and count 2 picks systems 3 and 4; the second loop condition stops a range that runs
        // past the end of the system list.
        for (const SceneRange& range : mapping.GetSceneRanges())
        {
            if (range.sceneHandle != sceneHandle)
                continue;
            const auto& systems = mapping.GetSystems();
            for (int32_t i = range.firstIndex; i < range.firstIndex + range.count && i < int32_t(systems.size()); ++i)
                wantedSystems.Append(systems[size_t(i)].radiositySystemHash);
            break;
        }
    }
    else
    {
        // Here the systems of the whole merged mapping are wanted, not just those of the loaded
        // scene.
        dynamic_array<Hash128> hashes(kMemTempAlloc);
        mapping.GetRadiositySystemHashes(hashes);
        AppendHashes(wantedSystems, hashes);
    }
    // Probe sets are wanted for the whole mapping in both modes, so unlike the systems they can be
    // synced with removals even on an additive load.
    HashedSortedSet<Hash128> wantedProbeSets;
    {
        dynamic_array<Hash128> hashes(kMemTempAlloc);
        mapping.GetProbesetHashes(hashes);
        AppendHashes(wantedProbeSets, hashes);
    }
    // INT_MAX as the budget makes these loads run to the end in practice, so their results need no
    // check.
    LoadSystemData(giFolder, wantedSystems, INT_MAX);
    LoadProbeSetData(giFolder, wantedProbeSets, INT_MAX);
    ProbeSetIndexMap indexMap(kMemTempAlloc);
    // Has to come before any probe set is added, which may happen as early as CreateUpdateManager:
    // AddProbeSet takes addresses inside the output buffer that is sized here, and offsets from
    // the index map that is filled here.
    PrepareProbeSets(GetLightProbes(), indexMap);
    if (m_UpdateManager == nullptr)
        CreateUpdateManager();
    if (m_UpdateManager == nullptr)
        return;
    HashedSortedMap<EnlightenSystemKey> wantedSystemKeys;
    ToKeyMap(wantedSystems, wantedSystemKeys);
    if (!additive)
        SyncSystems(wantedSystemKeys, true, mapping);
    else
    {
        // wantedSystemKeys names only the new scene's systems, so the difference reports those of
        // other scenes as removed. With A and B held and C wanted, added is {C} and removed is {A,
        // B}; passing additionsOnly as true keeps A and B in place.
        dynamic_array<EnlightenSystemKey> added(kMemTempAlloc), removed(kMemTempAlloc);
        if (m_SystemKeys.Difference(wantedSystemKeys, added, removed) != 0)
            ApplySystemChanges(added, removed, mapping, true);
    }
    HashedSortedMap<EnlightenSystemKey> wantedProbeSetKeys;
    ToKeyMap(wantedProbeSets, wantedProbeSetKeys);
    SyncProbeSets(wantedProbeSetKeys, !additive, indexMap);
    m_DataCache.CommitLoaded();
    if (!additive)
    {
        // SyncSystems unloads only the data of systems it took out of the kit. This also drops
        // cached data that had no system in the kit, for example after a system failed to be
        // added.
        m_DataCache.UnloadSystemsNotIn(wantedSystems);
        m_DataCache.UnloadProbeSetsNotIn(wantedProbeSets);
    }
    // A second pass against what the cache really holds. Systems and probe sets whose data is
    // loaded but which are not in the kit get another try, and those without loaded data leave it.
    SyncWithLoadedData(indexMap);
    if (LightProbes* probes = GetLightProbes())
        probes->SetRealtimeCoefficients(&m_ProbeOutput);
    // Comes last because the atlas textures are made while systems are added; published earlier,
    // the new atlases would appear as black.
    PublishRealtimeLightmaps();
}

// Loads within a time budget and can be called repeatedly: false means the budget ran out, and the
// next call skips what is already cached. The probe sets get what the systems leave over, so with
// 10 ms given and 7 used they have 3. Null settings mean there is nothing to load. Only the cache
// is filled here; UpdateSceneSystems does the work in the kit.
bool EnlightenRuntimeManager::PreloadSceneData(int budgetMs, int sceneHandle, LightmapSettings* settings, void*)
{
    const core::string folder = GetSceneGIFolder(GetScenePath(sceneHandle));
    HashedSortedSet<Hash128> systems, probeSets;
    if (settings != nullptr)
    {
        dynamic_array<Hash128> hashes(kMemTempAlloc);
        settings->GetEnlightenSceneMapping().GetRadiositySystemHashes(hashes);
        AppendHashes(systems, hashes);
        settings->GetEnlightenSceneMapping().GetProbesetHashes(hashes);
        AppendHashes(probeSets, hashes);
    }
    int32_t remaining = LoadSystemData(folder, systems, budgetMs);
    if (remaining >= 1)
        remaining = LoadProbeSetData(folder, probeSets, remaining);
    // Having exactly no time left also counts as unfinished, even if the last item was loaded. The
    // next call then finds everything cached and gets through.
    if (remaining < 1)
        return false;
    // Updates stay paused until a call has loaded everything. The release store makes the writes
    // before it visible to a thread that reads the flag with acquire.
    m_Paused.store(false, std::memory_order_release);
    return true;
}

// Returns the milliseconds left of the budget, or -1 once it is used up.
int32_t EnlightenRuntimeManager::LoadSystemData(const core::string& folder, HashedSortedSet<Hash128>& hashes, int32_t budgetMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (const Hash128& hash : hashes)
    {
        // Skipped without looking at the clock, so repeated calls move past finished systems and
        // reach new ones.
        if (m_DataCache.FindSystemData(hash) != nullptr)
            continue;
        // The four results go into separate variables so that each part is attempted even when an
        // earlier one fails; joined with && the calls would stop at the first failure.
        const bool workspace = m_DataCache.CacheInputWorkspace(folder, hash);
        const bool visibility = m_DataCache.CacheVisibilityData(folder, hash);
        const bool core = m_DataCache.CacheSystemCore(folder, hash);
        const bool material = m_DataCache.CacheMaterialData(folder, hash);
        // The time is checked after a whole system, so a call can overrun its budget by one
        // system, but it gets at least one uncached system done however small the budget is.
        if (ElapsedMilliseconds(start) >= budgetMs)
            return -1;
        if (!workspace || !visibility || !core || !material)
            ErrorString(Format("Failed loading Enlighten system data for hash: 0x%s", Hash128ToString(hash).c_str()).c_str());
    }
    return int32_t(budgetMs - ElapsedMilliseconds(start));
}

int32_t EnlightenRuntimeManager::LoadProbeSetData(const core::string& folder, HashedSortedSet<Hash128>& hashes, int32_t budgetMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (const Hash128& hash : hashes)
    {
        // The result is not looked at here. A set that stays missing is reported by
        // ApplyProbeSetChanges when it is to be added.
        if (m_DataCache.FindProbeSetData(hash) == nullptr)
            m_DataCache.CacheProbeSet(folder, hash);
        if (ElapsedMilliseconds(start) >= budgetMs)
            return -1;
    }
    return int32_t(budgetMs - ElapsedMilliseconds(start));
}

// ---- Systems ----

void EnlightenRuntimeManager::SyncSystems(HashedSortedMap<EnlightenSystemKey>& wanted, bool unload, const EnlightenSceneMapping& mapping)
{
    // Entries in removed come from m_SystemKeys and carry their GUIDs; entries in added come from
    // the wanted map and have only a data hash.
    dynamic_array<EnlightenSystemKey> added(kMemTempAlloc), removed(kMemTempAlloc);
    if (m_SystemKeys.Difference(wanted, added, removed) == 0)
        return;
    // The kit has to let go of the systems before their data is unloaded, because they were
    // allocated from pointers into the cached data.
    ApplySystemChanges(added, removed, mapping, false);
    if (unload)
        UnloadRemovedSystemData(removed);
}

void EnlightenRuntimeManager::UnloadRemovedSystemData(const dynamic_array<EnlightenSystemKey>& removed)
{
    for (const EnlightenSystemKey& entry : removed)
    {
        // Waits for the update manager before the data goes, so that no outstanding work still
        // reads it.
        FlushUpdateManager();
        m_DataCache.UnloadSystem(entry.dataHash);
    }
}

// Takes removed systems out of the kit and all lookups, then builds each added one: system, two
// output textures, solution space, bookkeeping. A system that fails at any stage is logged and
// skipped without stopping the others. Since its key is not recorded, the next Difference that
// wants it lists it as added again.
void EnlightenRuntimeManager::ApplySystemChanges(dynamic_array<EnlightenSystemKey>& added, dynamic_array<EnlightenSystemKey>& removed,
                                                 const EnlightenSceneMapping& mapping, bool additionsOnly)
{
    if (m_UpdateManager == nullptr)
        return;
    size_t changes = 0;
    if (!additionsOnly && !removed.empty())
    {
        // No pass may run while solution spaces go.
        FlushUpdateManager();
        for (const EnlightenSystemKey& entry : removed)
        {
            // m_SystemObjects holds plain pointers to systems that the kit destroys, so the entry
            // must be used before RemoveSystem and erased with it.
            auto found = m_SystemObjects.find(entry.guid);
            if (found != m_SystemObjects.end())
            {
                Enlighten::SystemSolutionSpace* space = found->second->GetSolutionSpace();
                if (space != nullptr)
                    m_UpdateManager->ReleaseSystemSolutionSpaces(&space, 1);
                // Cleared so that the system does not keep a pointer to the solution space just
                // released.
                found->second->SetSolutionSpaces(nullptr, 0);
            }
            m_UpdateManager->RemoveSystem(entry.guid, 0);
            m_SystemDataHashes.erase(entry.guid);
            m_SystemObjects.erase(entry.guid);
            m_SystemKeys.Remove(entry.dataHash);
            // The binary search needs m_PendingAlbedoApplies to stay sorted by GUID. lower_bound
            // returns the first entry not less than the GUID, which may be a different one, hence
            // the equality test before erasing.
            auto pending = std::lower_bound(m_PendingAlbedoApplies.begin(), m_PendingAlbedoApplies.end(), entry.guid);
            if (pending != m_PendingAlbedoApplies.end() && *pending == entry.guid)
                m_PendingAlbedoApplies.erase(pending);
            ++changes;
        }
    }
    for (const EnlightenSystemKey& entry : added)
    {
        const Hash128& hash = entry.dataHash;
        const core::string hashText = Hash128ToString(hash);
        RadiosityData* data = m_DataCache.FindSystemData(hash);
        if (data == nullptr || data->system == nullptr)
        {
            ErrorString(Format("Error adding Enlighten system data: %s. RadiosityData is missing.", hashText.c_str()).c_str());
            continue;
        }
        // The GUID is read from the first bytes of the loaded core, so it is known only once the
        // data is there. memcpy avoids reading the blob through a pointer of an unrelated type.
        Geo::GeoGuid guid;
        std::memcpy(&guid, data->system, sizeof(guid));
        // The cast holds only as long as the update manager allocates its systems as
        // AtlasedSystem; the outputTextures and atlas fields used below belong to that type.
        AtlasedSystem* system = static_cast<AtlasedSystem*>(m_UpdateManager->AllocateSystem(data->inputWorkspace, data->visibilityData, 1));
        if (system == nullptr)
        {
            ErrorString(Format("Error adding Enlighten system %s: Failed to allocate system.", hashText.c_str()).c_str());
            continue;
        }
        if (!m_UpdateManager->AddSystem(system))
        {
            m_UpdateManager->RemoveSystem(guid, 0);
            // Never added, so the kit will not destroy it.
            m_UpdateManager->ReleaseSystem(system);
            ErrorString(Format("Error adding Enlighten system %s: Failed to add system to manager.", hashText.c_str()).c_str());
            continue;
        }
        // The mapping's system and atlas lookups below are given the GUID as a hash, not the data
        // hash that keys the cache and m_SystemKeys.
        const Hash128 systemHash = HashFromGuid(guid);
        for (int32_t output = 0; output < 2; ++output)
        {
            // The pitch is that of the whole atlas, not of this system's output. A 64 wide output
            // in a 512 wide atlas must step 512 texels to reach its next row.
            const int32_t pitch = GetSystemOutputRowPitch(systemHash, output, mapping);
            void* address = GetSystemOutputAddress(systemHash, *system, output, mapping, *data);
            // Held by the system from here on, so that any later failure releases them with it.
            system->outputTextures[output] =
                CreateGPUTexture(CreateGPUTextureUpdater(GetSystemOutputKitFormat(output, irradianceTextureFormat[0]), pitch, address,
                                                         data->system->m_OutputWidth, data->system->m_OutputHeight, GetActiveColorSpace(), output));
        }
        Enlighten::IGpuTexture* textures[4] = {system->outputTextures[0], system->outputTextures[1], nullptr, nullptr};
        Enlighten::SystemSolutionSpace* space =
            m_UpdateManager->AllocateSystemSolutionSpace(data->system, textures, irradianceTextureFormat[0] == 22 ? 5 : 6);
        if (space == nullptr)
        {
            // The system leaves the kit again, giving its atlas uses back as the kit destroys it.
            m_UpdateManager->RemoveSystem(guid, 0);
            ErrorString(Format("Error adding Enlighten system %s: Failed to allocate system solution space.", hashText.c_str()).c_str());
            continue;
        }
        system->SetSolutionSpaces(&space, 1);
        EnqueueSetSystemParameter(*m_UpdateManager, guid, &SetSystemEnvironmentGuid, kEnvironmentGuid);
        // The lookups are filled only after every step above has succeeded, so a GUID found in
        // m_SystemObjects belongs to a system with a solution space.
        m_SystemKeys.Append() = EnlightenSystemKey{hash, guid};
        m_SystemObjects[guid] = system;
        m_SystemDataHashes[guid] = hash;
        QueueAlbedoRender(guid);
        ++changes;
    }
    // Done once for the whole batch, and not at all if every entry failed.
    if (changes > 0)
        m_UpdateManager->SetAllUpdateCounters(-1);
}

// ---- Probe sets ----

void EnlightenRuntimeManager::PrepareProbeSets(LightProbes* probes, ProbeSetIndexMap& indexMap)
{
    // Fills indexMap for the AddProbeSet calls that follow, so the same map has to be passed on to
    // the later syncs. Without light probes both the map and the wanted set stay as they were on
    // entry, and the output shrinks to nothing.
    size_t total = 0;
    HashedSortedMap<EnlightenSystemKey> wanted;
    if (probes != nullptr)
    {
        BuildProbeSetIndexMap(probes->GetData(), indexMap);
        total = size_t(probes->GetData().GetNumProbes());
        for (const ProbeSetIndex& set : probes->GetData().m_ProbeSets)
            wanted.Append().dataHash = set.m_Hash;
    }
    dynamic_array<EnlightenSystemKey> added(kMemTempAlloc), removed(kMemTempAlloc);
    const size_t difference = m_ProbeSetKeys.Difference(wanted, added, removed);
    if (difference != 0 && !removed.empty())
    {
        // Offsets change with any removal: every probe set leaves and is added again later.
        HashedSortedMap<EnlightenSystemKey> none;
        // Passing false keeps the cached data, from which the sets are added again. With
        // m_ProbeSetKeys emptied, the next sync lists each wanted set as added and gives it its
        // new offset.
        SyncProbeSets(none, false, indexMap);
        ResizeProbeOutput(total);
    }
    else if (difference != 0)
    {
        if (m_ProbeOutput.empty() || m_ProbeSetKeys.empty())
            ResizeProbeOutput(total);
    }
    else if (wanted.empty())
        ResizeProbeOutput(total);
}

void EnlightenRuntimeManager::ResizeProbeOutput(size_t count)
{
    // Resizing may move the buffer, while the kit's probe sets write through raw addresses into
    // it. The flush ends running work first; sets added for the old buffer must not be updated
    // afterwards.
    FlushUpdateManager();
    m_ProbeOutput.resize_uninitialized(count);
    // The resize leaves the memory uninitialized, so it is zeroed to make probes read as black
    // until the kit has written them.
    if (count > 0)
        std::memset(static_cast<void*>(m_ProbeOutput.data()), 0, count * sizeof(SphericalHarmonicsL2));
}

void EnlightenRuntimeManager::SyncProbeSets(HashedSortedMap<EnlightenSystemKey>& wanted, bool unload, const ProbeSetIndexMap& indexMap)
{
    dynamic_array<EnlightenSystemKey> added(kMemTempAlloc), removed(kMemTempAlloc);
    if (m_ProbeSetKeys.Difference(wanted, added, removed) == 0)
        return;
    ApplyProbeSetChanges(added, removed, indexMap);
    // Without unload the removed sets leave the kit but their data stays cached, ready to be added
    // again.
    if (!unload)
        return;
    for (const EnlightenSystemKey& entry : removed)
    {
        FlushUpdateManager();
        m_DataCache.UnloadProbeSet(entry.dataHash);
    }
}

void EnlightenRuntimeManager::ApplyProbeSetChanges(dynamic_array<EnlightenSystemKey>& added, dynamic_array<EnlightenSystemKey>& removed,
                                                   const ProbeSetIndexMap& indexMap)
{
    if (m_UpdateManager == nullptr)
        return;
    size_t changes = 0;
    for (const EnlightenSystemKey& entry : removed)
    {
        m_UpdateManager->RemoveProbeSet(entry.guid, 0);
        m_SystemDataHashes.erase(entry.guid);
        m_ProbeSetObjects.erase(entry.guid);
        m_ProbeSetKeys.Remove(entry.dataHash);
        ++changes;
    }
    for (const EnlightenSystemKey& entry : added)
    {
        ProbeSetData* data = m_DataCache.FindProbeSetData(entry.dataHash);
        if (data == nullptr || data->probeSet == nullptr)
        {
            ErrorString(Format("Error adding Enlighten probeset %s: Data not available.", Hash128ToString(entry.dataHash).c_str()).c_str());
            continue;
        }
        // AddProbeSet fills the lookups by GUID, but the key is recorded here and only on success,
        // so a refused set is tried again by the next sync that wants it.
        if (AddProbeSet(entry.dataHash, *data, indexMap))
        {
            Geo::GeoGuid guid;
            std::memcpy(&guid, data->probeSet, sizeof(guid));
            m_ProbeSetKeys.Append() = EnlightenSystemKey{entry.dataHash, guid};
            ++changes;
        }
    }
    if (changes > 0)
        m_UpdateManager->SetAllUpdateCounters(-1);
}

bool EnlightenRuntimeManager::AddProbeSet(const Hash128& dataHash, ProbeSetData& data, const ProbeSetIndexMap& indexMap)
{
    // A negative offset means that the index map has no place for this set. It is left out without
    // an error.
    const int32_t offset = FindProbeSetOffset(indexMap, dataHash);
    if (offset < 0)
        return false;
    Geo::GeoGuid guid;
    std::memcpy(&guid, data.probeSet, sizeof(guid));
    const int32_t count = data.probeSet->m_NumProbes;
    const core::string hashText = Hash128ToString(dataHash);
    // The kit writes count probes from the offset on: they must lie inside the output.
    if (count < 0 || int64_t(offset) + count > int64_t(m_ProbeOutput.size()))
    {
        ErrorString(Format("Error adding Enlighten probe set: probe set %s has %d probes at offset %d, beyond the %d probes of the output.",
                           hashText.c_str(), count, offset, int32_t(m_ProbeOutput.size())).c_str());
        return false;
    }
    const void* positions = data.positions != nullptr ? static_cast<const void*>(data.positions->positions.data()) : nullptr;
    // An empty set may have an offset equal to the output's size, where indexing would be out of
    // range, so it gets a null pointer.
    float* output = count > 0 ? reinterpret_cast<float*>(&m_ProbeOutput[size_t(offset)]) : nullptr;
    // Each probe takes 9 coefficients for 3 colour channels at 4 bytes, which is 108 bytes and has
    // to match SphericalHarmonicsL2. A set of 5 probes writes 540 bytes.
    Enlighten::BaseProbeSet* probeSet = m_UpdateManager->AllocateProbeSet(data.probeSet, nullptr, positions, 9, output, count * 108);
    if (probeSet == nullptr)
    {
        ErrorString(Format("Error adding Enlighten probe set: Failed to allocate probe set %s.", hashText.c_str()).c_str());
        return false;
    }
    if (!m_UpdateManager->AddProbeSet(probeSet))
    {
        m_UpdateManager->ReleaseProbeSet(probeSet);
        ErrorString(Format("Error adding Enlighten probe set: Failed to add probe set %s to update manager.", hashText.c_str()).c_str());
        return false;
    }
    EnqueueSetProbeSetParameter(*m_UpdateManager, guid, &SetProbeSetEnvironmentGuid, kEnvironmentGuid);
    // An entry already there under this GUID keeps its other field and only gets the new pointer;
    // a fresh entry starts that field at 0.
    auto found = m_ProbeSetObjects.find(guid);
    if (found != m_ProbeSetObjects.end())
        found->second.probeSet = probeSet;
    else
        m_ProbeSetObjects[guid] = ProbeSetObject{probeSet, 0};
    m_SystemDataHashes[guid] = dataHash;
    return true;
}

void EnlightenRuntimeManager::SyncWithLoadedData(const ProbeSetIndexMap& indexMap)
{
    if (m_UpdateManager == nullptr)
    {
        // Making the update manager syncs with the loaded data itself.
        CreateUpdateManager();
        return;
    }
    // What the cache holds is taken as the wanted state, whichever scene it was loaded for, so
    // systems of other loaded scenes stay.
    HashedSortedMap<EnlightenSystemKey> systems, probeSets;
    ToKeyMap(m_DataCache.GetLoadedSystems(), systems);
    ToKeyMap(m_DataCache.GetLoadedProbeSets(), probeSets);
    SyncSystems(systems, true, SceneSystemsActiveMapping());
    SyncProbeSets(probeSets, true, indexMap);
}

// ---- Atlas textures ----

int32_t EnlightenRuntimeManager::GetSystemOutputRowPitch(const Hash128& systemGuid, int32_t output, const EnlightenSceneMapping& mapping) const
{
    // A system without an atlas gets a pitch of 0; GetSystemOutputAddress returns null in the same
    // case, so the two agree.
    const EnlightenSystemAtlasInformation* atlas = mapping.GetSystemAtlasByHash(systemGuid);
    if (atlas == nullptr || output < 0 || output > 1)
        return 0;
    return GetTextureFormatRowBytes(atlas->atlasSize, irradianceTextureFormat[output]);
}

// Checks that the output fits its atlas, finds or makes the atlas record and its textures, and
// returns the address of the output's first texel. Null means that the kit has nowhere to write.
// It is called once for each output of a system, and a call that finds an existing record adds a
// use to it.
void* EnlightenRuntimeManager::GetSystemOutputAddress(const Hash128& systemGuid, AtlasedSystem& system, int32_t output,
                                                      const EnlightenSceneMapping& mapping, const RadiosityData& data)
{
    const EnlightenSystemInformation* record = mapping.FindSystem(systemGuid);
    const EnlightenSystemAtlasInformation* atlasRecord = record != nullptr ? mapping.GetSystemAtlas(record) : nullptr;
    if (atlasRecord == nullptr || output < 0 || output > 1)
    {
        // With no atlas set, GetAtlasTextureOfSystem returns null for this system.
        system.atlas = nullptr;
        return nullptr;
    }
    // The kit writes the whole output from the offset on: a rectangle that leaves the atlas
    // would be written past the texture's pixels.
    const int32_t size = atlasRecord->atlasSize;
    const int32_t width = data.system != nullptr ? data.system->m_OutputWidth : 0;
    const int32_t height = data.system != nullptr ? data.system->m_OutputHeight : 0;
    // Touching the edge is allowed: in a 256 atlas a width of 64 at offset 192 ends at 256 and
    // passes, 65 does not. The 64-bit sums keep a huge offset from wrapping round to a small
    // value.
    if (record->atlasOffsetX < 0 || record->atlasOffsetY < 0 || width < 0 || height < 0 || int64_t(record->atlasOffsetX) + width > size ||
        int64_t(record->atlasOffsetY) + height > size)
    {
        // Both outputs share the same rectangle, so only the first one reports it.
        if (output == 0)
            ErrorString(Format("Realtime GI system %s: its %d x %d output at (%d, %d) does not lie inside its %d x %d atlas.",
                               Hash128ToString(systemGuid).c_str(), width, height, record->atlasOffsetX, record->atlasOffsetY, size, size).c_str());
        system.atlas = nullptr;
        return nullptr;
    }
    auto found = m_AtlasTextures.find(atlasRecord->atlasHash);
    AtlasTextures* atlas;
    if (found == m_AtlasTextures.end())
    {
        atlas = ZELKO_NEW(AtlasTextures, kMemGI)();
        m_AtlasTextures.emplace(atlasRecord->atlasHash, atlas);
    }
    else
    {
        atlas = found->second;
        atlas->useCount.fetch_add(1, std::memory_order_acq_rel);
    }
    // True for a new record, and also when the texture object has since been destroyed or could
    // not be made earlier. The fresh texture is marked dirty and not yet valid.
    if (ResolveTexture(atlas->textureIDs[output]) == nullptr)
    {
        Texture2D* texture = BuildSystemTexture(size, size, output == 0 ? kGITextureIrradiance : kGITextureDirectionality, nullptr);
        atlas->textureIDs[output] = texture != nullptr ? texture->GetInstanceID() : 0;
        atlas->dirty[output].store(true, std::memory_order_release);
        atlas->valid[output].store(false, std::memory_order_relaxed);
    }
    // The third texture is not an output of the kit: its texels come ready-made from the loaded
    // data and are copied into the atlas here, once for each system, along with output 1.
    if (output == 1)
    {
        if (ResolveTexture(atlas->textureIDs[2]) == nullptr)
        {
            Texture2D* texture = BuildSystemTexture(size, size, kGITextureDirectionality, nullptr);
            atlas->textureIDs[2] = texture != nullptr ? texture->GetInstanceID() : 0;
        }
        Texture2D* copies = ResolveTexture(atlas->textureIDs[2]);
        const Geo::GeoRGBXTexture* rgbx = data.rgbxTexture;
        ImageView target;
        if (copies != nullptr && rgbx != nullptr && rgbx->GetTexels() != nullptr && copies->GetWritableImage(target, 0, 0) &&
            int64_t(record->atlasOffsetX) + rgbx->GetWidth() <= target.GetWidth() &&
            int64_t(record->atlasOffsetY) + rgbx->GetHeight() <= target.GetHeight())
        {
            ImageView source;
            // The view wraps the loaded texels without copying them; the const_cast only satisfies
            // Init, as they serve as the blit's source. The view takes the target's format, so the
            // 4 byte row stride holds only while that format uses 4 bytes a texel.
            source.Init(rgbx->GetWidth(), rgbx->GetHeight(), rgbx->GetWidth() * 4, copies->GetTextureFormat(),
                        reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(rgbx->GetTexels())));
            BlitImageAt(source, target, record->atlasOffsetX, record->atlasOffsetY);
        }
        atlas->dirty[2].store(true, std::memory_order_release);
        atlas->valid[2].store(true, std::memory_order_relaxed);
    }
    // Set even if the address below turns out null, so that the system stays tied to the record
    // whose use it has taken.
    system.atlas = atlas;
    Texture2D* texture = ResolveTexture(atlas->textureIDs[output]);
    ImageView pixels;
    if (texture == nullptr || !texture->GetWritableImage(pixels, 0, 0))
        return nullptr;
    const int32_t format = texture->GetTextureFormat();
    // With 4 bytes a texel, offset (32, 16) in a 256 atlas gives 16 * 1024 + 32 * 4 = 16512 bytes.
    // The row size comes from the texture's real format and has to match the pitch of
    // GetSystemOutputRowPitch, or the kit's rows would land in the wrong place.
    return pixels.GetData() + ptrdiff_t(record->atlasOffsetY) * GetTextureFormatRowBytes(size, format) +
           ptrdiff_t(record->atlasOffsetX) * GetTextureFormatRowBytes(1, format);
}

void EnlightenRuntimeManager::ReleaseAllAtlasTextures()
{
    // Use counts are not consulted: every record goes. A system that still points to one would be
    // left with a dangling pointer, so the systems must be done with their atlases before this.
    for (auto& entry : m_AtlasTextures)
    {
        AtlasTextures::Release(*entry.second);
        AtlasTextures* record = entry.second;
        ZELKO_DELETE(record, kMemGI);
    }
    m_AtlasTextures.clear();
}

// Builds one entry for each atlas, in the mapping's order. An atlas without textures still gets an
// entry, filled with black, because leaving it out would shift the index of those after it.
void EnlightenRuntimeManager::PublishRealtimeLightmaps()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const auto& atlases = mapping.GetSystemAtlases();
    const auto& systems = mapping.GetSystems();
    dynamic_array<LightmapTextureIDs> entries(kMemTempAlloc);
    for (const EnlightenSystemAtlasInformation& atlas : atlases)
    {
        Texture2D* textures[3] = {nullptr, nullptr, nullptr};
        const bool hasSystem = atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < systems.size();
        if (hasSystem)
        {
            // One system is enough to find the textures, since systems placed in the same atlas
            // share one AtlasTextures record.
            const EnlightenSystemInformation& system = systems[size_t(atlas.firstSystemId)];
            for (int32_t j = 0; j < 3; ++j)
                textures[j] = GetAtlasTextureOfSystem(system.radiositySystemHash, j);
            // Only a missing irradiance texture is reported; the other two fall back to black
            // silently.
            if (textures[0] == nullptr)
                WarningString(Format("GI output for inputsystem: %s (%s) is missing.", Hash128ToString(system.inputSystemHash).c_str(),
                                     Hash128ToString(system.radiositySystemHash).c_str()).c_str());
        }
        entries.push_back(LightmapTextureIDs{GetTextureIDOrBlack(textures[0]), GetTextureIDOrBlack(textures[1]), GetTextureIDOrBlack(textures[2])});
    }
    settings->SetRealtimeLightmapTextures(entries.data(), int32_t(entries.size()));
}

// Goes from data hash to GUID, from GUID to system, and from there to the atlas record and texture
// ID. A gap anywhere gives null, for instance when the system failed to be added or its rectangle
// was refused.
Texture2D* EnlightenRuntimeManager::GetAtlasTextureOfSystem(const Hash128& dataHash, int32_t textureIndex)
{
    auto key = m_SystemKeys.Find(dataHash);
    if (key == m_SystemKeys.end() || textureIndex < 0 || textureIndex > 2)
        return nullptr;
    auto found = m_SystemObjects.find(key->guid);
    if (found == m_SystemObjects.end() || found->second->atlas == nullptr)
        return nullptr;
    return ResolveTexture(found->second->atlas->textureIDs[textureIndex]);
}
