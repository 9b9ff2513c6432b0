/*
 * Keeps flat tables of renderers, systems, probe set hashes, atlases and terrain chunks that point
 * at one another by array index, so each insertion or removal has to shift the indices behind it.
 * Records arrive through a transfer or SetRecords, and both end in a consistency check that
 * empties the tables when it fails. Further scenes are appended behind the existing records, and a
 * list of scene ranges remembers which systems and probe sets each one brought, so that
 * RemoveScene can cut them out again. Lookups by renderer use a sorted side index that is rebuilt
 * whenever the renderer table changes; lookups by hash scan the systems.
 */
#include "Runtime/Camera/EnlightenSceneMapping.h"
#include <algorithm>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeHash128.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

// Reading and writing both run this one function, so the order of the calls is the order of the
// stored fields in both directions. The same holds for the other record types below.
template<class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template<class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template<class TransferFunction>
void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template<class TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

// The five tables are transferred, each followed by an alignment. The scene ranges and the
// renderer index are not stored: a read clears the ranges and builds the index from the renderers.
template<class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    // The reference walk visits the renderers' references and nothing else.
    if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        return;
    }
    else
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        transfer.Align();
        transfer.Transfer(m_Systems, "m_Systems");
        transfer.Align();
        transfer.Transfer(m_Probesets, "m_Probesets");
        transfer.Align();
        transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
        transfer.Align();
        transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
        transfer.Align();
        // The check needs all five tables, since their indices cross, so it runs only after the
        // last one is in.
        if constexpr (TransferFunction::kIsReading)
            AfterRecordsRead();
    }
}

// The template's body is visible in this source file alone, so each transfer type used elsewhere
// needs its instantiation here. These also pull in the record types' own Transfer functions.
template void EnlightenSceneMapping::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void EnlightenSceneMapping::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void EnlightenSceneMapping::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void EnlightenSceneMapping::Transfer<SafeReadTransfer>(SafeReadTransfer&);
template void EnlightenSceneMapping::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);

// Shared end of a read and of SetRecords. Ranges from earlier contents would point into replaced
// tables, so they go first; ResetSceneRanges or AppendScene makes new ones.
void EnlightenSceneMapping::AfterRecordsRead()
{
    // The counts and indices come from the file: what breaks the invariants is read as empty
    // (the settings log it with the scene's name) rather than followed.
    m_SceneRanges.clear();
    // The flag is kept apart from the tables because Clear leaves it alone: it still tells a
    // rejected set of records from one that was simply empty.
    m_ReadInconsistent = !IsConsistent();
    if (m_ReadInconsistent)
        Clear();
    // Runs after a rejection too, where it yields an empty index to match the emptied tables.
    RebuildRendererIndex();
}

// Replaces all five tables by copies and puts them through the same check as a read. On false the
// mapping is empty, not left with its former contents.
bool EnlightenSceneMapping::SetRecords(const dynamic_array<EnlightenRendererInformation>& renderers,
                                       const dynamic_array<EnlightenSystemInformation>& systems, const dynamic_array<Hash128>& probesets,
                                       const dynamic_array<EnlightenSystemAtlasInformation>& atlases,
                                       const dynamic_array<EnlightenTerrainChunksInformation>& terrainChunks)
{
    m_Renderers.assign(renderers.begin(), renderers.end());
    m_Systems.assign(systems.begin(), systems.end());
    m_Probesets.assign(probesets.begin(), probesets.end());
    m_SystemAtlases.assign(atlases.begin(), atlases.end());
    m_TerrainChunks.assign(terrainChunks.begin(), terrainChunks.end());
    AfterRecordsRead();
    return !m_ReadInconsistent;
}

// Builds pairs of renderer instance ID and position in m_Renderers, ordered by ID: renderers with
// the IDs 40 and 12 give (12, 1), (40, 0). It has to run after each change of m_Renderers, since a
// stale position would lead to another renderer's record.
void EnlightenSceneMapping::RebuildRendererIndex()
{
    m_RendererIndex.resize_uninitialized(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererIndex[i] = KeyValuePair{m_Renderers[i].renderer.GetInstanceID(), int32_t(i)};
    SortUniqueByKey(m_RendererIndex);
}

// Binary search, which relies on the index being sorted by key. The lower bound is the first entry
// not less than the ID, so the key is compared again before its position is returned; -1 means the
// renderer has no record.
int EnlightenSceneMapping::FindRendererIndex(int32_t rendererInstanceID) const
{
    const KeyValuePair* first = m_RendererIndex.begin();
    const KeyValuePair* last = m_RendererIndex.end();
    const KeyValuePair* found =
        std::lower_bound(first, last, rendererInstanceID, [](const KeyValuePair& entry, int32_t id) { return entry.key < id; });
    return found != last && found->key == rendererInstanceID ? found->value : -1;
}

// Points at the first record of the system's run; GetSystemRendererCount gives the run's length.
// The pointer goes straight into m_Renderers, so it lasts only until that table changes.
const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemRenderers(int32_t systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    return m_Renderers.data() + m_Systems[size_t(systemIndex)].rendererIndex;
}

uint32_t EnlightenSceneMapping::GetSystemRendererCount(int32_t systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return 0;
    return m_Systems[size_t(systemIndex)].rendererSize;
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformation(int32_t rendererInstanceID) const
{
    const int index = FindRendererIndex(rendererInstanceID);
    return index >= 0 ? &m_Renderers[size_t(index)] : nullptr;
}

// Goes from renderer to record to system. A renderer without a record, or with a system index out
// of range, gives a default-constructed hash.
Hash128 EnlightenSceneMapping::GetInputSystemHash(int32_t rendererInstanceID) const
{
    const EnlightenRendererInformation* info = GetRendererInformation(rendererInstanceID);
    if (info == nullptr || info->systemId < 0 || size_t(info->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[size_t(info->systemId)].inputSystemHash;
}

void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& out) const
{
    out.resize_uninitialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

void EnlightenSceneMapping::GetProbesetHashes(dynamic_array<Hash128>& out) const
{
    out.assign(m_Probesets.begin(), m_Probesets.end());
}

// Linear scan; when several systems share the hash, the lowest index wins.
int32_t EnlightenSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return int32_t(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    const int32_t index = FindSystemIndex(inputSystemHash);
    return index >= 0 ? &m_Systems[size_t(index)] : nullptr;
}

// Accepts null, so the result of a failed FindSystem can be passed straight in, as
// GetSystemAtlasByHash does.
const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlasByHash(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(FindSystem(inputSystemHash));
}

namespace
{
// The terrain of a chunk record: the first renderer of its first system (0 when it has none).
int32_t ChunkTerrainInstanceID(const dynamic_array<EnlightenRendererInformation>& renderers,
                               const dynamic_array<EnlightenSystemInformation>& systems, const EnlightenTerrainChunksInformation& chunks)
{
    if (chunks.firstSystemId < 0 || size_t(chunks.firstSystemId) >= systems.size())
        return 0;
    const EnlightenSystemInformation& system = systems[size_t(chunks.firstSystemId)];
    if (system.rendererSize == 0 || system.rendererIndex >= renderers.size())
        return 0;
    return renderers[system.rendererIndex].renderer.GetInstanceID();
}

// The count of chunk systems of a record that lie inside the systems (the record's own product
// when the mapping is consistent).
int64_t ChunkSystemCount(const EnlightenTerrainChunksInformation& chunks, size_t systemCount)
{
    if (chunks.numChunksInX <= 0 || chunks.numChunksInY <= 0 || chunks.firstSystemId < 0)
        return 0;
    // The product is taken in 64 bits because two large 32-bit counts would overflow. With 4 by 2
    // chunks from system 10 and 15 systems, the record's 8 are cut to the 5 that exist; a negative
    // result makes the caller's loop run zero times.
    const int64_t count = int64_t(chunks.numChunksInX) * int64_t(chunks.numChunksInY);
    return std::min<int64_t>(count, int64_t(systemCount) - chunks.firstSystemId);
}
}

// The first record whose terrain matches fills the outputs. firstSystem is required, the two
// counts may be null, and nothing is written when no record matches.
bool EnlightenSceneMapping::GetTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystem, int32_t* chunksX, int32_t* chunksY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (ChunkTerrainInstanceID(m_Renderers, m_Systems, chunks) != terrainInstanceID)
            continue;
        firstSystem = chunks.firstSystemId;
        if (chunksX != nullptr)
            *chunksX = chunks.numChunksInX;
        if (chunksY != nullptr)
            *chunksY = chunks.numChunksInY;
        return true;
    }
    return false;
}

// Finds the chunk of the terrain whose system has the given hash and returns its part of the whole
// terrain as scale (x, y) and offset (z, w). A terrain record without that hash does not end the
// search; later records are still tried.
bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(Vector4f& out, int32_t terrainInstanceID, const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (ChunkTerrainInstanceID(m_Renderers, m_Systems, chunks) != terrainInstanceID)
            continue;
        const int64_t count = ChunkSystemCount(chunks, m_Systems.size());
        for (int64_t j = 0; j < count; ++j)
        {
            if (m_Systems[size_t(chunks.firstSystemId + j)].inputSystemHash != inputSystemHash)
                continue;
            const int32_t x = chunks.numChunksInX;
            const int32_t y = chunks.numChunksInY;
            const float scaleX = 1.0f / float(x);
            const float scaleY = 1.0f / float(y);
            // Chunk systems are stored row by row, x running fastest. With 4 by 2 chunks, j = 5 is
            // column 1 of row 1, which gives (0.25, 0.5, 0.25, 0.5).
            out = Vector4f(scaleX, scaleY, scaleX * float(j % x), scaleY * float(j / x));
            return true;
        }
    }
    return false;
}

// Matches only the hash of a record's first system, so the hash of a later chunk of the same
// terrain finds nothing here.
bool EnlightenSceneMapping::GetTerrainChunkCounts(int32_t& chunksX, int32_t& chunksY, const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (chunks.firstSystemId < 0 || size_t(chunks.firstSystemId) >= m_Systems.size() ||
            m_Systems[size_t(chunks.firstSystemId)].inputSystemHash != inputSystemHash)
            continue;
        chunksX = chunks.numChunksInX;
        chunksY = chunks.numChunksInY;
        return true;
    }
    return false;
}

// The result is a position in m_SceneRanges, the form RemoveScene takes. Passing on the -1 of an
// unknown scene is harmless there: it removes nothing.
int32_t EnlightenSceneMapping::FindSceneRange(int32_t sceneHandle) const
{
    for (size_t i = 0; i < m_SceneRanges.size(); ++i)
        if (m_SceneRanges[i].sceneHandle == sceneHandle)
            return int32_t(i);
    return -1;
}

// Declares the whole present content to be one scene's, starting at system 0 and probe set 0. With
// neither systems nor probe sets no range is made, so the scene is not found later.
void EnlightenSceneMapping::ResetSceneRanges(int32_t sceneHandle)
{
    m_SceneRanges.clear();
    if (!m_Systems.empty() || !m_Probesets.empty())
        m_SceneRanges.push_back(SceneRange{sceneHandle, 0, int32_t(m_Systems.size()), 0, int32_t(m_Probesets.size())});
}

// Adds the source's records behind the present ones and rebases their indices. With 3 systems and
// 10 renderers already here, the source's system 0 with rendererIndex 2 becomes system 3 with
// rendererIndex 12. The source's own scene ranges are not taken over.
void EnlightenSceneMapping::AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& source)
{
    // The old sizes serve twice, as the amount added to each index and as the place where the new
    // records start, so they are taken before the inserts.
    const size_t renderers = m_Renderers.size();
    const size_t systems = m_Systems.size();
    const size_t atlases = m_SystemAtlases.size();
    const size_t chunks = m_TerrainChunks.size();
    // The range is pushed before the probe sets are inserted, while m_Probesets.size() is still
    // the scene's first probe set. A source without systems gets a range too.
    m_SceneRanges.push_back(SceneRange{sceneHandle, int32_t(systems), int32_t(source.m_Systems.size()), int32_t(m_Probesets.size()),
                                       int32_t(source.m_Probesets.size())});
    m_Renderers.insert(m_Renderers.end(), source.m_Renderers.begin(), source.m_Renderers.end());
    m_Systems.insert(m_Systems.end(), source.m_Systems.begin(), source.m_Systems.end());
    m_SystemAtlases.insert(m_SystemAtlases.end(), source.m_SystemAtlases.begin(), source.m_SystemAtlases.end());
    m_TerrainChunks.insert(m_TerrainChunks.end(), source.m_TerrainChunks.begin(), source.m_TerrainChunks.end());
    m_Probesets.insert(m_Probesets.end(), source.m_Probesets.begin(), source.m_Probesets.end());
    for (size_t i = renderers; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += int32_t(systems);
    for (size_t i = systems; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += uint32_t(renderers);
        m_Systems[i].atlasIndex += int32_t(atlases);
    }
    for (size_t i = atlases; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += int32_t(systems);
    for (size_t i = chunks; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += int32_t(systems);
    RebuildRendererIndex();
}

// Cuts one scene's records out of each table and moves the later scenes' indices down. The result
// tells holders of atlas indices what to adjust: from the first value on, add the second. It stays
// at its default when no atlas moved because the scene was the last.
LightmapIndexShift EnlightenSceneMapping::RemoveScene(int32_t rangeIndex)
{
    LightmapIndexShift result;
    if (rangeIndex < 0 || size_t(rangeIndex) >= m_SceneRanges.size())
        return result;
    // Copied, because the entry is erased two lines on; wasLast likewise needs the size from
    // before the erase.
    const SceneRange range = m_SceneRanges[size_t(rangeIndex)];
    const bool wasLast = size_t(rangeIndex) + 1 == m_SceneRanges.size();
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
    const int32_t first = range.firstIndex;
    const int32_t count = range.count;
    if (count > 0 && first >= 0 && size_t(first) + size_t(count) <= m_Systems.size())
    {
        const EnlightenSystemInformation& lastSystem = m_Systems[size_t(first + count - 1)];
        const uint32_t r0 = m_Systems[size_t(first)].rendererIndex;
        // The scene's renderers are taken as one block, from its first system's start to its last
        // system's end, which counts on the runs lying in system order. The ends are read before
        // the systems are erased.
        const uint32_t rendererEnd = std::min<uint32_t>(lastSystem.rendererIndex + lastSystem.rendererSize, uint32_t(m_Renderers.size()));
        const uint32_t t = rendererEnd > r0 ? rendererEnd - r0 : 0;
        int32_t a0 = int32_t(m_SystemAtlases.size());
        int32_t a1 = 0;
        // Finds the lowest and highest atlas the scene uses. Atlas indices 2, 3, 2 give a0 = 2 and
        // a1 = 3, hence v = 2 atlases to erase; this relies on a scene's atlases being adjacent,
        // as AppendScene lays them out.
        for (int32_t s = first; s < first + count; ++s)
        {
            a0 = std::min(a0, m_Systems[size_t(s)].atlasIndex);
            a1 = std::max(a1, m_Systems[size_t(s)].atlasIndex);
        }
        const int32_t v = std::min<int32_t>(a1 + 1, int32_t(m_SystemAtlases.size())) - a0;
        m_Renderers.erase(m_Renderers.begin() + r0, m_Renderers.begin() + r0 + t);
        m_Systems.erase(m_Systems.begin() + first, m_Systems.begin() + first + count);
        if (v > 0)
            m_SystemAtlases.erase(m_SystemAtlases.begin() + a0, m_SystemAtlases.begin() + a0 + v);
        // After the erase, the elements from the old start onwards are the later scenes' records,
        // so only they are shifted. The systems and atlases below follow the same pattern.
        for (size_t i = r0; i < m_Renderers.size(); ++i)
            m_Renderers[i].systemId -= count;
        for (size_t i = size_t(first); i < m_Systems.size(); ++i)
        {
            m_Systems[i].rendererIndex -= t;
            m_Systems[i].atlasIndex -= std::max(v, 0);
        }
        for (size_t i = size_t(std::max(a0, 0)); i < m_SystemAtlases.size(); ++i)
            m_SystemAtlases[i].firstSystemId -= count;
        // Compacts the chunk records in place: those starting in the removed systems are dropped,
        // those behind move down by count, those before stay as they are.
        size_t kept = 0;
        for (size_t i = 0; i < m_TerrainChunks.size(); ++i)
        {
            EnlightenTerrainChunksInformation chunks = m_TerrainChunks[i];
            if (chunks.firstSystemId >= first && chunks.firstSystemId < first + count)
                continue;
            if (chunks.firstSystemId >= first + count)
                chunks.firstSystemId -= count;
            m_TerrainChunks[kept++] = chunks;
        }
        m_TerrainChunks.resize_uninitialized(kept);
        // Later atlases close the gap. Removing a first scene that used atlas 0 alone gives (1,
        // -1): index 1 becomes 0, and so on.
        if (!wasLast)
            result = LightmapIndexShift{uint32_t(a1 + 1), -std::max(v, 0)};
    }
    // No other table points into the probe sets, so erasing them needs no index fixes beyond the
    // ranges below.
    const int32_t d = range.probeSetCount;
    if (d > 0 && range.firstProbeSet >= 0 && size_t(range.firstProbeSet) + size_t(d) <= m_Probesets.size())
        m_Probesets.erase(m_Probesets.begin() + range.firstProbeSet, m_Probesets.begin() + range.firstProbeSet + d);
    // The erased range's slot now holds the next scene. A start is shifted only where its count is
    // at least 1, as the start of an empty part is never used for erasing.
    for (size_t i = size_t(rangeIndex); i < m_SceneRanges.size(); ++i)
    {
        if (m_SceneRanges[i].count >= 1)
            m_SceneRanges[i].firstIndex -= count;
        if (m_SceneRanges[i].probeSetCount >= 1)
            m_SceneRanges[i].firstProbeSet -= d;
    }
    RebuildRendererIndex();
    return result;
}

// Checks the rules the index arithmetic elsewhere depends on. Probe sets carry no indices and are
// not looked at; renderers, atlases or chunks without any system fail.
bool EnlightenSceneMapping::IsConsistent() const
{
    const size_t renderers = m_Renderers.size();
    const size_t systems = m_Systems.size();
    const size_t atlases = m_SystemAtlases.size();
    for (size_t s = 0; s < systems; ++s)
    {
        const EnlightenSystemInformation& system = m_Systems[s];
        // Added in 64 bits: a start of 4294967295 with a size of 2 would wrap to 1 in 32 bits and
        // pass.
        if (uint64_t(system.rendererIndex) + system.rendererSize > renderers)
            return false;
        if (system.atlasIndex < 0 || size_t(system.atlasIndex) >= atlases)
            return false;
        // Each renderer of the run must name this system in return, so two systems cannot share a
        // renderer. The 32-bit end cannot wrap here, as the test above has bounded it.
        for (uint32_t r = system.rendererIndex; r < system.rendererIndex + system.rendererSize; ++r)
            if (m_Renderers[r].systemId != int32_t(s))
                return false;
    }
    for (const EnlightenRendererInformation& renderer : m_Renderers)
        if (renderer.systemId < 0 || size_t(renderer.systemId) >= systems)
            return false;
    for (const EnlightenSystemAtlasInformation& atlas : m_SystemAtlases)
        if (atlas.firstSystemId < 0 || size_t(atlas.firstSystemId) >= systems)
            return false;
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // The terrain query divides by the counts.
        if (chunks.firstSystemId < 0 || chunks.numChunksInX <= 0 || chunks.numChunksInY <= 0)
            return false;
        if (int64_t(chunks.firstSystemId) + int64_t(chunks.numChunksInX) * int64_t(chunks.numChunksInY) > int64_t(systems))
            return false;
    }
    return true;
}

void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SceneRanges.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_RendererIndex.clear();
}

// Gives the scale and offset to apply to the renderer's dynamic lightmap coordinates. Without
// additional vertex streams, or without a renderer, that is the stored one.
Vector4f GetDynamicLightmapST(const BaseRenderer* renderer, const EnlightenRendererInformation& info)
{
    const Vector4f& st = info.dynamicLightmapSTInSystem;
    if (renderer == nullptr || !renderer->UsesAdditionalVertexStreams())
        return st;
    // Solves for the transform that, applied after the renderer's own, equals the stored one; the
    // own scales are divisors and so must not be zero. Own (0.5, 0.5, 0.25, 0) and stored (0.25,
    // 0.25, 0.5, 0.125) give (0.5, 0.5, 0.375, 0.125): u = 1 maps to 0.75 either way.
    const Vector4f& own = renderer->GetLightmapTilingOffsetDynamic();
    const float x = st.x / own.x;
    const float y = st.y / own.y;
    return Vector4f(x, y, st.z - own.z * x, st.w - own.w * y);
}
