#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GI/Enlighten/EnlightenLights.h"
#include "Runtime/GI/Enlighten/GIDataCache.h"
#include "Runtime/GI/Enlighten/HashedSortedSet.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

class AtlasedSystem;
class EnlightenSceneMapping;
class HLRTManager;
class LightProbes;
class Texture2D;
struct AtlasTextures;
struct SharedLightValues;
namespace gikit { namespace Enlighten { class BaseProbeSet; } }

// A system or probe set added to the kit: its data hash (the key), then its kit GUID.
struct EnlightenSystemKey
{
    Hash128 dataHash;
    gikit::Geo::GeoGuid guid;
};

// A light sent to the kit: the key it was sent under (the kit's identifier), then its Light's
// instance ID; the rest zero.
struct RealtimeLightRecord
{
    Hash128 key;
    int32_t instanceID;
    int32_t reserved[3];
};

// The realtime GI runtime: keeps the kit's systems and probe sets equal to what the loaded scenes'
// GI data describe, places each system's output in its scene's GI atlas, feeds the kit lights,
// albedo and the environment each frame, runs its update, uploads the atlas textures it rewrote
// and hands the lightmaps to the active LightmapSettings and the probe lighting to LightProbes.
// One manager exists from module initialisation to engine cleanup, reached through GetIEnlighten
// and GetEnlightenRuntimeManager. Main thread, except PauseUpdates (the loading thread: an atomic
// flag) and what the kit's threads write (atlas flags, output pixels, probe output), which the
// main thread reads only after the kit's flush or their release flags.
class EnlightenRuntimeManager : public IEnlighten
{
public:
    static constexpr int32_t kEnvironmentResolution = 8;
    static constexpr gikit::Geo::GeoGuid kEnvironmentGuid{0, 8};
    static constexpr int32_t kMaxQueuedUpdates = 2;

    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // ---- IEnlighten ----
    bool UpdateRendererEmissiveColor(Renderer* renderer, const ColorRGBAf& color) override;
    bool QueueAlbedoRenderForRenderer(int rendererInstanceID) override;
    void OnSceneLoaded(int sceneHandle, int loadMode) override;
    void UpdateSceneSystems(int sceneHandle, bool additive, const core::string& giFolder) override;
    bool PreloadSceneData(int budgetMs, int sceneHandle, LightmapSettings* settings, void* unused) override;
    void QueueAlbedoRenderForAllSystems() override;
    void InvalidateEnvironment() override;
    void PauseUpdates() override { m_Paused.store(true, std::memory_order_release); }
    void Reserved8() override {}
    bool AreOutputsReady() override;
    bool GetSynchronousMode() override { return m_SynchronousMode; }
    void SetSynchronousMode(bool synchronous) override { m_SynchronousMode = synchronous; }
    int GetEnvironmentResolution() override { return m_EnvironmentResolution; }
    bool SetEnvironmentData(const dynamic_array<float>& values) override;

    // ---- The frame ----
    // Once per frame from the player loop's realtime-GI step.
    void Update();
    // Drops every system, probe set, atlas, queued albedo and light; the next frame sends all again.
    void Clear();
    // Takes every system and probe set out of the kit; with unload their data leave the cache.
    void RemoveAllSystemsAndProbeSets(bool unload);
    // Whether the kit holds an object added under that data hash.
    bool FindKitSystem(const Hash128& dataHash);
    bool FindKitProbeSet(const Hash128& dataHash);

    // ---- The update manager (made again when the worker count, format or mode change) ----
    // Replaces the update manager: everything is taken out, the new one gets every loaded system
    // and probe set and, in the next frame, every light and the environment.
    void CreateUpdateManager();
    bool NeedsUpdateManagerRecreation();
    // Sends the worker properties from the active scene's GI settings (1.0 each without
    // LightmapSettings) when forced or when they changed.
    void UpdateWorkerProperties(bool force);

    // ---- Scene systems ----
    // The remaining milliseconds of the budget, or -1 once it ran out.
    int32_t LoadSystemData(const core::string& folder, HashedSortedSet<Hash128>& hashes, int32_t budgetMs);
    int32_t LoadProbeSetData(const core::string& folder, HashedSortedSet<Hash128>& hashes, int32_t budgetMs);
    void SyncSystems(HashedSortedMap<EnlightenSystemKey>& wanted, bool unload, const EnlightenSceneMapping& mapping);
    void SyncProbeSets(HashedSortedMap<EnlightenSystemKey>& wanted, bool unload, const ProbeSetIndexMap& indexMap);
    void PrepareProbeSets(LightProbes* probes, ProbeSetIndexMap& indexMap);
    void ResizeProbeOutput(size_t count);
    void SyncWithLoadedData(const ProbeSetIndexMap& indexMap);

    // ---- Atlas textures ----
    int32_t GetSystemOutputRowPitch(const Hash128& systemGuid, int32_t output, const EnlightenSceneMapping& mapping) const;
    // The CPU address of the system's output rectangle inside the atlas texture (made on first
    // need), or null; places the system in its atlas (one use per call). data gives the output's
    // size and the RGBX image copied for the directionality output. A rectangle that does not lie
    // inside the atlas is not placed (logged with output 0).
    void* GetSystemOutputAddress(const Hash128& systemGuid, AtlasedSystem& system, int32_t output, const EnlightenSceneMapping& mapping,
                                 const RadiosityData& data);
    void ReleaseAllAtlasTextures();
    // The atlas textures as the active LightmapSettings' realtime lightmaps.
    void PublishRealtimeLightmaps();
    Texture2D* GetAtlasTextureOfSystem(const Hash128& dataHash, int32_t textureIndex);

    // ---- Lights ----
    void UpdateLights();
    // The one falloff table of every realtime-GI light, made on first request (on any thread: the
    // loading thread refreshes the lights it reads), held by the manager until it is destroyed.
    SharedLightData::ZelkoInputLightFalloffTable* GetLightFalloffTable();

    // ---- Albedo and environment (the meta pass is not built: renders answer false) ----
    bool ProcessAlbedoRenderQueue(int32_t budgetMs, const EnlightenSceneMapping& mapping);
    bool RenderSystemMaterials(const gikit::Geo::GeoGuid& guid, const EnlightenSceneMapping& mapping);
    bool ApplyAlbedo(const gikit::Geo::GeoGuid& guid);
    // ---- System textures (inspection) ----
    // Changes whenever the counter of the kind's content changes (albedo applies for kinds 1 and 2,
    // atlas uploads for 3, 4 and 7).
    Hash128 GetGISystemTextureVersion(const gikit::Geo::GeoGuid& guid, int32_t kind) const;
    // A new uploaded texture of the system's content of that kind (0 charting, 1 albedo, 2 emission,
    // 3 irradiance, 4 directionality, 7 input lighting): its instance ID, the caller's to destroy;
    // 0 when it cannot be made.
    int32_t CreateGISystemTexture(const gikit::Geo::GeoGuid& guid, int32_t kind);
    bool GetGISystemTextureSize(const gikit::Geo::GeoGuid& guid, int32_t kind, int32_t& width, int32_t& height);
    // At most count texels of the kind's source (1, 2 or 7) into destination.
    bool ReadSystemTexels(const gikit::Geo::GeoGuid& guid, int32_t kind, ColorRGBA32* destination, size_t count);
    // The fill of a new system texture: 0 done, 2 no size, 3 not in the mapping, 4 no readable atlas
    // texture, 5 no readable source, 6 no texture.
    int32_t FillGISystemTexture(const gikit::Geo::GeoGuid& guid, int32_t kind, Texture2D* atlas, Texture2D* texture, int32_t width, int32_t height);

    // The emission of one material of a system set to a colour (gamma space) without rendering:
    // the material made dynamic in the kit and the emissive buffer made again.
    bool FastUpdateEmissiveColor(const Hash128& materialGuid, RadiosityData* data, const ColorRGBAf& color);
    Hash128 GetEnvironmentHash() const;
    void UpdateEnvironment();

    // ---- What tests and the other GI parts read ----
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    GIDataCache& GetDataCache() { return m_DataCache; }
    bool IsPaused() const { return m_Paused.load(std::memory_order_acquire); }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    int32_t GetProcessorCount() const { return m_ProcessorCount; }
    const gikit::Enlighten::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    uint32_t GetAlbedoUpdateCount() const { return m_AlbedoUpdateCount; }
    uint32_t GetOutputUpdateCount() const { return m_OutputUpdateCount; }
    const dynamic_array<gikit::Geo::GeoGuid>& GetPendingAlbedoRenders() const { return m_PendingAlbedoRenders; }
    const dynamic_array<gikit::Geo::GeoGuid>& GetPendingAlbedoApplies() const { return m_PendingAlbedoApplies; }
    const std::map<Hash128, AtlasTextures*, bool (*)(const Hash128&, const Hash128&)>& GetAtlasTextures() const { return m_AtlasTextures; }
    const std::map<gikit::Geo::GeoGuid, AtlasedSystem*>& GetSystemObjects() const { return m_SystemObjects; }
    HashedSortedMap<EnlightenSystemKey>& GetSystemKeys() { return m_SystemKeys; }
    HashedSortedMap<EnlightenSystemKey>& GetProbeSetKeys() { return m_ProbeSetKeys; }
    HashedSortedSet<RealtimeLightRecord>& GetLightRecords() { return m_LightRecords; }
    const dynamic_array<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }
    Hash128 GetSentEnvironmentHash() const { return m_EnvironmentHash; }
    // The environment last made or set: 24 R² floats, or null before the first.
    const float* GetEnvironmentValues() const { return m_EnvironmentValues; }
    // Tests queue GUIDs as the scene side does when it adds a system.
    void QueueAlbedoRender(const gikit::Geo::GeoGuid& guid);
    void QueueAlbedoApply(const gikit::Geo::GeoGuid& guid);

    // A double of the albedo steps for tests (null: the manager's own).
    typedef bool (*AlbedoStep)(const gikit::Geo::GeoGuid& guid);
    void SetAlbedoStepsForTests(AlbedoStep render, AlbedoStep apply)
    {
        m_RenderStepForTests = render;
        m_ApplyStepForTests = apply;
    }

    // The unfinished-frame counters of the albedo render queue survive across frames (module
    // globals); tests start them again.
    static void ResetAlbedoFrameCounters();

private:
    struct ProbeSetObject
    {
        gikit::Enlighten::BaseProbeSet* probeSet;
        int32_t lastUpdateCounter;
    };
    static bool AtlasHashLess(const Hash128& a, const Hash128& b);

    void FlushUpdateManager();
    void ApplySystemChanges(dynamic_array<EnlightenSystemKey>& added, dynamic_array<EnlightenSystemKey>& removed,
                            const EnlightenSceneMapping& mapping, bool additionsOnly);
    void UnloadRemovedSystemData(const dynamic_array<EnlightenSystemKey>& removed);
    void ApplyProbeSetChanges(dynamic_array<EnlightenSystemKey>& added, dynamic_array<EnlightenSystemKey>& removed,
                              const ProbeSetIndexMap& indexMap);
    bool AddProbeSet(const Hash128& dataHash, ProbeSetData& data, const ProbeSetIndexMap& indexMap);
    void ApplyLightChanges(dynamic_array<RealtimeLightRecord>& added, dynamic_array<RealtimeLightRecord>& removed);
    void RemoveLightRecords(const Hash128* keys, size_t count);
    void RunKitUpdate();
    void UploadDirtyAtlasTextures();

    bool m_SynchronousMode = false;
    dynamic_array<gikit::Geo::GeoGuid> m_PendingAlbedoRenders{kMemGI};
    dynamic_array<gikit::Geo::GeoGuid> m_PendingAlbedoApplies{kMemGI};
    uint32_t m_AlbedoUpdateCount = 0;
    uint32_t m_OutputUpdateCount = 0;
    GIDataCache m_DataCache;
    int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    gikit::Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    std::map<gikit::Geo::GeoGuid, Hash128> m_SystemDataHashes;
    std::map<gikit::Geo::GeoGuid, AtlasedSystem*> m_SystemObjects;
    std::map<Hash128, AtlasTextures*, bool (*)(const Hash128&, const Hash128&)> m_AtlasTextures{&AtlasHashLess};
    HashedSortedSet<RealtimeLightRecord> m_LightRecords;
    // The keys of last frame's lights in collection order; m_LightRecordsFollowKeyCache says the
    // records hold exactly those keys (cleared whenever the records are emptied).
    dynamic_array<GILightKeyCacheEntry> m_LightKeyCache{kMemGI};
    bool m_LightRecordsFollowKeyCache = false;
    std::map<gikit::Geo::GeoGuid, ProbeSetObject> m_ProbeSetObjects;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutput{kMemDynamicArray};
    HashedSortedMap<EnlightenSystemKey> m_SystemKeys;
    HashedSortedMap<EnlightenSystemKey> m_ProbeSetKeys;
    Hash128 m_EnvironmentHash;
    int32_t m_EnvironmentResolution = kEnvironmentResolution;
    float* m_EnvironmentValues = nullptr;
    int32_t m_EnvironmentValuesSize = 0;
    std::atomic<bool> m_Paused{false};
    int32_t m_ProcessorCount;
    std::atomic<SharedLightData::ZelkoInputLightFalloffTable*> m_LightFalloffTable{nullptr};
    int32_t m_IrradianceFormatInUse = 22;
    int32_t m_LightmapsModeInUse = 0;
    AlbedoStep m_RenderStepForTests = nullptr;
    AlbedoStep m_ApplyStepForTests = nullptr;
};

// ---- The module ----
// {irradiance format, directionality format}: {22, 4} until the device's capabilities choose.
extern int32_t irradianceTextureFormat[2];
// Makes the manager and publishes it (IEnlighten and the module pointer), registers its cleanup,
// installs the player-loop step and the format selection. Nothing when it exists.
void CreateEnlightenRuntimeManager();
// Undoes all of it; nothing when there is no manager. The argument is the engine cleanup's.
void DestroyEnlightenRuntimeManager(int shutdownArgument = 0);
// The native update of "PostLateUpdate/EnlightenRuntimeUpdate".
void EnlightenRuntimeUpdateStep();
// The irradiance format: 22 when the device samples the shared-exponent format 73, else 4.
void SelectIrradianceFormat();
bool IsEnlightenRuntimeCreated();
EnlightenRuntimeManager* GetEnlightenRuntimeManager();

// The GI folder of a scene file D/N.ext: D/GI/N.
core::string GetSceneGIFolder(const core::string& scenePath);

// Hash128 and the kit's GUID hold the same 16 bytes.
gikit::Geo::GeoGuid GuidFromHash(const Hash128& hash);
// The active lightmap settings' realtime-GI mapping, or an empty one.
const EnlightenSceneMapping& GetActiveGISceneMapping();
Hash128 HashFromGuid(const gikit::Geo::GeoGuid& guid);
