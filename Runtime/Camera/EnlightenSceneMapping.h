#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

class BaseRenderer;
class Object;

// Which part of a merged table came from which loaded scene: the scene's handle, its first entry
// and count, and (in the realtime-GI mapping) its first probe set and probe-set count.
struct SceneRange
{
    int32_t sceneHandle = 0;
    int32_t firstIndex = 0;
    int32_t count = 0;
    int32_t firstProbeSet = 0;
    int32_t probeSetCount = 0;
};

// How a change of the realtime atlases moves the renderers' realtime lightmap indices: every
// index i with threshold <= i < 0xFFFE becomes i + shift; shift 0 moves nothing. As one 64-bit
// value the threshold is the low half.
struct LightmapIndexShift
{
    uint32_t threshold = 0xFFFFFFFFu;
    int32_t shift = 0;

    uint64_t AsWord() const { return uint64_t(threshold) | (uint64_t(uint32_t(shift)) << 32); }
    static LightmapIndexShift FromWord(uint64_t word) { return LightmapIndexShift{uint32_t(word), int32_t(uint32_t(word >> 32))}; }
};

// A key index entry: key, then the value it maps to.
struct KeyValuePair
{
    int32_t key;
    int32_t value;
};

// One renderer lit by realtime GI: where its realtime-lightmap coordinates lie in its system.
struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem;
    int32_t systemId = 0;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One realtime-GI system: its run of renderers and its place in an atlas.
struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One realtime lightmap atlas.
struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One chunked terrain: numChunksInX x numChunksInY consecutive systems from firstSystemId.
struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The realtime-GI scene mapping a scene's lightmap settings store: the renderers, systems, probe
// sets, atlases and terrain chunks, with an index from renderer instance ID to its entry, sorted
// by ID and rebuilt after every change, and (not stored) the scene ranges of the merged scenes.
// Invariants: system s's renderers are m_Renderers[rendererIndex, +rendererSize) and name s; atlas
// indices, atlas first systems and terrain chunk runs lie inside their arrays. A read that breaks
// them is logged with the scene's name and leaves the mapping empty. Main thread only (a read may
// run on the loading thread before the settings are shared).
class EnlightenSceneMapping
{
public:
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const dynamic_array<EnlightenRendererInformation>& GetRenderers() const { return m_Renderers; }
    const dynamic_array<EnlightenSystemInformation>& GetSystems() const { return m_Systems; }
    const dynamic_array<Hash128>& GetProbesets() const { return m_Probesets; }
    const dynamic_array<EnlightenSystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    const dynamic_array<EnlightenTerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }
    const dynamic_array<SceneRange>& GetSceneRanges() const { return m_SceneRanges; }
    // The entry of the renderer with this instance ID in GetRenderers, -1 when it has none.
    int FindRendererIndex(int32_t rendererInstanceID) const;
    // Rebuilds the renderer index from the renderer entries (the first entry of an ID counts).
    void RebuildRendererIndex();

    // The system's renderers and their count (null and 0 for an index outside the systems).
    const EnlightenRendererInformation* GetSystemRenderers(int32_t systemIndex) const;
    uint32_t GetSystemRendererCount(int32_t systemIndex) const;
    // The renderer's entry through the index, or null.
    const EnlightenRendererInformation* GetRendererInformation(int32_t rendererInstanceID) const;
    // The input hash of the renderer's system; zero for a renderer the mapping does not hold.
    Hash128 GetInputSystemHash(int32_t rendererInstanceID) const;
    // Every system's radiosity hash in system order; a copy of the probe sets.
    void GetRadiositySystemHashes(dynamic_array<Hash128>& out) const;
    void GetProbesetHashes(dynamic_array<Hash128>& out) const;
    // The first system with that input hash (-1, null when none).
    int32_t FindSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* FindSystem(const Hash128& inputSystemHash) const;
    // The system's atlas (null for a null system).
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlasByHash(const Hash128& inputSystemHash) const;
    // The first chunk record of the terrain (the first renderer of its first system): its first
    // system and chunk counts (each output may be null); false, the outputs untouched, for none.
    bool GetTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystem, int32_t* chunksX, int32_t* chunksY) const;
    // The scale and offset of the terrain's chunk whose system has that hash; false (out
    // untouched) when no chunk of the terrain has it.
    bool GetTerrainChunkScaleOffset(Vector4f& out, int32_t terrainInstanceID, const Hash128& inputSystemHash) const;
    // The chunk counts of the first record whose first system has that hash; false for none.
    bool GetTerrainChunkCounts(int32_t& chunksX, int32_t& chunksY, const Hash128& inputSystemHash) const;
    // The first scene range of the handle, or -1.
    int32_t FindSceneRange(int32_t sceneHandle) const;

    // One range for the whole mapping when it holds a system or probe set, else none.
    void ResetSceneRanges(int32_t sceneHandle);
    // Appends the source's records behind the own, renumbered, with a range of the scene.
    void AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& source);
    // Takes out the records of range k and renumbers what follows; the shift of the renderers'
    // realtime lightmap indices this asks. An index outside the ranges changes nothing.
    LightmapIndexShift RemoveScene(int32_t rangeIndex);

    // Replaces every record as a read does (ranges emptied, index rebuilt); false, and the
    // mapping left empty, when the records break the invariants.
    bool SetRecords(const dynamic_array<EnlightenRendererInformation>& renderers, const dynamic_array<EnlightenSystemInformation>& systems,
                    const dynamic_array<Hash128>& probesets, const dynamic_array<EnlightenSystemAtlasInformation>& atlases,
                    const dynamic_array<EnlightenTerrainChunksInformation>& terrainChunks);

    // Whether the records keep the invariants above; a read checks it.
    bool IsConsistent() const;
    // Whether the last read broke them (and was emptied).
    bool WasReadInconsistent() const { return m_ReadInconsistent; }
    // Forgets every record, range and index entry.
    void Clear();

private:
    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<SceneRange> m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    // After a read or SetRecords: no ranges, inconsistent records dropped, the index rebuilt.
    void AfterRecordsRead();

    dynamic_array<KeyValuePair> m_RendererIndex;
    bool m_ReadInconsistent = false;
};

// The renderer's realtime-lightmap scale and offset: the one in its system, undone by the
// renderer's own dynamic tiling when it draws through an additional vertex-stream mesh.
Vector4f GetDynamicLightmapST(const BaseRenderer* renderer, const EnlightenRendererInformation& info);
