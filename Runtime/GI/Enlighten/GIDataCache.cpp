/*
 * Loads precomputed GI data into entries keyed by hash, hands out pointers into them and frees
 * them again. A load stores its object in the map entry, and the load of a system or probe-set
 * core also notes the hash as new; a commit moves the new hashes to the loaded sets, which are
 * what the "not in wanted" unloads compare. The purges walk the maps instead and ask the owner
 * through callbacks, so they also reach entries that were not committed. The working buffers of a
 * system are derived from its core, material data and input workspace, and are built on first
 * request.
 */
#include "Runtime/GI/Enlighten/GIDataCache.h"

#include <cstring>
#include "Runtime/Memory/MemoryManager.h"

using namespace gikit;

namespace
{
// Allocation and release both use this value, so the two stay matched.
constexpr size_t kBufferAlignment = 16;

// Memory of the size a kit size function gave, or null when the size says the input is bad.
void* AllocateSized(int64_t size, const char* tag)
{
    if (size <= 0)
        return nullptr;
    return Geo::GeoAlignedMalloc(size_t(size), kBufferAlignment, tag);
}

// Zeroed memory makes the albedo and emission textures start out black instead of holding leftover
// bytes.
void* AllocateZeroed(uint64_t size, const char* tag)
{
    if (size == 0)
        return nullptr;
    void* memory = Geo::GeoAlignedMalloc(size_t(size), kBufferAlignment, tag);
    if (memory != nullptr)
        std::memset(memory, 0, size_t(size));
    return memory;
}

// Takes the pointer by reference to clear it: a null field is what makes the Get methods build the
// buffers again.
template<class T>
void FreeBuffer(T*& buffer, const char* tag)
{
    Geo::GeoAlignedFree(buffer, kBufferAlignment, tag);
    buffer = nullptr;
}

void MergeInto(HashedSortedSet<Hash128>& loaded, HashedSortedSet<Hash128>& fresh)
{
    for (const Hash128& hash : fresh)
        loaded.Append(hash);
    // Emptying the source means that the next commit merges just the hashes loaded after this one.
    fresh.Clear();
}

// Each hash of loaded that wanted lacks, in sorted order; none when their contents are equal.
template<class Unload>
void UnloadNotIn(HashedSortedSet<Hash128>& loaded, HashedSortedSet<Hash128>& wanted, Unload unload)
{
    // The hashes to drop are gathered in an array of their own because unload removes them from
    // loaded, which could not be iterated at the same time.
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<Hash128> removed(kMemTempAlloc);
    if (loaded.Difference(wanted, added, removed) == 0)
        return;
    for (const Hash128& hash : removed)
        unload(hash);
}
} // namespace

// This and the four getters below build the whole group when their own buffer is missing. That
// build releases the other buffers first, so pointers taken from them earlier become invalid.
uint8_t* RadiosityData::GetAlbedoTextureData()
{
    if (albedoTextureData == nullptr)
        AllocateRadiosityBuffers();
    // The field is returned whatever the allocation reported, so a buffer that was made is handed
    // out even if another one failed.
    return albedoTextureData;
}

uint8_t* RadiosityData::GetEmissiveTextureData()
{
    if (emissiveTextureData == nullptr)
        AllocateRadiosityBuffers();
    return emissiveTextureData;
}

Enlighten::AlbedoBuffer* RadiosityData::GetAlbedoBuffer()
{
    if (albedoBuffer == nullptr)
        AllocateRadiosityBuffers();
    return albedoBuffer;
}

Enlighten::EmissiveBuffer* RadiosityData::GetEmissiveBuffer()
{
    if (emissiveBuffer == nullptr)
        AllocateRadiosityBuffers();
    return emissiveBuffer;
}

Enlighten::DynamicMaterialWorkspace* RadiosityData::GetDynamicMaterialWorkspace()
{
    if (dynamicMaterialWorkspace == nullptr)
        AllocateRadiosityBuffers();
    return dynamicMaterialWorkspace;
}

bool RadiosityData::GetAlbedoTextureSize(int32_t& width, int32_t& height) const
{
    return system != nullptr && Enlighten::GetTextureSize(system, 1, width, height);
}

bool RadiosityData::AllocateRadiosityBuffers()
{
    // Tested before the release, so a missing input leaves existing buffers in place.
    if (system == nullptr || materialData == nullptr || inputWorkspace == nullptr)
        return false;
    ReleaseRadiosityBuffers();
    dynamicMaterialWorkspace = Enlighten::CreateDynamicMaterialWorkspace(
        AllocateSized(Enlighten::CalcDynamicMaterialWorkspaceSize(materialData), "DynamicMaterialWorkspace"), materialData);
    albedoBuffer = Enlighten::CreateAlbedoBuffer(AllocateSized(Enlighten::CalcAlbedoBufferSize(inputWorkspace), "AlbedoBuffer"), inputWorkspace);
    emissiveBuffer = Enlighten::CreateEmissiveBuffer(AllocateSized(Enlighten::CalcEmissiveBufferSize(inputWorkspace), "EmissiveBuffer"), inputWorkspace);
    int32_t width = 0;
    int32_t height = 0;
    if (Enlighten::GetTextureSize(system, 1, width, height))
    {
        // Widened to 64 bits before multiplying. A 64 by 32 texture has 2048 texels, which is 8192
        // bytes of albedo and 16384 of emission.
        const uint64_t texels = uint64_t(width) * uint64_t(height);
        albedoTextureData = static_cast<uint8_t*>(AllocateZeroed(texels * 4, "albedoTextureData"));
        emissiveTextureData = static_cast<uint8_t*>(AllocateZeroed(texels * 8, "emissiveTextureData"));
    }
    // After a partial failure the buffers that could be made stay in their fields until the next
    // build or release.
    return dynamicMaterialWorkspace != nullptr && albedoBuffer != nullptr && emissiveBuffer != nullptr && albedoTextureData != nullptr &&
           emissiveTextureData != nullptr;
}

void RadiosityData::ReleaseRadiosityBuffers()
{
    FreeBuffer(dynamicMaterialWorkspace, "DynamicMaterialWorkspace");
    FreeBuffer(albedoBuffer, "AlbedoBuffer");
    FreeBuffer(emissiveBuffer, "EmissiveBuffer");
    FreeBuffer(albedoTextureData, "albedoTextureData");
    FreeBuffer(emissiveTextureData, "emissiveTextureData");
}

// The struct has no destructor, so an entry has to pass through here before it is erased or
// overwritten, or its memory leaks.
void ReleaseRadiosityData(RadiosityData& data)
{
    FreeInputWorkspace(data.inputWorkspace);
    FreeVisibilityData(data.visibilityData);
    FreeRadSystemCore(data.system);
    FreeClusterAlbedoWorkspaceMaterialData(data.materialData);
    if (data.rgbxTexture != nullptr)
        data.rgbxTexture->Release();
    DestroyGIChartImage(data.ecmImage);
    data.ReleaseRadiosityBuffers();
    // Resetting to defaults leaves no dangling pointers in an entry that stays in the map.
    data = RadiosityData();
}

void ReleaseProbeSetData(ProbeSetData& data)
{
    FreeRadProbeSetCore(data.probeSet);
    if (data.positions != nullptr)
        ZELKO_DELETE(data.positions, kMemGI);
    data = ProbeSetData();
}

// The hash sets own no data, so releasing the map entries is enough.
GIDataCache::~GIDataCache()
{
    for (auto& entry : m_SystemData)
        ReleaseRadiosityData(entry.second);
    for (auto& entry : m_ProbeSetData)
        ReleaseProbeSetData(entry.second);
}

// One loader and one member pointer stand for a file kind, so the replace logic is written once.
// The load runs before the map is touched: a failure creates no entry and keeps the object already
// cached.
template<class Object>
bool GIDataCache::CacheSystemFile(const core::string& baseFolder, const Hash128& hash,
                                  bool (*load)(const core::string&, const Hash128&, Object*&), Object* RadiosityData::*field)
{
    Object* object = nullptr;
    if (!load(baseFolder, hash, object))
        return false;
    RadiosityData& data = m_SystemData[hash];
    // A second load of one file replaces the first.
    Object* previous = data.*field;
    data.*field = nullptr;
    if (previous != nullptr)
    {
        // The old object is moved into an otherwise empty RadiosityData, so the shared release
        // function picks the right way to free its type and the rest of the live entry is
        // untouched.
        RadiosityData old;
        old.*field = previous;
        ReleaseRadiosityData(old);
    }
    data.*field = object;
    return true;
}

bool GIDataCache::CacheInputWorkspace(const core::string& baseFolder, const Hash128& hash)
{
    return CacheSystemFile(baseFolder, hash, &LoadInputWorkspace, &RadiosityData::inputWorkspace);
}

bool GIDataCache::CacheVisibilityData(const core::string& baseFolder, const Hash128& hash)
{
    return CacheSystemFile(baseFolder, hash, &LoadVisibilityData, &RadiosityData::visibilityData);
}

bool GIDataCache::CacheMaterialData(const core::string& baseFolder, const Hash128& hash)
{
    return CacheSystemFile(baseFolder, hash, &LoadMaterialData, &RadiosityData::materialData);
}

bool GIDataCache::CacheSystemCore(const core::string& baseFolder, const Hash128& hash)
{
    if (!CacheSystemFile(baseFolder, hash, &LoadSystemCore, &RadiosityData::system))
        return false;
    const bool loaded = CacheSystemFile(baseFolder, hash, &LoadRGBXTexture, &RadiosityData::rgbxTexture) &&
                        CacheSystemFile(baseFolder, hash, &LoadEcmImage, &RadiosityData::ecmImage);
    // Unloading here also drops an input workspace, visibility data or material data cached
    // earlier under the same hash. A failure of the core itself, above, leaves those alone.
    if (!loaded)
    {
        UnloadSystem(hash);
        return false;
    }
    // Of the system loads, this is the one that announces the hash; an entry with just the other
    // files stays outside the new and loaded sets.
    m_NewSystems.Append(hash);
    return true;
}

bool GIDataCache::CacheProbeSet(const core::string& baseFolder, const Hash128& hash)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!LoadProbeSetCore(baseFolder, hash, core))
        return false;
    ProbeSetData& data = m_ProbeSetData[hash];
    FreeRadProbeSetCore(data.probeSet);
    data.probeSet = core;
    ProbeSetPositions* positions = nullptr;
    if (!LoadProbeSetPositions(baseFolder, hash, positions))
    {
        // This erases the entry that data refers to, so data must not be used afterwards.
        UnloadProbeSet(hash);
        return false;
    }
    // The old positions are kept until the new ones have loaded.
    if (data.positions != nullptr)
        ZELKO_DELETE(data.positions, kMemGI);
    data.positions = positions;
    m_NewProbeSets.Append(hash);
    return true;
}

// The hash is read again after the entry is erased, so it must not be a reference to that entry's
// key. Both sets are cleaned even when the map has no entry.
void GIDataCache::UnloadSystem(const Hash128& hash)
{
    auto found = m_SystemData.find(hash);
    if (found != m_SystemData.end())
    {
        ReleaseRadiosityData(found->second);
        m_SystemData.erase(found);
    }
    m_LoadedSystems.Remove(hash);
    m_NewSystems.Remove(hash);
}

void GIDataCache::UnloadProbeSet(const Hash128& hash)
{
    auto found = m_ProbeSetData.find(hash);
    if (found != m_ProbeSetData.end())
    {
        ReleaseProbeSetData(found->second);
        m_ProbeSetData.erase(found);
    }
    m_LoadedProbeSets.Remove(hash);
    m_NewProbeSets.Remove(hash);
}

// Until this runs, freshly loaded hashes are invisible to the two unloads below and cannot be
// dropped by them.
void GIDataCache::CommitLoaded()
{
    MergeInto(m_LoadedSystems, m_NewSystems);
    MergeInto(m_LoadedProbeSets, m_NewProbeSets);
}

void GIDataCache::UnloadSystemsNotIn(HashedSortedSet<Hash128>& wanted)
{
    UnloadNotIn(m_LoadedSystems, wanted, [this](const Hash128& hash) { UnloadSystem(hash); });
}

void GIDataCache::UnloadProbeSetsNotIn(HashedSortedSet<Hash128>& wanted)
{
    UnloadNotIn(m_LoadedProbeSets, wanted, [this](const Hash128& hash) { UnloadProbeSet(hash); });
}

void GIDataCache::PurgeSystemsUnknownToManager()
{
    // Copies the keys first, since erasing during the walk would invalidate the iterator and
    // destroy the key being passed.
    dynamic_array<Hash128> unknown(kMemTempAlloc);
    for (const auto& entry : m_SystemData)
    {
        // With no callback set, the system counts as unknown, so the purge then empties the map.
        if (m_Lookup.FindKitSystem == nullptr || !m_Lookup.FindKitSystem(m_Lookup.owner, entry.first))
            unknown.push_back(entry.first);
    }
    for (const Hash128& hash : unknown)
        UnloadSystem(hash);
}

void GIDataCache::PurgeProbeSetsUnknownToManager()
{
    dynamic_array<Hash128> unknown(kMemTempAlloc);
    for (const auto& entry : m_ProbeSetData)
    {
        if (m_Lookup.FindKitProbeSet == nullptr || !m_Lookup.FindKitProbeSet(m_Lookup.owner, entry.first))
            unknown.push_back(entry.first);
    }
    for (const Hash128& hash : unknown)
        UnloadProbeSet(hash);
}

// The pointer refers into a std::map, so loading or unloading other hashes keeps it valid;
// unloading this hash ends it.
RadiosityData* GIDataCache::FindSystemData(const Hash128& hash)
{
    auto found = m_SystemData.find(hash);
    return found != m_SystemData.end() ? &found->second : nullptr;
}

ProbeSetData* GIDataCache::FindProbeSetData(const Hash128& hash)
{
    auto found = m_ProbeSetData.find(hash);
    return found != m_ProbeSetData.end() ? &found->second : nullptr;
}
