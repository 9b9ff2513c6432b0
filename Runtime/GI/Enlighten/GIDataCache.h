#pragma once
#include <map>
#include "Platform/GIKit/GIKit.h"
#include "Runtime/GI/Enlighten/GIDataFileReaders.h"
#include "Runtime/GI/Enlighten/HashedSortedSet.h"
#include "Runtime/Utilities/Hash128.h"

// The precomputed data of one realtime-GI system, with the buffers its albedo and emission
// updates need, made on first use. Owned by the cache; every pointer is null or owned here.
struct RadiosityData
{
    gikit::Enlighten::InputWorkspace* inputWorkspace = nullptr;
    void* visibilityData = nullptr;
    gikit::Enlighten::RadSystemCore* system = nullptr;
    gikit::Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    gikit::Geo::GeoRGBXTexture* rgbxTexture = nullptr;
    GIChartImage* ecmImage = nullptr;
    uint8_t* albedoTextureData = nullptr;   // 4 bytes a texel
    uint8_t* emissiveTextureData = nullptr; // 8 bytes a texel
    gikit::Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    gikit::Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    gikit::Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

    // The buffer, made with the others first when it is missing; null when they cannot be made.
    uint8_t* GetAlbedoTextureData();
    uint8_t* GetEmissiveTextureData();
    gikit::Enlighten::AlbedoBuffer* GetAlbedoBuffer();
    gikit::Enlighten::EmissiveBuffer* GetEmissiveBuffer();
    gikit::Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
    uint8_t* PeekAlbedoTextureData() const { return albedoTextureData; }
    uint8_t* PeekEmissiveTextureData() const { return emissiveTextureData; }
    // The size of the albedo and emission textures: the output size halved. False, with nothing
    // written, while the radiosity core is missing.
    bool GetAlbedoTextureSize(int32_t& width, int32_t& height) const;
    // Makes all five buffers anew from the core, material data and input workspace; false (and
    // nothing made) when one of those is missing, false too when a buffer could not be made.
    bool AllocateRadiosityBuffers();
    void ReleaseRadiosityBuffers();
};
void ReleaseRadiosityData(RadiosityData& data);

// The precomputed data of one probe set.
struct ProbeSetData
{
    gikit::Enlighten::RadProbeSetCore* probeSet = nullptr;
    ProbeSetPositions* positions = nullptr;
};
void ReleaseProbeSetData(ProbeSetData& data);

// What the cache asks its owner when it purges: whether the kit holds a system or probe set added
// under that hash.
struct GIDataCacheLookup
{
    void* owner;
    bool (*FindKitSystem)(void* owner, const Hash128& hash);
    bool (*FindKitProbeSet)(void* owner, const Hash128& hash);
};

// The GI data of the systems and probe sets the loaded scenes use, keyed by their hashes. A load
// puts its hash among the new ones; a commit makes them loaded; unloads and purges drop what is no
// longer wanted. A system's entry exists from its first successful file load until it is unloaded.
// Main thread only; the buffers it hands out must outlive every queued worker command that
// points at them.
class GIDataCache
{
public:
    explicit GIDataCache(const GIDataCacheLookup& lookup) : m_Lookup(lookup) {}
    ~GIDataCache();
    GIDataCache(const GIDataCache&) = delete;
    GIDataCache& operator=(const GIDataCache&) = delete;

    bool CacheInputWorkspace(const core::string& baseFolder, const Hash128& hash);
    bool CacheVisibilityData(const core::string& baseFolder, const Hash128& hash);
    bool CacheMaterialData(const core::string& baseFolder, const Hash128& hash);
    // The radiosity core, then the RGBX texture and the image; a failure of either of those two
    // unloads the system whole.
    bool CacheSystemCore(const core::string& baseFolder, const Hash128& hash);
    // The probe-set core, then the positions; a failure of the positions unloads the probe set.
    bool CacheProbeSet(const core::string& baseFolder, const Hash128& hash);

    void UnloadSystem(const Hash128& hash);
    void UnloadProbeSet(const Hash128& hash);
    void CommitLoaded();
    void UnloadSystemsNotIn(HashedSortedSet<Hash128>& wanted);
    void UnloadProbeSetsNotIn(HashedSortedSet<Hash128>& wanted);
    void PurgeSystemsUnknownToManager();
    void PurgeProbeSetsUnknownToManager();

    RadiosityData* FindSystemData(const Hash128& hash);
    ProbeSetData* FindProbeSetData(const Hash128& hash);

    HashedSortedSet<Hash128>& GetLoadedSystems() { return m_LoadedSystems; }
    HashedSortedSet<Hash128>& GetNewSystems() { return m_NewSystems; }
    HashedSortedSet<Hash128>& GetLoadedProbeSets() { return m_LoadedProbeSets; }
    HashedSortedSet<Hash128>& GetNewProbeSets() { return m_NewProbeSets; }

private:
    struct HashLess
    {
        bool operator()(const Hash128& a, const Hash128& b) const
        {
            return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
        }
    };

    template<class Object>
    bool CacheSystemFile(const core::string& baseFolder, const Hash128& hash, bool (*load)(const core::string&, const Hash128&, Object*&),
                         Object* RadiosityData::*field);

    GIDataCacheLookup m_Lookup;
    HashedSortedSet<Hash128> m_LoadedSystems;
    HashedSortedSet<Hash128> m_NewSystems;
    std::map<Hash128, RadiosityData, HashLess> m_SystemData;
    HashedSortedSet<Hash128> m_LoadedProbeSets;
    HashedSortedSet<Hash128> m_NewProbeSets;
    std::map<Hash128, ProbeSetData, HashLess> m_ProbeSetData;
};
