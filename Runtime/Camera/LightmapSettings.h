#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"

class BaseRenderer;
class LightProbes;
class LoadedObjectAwakeQueue;
class Object;
class RuntimeSceneManager;
class ZelkoScene;
struct SceneLightingSettingsRegistry;
class Texture;
class Texture2D;
struct RTTI;

// The lighting block of a scene's lightmap settings, in stored order. Plain values.
struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    void Reset() { *this = GISettings(); }
    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The three device texture IDs of one lightmap: colour, directional, shadow mask.
struct LightmapTextureIDs
{
    int32_t lightmap;
    int32_t directionalLightmap;
    int32_t shadowMask;
};

// The render-side copy of a scene's lightmap settings that render jobs hold for a camera render.
// Nothing writes a record whose reference count is not 1 (the settings copy it first); the last
// release frees the two texture tables with the record.
struct SharedLightmapSettingsData : ThreadSharedObject<SharedLightmapSettingsData>
{
    explicit SharedLightmapSettingsData(MemLabelId label) : ThreadSharedObject<SharedLightmapSettingsData>(label) {}
    ~SharedLightmapSettingsData() override;
    // A new record (count 1) holding the same values and copies of the tables.
    SharedLightmapSettingsData* Clone() const;

    // A table entry by lightmap index. The indices come from the scene file: one past either
    // table answers the black texture's IDs instead of reading beyond it.
    LightmapTextureIDs GetBakedLightmapIDs(int32_t index) const;
    LightmapTextureIDs GetRealtimeLightmapIDs(int32_t index) const;

    int32_t m_LightmapsMode = 1;
    bool m_HasShadowMask = false;
    LightmapTextureIDs* m_BakedLightmaps = nullptr;
    int32_t m_BakedLightmapCount = 0;
    LightmapTextureIDs* m_RealtimeLightmaps = nullptr;
    int32_t m_RealtimeLightmapCount = 0;
    GISettings m_GISettings;
};

// One baked lightmap: its colour map, directional map and shadow mask.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_DirLightmap;
    PPtr<Texture2D> m_ShadowMask;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A scene's lightmap settings (manager-table slot 25): the baked lightmaps, the light-probe asset,
// the realtime-GI scene mapping and the shadow-mask switch, with the render-side shared record
// that holds the lightmaps mode, the GISettings and the lightmaps' texture IDs. The record is only
// changed after MakeSharedDataUnique, so a record a render job holds never changes under it.
// Whether realtime GI is on asks the render pipeline's supported features (the managed
// "IsLightmapBakeTypeSupportedByRef", looked up once; without it nothing is supported).
// Main thread only (a read transfer may run on the loading thread before the object is shared).
class LightmapSettings : public LevelGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    ~LightmapSettings() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // The shared record, made with the defaults when there is none; no reference is added.
    SharedLightmapSettingsData* GetOrCreateSharedData();
    // The same record with one reference for the caller, who releases it.
    SharedLightmapSettingsData* GetSharedData();
    // Copy on write: a record others hold is replaced by a copy with a count of 1.
    void MakeSharedDataUnique();
    // Rebuilds the baked texture table from the lightmap list (black for a missing texture).
    void UpdateSharedLightmapTextures();
    // Replaces the realtime texture table with a copy of the n entries.
    void SetRealtimeLightmapTextures(const LightmapTextureIDs* entries, int32_t count);

    int GetLightmapCount() const { return int(m_Lightmaps.size()); }
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    const GISettings& GetGISettings() { return GetOrCreateSharedData()->m_GISettings; }
    int32_t GetLightmapsMode() { return GetOrCreateSharedData()->m_LightmapsMode; }
    bool GetUseShadowmask() const { return m_UseShadowmask; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    int32_t GetLightProbesInstanceID() const { return m_LightProbes.GetInstanceID(); }
    // The referenced light probes (which may load them), null when none resolve.
    LightProbes* GetLightProbes() const;
    void SetLightProbes(const PPtr<LightProbes>& probes) { m_LightProbes = probes; }
    // Whether the probes resolve and hold probes, and tetrahedra.
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;
    // The decode vector of the baked lightmaps: the first lightmap's usage mode and (in a linear
    // colour space) its colour space decide for all; (0, 0) without one.
    Vector4f GetLightmapDecodeValues() const;
    // (1 for the shared-exponent output format, else 5; 1 in a linear colour space, else 1/2.2,
    // 0, 0) for the realtime GI output's texture format.
    static Vector4f GetRealtimeLightmapDecodeValues(int32_t realtimeOutputFormat);

    // Realtime global illumination: bake type 4 supported and realtime lightmaps on.
    static bool IsRealtimeGIEnabled(const GISettings& settings);
    // The same, and the environment lit in realtime (mode 0) or no baked lightmaps.
    static bool IsBakeType4ActiveWithFlags(const GISettings& settings);
    // The active scene's settings, made unshared for the write. Without settings in slot 25 a
    // record of the engine's own stands in, so a write before the first scene is kept.
    static GISettings& GetLightingSettingsForWrite();
    // The active scene's settings to read (the same stand-in without settings in slot 25).
    static const GISettings& GetLightingSettings();

    // How the bake-type query is answered: the managed method by default; a test sets its own
    // (null restores the default).
    typedef bool (*BakeTypeQuery)(int32_t bakeType);
    static void SetBakeTypeQuery(BakeTypeQuery query);
    // Whether the render pipeline supports the light bake type (1 mixed, 2 baked, 4 realtime).
    static bool IsLightmapBakeTypeSupported(int32_t bakeType);

    // ---- The merge of the loaded scenes' lighting into the active settings ----
    // The ranges of m_Lightmaps by loaded scene (first index, count; probe sets 0).
    const dynamic_array<SceneRange>& GetLightmapSceneRanges() const { return m_LightmapSceneRanges; }
    // Appends the scene's lightmaps with a range of their own; false (nothing appended, an error
    // logged) when the total would pass 65533. An empty list appends nothing and succeeds.
    bool AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // Takes the scene's lightmaps out; the shift of the baked indices of the renderers left.
    LightmapIndexShift RemoveLightmaps(int32_t sceneHandle);
    // One range for everything the settings hold (lightmaps and mapping), of that scene.
    void ResetSceneRanges(int32_t sceneHandle);
    // Takes the merged data (probes, lightmaps, ranges, mapping, realtime table) of source; the
    // own mode, GI settings and shadow-mask switch stay.
    void CopyMergedDataFrom(const LightmapSettings& source);
    // Warns when the registered scenes differ in realtime GI or skybox.
    static void ReportInconsistentScenes(SceneLightingSettingsRegistry& registry);

    // The scene callbacks, registered at engine start and removed at clean-up. OnSceneLoaded reads
    // the loaded objects from the integrating scene's awake queue.
    static void InstallSceneCallbacks();
    static void RemoveSceneCallbacks();
    static void OnSceneLoaded(int sceneHandle, ZelkoScene* scene, int loadMode);
    // The same over a given queue of loaded objects (null: none).
    static void OnSceneLoadedWithObjects(int32_t sceneHandle, const LoadedObjectAwakeQueue* loaded, int loadMode);
    static void OnSceneUnloaded(int sceneHandle);
    static void OnActiveSceneChanged(RuntimeSceneManager* manager, ZelkoScene* previous, ZelkoScene* next);

private:
    SharedLightmapSettingsData* m_SharedData;
    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    bool m_UseShadowmask;
    dynamic_array<SceneRange> m_LightmapSceneRanges;
};

// Moves the renderers' lightmap indices (rule of LightmapIndexShift; the 0xFFFE and 0xFFFF markers
// never move), both in one write of each renderer's index word; nothing when both shifts are 0.
void ShiftRendererLightmapIndices(BaseRenderer* const* renderers, size_t count, LightmapIndexShift baked, LightmapIndexShift realtime);

// The manager in slot 25 (the active scene's lightmap settings), or null.
LightmapSettings* GetLightmapSettings();

// The texture's ID, or the built-in black texture's for none.
int32_t GetTextureIDOrBlack(const Texture* texture);

// Appends to out every live object of the type or a type derived from it that is not stored in
// a file, in the order found; what out holds already stays in front.
void FindNonPersistentObjectsOfType(const RTTI& type, dynamic_array<Object*>& out);

// Sorts the pairs by key (stable: equal keys keep their order) and keeps the first of each key.
void SortUniqueByKey(dynamic_array<KeyValuePair>& index);
