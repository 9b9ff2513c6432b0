// The realtime-GI scene mapping: its queries, appending and removing scenes with the renumbering
// and the index shift, terrain chunks and their scale-offsets, the dynamic lightmap scale-offset,
// duplicate renderers, and records that break the invariants (refused, and read as empty).
#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace
{
// The second half is the complement of the first, so the sixteen bytes are never zero together. A
// made-up hash can therefore not be mistaken for the all-zero one that a failed lookup returns.
Hash128 HashOf(uint64_t value)
{
    return Hash128(value, ~value);
}

// Records of one scene, built system by system: each system's renderers take consecutive
// instance IDs from firstRenderer and name the system.
struct MappingRecords
{
    dynamic_array<EnlightenRendererInformation> renderers;
    dynamic_array<EnlightenSystemInformation> systems;
    dynamic_array<Hash128> probesets;
    dynamic_array<EnlightenSystemAtlasInformation> atlases;
    dynamic_array<EnlightenTerrainChunksInformation> chunks;

    // The system takes its renderer start and its own index from the current array sizes, so the
    // order of calls sets the numbering. In SceneA the first call gives renderers 100 and 101
    // system 0 and start 0; the second gives renderer 102 system 1 and start 2.
    MappingRecords& System(int rendererCount, int32_t firstRenderer, int32_t atlas, uint64_t hash)
    {
        EnlightenSystemInformation system;
        // Read before the loop adds this system's renderers; afterwards it would point past them.
        system.rendererIndex = uint32_t(renderers.size());
        system.rendererSize = uint32_t(rendererCount);
        system.atlasIndex = atlas;
        system.inputSystemHash = HashOf(hash);
        // The offset of 1000 keeps the two hashes of a system apart, so a query that returned the
        // wrong one would show.
        system.radiositySystemHash = HashOf(hash + 1000);
        for (int i = 0; i < rendererCount; ++i)
        {
            EnlightenRendererInformation renderer;
            renderer.renderer = PPtr<Object>(firstRenderer + i);
            // This is the index the system gets from the push after the loop. Pushing the system
            // first would make its renderers name the one behind it.
            renderer.systemId = int32_t(systems.size());
            renderer.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
            renderers.push_back(renderer);
        }
        systems.push_back(system);
        return *this;
    }
    // The first system is taken as given, with no check here, so a test can also build an atlas
    // that points past the systems.
    MappingRecords& Atlas(int32_t firstSystem)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.atlasHash = HashOf(uint64_t(500 + atlases.size()));
        atlas.firstSystemId = firstSystem;
        atlases.push_back(atlas);
        return *this;
    }
    MappingRecords& Probeset(uint64_t hash)
    {
        probesets.push_back(HashOf(hash));
        return *this;
    }
    // The record claims x times y consecutive systems starting at firstSystem. The caller must add
    // that many, or the mapping refuses the whole set.
    MappingRecords& Terrain(int32_t firstSystem, int32_t x, int32_t y)
    {
        chunks.push_back(EnlightenTerrainChunksInformation{firstSystem, x, y});
        return *this;
    }
    // Hands back the mapping's own verdict: true when the records were taken, false when they were
    // refused.
    bool Into(EnlightenSceneMapping& mapping) const { return mapping.SetRecords(renderers, systems, probesets, atlases, chunks); }
};

// Scene A: 3 renderers (ids 100-102) in 2 systems of atlas 0, one probe set.
MappingRecords SceneA()
{
    MappingRecords a;
    a.System(2, 100, 0, 1).System(1, 102, 0, 2).Atlas(0).Probeset(71);
    return a;
}

// Scene B: 2 renderers (ids 200-201) in 1 system of atlas 0, two probe sets.
MappingRecords SceneB()
{
    MappingRecords b;
    b.System(2, 200, 0, 3).Atlas(0).Probeset(81).Probeset(82);
    return b;
}

// The first pair of numbers counts systems and the second counts probe sets. Scene A alone is 0,
// 2, 0, 1: two systems from index 0 and one probe set from index 0, whatever its number of
// renderers.
void ExpectRange(const SceneRange& range, int32_t handle, int32_t first, int32_t count, int32_t firstProbeSet, int32_t probeSetCount)
{
    EXPECT_EQ(range.sceneHandle, handle);
    EXPECT_EQ(range.firstIndex, first);
    EXPECT_EQ(range.count, count);
    EXPECT_EQ(range.firstProbeSet, firstProbeSet);
    EXPECT_EQ(range.probeSetCount, probeSetCount);
}
}

TEST(EnlightenSceneMapping, QueriesAnswerThroughTheIndexAndMissesGiveNothing)
{
    EnlightenSceneMapping mapping;
    MappingRecords records = SceneA();
    // A second record of renderer 101 in system 1: the first one wins everywhere.
    records.renderers.insert(records.renderers.begin() + 2, records.renderers[1]);
    // The copy still names system 0. It now stands at index 2, inside the range given to system 1
    // below, and a renderer that names another system than the one covering it gets the set
    // refused.
    records.renderers[2].systemId = 1;
    records.renderers[2].dynamicLightmapSTInSystem = Vector4f(9, 9, 9, 9);
    records.systems[1].rendererIndex = 2;
    // The insert pushed renderer 102 from index 2 to 3, so system 1 has to cover two records, the
    // copy and renderer 102.
    records.systems[1].rendererSize = 2;
    ASSERT_TRUE(records.Into(mapping));

    ASSERT_NE(mapping.GetRendererInformation(101), nullptr);
    // Addresses are compared, not contents: the answer must be the first record in the mapping's
    // own array, and the copy at index 2 would fail here.
    EXPECT_EQ(mapping.GetRendererInformation(101), &mapping.GetRenderers()[1]);
    EXPECT_EQ(mapping.GetInputSystemHash(101), HashOf(1));
    EXPECT_EQ(mapping.GetInputSystemHash(102), HashOf(2));
    const Hash128 unknown = mapping.GetInputSystemHash(999);
    // An unknown renderer gives a hash of sixteen zero bytes, not an error, so callers have to
    // test for that value.
    const uint8_t zeros[16] = {};
    EXPECT_EQ(std::memcmp(unknown.bytes, zeros, 16), 0);
    EXPECT_EQ(mapping.GetRendererInformation(999), nullptr);

    EXPECT_EQ(mapping.GetSystemRenderers(1), &mapping.GetRenderers()[2]);
    EXPECT_EQ(mapping.GetSystemRendererCount(1), 2u);
    // Index 2 is one past the last system and -1 is the usual "not found" index. Both give null,
    // so the result of a failed search can be passed straight on.
    EXPECT_EQ(mapping.GetSystemRenderers(2), nullptr);
    EXPECT_EQ(mapping.GetSystemRenderers(-1), nullptr);
    EXPECT_EQ(mapping.GetSystemRendererCount(7), 0u);

    EXPECT_EQ(mapping.FindSystemIndex(HashOf(2)), 1);
    EXPECT_EQ(mapping.FindSystemIndex(HashOf(42)), -1);
    EXPECT_EQ(mapping.FindSystem(HashOf(42)), nullptr);
    // A null system is accepted and gives a null atlas, so this query can be chained to a
    // FindSystem that found nothing.
    EXPECT_EQ(mapping.GetSystemAtlas(nullptr), nullptr);
    EXPECT_EQ(mapping.GetSystemAtlasByHash(HashOf(1)), &mapping.GetSystemAtlases()[0]);

    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.GetRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[1], HashOf(1002));
    // The same array is filled again without being cleared. Its size falls from 2 to 1, so the
    // query replaces the old contents and does not append to them.
    mapping.GetProbesetHashes(hashes);
    ASSERT_EQ(hashes.size(), 1u);
    EXPECT_EQ(hashes[0], HashOf(71));
}

// Part of the merge: B appended to A, then either scene taken out again.
TEST(EnlightenSceneMapping, AppendingAndRemovingScenesRenumbersWhatFollows)
{
    EnlightenSceneMapping mapping;
    ASSERT_TRUE(SceneA().Into(mapping));
    // Records set directly carry no scene of their own. This call puts everything now in the
    // mapping under one range with handle 11, which the later removal needs to find it.
    mapping.ResetSceneRanges(11);
    ASSERT_EQ(mapping.GetSceneRanges().size(), 1u);
    ExpectRange(mapping.GetSceneRanges()[0], 11, 0, 2, 0, 1);

    EnlightenSceneMapping b;
    ASSERT_TRUE(SceneB().Into(b));
    // Appending moves each stored index by what the mapping already holds. With A's 3 renderers, 2
    // systems and 1 atlas in front, B's renderer start goes from 0 to 3, its system from 0 to 2
    // and its atlas from 0 to 1.
    mapping.AppendScene(22, b);
    ASSERT_EQ(mapping.GetSystems().size(), 3u);
    EXPECT_EQ(mapping.GetSystems()[2].rendererIndex, 3u);
    EXPECT_EQ(mapping.GetSystems()[2].atlasIndex, 1);
    EXPECT_EQ(mapping.GetRenderers()[3].systemId, 2);
    EXPECT_EQ(mapping.GetRenderers()[4].systemId, 2);
    EXPECT_EQ(mapping.GetSystemAtlases()[1].firstSystemId, 2);
    ASSERT_EQ(mapping.GetSceneRanges().size(), 2u);
    ExpectRange(mapping.GetSceneRanges()[1], 22, 2, 1, 1, 2);
    EXPECT_EQ(mapping.GetInputSystemHash(201), HashOf(3)) << "the index knows the appended renderers";
    EXPECT_TRUE(mapping.IsConsistent());

    {
        // Taking A out: B's atlas moves from 1 to 0, so realtime indices from 1 on move by -1.
        EnlightenSceneMapping withoutA = mapping;
        // RemoveScene takes the position of a range, not a scene handle, hence the search first.
        // It works on a copy, so the original still holds both scenes for the second removal
        // below.
        const LightmapIndexShift shift = withoutA.RemoveScene(withoutA.FindSceneRange(11));
        // The threshold is the first atlas index behind the removed ones. A owned only atlas 0, so
        // an object on realtime atlas 1 has to move to 0.
        EXPECT_EQ(shift.threshold, 1u);
        EXPECT_EQ(shift.shift, -1);
        // The packed form has the threshold in the low 32 bits and the shift in the high 32 bits:
        // 1 below, and -1 as 0xFFFFFFFF above.
        EXPECT_EQ(shift.AsWord(), 0xFFFFFFFF00000001ull);
        ASSERT_EQ(withoutA.GetSystems().size(), 1u);
        EXPECT_EQ(withoutA.GetSystems()[0].rendererIndex, 0u);
        EXPECT_EQ(withoutA.GetSystems()[0].atlasIndex, 0);
        EXPECT_EQ(withoutA.GetRenderers()[0].systemId, 0);
        EXPECT_EQ(withoutA.GetSystemAtlases()[0].firstSystemId, 0);
        ASSERT_EQ(withoutA.GetProbesets().size(), 2u);
        EXPECT_EQ(withoutA.GetProbesets()[0], HashOf(81));
        ASSERT_EQ(withoutA.GetSceneRanges().size(), 1u);
        ExpectRange(withoutA.GetSceneRanges()[0], 22, 0, 1, 0, 2);
        // The lookup by renderer ID has to be renewed with the arrays; a stale entry would still
        // find renderer 100 or lead 200 to its old position.
        EXPECT_EQ(withoutA.GetRendererInformation(100), nullptr);
        EXPECT_EQ(withoutA.GetInputSystemHash(200), HashOf(3));
        EXPECT_TRUE(withoutA.IsConsistent());
    }
    // Taking out the last scene moves nothing.
    const LightmapIndexShift none = mapping.RemoveScene(mapping.FindSceneRange(22));
    // The largest unsigned value as threshold, together with a zero shift, stands for "nothing to
    // move", so a caller can apply the result without a special case.
    EXPECT_EQ(none.threshold, 0xFFFFFFFFu);
    EXPECT_EQ(none.shift, 0);
    EXPECT_EQ(mapping.GetSystems().size(), 2u);
    EXPECT_EQ(mapping.GetProbesets().size(), 1u);
    EXPECT_EQ(mapping.FindSceneRange(22), -1);
    // One range is left, so position 5 is out of bounds. The call changes nothing and returns a
    // zero shift.
    EXPECT_EQ(mapping.RemoveScene(5).shift, 0) << "a range that does not exist";
}

TEST(EnlightenSceneMapping, ASceneOfOnlyProbeSetsRemovesOnlyThem)
{
    EnlightenSceneMapping mapping;
    MappingRecords probesOnly;
    probesOnly.Probeset(90).Probeset(91);
    EnlightenSceneMapping source;
    ASSERT_TRUE(probesOnly.Into(source));
    EnlightenSceneMapping b;
    ASSERT_TRUE(SceneB().Into(b));
    // The target starts out empty and without ranges, so this scene becomes range 0 and the next
    // one range 1.
    mapping.AppendScene(1, source);
    mapping.AppendScene(2, b);
    // The first scene brought no systems, so B's begin at 0, but its probe sets begin at 2. The
    // two starts in a range advance independently.
    ExpectRange(mapping.GetSceneRanges()[1], 2, 0, 1, 2, 2);
    const LightmapIndexShift shift = mapping.RemoveScene(0);
    // B does follow the removed scene, yet no atlas went away, so its realtime indices stay valid
    // and no shift is reported.
    EXPECT_EQ(shift.threshold, 0xFFFFFFFFu);
    EXPECT_EQ(shift.shift, 0);
    EXPECT_EQ(mapping.GetSystems().size(), 1u);
    ASSERT_EQ(mapping.GetProbesets().size(), 2u);
    EXPECT_EQ(mapping.GetProbesets()[0], HashOf(81));
    ExpectRange(mapping.GetSceneRanges()[0], 2, 0, 1, 0, 2);
}

TEST(EnlightenSceneMapping, TerrainChunksGoWithTheirSceneAndGiveTheirScaleOffsets)
{
    // Scene A: a terrain (id 300) of 2 x 3 chunk systems, the terrain the first renderer.
    MappingRecords a;
    // Six systems of one renderer each, with hashes 20 to 25. The terrain 300 belongs to system 0
    // and the others get IDs 311 to 315.
    for (int j = 0; j < 6; ++j)
        a.System(1, j == 0 ? 300 : 310 + j, 0, uint64_t(20 + j));
    a.Atlas(0).Terrain(0, 2, 3);
    EnlightenSceneMapping mapping;
    ASSERT_TRUE(a.Into(mapping));
    Vector4f scaleOffset(7, 7, 7, 7);
    // Hash 24 is system 4 of a grid 2 wide and 3 high: column 4 % 2 = 0 and row 4 / 2 = 2. The
    // scale is (1/2, 1/3) and the offset (0/2, 2/3).
    ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(scaleOffset, 300, HashOf(24)));
    EXPECT_EQ(scaleOffset.x, 0.5f);
    EXPECT_EQ(scaleOffset.y, 0.33333334f);
    EXPECT_EQ(scaleOffset.z, 0.0f);
    EXPECT_EQ(scaleOffset.w, 0.6666667f);
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(scaleOffset, 300, HashOf(99)));
    EXPECT_FALSE(mapping.GetTerrainChunkScaleOffset(scaleOffset, 311, HashOf(24))) << "not a terrain";
    EXPECT_EQ(scaleOffset.w, 0.6666667f) << "a miss leaves the output";
    int32_t first = -1, x = 0, y = 0;
    // The counts are optional outputs, and null is passed for y here. It keeps its 0 until
    // GetTerrainChunkCounts fills it below.
    ASSERT_TRUE(mapping.GetTerrainChunks(300, first, &x, nullptr));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(x, 2);
    EXPECT_FALSE(mapping.GetTerrainChunks(301, first, &x, &y));
    ASSERT_TRUE(mapping.GetTerrainChunkCounts(x, y, HashOf(20)));
    EXPECT_EQ(y, 3);
    EXPECT_FALSE(mapping.GetTerrainChunkCounts(x, y, HashOf(21))) << "only the first system names the record";

    // Scene B: a terrain (id 400) of 1 x 1. Appended behind A, then A taken out: A's record goes,
    // B's first system drops by A's six.
    MappingRecords b;
    b.System(1, 400, 0, 40).Atlas(0).Terrain(0, 1, 1);
    EnlightenSceneMapping second;
    ASSERT_TRUE(b.Into(second));
    mapping.ResetSceneRanges(1);
    mapping.AppendScene(2, second);
    ASSERT_EQ(mapping.GetTerrainChunks().size(), 2u);
    // The chunk record holds a system index too, so appending moves it by A's six systems, from 0
    // to 6.
    EXPECT_EQ(mapping.GetTerrainChunks()[1].firstSystemId, 6);
    mapping.RemoveScene(0);
    ASSERT_EQ(mapping.GetTerrainChunks().size(), 1u);
    EXPECT_EQ(mapping.GetTerrainChunks()[0].firstSystemId, 0);
    ASSERT_TRUE(mapping.GetTerrainChunkScaleOffset(scaleOffset, 400, HashOf(40)));
    // A single chunk covers the whole terrain, which gives scale 1 and offset 0.
    EXPECT_EQ(scaleOffset, Vector4f(1, 1, 0, 0));
}

TEST(EnlightenSceneMapping, TheDynamicScaleOffsetIsTheSystemsWithoutAnAdditionalStreamMesh)
{
    EnlightenRendererInformation info;
    info.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    // With null in place of the renderer there is nothing to adjust, so the stored value must come
    // back unchanged, compared exactly.
    EXPECT_EQ(GetDynamicLightmapST(nullptr, info), info.dynamicLightmapSTInSystem);
}

// Records from a file that break the invariants are refused and read as empty; the settings
// that hold them report it with their scene.
TEST(EnlightenSceneMapping, InconsistentRecordsAreReadAsEmpty)
{
    struct Case
    {
        const char* what;
        void (*damage)(MappingRecords&);
    };
    // Each entry breaks one rule of scene A, which has 3 renderers, 2 systems and 1 atlas. A size
    // of 9 from start 2 ends at 11, and a 2 x 1 grid from system 1 needs a system 2. The huge grid
    // guards the multiplication: 0x7FFFFFFF squared is 1 in 32 bits, which would pass for a grid
    // of one system.
    const Case cases[] = {
        {"a system's renderers past the end", [](MappingRecords& r) { r.systems[1].rendererSize = 9; }},
        {"a renderer naming another system", [](MappingRecords& r) { r.renderers[0].systemId = 1; }},
        {"a renderer's system past the end", [](MappingRecords& r) { r.renderers[2].systemId = 5; }},
        {"an atlas index past the atlases", [](MappingRecords& r) { r.systems[0].atlasIndex = 3; }},
        {"a negative atlas index", [](MappingRecords& r) { r.systems[0].atlasIndex = -1; }},
        {"an atlas's first system past the end", [](MappingRecords& r) { r.atlases[0].firstSystemId = 2; }},
        {"terrain chunks of zero columns", [](MappingRecords& r) { r.Terrain(0, 0, 1); }},
        {"terrain chunks past the systems", [](MappingRecords& r) { r.Terrain(1, 2, 1); }},
        {"a huge chunk grid", [](MappingRecords& r) { r.Terrain(0, 0x7FFFFFFF, 0x7FFFFFFF); }},
    };
    for (const Case& c : cases)
    {
        // Built afresh for each case, so that one damage cannot hide behind an earlier one.
        MappingRecords records = SceneA();
        c.damage(records);
        EnlightenSceneMapping mapping;
        EXPECT_FALSE(records.Into(mapping)) << c.what;
        EXPECT_TRUE(mapping.GetRenderers().empty()) << c.what;
        EXPECT_TRUE(mapping.GetSystems().empty()) << c.what;
        // The lookup has to be empty along with the arrays, or it would still lead to records that
        // are gone.
        EXPECT_EQ(mapping.GetRendererInformation(100), nullptr) << c.what;
        EXPECT_TRUE(mapping.WasReadInconsistent()) << c.what;
    }

    // Through the stored form: a sound mapping's bytes with the stored size of system 1 patched
    // (after the count and 3 renderers of 48 bytes, the count, system 0 and its first index).
    EnlightenSceneMapping written;
    ASSERT_TRUE(SceneA().Into(written));
    StoredData stored = Store(written);
    // The sum is 208, the byte offset of system 1's renderer count. It follows from the layout
    // described above and has to change with the stored size of a renderer or a system.
    const size_t systemSize = 4 + 3 * 48 + 4 + 52 + 4;
    ASSERT_GT(stored.bytes.size(), systemSize + 4);
    // Renderers 2 to 10 out of 3, the same break as in the first case, but now met on the reading
    // path.
    const uint32_t nine = 9;
    std::memcpy(stored.bytes.data() + systemSize, &nine, 4);
    EnlightenSceneMapping read;
    ReadTolerantly(read, stored);
    EXPECT_TRUE(read.WasReadInconsistent());
    EXPECT_TRUE(read.GetSystems().empty());
    // Starting from a new object makes sure the flag checked below comes from the second read
    // alone.
    read = EnlightenSceneMapping();
    ReadTolerantly(read, Store(written));
    EXPECT_FALSE(read.WasReadInconsistent());
    EXPECT_EQ(read.GetSystems().size(), 2u);
}
