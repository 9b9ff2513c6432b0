// A renderer's choice of two reflection probes among its camera's visible probes: weights of
// touching and overlapping boxes, the order by importance, weight and nearness, the blend factor
// by usage, the anchor probe (mapped by data index), box projection; the probe lighting mode; and
// the draw cache that writes a record's shader values; the snapshot's defaults record the draw
// loops take in place of a selection.
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ReflectionProbeSelection.h"
#include "Runtime/Camera/ReflectionProbesData.h"
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <gtest/gtest.h>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
// Probes given as box corners, each with its own texture ID (100 + data index) and importance.
class ProbeSelectionTest : public ::testing::Test
{
protected:
    // The defaults record in here is what the selection hands back when no probe applies, and what
    // a single chosen probe leaves in slot 1.
    ReflectionProbesData m_Data{kMemTempAlloc};
    // Position in this list and a probe's data index are separate numbers. They agree unless a
    // test passes its own data index to AddProbe, which the anchor test does to tell the two
    // apart.
    std::vector<VisibleReflectionProbe> m_Visible;

    // Texture 7 lies outside the 100-and-up range AddProbe hands out, so an assertion on a texture
    // ID alone tells a default slot from a chosen probe. The huge extents serve the same purpose
    // for a slot's box.
    void SetUp() override
    {
        ProbeSlot fallback;
        fallback.textureID = 7;
        fallback.extents = Vector3f(1e30f, 1e30f, 1e30f);
        m_Data.defaults.slots[0] = fallback;
        m_Data.defaults.slots[1] = fallback;
        m_Data.defaults.blendFactor = 0.0f;
    }

    // With dataIndex left at -1 the probe's data index is its position in the list, so the first
    // probe added gets texture 100 and the second 101. Clearing m_Visible starts that numbering
    // again.
    void AddProbe(const Vector3f& low, const Vector3f& high, int32_t importance = 1, bool boxProjection = false, int32_t dataIndex = -1)
    {
        VisibleReflectionProbe probe;
        // Corners become centre and half size: (0, 0, 0) to (1, 2, 2) gives centre (0.5, 1, 1) and
        // extents (0.5, 1, 1).
        probe.bounds = AABB((low + high) * 0.5f, (high - low) * 0.5f);
        probe.probeIndex = dataIndex >= 0 ? dataIndex : int32_t(m_Visible.size());
        probe.data.textureID = 100 + probe.probeIndex;
        probe.data.importance = importance;
        probe.data.boxProjection = boxProjection ? 1 : 0;
        // The capture position is the box centre here, which the box projection test relies on
        // when it expects the position (0.5, 0.5, 0.5).
        probe.data.probeMatrix.SetTranslate(probe.bounds.m_Center);
        m_Visible.push_back(probe);
    }

    // The usage is a raw number shifted into its field of the flags; every other flag bit stays
    // zero. The node has no anchor probe unless the test sets one afterwards.
    static RenderNode Node(const Vector3f& low, const Vector3f& high, uint32_t usage)
    {
        RenderNode node;
        node.probeSamplingBounds = AABB((low + high) * 0.5f, (high - low) * 0.5f);
        node.rendererFlags = usage << BaseRenderer::kReflectionProbeUsageShift;
        return node;
    }

    ReflectionProbeSlots Select(const RenderNode& node)
    {
        // The candidate list names every visible probe by position, so only the selection itself
        // can reject one. The tests of per-node ranges call GetRenderNodeProbeSlots instead.
        std::vector<int32_t> all(m_Visible.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = int32_t(i);
        ReflectionProbeSlots slots;
        ComputeReflectionProbeSlots(m_Data, m_Visible.data(), int32_t(m_Visible.size()), node, all.data(), int32_t(all.size()), slots);
        return slots;
    }
};
}

TEST_F(ProbeSelectionTest, WithoutOverlappingProbesTheNodeGetsTheDefaults)
{
    // The box from 5 to 6 shares no point with the node's box from 0 to 1, so the probe is visible
    // and listed but still must not be chosen.
    AddProbe(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    const ReflectionProbeSlots slots = Select(Node(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 1));
    EXPECT_EQ(slots.slots[0].textureID, 7);
    EXPECT_EQ(slots.slots[1].textureID, 7);
    EXPECT_EQ(slots.blendFactor, 0.0f);
}

TEST_F(ProbeSelectionTest, ATouchingBoxCountsWithTheSmallestWeight)
{
    // Probe and node share only the plane x = 1, so their overlap has no volume. The probe must
    // still take slot 0, with a tiny weight in place of zero.
    AddProbe(Vector3f(1, 0, 0), Vector3f(2, 1, 1));
    // Usage 2 blends a lone probe with the default, which makes its weight readable as the blend
    // factor; under usage 1 the factor would be 1 and hide it.
    const ReflectionProbeSlots withDefault = Select(Node(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 2));
    EXPECT_EQ(withDefault.slots[0].textureID, 100);
    EXPECT_EQ(withDefault.slots[1].textureID, 7) << "no second probe leaves the default";
    EXPECT_FLOAT_EQ(withDefault.blendFactor, 0.00001f);
}

TEST_F(ProbeSelectionTest, HalfCoverageBlendsWithTheDefaultOnlyUnderUsageTwo)
{
    // The overlap is 1 * 2 * 2 = 4 out of the node's volume of 8, hence the weight 0.5 that only
    // usage 2 passes on as the blend factor.
    AddProbe(Vector3f(0, 0, 0), Vector3f(1, 2, 2));
    const struct
    {
        uint32_t usage;
        float blend;
    } cases[] = {{2, 0.5f}, {1, 1.0f}, {3, 1.0f}};
    for (const auto& c : cases)
    {
        const ReflectionProbeSlots slots = Select(Node(Vector3f(0, 0, 0), Vector3f(2, 2, 2), c.usage));
        EXPECT_EQ(slots.slots[0].textureID, 100) << c.usage;
        EXPECT_FLOAT_EQ(slots.blendFactor, c.blend) << c.usage;
    }
}

TEST_F(ProbeSelectionTest, ImportanceThenWeightThenNearnessOrderTheSlots)
{
    const struct
    {
        const char* what;
        // Each probe: low corner x, high corner x (y and z span 0..2), importance.
        float probes[3][3];
        int first;
        int second;
        // Worked overlaps with the node's volume of 8: for importance, 0.5 * 2 * 2 = 2, so 2 / 8 =
        // 0.25; for weight, 2 against 6, so 6 / (6 + 2) = 0.75; for nearness, 4 against 4, so 0.5,
        // with centres at x = 0 and 2.25 lying 1 and 1.25 away from the node's.
        float blend;
    } cases[] = {
        // The more important probe covers a quarter: w1 / V.
        {"importance", {{0, 0.5f, 2}, {0, 2, 1}, {9, 10, 1}}, 100, 101, 0.25f},
        // Equal importance: the larger weight first; neither box holds the other: w1 / (w1 + w2).
        {"weight", {{0, 0.5f, 1}, {0.5f, 2, 1}, {9, 10, 1}}, 101, 100, 0.75f},
        // Equal importance and weight: the box centre nearer to the node's (x = 1) first.
        {"nearness", {{-1, 1, 1}, {1, 3.5f, 1}, {9, 10, 1}}, 100, 101, 0.5f},
    };
    for (const auto& c : cases)
    {
        // Each case needs an empty list: probes left from the case before would compete for the
        // slots and push the new texture IDs past 102.
        m_Visible.clear();
        for (const auto& p : c.probes)
            AddProbe(Vector3f(p[0], 0, 0), Vector3f(p[1], 2, 2), int32_t(p[2]));
        const ReflectionProbeSlots slots = Select(Node(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1));
        EXPECT_EQ(slots.slots[0].textureID, c.first) << c.what;
        EXPECT_EQ(slots.slots[1].textureID, c.second) << c.what;
        EXPECT_FLOAT_EQ(slots.blendFactor, c.blend) << c.what;
    }
}

TEST_F(ProbeSelectionTest, ABoxInsideTheOtherSetsTheBlendByItsOwnCoverage)
{
    // This box holds both the node and the second probe's box, so its overlap is the node's whole
    // volume, 8, against 4 for the second. Importance is equal, and the larger weight puts it in
    // slot 0.
    AddProbe(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    AddProbe(Vector3f(0, 0, 0), Vector3f(1, 2, 2));
    const ReflectionProbeSlots slots = Select(Node(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1));
    EXPECT_EQ(slots.slots[0].textureID, 100) << "the large probe covers more";
    EXPECT_EQ(slots.slots[1].textureID, 101);
    // The inner box covers 4 / 8 = 0.5 of the node and the outer one gets the rest. The rule for
    // boxes that don't hold each other would give 8 / (8 + 4), about 0.67, so this value tells the
    // two rules apart.
    EXPECT_FLOAT_EQ(slots.blendFactor, 1.0f - 0.5f);
}

TEST_F(ProbeSelectionTest, ABoxProjectedSlotGrowsToHoldTheRenderer)
{
    // The fourth argument turns box projection on for this probe; the slot reports it as the float
    // 1.
    AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 1, true);
    const ReflectionProbeSlots slots = Select(Node(Vector3f(0.5f, -1, 0), Vector3f(3, 0.5f, 0.5f), 1));
    EXPECT_EQ(slots.slots[0].boxProjection, 1.0f);
    // The slot's box becomes the union of the probe's box, 0 to 1 on each axis, and the node's,
    // (0.5, -1, 0) to (3, 0.5, 0.5). Here y drops to -1 for the node while x and z keep the
    // probe's 0.
    EXPECT_EQ(slots.slots[0].center - slots.slots[0].extents, Vector3f(0, -1, 0));
    // Only x grows on this side, from 1 to 3. All values involved are exact in binary, so plain
    // equality holds.
    EXPECT_EQ(slots.slots[0].center + slots.slots[0].extents, Vector3f(3, 1, 1));
    EXPECT_EQ(slots.slots[0].position, Vector3f(0.5f, 0.5f, 0.5f)) << "the probe position stays";
    EXPECT_EQ(slots.slots[1].extents.x, 1e30f) << "the default slot is not projected";
}

TEST_F(ProbeSelectionTest, TheAnchorProbeIsFoundByItsDataIndexAndUsedAlone)
{
    // Data indices 3 and 9 sit at positions 0 and 1. This first probe covers the node fully and
    // has the higher importance, 5, so it would win any ordinary choice.
    AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 5, false, 3);
    AddProbe(Vector3f(50, 50, 50), Vector3f(51, 51, 51), 1, false, 9);
    RenderNode node = Node(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 2);
    // The anchor is named by data index. It must win although its box is far from the node and its
    // importance is lower, and it leaves slot 1 at the default with a blend factor of 1 even under
    // usage 2.
    node.anchorReflectionProbe = 9;
    node.anchorReflectionProbeImportance = 1;
    ReflectionProbeSlots slots = Select(node);
    EXPECT_EQ(slots.slots[0].textureID, 109) << "data index 9 is visible position 1";
    EXPECT_EQ(slots.slots[1].textureID, 7);
    EXPECT_EQ(slots.blendFactor, 1.0f);

    // No visible probe has data index 1, but position 1 exists. Reading the anchor as a position
    // would give texture 109; the ordinary choice gives 103, whose full coverage makes the blend 8
    // / 8 = 1.
    node.anchorReflectionProbe = 1;
    slots = Select(node);
    EXPECT_EQ(slots.slots[0].textureID, 103) << "an anchor probe not in the list is ignored, not read as a position";
    EXPECT_FLOAT_EQ(slots.blendFactor, 1.0f);
}

TEST_F(ProbeSelectionTest, TheNodesListRangeFeedsTheSelectionAndUsageOffGivesTheDefaults)
{
    AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 1));
    const int32_t lists[] = {1, 0, 1};
    // Node n owns the list entries from offsets[n] up to but not including offsets[n + 1], so four
    // offsets serve three nodes: node 0 has {1}, node 1 has nothing and node 2 has {0, 1}.
    const int32_t offsets[] = {0, 1, 1, 3};
    const RenderNode node = Node(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1);
    ReflectionProbeSlots slots;
    GetRenderNodeProbeSlots(m_Data, m_Visible.data(), 2, lists, 3, offsets, 4, node, 0, slots);
    // Probe 0 covers the node better, yet node 0 doesn't list it, so probe 1 is chosen alone.
    EXPECT_EQ(slots.slots[0].textureID, 101);
    EXPECT_EQ(slots.slots[1].textureID, 7);
    GetRenderNodeProbeSlots(m_Data, m_Visible.data(), 2, lists, 3, offsets, 4, node, 1, slots);
    EXPECT_EQ(slots.slots[0].textureID, 7) << "an empty range";
    GetRenderNodeProbeSlots(m_Data, m_Visible.data(), 2, lists, 3, offsets, 4, node, 2, slots);
    // Node 2 lists both probes; probe 0 covers 8 and probe 1, cut at z = 1, covers 4, so weight
    // decides the order.
    EXPECT_EQ(slots.slots[0].textureID, 100);
    EXPECT_EQ(slots.slots[1].textureID, 101);
    // The same filled range as before, but with usage 0: the usage is enough to give the defaults
    // whatever the node lists.
    GetRenderNodeProbeSlots(m_Data, m_Visible.data(), 2, lists, 3, offsets, 4, Node(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 0), 2, slots);
    EXPECT_EQ(slots.slots[0].textureID, 7);
    GetRenderNodeProbeSlots(m_Data, m_Visible.data(), 2, lists, 3, offsets, 4, node, 7, slots);
    EXPECT_EQ(slots.slots[0].textureID, 7) << "a node past the offsets";
}

// The draw loops take the snapshot's defaults record itself exactly where the selection would give
// the defaults without choosing, and hand the rest to the selection.
TEST_F(ProbeSelectionTest, TheSnapshotsDefaultsRecordStandsForTheNodesThatTakeItWithoutChoosing)
{
    SharedRendererScene scene(kMemTempAlloc);
    scene.reflectionProbeData.defaults = m_Data.defaults;
    const RenderNode node = Node(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1);
    // The address is compared, not the contents: callers get the scene's own record, which the
    // draw cache can then recognise by pointer. With no visible probes the empty offsets don't
    // matter.
    EXPECT_EQ(FindRenderNodeDefaultProbeSlots(scene, node, 0), &scene.reflectionProbeData.defaults) << "no visible probe";

    AddProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    AddProbe(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    scene.visibleReflectionProbes.assign(m_Visible.begin(), m_Visible.end());
    // Node 0 lists probe 0, node 1 nothing, node 2 only a probe its box does not reach.
    const int32_t lists[] = {0, 1};
    const int32_t offsets[] = {0, 1, 1, 2};
    scene.perObjectReflectionProbes.assign(std::begin(lists), std::end(lists));
    scene.perObjectReflectionProbeOffsets.assign(std::begin(offsets), std::end(offsets));
    const struct
    {
        uint32_t usage;
        int32_t nodeIndex;
        // True where the lookup must return the defaults record; false where it must return null
        // and leave the decision to the selection. Node 2 is false although it ends up with the
        // defaults, since its list isn't empty and only the selection finds the probe out of
        // reach. Indices 3 and -1 fall outside the three nodes.
        bool defaults;
    } cases[] = {{1, 0, false}, {1, 1, true}, {0, 0, true}, {1, 2, false}, {1, 3, true}, {1, -1, true}};
    for (const auto& c : cases)
    {
        const RenderNode probed = Node(Vector3f(0, 0, 0), Vector3f(2, 2, 2), c.usage);
        const ReflectionProbeSlots* found = FindRenderNodeDefaultProbeSlots(scene, probed, c.nodeIndex);
        EXPECT_EQ(found != nullptr, c.defaults) << c.usage << " " << c.nodeIndex;
        ReflectionProbeSlots chosen;
        // The full selection runs for every case, so the shortcut is checked against the answer it
        // stands in for.
        GetRenderNodeProbeSlots(scene, probed, c.nodeIndex, chosen);
        if (found != nullptr)
        {
            EXPECT_EQ(found, &scene.reflectionProbeData.defaults);
            // The comparison covers the whole record byte by byte, not just the texture IDs, so
            // taking the shortcut can't change what a draw gets.
            EXPECT_EQ(std::memcmp(&chosen, found, sizeof(chosen)), 0) << c.usage << " " << c.nodeIndex;
        }
    }
    ReflectionProbeSlots chosen;
    GetRenderNodeProbeSlots(scene, node, 0, chosen);
    EXPECT_EQ(chosen.slots[0].textureID, 100) << "a listed probe is chosen";
}

TEST(ReflectionProbeSelection, TheProbeLightingModeFollowsLightmapsUsageAndTheContext)
{
    const struct
    {
        // 0xFFFF in either index means no lightmap. The first row shows that a realtime lightmap
        // decides the mode before light probes are looked at: usage 1 and context 3 are there, yet
        // the mode is 0.
        uint16_t lightmap;
        uint16_t realtimeLightmap;
        uint32_t lightProbeUsage;
        uint32_t context;
        bool flag;
        // The last three rows use this with the flag set. With lightmap 2, mask 2 gives mode 3 and
        // mask 1 gives mode 0; with index 0xFFFE, mask 4 falls through to the probes, mode 4.
        uint8_t lodMask;
        int mode;
    } cases[] = {
        {0xFFFF, 3, 1, 3, false, 0, 0},       // a realtime lightmap
        {0xFFFF, 0xFFFF, 4, 0, false, 0, 5},  // custom values
        {0xFFFF, 0xFFFF, 1, 2, false, 0, 4},  // probes with tetrahedra
        {0xFFFF, 0xFFFF, 1, 1, false, 0, 1},  // probes without tetrahedra: the ambient probe
        {0xFFFF, 0xFFFF, 3, 1, false, 0, 4},  // usage 3 needs only probes
        {0xFFFF, 0xFFFF, 0, 3, false, 0, 1},  // probes off
        {2, 0xFFFF, 1, 2, false, 0, 0},       // a baked lightmap
        {2, 0xFFFF, 1, 2, true, 2, 3},        // a baked lightmap beyond LOD 0 in a flagged snapshot
        {0xFFFE, 0xFFFF, 1, 2, true, 4, 4},   // no lightmap beyond LOD 0
        {2, 0xFFFF, 1, 2, true, 1, 0},        // only LOD 0
    };
    for (const auto& c : cases)
    {
        RenderNode node;
        node.lightmapIndex = c.lightmap;
        node.lightmapIndexDynamic = c.realtimeLightmap;
        // Light probe usage has its own field in the flags, apart from the reflection probe usage
        // that the fixture's Node sets.
        node.rendererFlags = c.lightProbeUsage << BaseRenderer::kLightProbeUsageShift;
        node.lodMask = c.lodMask;
        EXPECT_EQ(GetRenderNodeProbeSHMode(c.context, node, c.flag), c.mode)
            << c.lightmap << " " << c.realtimeLightmap << " " << c.lightProbeUsage << " " << c.context << " " << c.flag;
    }
}

// The draw jobs' probe values: the all-zero record at the start (built-in block only), then a
// record's eight vectors and two cube textures, flushed and written only when its bytes change.
TEST(ReflectionProbeSelection, TheDrawCacheWritesTheEightVectorsAndTwoCubesWhenTheRecordChanges)
{
    // The order matters below: entries 0 to 3 belong to the first slot and 4 to 7 to the second,
    // each as decode values, box minimum, box maximum and position.
    const char* const vectorNames[8] = {"zelko_SpecCube0_HDR", "zelko_SpecCube0_BoxMin", "zelko_SpecCube0_BoxMax", "zelko_SpecCube0_ProbePosition",
                                        "zelko_SpecCube1_HDR", "zelko_SpecCube1_BoxMin", "zelko_SpecCube1_BoxMax", "zelko_SpecCube1_ProbePosition"};
    int vectors[8];
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(FindBuiltinVector(vectorNames[i], vectors[i])) << vectorNames[i];
    int cubes[2];
    ASSERT_TRUE(FindBuiltinTexture("zelko_SpecCube0", cubes[0]));
    ASSERT_TRUE(FindBuiltinTexture("zelko_SpecCube1", cubes[1]));
    BuiltinShaderParamValues values;
    // The callbacks are lambdas without captures, so they reach these counters only through the
    // data pointer set as flushData.
    struct Counts
    {
        int flushes = 0;
        int sheetWrites = 0;
    } counts;
    PerDrawStateTarget target;
    target.builtins = &values;
    target.flush = [](void* data) { ++static_cast<Counts*>(data)->flushes; };
    target.addToSheet = [](void* data, int, const Vector4f&) { ++static_cast<Counts*>(data)->sheetWrites; };
    target.flushData = &counts;
    // Leftover values are planted in one vector and one texture so that Init must overwrite them;
    // on a fresh block the zero checks could pass without Init writing anything.
    values.vectors[vectors[0]] = Vector4f(9, 9, 9, 9);
    values.textures[cubes[1]].textureID = 99;

    ReflectionProbeCache cache;
    cache.Init(target);
    EXPECT_EQ(counts.flushes, 0);
    EXPECT_EQ(counts.sheetWrites, 0) << "the start values go to the built-in block alone";
    EXPECT_EQ(values.vectors[vectors[0]], Vector4f(0, 0, 0, 0));
    // Even for the all-zero record the box maximum carries 1 in w, as it does for a real record
    // further down.
    EXPECT_EQ(values.vectors[vectors[6]], Vector4f(0, 0, 0, 1));
    EXPECT_EQ(values.textures[cubes[1]].textureID, 0u);
    EXPECT_EQ(values.textures[cubes[1]].dimension, 4);

    ReflectionProbeSlots record;
    record.slots[0].center = Vector3f(1, 2, 3);
    record.slots[0].extents = Vector3f(1, 1, 1);
    record.slots[0].textureID = 21;
    record.slots[0].decode = Vector4f(2, 1, 0, 0);
    record.slots[0].position = Vector3f(1, 2, 3);
    record.slots[0].boxProjection = 1.0f;
    record.slots[1].textureID = 22;
    record.slots[1].extents = Vector3f(5, 5, 5);
    record.blendFactor = 0.25f;
    cache.Set(record);
    EXPECT_EQ(counts.flushes, 1);
    // One write per vector; the two cube textures don't go through addToSheet.
    EXPECT_EQ(counts.sheetWrites, 8);
    EXPECT_EQ(values.vectors[vectors[0]], Vector4f(2, 1, 0, 0));
    // Centre (1, 2, 3) minus extents (1, 1, 1) gives (0, 1, 2). The blend factor is one value for
    // both slots and travels only in this w.
    EXPECT_EQ(values.vectors[vectors[1]], Vector4f(0, 1, 2, 0.25f)) << "the first box's minimum carries the blend factor";
    EXPECT_EQ(values.vectors[vectors[2]], Vector4f(2, 3, 4, 1));
    // The position's w carries the slot's box projection switch, 1 here and 0 for the second slot,
    // which never sets it.
    EXPECT_EQ(values.vectors[vectors[3]], Vector4f(1, 2, 3, 1));
    // The second slot keeps its default centre at the origin, so extents of 5 give a minimum of
    // -5; its w is a plain 1, not the blend factor.
    EXPECT_EQ(values.vectors[vectors[5]], Vector4f(-5, -5, -5, 1));
    EXPECT_EQ(values.vectors[vectors[7]], Vector4f(0, 0, 0, 0));
    EXPECT_EQ(values.textures[cubes[0]].textureID, 21u);
    EXPECT_EQ(values.textures[cubes[1]].textureID, 22u);

    cache.Set(record);
    EXPECT_EQ(counts.flushes, 1) << "the same record writes nothing";
    // A single changed float is enough to make the record count as new, and the flush counter
    // rises by one.
    record.blendFactor = 0.5f;
    cache.Set(record);
    EXPECT_EQ(counts.flushes, 2);
    EXPECT_EQ(values.vectors[vectors[1]].w, 0.5f);

    // A record set shared is written when its bytes differ, then taken again by its address; a
    // record written in between makes the shared one be written again.
    ReflectionProbeSlots defaults;
    defaults.slots[0].textureID = 31;
    cache.SetShared(defaults);
    EXPECT_EQ(counts.flushes, 3);
    EXPECT_EQ(values.textures[cubes[0]].textureID, 31u);
    cache.SetShared(defaults);
    EXPECT_EQ(counts.flushes, 3);
    // Writing another record must also drop the remembered address. Otherwise the next SetShared
    // would match by pointer and leave this record's textures in place.
    cache.Set(record);
    EXPECT_EQ(counts.flushes, 4);
    cache.SetShared(defaults);
    EXPECT_EQ(counts.flushes, 5) << "the shared record is written again after another";
    EXPECT_EQ(values.textures[cubes[0]].textureID, 31u);
    // The copy has a new address but equal bytes, so the address check misses and the byte
    // comparison has to stop the write.
    ReflectionProbeSlots same = defaults;
    cache.SetShared(same);
    EXPECT_EQ(counts.flushes, 5) << "another record of the same bytes writes nothing";
}
