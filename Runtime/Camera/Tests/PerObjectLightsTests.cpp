// The per-object light and reflection-probe lists built on job workers: baked lights and
// lightmapped nodes, the score (render-mode bias, shadowed directional boost, distance falloff, a
// light without range), the light culling mask, spot cones and point spheres against rotated and
// scaled nodes, the outside-the-view flag, which deferred-path nodes get a list, the same lists
// at any worker count, reflection probes by anchor or overlap, and the culling-region test.
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/PerObjectLights.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The value picks a counter in AddLight, so the order must match its counts array: visible
// directional, spot and point lights first, then the spots and points outside the view.
enum LightRange
{
    kDirectional,
    kSpot,
    kPoint,
    kOutsideSpot,
    kOutsidePoint
};

// One light for AddLight. The tests fill it by position, so reordering the fields would silently
// change their meaning: in {kDirectional, position, 1.0f, 0, 10.0f, 1} the last four values are
// brightness, render mode, reach and baked.
struct LightSetup
{
    LightRange range;
    Vector3f position;
    float brightness = 1.0f;
    // 1 raises the light's score by 1000, 2 lowers it by 1000 and 0 leaves it alone.
    int32_t renderMode = 0;
    // Becomes the light's range, its bounding sphere's radius and the half size of its box.
    // Directional lights score the same whatever it holds.
    float reach = 10.0f;
    int32_t baked = 0;
    // One bit per layer: a node on layer n sees the light only if bit n is set.
    uint32_t cullingMask = 0xFFFFFFFFu;
    bool shadows = false;
    Vector3f forward = Vector3f(0.0f, 0.0f, 1.0f);
};

// A snapshot made by hand: visible lights in their five ranges (each record holding a reference
// on its test light) and render nodes.
class PerObjectListsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Jobs may still be reading or writing the scene, so both fences are waited on before its
        // members are destroyed.
        SyncFence(m_Scene.perObjectLightsFence);
        SyncFence(m_Scene.perObjectReflectionProbesFence);
    }

    // Back to no lights and no nodes.
    void Reset()
    {
        // Wait first, since list jobs read the lights and nodes cleared below. The lights'
        // references go back before m_Records drops the test lights that own the data.
        SyncFence(m_Scene.perObjectLightsFence);
        m_Scene.visibleLights.ReleaseLights();
        m_Scene.visibleLights.numDirLights = m_Scene.visibleLights.numSpotLights = m_Scene.visibleLights.numPointLights = 0;
        m_Scene.visibleLights.numOffscreenSpotLights = m_Scene.visibleLights.numOffscreenPointLights = 0;
        m_Scene.renderNodes.Clear(true);
        m_Records.clear();
    }

    // Lights must be added range by range, in range order.
    int32_t AddLight(const LightSetup& setup)
    {
        // A light outside the view has the same type as one inside it. Only the counter raised
        // below, and so its place in the list, tells the two apart.
        const int32_t type = setup.range == kDirectional ? 1 : (setup.range == kSpot || setup.range == kOutsideSpot) ? 0 : 2;
        m_Records.push_back(std::make_unique<TestLightRecord>(type, setup.position, setup.forward, setup.reach));
        SharedLightData* data = m_Records.back()->Get();
        data->m_Shadows.m_Type = setup.shadows ? 1 : 0;
        // The reference held by the light record, which ReleaseLights gives back in Reset.
        data->AddRef();
        ActiveLights& lights = m_Scene.visibleLights;
        ActiveLight& record = lights.lights.emplace_back();
        record.lightData = data;
        record.type = type;
        record.position = setup.position;
        record.range = setup.reach;
        record.brightness = setup.brightness;
        record.renderMode = setup.renderMode;
        record.isBaked = setup.baked;
        record.cullingMask = setup.cullingMask;
        record.boundingSphere = Vector4f(setup.position.x, setup.position.y, setup.position.z, setup.reach);
        // A box of the full reach on every side. For a spot it also covers the space behind and
        // beside the cone, so passing the box test does not mean being lit.
        record.bounds = AABB(setup.position, Vector3f(setup.reach, setup.reach, setup.reach));
        // The lists find a light's range from these counts alone. With one directional light and
        // two points, index 0 is directional and 1 to 2 are points; a directional light added
        // after them would sit at index 3 but be counted as index 1.
        uint64_t* counts[5] = {&lights.numDirLights, &lights.numSpotLights, &lights.numPointLights, &lights.numOffscreenSpotLights,
                               &lights.numOffscreenPointLights};
        ++*counts[setup.range];
        // The light's place in the whole list, which is the lightIndex that the built lists
        // report.
        return int32_t(lights.lights.size()) - 1;
    }

    // Adds an unrotated cube of the given half size. A test that changes the matrix through the
    // returned reference must also recompute worldAABB, which is worked out here from the centre
    // alone. The tests finish with the reference before adding the next node.
    RenderNode& AddNode(const Vector3f& center, float halfSize = 0.5f, int32_t layer = 0, uint16_t lightmapIndex = 0xFFFF)
    {
        RenderNode node;
        node.worldMatrix = Matrix4x4f::identity;
        node.worldMatrix.SetPositionAndBasis(center, Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(halfSize, halfSize, halfSize));
        node.worldAABB = AABB(center, Vector3f(halfSize, halfSize, halfSize));
        node.probeSamplingBounds = node.worldAABB;
        node.layer = layer;
        // Up to 0xFFFD the node counts as lightmapped and loses baked lights; 0xFFFE and 0xFFFF
        // keep them.
        node.lightmapIndex = lightmapIndex;
        return m_Scene.renderNodes.AppendNode(node);
    }

    // Schedules the list jobs and waits for them, so the lists can be read on return. Path 1, the
    // default, lists every node whatever its material, which is why nodes without one will do for
    // most tests.
    void Build(int32_t path = 1)
    {
        BuildPerObjectLightLists(path, m_Scene.renderNodes, m_Scene.visibleLights, m_Scene);
        SyncFence(m_Scene.perObjectLightsFence);
    }

    // Copies the node's entries out of the scene, so the result stays usable after another Build
    // replaces the lists.
    std::vector<ForwardLightInput> List(int32_t node) const
    {
        const PerObjectLighting lighting = GetPerObjectLighting(m_Scene, node);
        return std::vector<ForwardLightInput>(lighting.lights, lighting.lights + lighting.lightCount);
    }

    // Only the light indices, in list order, for tests that care about which lights are listed and
    // in what order but not about the scores.
    std::vector<int32_t> Indices(int32_t node) const
    {
        std::vector<int32_t> out;
        for (const ForwardLightInput& entry : List(node))
            out.push_back(entry.lightIndex);
        return out;
    }

    // Lights, nodes and the built lists all live in this one scene, the input and the output of
    // Build.
    SharedRendererScene m_Scene{kMemTempJobAlloc};
    std::vector<std::unique_ptr<TestLightRecord>> m_Records;
};

// The baked point light leads where it is kept: at distance 1 of range 10 it scores 2 / (1 + 25 *
// 0.01) = 1.6, ahead of the suns' 1.0 and 0.5.
TEST_F(PerObjectListsTest, LightmappedNodesDropBakedLightsAndOthersKeepThem)
{
    const int32_t bakedSun = AddLight({kDirectional, Vector3f(0, 10, 0), 1.0f, 0, 10.0f, 1});
    const int32_t realtimeSun = AddLight({kDirectional, Vector3f(0, 10, 0), 0.5f});
    const int32_t bakedPoint = AddLight({kPoint, Vector3f(1, 0, 0), 2.0f, 0, 10.0f, 1});
    struct Case
    {
        uint16_t lightmapIndex;
        std::vector<int32_t> expected;
    };
    // 0xFFFD and 0xFFFE stand on either side of the limit between dropping baked lights and
    // keeping them.
    const Case cases[] = {
        {0, {realtimeSun}},
        {0xFFFD, {realtimeSun}},
        {0xFFFE, {bakedPoint, bakedSun, realtimeSun}},
        {0xFFFF, {bakedPoint, bakedSun, realtimeSun}},
    };
    // All the nodes share one place and size, so only the lightmap index can make their lists
    // differ.
    for (const Case& c : cases)
        AddNode(Vector3f(0, 0, 0), 0.5f, 0, c.lightmapIndex);
    Build();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Indices(int32_t(i)), cases[i].expected) << "lightmap index " << cases[i].lightmapIndex;
}

// All three lights have brightness 3 and stand 2 away with range 10, so each scores 3 / (1 + 25 *
// 0.04) = 1.5 before its bias. The totals are 1001.5, 1.5 and -998.5, and their differences are
// the bias alone.
TEST_F(PerObjectListsTest, ImportantLightsLeadNotImportantOnesByTwoThousand)
{
    // Added from least to most important, so a list left in the order of adding would fail.
    const int32_t notImportant = AddLight({kPoint, Vector3f(-2, 0, 0), 3.0f, 2});
    const int32_t automatic = AddLight({kPoint, Vector3f(0, 2, 0), 3.0f, 0});
    const int32_t important = AddLight({kPoint, Vector3f(2, 0, 0), 3.0f, 1});
    AddNode(Vector3f(0, 0, 0));
    Build();
    const std::vector<ForwardLightInput> list = List(0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].lightIndex, important);
    EXPECT_EQ(list[1].lightIndex, automatic);
    EXPECT_EQ(list[2].lightIndex, notImportant);
    EXPECT_NEAR(list[0].importance - list[2].importance, 2000.0f, 1e-3f);
    EXPECT_NEAR(list[0].importance - list[1].importance, 1000.0f, 1e-3f);
}

// Directional lights do not fall off, so a plain one scores its brightness and the shadowed one 1
// * 16 = 16. The cases 15.5 and 16.5 hold the crossing between them; an exact tie at 16 is not
// tried.
TEST_F(PerObjectListsTest, AShadowedDirectionalLightOutranksUpToSixteenTimesItsBrightness)
{
    struct Case
    {
        float otherBrightness;
        bool shadowedFirst;
    };
    const Case cases[] = {{1.0f, true}, {8.0f, true}, {15.5f, true}, {16.5f, false}, {40.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.otherBrightness);
        // Without this the lights and nodes of earlier cases would pile up, and node 0 would still
        // be the first case's.
        Reset();
        const int32_t shadowed = AddLight({kDirectional, Vector3f(0, 10, 0), 1.0f, 0, 10.0f, 0, ~0u, true});
        const int32_t plain = AddLight({kDirectional, Vector3f(0, 10, 0), c.otherBrightness});
        AddNode(Vector3f(0, 0, 0));
        Build();
        const std::vector<ForwardLightInput> list = List(0);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].lightIndex, c.shadowedFirst ? shadowed : plain);
        // The shadowed light keeps its 16 whether it comes first or second, so its score does not
        // depend on the other light.
        EXPECT_FLOAT_EQ(list[c.shadowedFirst ? 0 : 1].importance, 16.0f);
    }
}

// The score is brightness / (1 + 25 * (distance / range)²). At distance 2 of range 10 the ratio
// squared is 0.04, so 2 / (1 + 1) = 1; at 3 of 4 it is 0.5625, so 2 / 15.0625 is about 0.133.
TEST_F(PerObjectListsTest, LocalLightsFallOffWithDistanceOverRange)
{
    struct Case
    {
        float distance;
        float reach;
    };
    const Case cases[] = {{0.0f, 10.0f}, {2.0f, 10.0f}, {5.0f, 10.0f}, {3.0f, 4.0f}};
    // One light and one node per case, 100 apart so that no light reaches another case's node.
    for (size_t i = 0; i < std::size(cases); ++i)
        AddLight({kPoint, Vector3f(cases[i].distance, 0, 100.0f * float(i)), 2.0f, 0, cases[i].reach});
    for (size_t i = 0; i < std::size(cases); ++i)
        AddNode(Vector3f(0, 0, 100.0f * float(i)), 0.25f);
    Build();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::vector<ForwardLightInput> list = List(int32_t(i));
        // Exactly one light shows that the spacing keeps the cases apart and that each light
        // reaches its own node.
        ASSERT_EQ(list.size(), 1u) << i;
        const float ratio = cases[i].distance / cases[i].reach;
        // The distance runs to the centre of the node's box, not to its nearest face: a node of
        // half size 0.25 at distance 2 is scored for 2, not 1.75.
        EXPECT_NEAR(list[0].importance, 2.0f / (1.0f + 25.0f * ratio * ratio), 1e-5f) << "distance " << cases[i].distance;
    }
}

// A spot light whose range is 0 at the object's own centre (its cone's tip inside the object)
// divided 0 by 0: its NaN score left the list unsorted. Its attenuation is 0, so it scores the
// render-mode bias alone.
TEST_F(PerObjectListsTest, ALightWithoutRangeScoresItsBiasAloneAndTheListStaysSorted)
{
    const int32_t sun = AddLight({kDirectional, Vector3f(0, 10, 0), 0.5f});
    // Render mode 1 gives this light 1000 and the next one, in mode 0, nothing. Their brightness
    // of 5 must not show in either score.
    const int32_t rangeless = AddLight({kSpot, Vector3f(0, 0, 0), 5.0f, 1, 0.0f});
    const int32_t rangelessAuto = AddLight({kSpot, Vector3f(0, 0, 0), 5.0f, 0, 0.0f});
    const int32_t dim = AddLight({kPoint, Vector3f(1, 0, 0), 0.25f, 0, 10.0f});
    const int32_t bright = AddLight({kPoint, Vector3f(0.5f, 0, 0), 4.0f, 0, 10.0f});
    AddNode(Vector3f(0, 0, 0));
    Build();
    const std::vector<ForwardLightInput> list = List(0);
    ASSERT_EQ(list.size(), 5u);
    // A NaN compares false with everything, so a single one would leave a sort by score without a
    // valid order.
    for (const ForwardLightInput& entry : list)
        EXPECT_FALSE(std::isnan(entry.importance)) << "light " << entry.lightIndex;
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_GE(list[i - 1].importance, list[i].importance) << i;
    // The expected scores in order: 1000 for the bias alone, 4 / 1.0625 or about 3.76 for the
    // bright point, 0.5 for the sun, 0.25 / 1.25 = 0.2 for the dim point, and 0.
    EXPECT_EQ(list[0].lightIndex, rangeless);
    // Compared exactly, because zero attenuation must leave the bias untouched rather than nearly
    // so.
    EXPECT_EQ(list[0].importance, 1000.0f);
    EXPECT_EQ(list[1].lightIndex, bright);
    EXPECT_EQ(list[2].lightIndex, sun);
    EXPECT_EQ(list[3].lightIndex, dim);
    EXPECT_EQ(list[4].lightIndex, rangelessAuto);
    EXPECT_EQ(list[4].importance, 0.0f);
}

TEST_F(PerObjectListsTest, ALightReachesOnlyTheLayersOfItsCullingMask)
{
    const int32_t onlyLayer3 = AddLight({kDirectional, Vector3f(0, 10, 0), 1.0f, 0, 10.0f, 0, 1u << 3});
    const int32_t everything = AddLight({kPoint, Vector3f(0, 0, 0), 1.0f});
    AddNode(Vector3f(0, 0, 0), 0.5f, 3);
    AddNode(Vector3f(0, 0, 0), 0.5f, 4);
    Build();
    // Both lights score 1, the point because it stands at the node's centre. The directional one
    // comes first because equal scores keep the order of the light list.
    EXPECT_EQ(Indices(0), (std::vector<int32_t>{onlyLayer3, everything}));
    EXPECT_EQ(Indices(1), (std::vector<int32_t>{everything}));
}

// Each node is placed so that one particular test has to accept or reject it. The node at (20, 3,
// 0), for instance, has its nearest face at y = 2.5, just outside the point light's range of 2.
TEST_F(PerObjectListsTest, SpotConesAndPointSpheresReachOnlyTheNodesInside)
{
    // A spot at the origin shining along +z (about 30 degrees wide), a point light of range 2 at
    // x = 20. The spot's box is generous, so the cone test has to decide.
    const int32_t spot = AddLight({kSpot, Vector3f(0, 0, 0), 1.0f, 0, 10.0f});
    const int32_t point = AddLight({kPoint, Vector3f(20, 0, 0), 1.0f, 0, 2.0f});
    AddNode(Vector3f(0, 0, 5));    // in the cone
    AddNode(Vector3f(0, 0, -5));   // behind the spot, inside its box
    AddNode(Vector3f(6, 0, 5));    // beside the cone
    AddNode(Vector3f(21, 0, 0));   // in the point light's sphere
    AddNode(Vector3f(20, 3, 0));   // outside it

    // A long thin bar turned 45 degrees about z (8 long, 0.2 thick): its world box reaches the
    // sphere of a light at (23, 0.5, 0) of range 1.4, but the bar itself passes 1.67 away.
    RenderNode& bar = AddNode(Vector3f(20, 0, 0));
    // Both the sine and the cosine of 45 degrees, used to build the bar's turned axes.
    const float c = std::sqrt(0.5f);
    bar.worldMatrix.SetPositionAndBasis(Vector3f(20, 0, 0), Vector3f(8.0f * c, 8.0f * c, 0), Vector3f(-0.2f * c, 0.2f * c, 0),
                                        Vector3f(0, 0, 0.2f));
    // AddNode's world box is that of an upright unit cube. The box of the turned bar reaches 0.5 *
    // (8 + 0.2) * c, about 2.9, each way in x and y.
    TransformAABB(bar.localAABB, bar.worldMatrix, bar.worldAABB);
    // From the bar's centre this light is at (3, 0.5), so it lies 2.5 * c = 1.77 from the bar's
    // axis and 1.67 from its side, more than the range of 1.4. The node at (21, 0, 0) is also out
    // of reach, 1.5 away.
    AddLight({kPoint, Vector3f(23.0f, 0.5f, 0), 1.0f, 0, 1.4f});
    Build();
    EXPECT_EQ(Indices(0), (std::vector<int32_t>{spot}));
    EXPECT_TRUE(Indices(1).empty());
    EXPECT_TRUE(Indices(2).empty());
    EXPECT_EQ(Indices(3), (std::vector<int32_t>{point}));
    EXPECT_TRUE(Indices(4).empty());
    // Makes sure the case tests what it should: if the world box already missed the sphere, the
    // empty result would say nothing about the test against the turned bar.
    ASSERT_TRUE(IntersectAABBSphere(m_Scene.renderNodes.GetNode(5).worldAABB, Sphere(Vector3f(23.0f, 0.5f, 0), 1.4f)))
        << "the bar's world box reaches the corner light";
    EXPECT_EQ(Indices(5), (std::vector<int32_t>{point})) << "the corner light misses the bar itself";
}

// Lights and nodes are set so that node 0 gets only the visible light, node 1 only the one outside
// the view, and node 2 none.
TEST_F(PerObjectListsTest, ListsWithLightsOutsideTheViewAreMarked)
{
    const int32_t inside = AddLight({kPoint, Vector3f(0, 0, 0), 1.0f, 0, 3.0f});
    const int32_t outside = AddLight({kOutsidePoint, Vector3f(10, 0, 0), 1.0f, 0, 3.0f});
    AddNode(Vector3f(0, 0, 0));
    AddNode(Vector3f(10, 0, 0));
    AddNode(Vector3f(50, 0, 0));
    Build();
    const PerObjectLighting near = GetPerObjectLighting(m_Scene, 0);
    const PerObjectLighting far = GetPerObjectLighting(m_Scene, 1);
    EXPECT_EQ(Indices(0), (std::vector<int32_t>{inside}));
    EXPECT_FALSE(near.hasOutsideViewLights);
    EXPECT_EQ(Indices(1), (std::vector<int32_t>{outside}));
    EXPECT_TRUE(far.hasOutsideViewLights);
    EXPECT_FALSE(GetPerObjectLighting(m_Scene, 2).hasOutsideViewLights);
    // One offset per node plus the total, here 0, 1, 2, 2. A list runs from its own offset to the
    // next one, so node 1 has 2 - 1 = 1 light.
    ASSERT_EQ(m_Scene.perObjectLightOffsets.size(), 4u);
    // The flag shares the integer with the start of node 1's list, so whoever takes an offset as
    // an index or subtracts two of them must mask the bit off first.
    EXPECT_EQ(uint32_t(m_Scene.perObjectLightOffsets[1]), 1u | kPerObjectLightsOutsideViewBit);
    EXPECT_EQ(m_Scene.perObjectLightOffsets[2], 2) << "the empty list of the far node";
    EXPECT_EQ(m_Scene.perObjectLightOffsets[3], 2) << "the total";
}

// Tried first with neither lights nor nodes, then with a light but no nodes.
TEST_F(PerObjectListsTest, NothingIsScheduledWithoutNodesOrLights)
{
    Build();
    EXPECT_TRUE(m_Scene.perObjectLightsFence.IsEmpty());
    EXPECT_TRUE(m_Scene.perObjectLightOffsets.empty());
    AddLight({kDirectional, Vector3f(0, 10, 0)});
    Build();
    EXPECT_TRUE(m_Scene.perObjectLightsFence.IsEmpty());
    // Asking for a node's lights without any offsets built gives an empty list.
    EXPECT_EQ(GetPerObjectLighting(m_Scene, 0).lightCount, 0);
}

// The block split and the combine: a scene big enough for 16 blocks lists the same with the
// jobs on the caller and on three workers.
TEST_F(PerObjectListsTest, TheListsAreTheSameAtAnyWorkerCount)
{
    // One light is baked and one shadowed, and the render modes vary, so each rule of the score
    // takes part.
    for (int i = 0; i < 4; ++i)
        AddLight({kDirectional, Vector3f(0, 10, 0), 0.25f * float(i + 1), i % 3, 10.0f, i == 3 ? 1 : 0, ~0u, i == 1});
    for (int i = 0; i < 12; ++i)
        AddLight({i < 8 ? kPoint : kOutsidePoint, Vector3f(float(i * 7 % 40), float(i % 5), 0), 1.0f + float(i % 4), i % 3, 6.0f + float(i % 3)});
    // Every seventh node is lightmapped and drops the baked light, and the points reach only some
    // nodes. The lists therefore differ in length, and a block's place in the combined list
    // depends on the lists before it.
    for (int i = 0; i < 900; ++i)
        AddNode(Vector3f(float(i % 45), float(i / 45 % 5), float(i / 225)), 0.4f, i % 2, uint16_t(i % 7 == 0 ? 3 : 0xFFFF));

    std::vector<ForwardLightInput> entries[2];
    std::vector<int32_t> offsets[2];
    const int workers[2] = {0, 3};
    for (int run = 0; run < 2; ++run)
    {
        JobWorkersScope scope(workers[run]);
        // Cleared so that the second run cannot pass on results left by the first.
        m_Scene.perObjectLights.clear();
        m_Scene.perObjectLightOffsets.clear();
        Build();
        entries[run].assign(m_Scene.perObjectLights.begin(), m_Scene.perObjectLights.end());
        offsets[run].assign(m_Scene.perObjectLightOffsets.begin(), m_Scene.perObjectLightOffsets.end());
    }
    ASSERT_EQ(offsets[0].size(), 901u);
    EXPECT_EQ(offsets[0], offsets[1]);
    ASSERT_EQ(entries[0].size(), entries[1].size());
    for (size_t i = 0; i < entries[0].size(); ++i)
    {
        EXPECT_EQ(entries[0][i].lightIndex, entries[1][i].lightIndex) << i;
        // Exact equality: splitting the work differently must not change a score even in its last
        // bit.
        EXPECT_EQ(entries[0][i].importance, entries[1][i].importance) << i;
    }
    // The last offset is a plain total without the outside-the-view flag, so it can be compared
    // unmasked.
    EXPECT_EQ(offsets[0].back(), int32_t(entries[0].size()));
    // With the flag masked off, the offsets may repeat for an empty list but never go down.
    for (size_t node = 0; node + 1 < offsets[0].size(); ++node)
        ASSERT_LE(uint32_t(offsets[0][node]) & ~kPerObjectLightsOutsideViewBit, uint32_t(offsets[0][node + 1]) & ~kPerObjectLightsOutsideViewBit);
}

// Point lights are tested and scored a few at a time: every light of a range, whatever its place
// among the others, must land in each node's list as a plain test of that one light puts it, with
// the same score to the bit, in score order (ties in list order), whatever the node's matrix.
TEST_F(PerObjectListsTest, EveryPointLightListsAsItsOwnTestAndScoreGiveIt)
{
    AddLight({kDirectional, Vector3f(0, 10, 0), 0.75f});
    // Spots far from every node: their runs sit between the point ranges and reach nothing.
    AddLight({kSpot, Vector3f(500, 0, 0), 1.0f, 0, 2.0f});
    for (int i = 0; i < 9; ++i)
    {
        // Lights 2 and 3 are twins (their scores tie); one is baked, one reaches layer 1 only,
        // one has no range, render modes 1 and 2 move two of them by their bias.
        const int k = i == 3 ? 2 : i;
        // Everything here comes from k, so i = 2 and i = 3 give equal lights at (6, 1, 2) with
        // brightness 1 and reach 3.5. The baked flag and the mask come from i but are changed only
        // at 5 and 7, which leaves the twins alike.
        LightSetup setup{kPoint, Vector3f(float(k * 3 % 11), float(k % 3) - 1.0f, float(k * 7 % 5) - 2.0f), 0.5f + 0.25f * float(k),
                         k == 4 ? 1 : (k == 6 ? 2 : 0), k == 8 ? 0.0f : 2.5f + 0.5f * float(k % 4)};
        setup.baked = i == 5 ? 1 : 0;
        setup.cullingMask = i == 7 ? 2u : ~0u;
        AddLight(setup);
    }
    AddLight({kOutsideSpot, Vector3f(-500, 0, 0), 1.0f, 0, 2.0f});
    for (int i = 0; i < 6; ++i)
        AddLight({kOutsidePoint, Vector3f(float(i * 2) - 1.0f, 3.0f, float(i % 2)), 1.0f + float(i), 0, 3.0f + float(i % 3)});

    // Nodes along the lights, turned, scaled uniformly and not, and skewed.
    Matrix4x4f skew = Matrix4x4f::identity;
    // An off-diagonal term leaves the axes no longer at right angles, a shape that no rotation and
    // scale along the axes can give.
    skew.Get(0, 1) = 0.7f;
    for (int i = 0; i < 48; ++i)
    {
        const Vector3f center(float(i % 12) - 0.5f, float(i % 5) * 0.8f - 1.5f, float(i % 7) * 0.6f - 2.0f);
        RenderNode& node = AddNode(center, 0.3f, i % 2, uint16_t(i % 9 == 0 ? 2 : 0xFFFF));
        const Quaternionf turn = EulerToQuaternion(Vector3f(0.3f * float(i), 0.7f * float(i % 4), 0.1f * float(i)));
        const float scale = 0.5f + 0.25f * float(i % 3);
        // The remaining quarter, i % 4 == 0, keeps AddNode's upright matrix, so every kind of
        // matrix appears among the nodes.
        if (i % 4 == 1)
            node.worldMatrix.SetTRS(center, turn, Vector3f(scale, scale, scale));
        else if (i % 4 == 2)
            node.worldMatrix.SetTRS(center, turn, Vector3f(scale, 2.5f, 0.4f));
        else if (i % 4 == 3)
        {
            Matrix4x4f placed;
            placed.SetTRS(center, turn, Vector3f(1, 1, 1));
            // The skew acts in the node's own space, before the turn and the move.
            MultiplyMatrices4x4(placed, skew, node.worldMatrix);
        }
        // The world box must follow the new matrix, since both the reach test and the distance in
        // the score use it.
        TransformAABB(node.localAABB, node.worldMatrix, node.worldAABB);
    }
    Build();

    const ActiveLights& active = m_Scene.visibleLights;
    size_t pointEntries = 0;
    bool sawTie = false;
    // Works out each node's list afresh, one light at a time, to compare with the one the jobs
    // built.
    for (int32_t n = 0; n < m_Scene.renderNodes.GetSize(); ++n)
    {
        const RenderNode& node = m_Scene.renderNodes.GetNode(n);
        std::vector<ForwardLightInput> expected;
        bool outside = false;
        for (int32_t l = 0; l < int32_t(active.lights.size()); ++l)
        {
            const ActiveLight& light = active.lights[size_t(l)];
            // The two rules that apply to a light of whatever type: its mask must hold the node's
            // layer, and a baked light skips lightmapped nodes.
            if ((light.cullingMask & (1u << node.layer)) == 0 || (light.isBaked != 0 && node.lightmapIndex <= 0xFFFD))
                continue;
            float score = light.brightness;
            // Spots can be skipped because both stand about 500 away from the nodes with a range
            // of 2. If one did reach a node, the size check below would fail.
            if (light.type == 0)
                continue;
            if (light.type == 2)
            {
                const Sphere sphere(light.position, light.range);
                // Both tests must pass: the world box alone would let in lights that only touch
                // its empty corners around a turned node.
                if (!IntersectAABBSphere(node.worldAABB, sphere) ||
                    !IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, node.worldMatrix.ClassifyScale(1e-5f), sphere))
                    continue;
                const float rangeSqr = light.range * light.range;
                // The scores are compared bit for bit, so the order of these operations matters:
                // an equal formula written another way could round differently. A range of 0 gives
                // 0 instead of a division by zero.
                score *= rangeSqr > 0.0f ? 1.0f / (1.0f + 25.0f * SqrMagnitude(node.worldAABB.m_Center - light.position) / rangeSqr) : 0.0f;
                pointEntries++;
                // The visible ranges hold 1 + 1 + 9 = 11 lights, so any point light from index 11
                // on is outside the view.
                outside |= l >= int32_t(active.numDirLights + active.numSpotLights + active.numPointLights);
            }
            expected.push_back({l, score + (light.renderMode == 1 ? 1000.0f : (light.renderMode == 2 ? -1000.0f : 0.0f))});
        }
        // Stable, so that lights with equal scores stay in the order of the light list, as the
        // built lists must have them.
        std::stable_sort(expected.begin(), expected.end(), [](const ForwardLightInput& a, const ForwardLightInput& b) { return a.importance > b.importance; });
        const std::vector<ForwardLightInput> list = List(n);
        ASSERT_EQ(list.size(), expected.size()) << "node " << n;
        for (size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ(list[i].lightIndex, expected[i].lightIndex) << "node " << n << " entry " << i;
            EXPECT_EQ(list[i].importance, expected[i].importance) << "node " << n << " entry " << i;
            sawTie |= i > 0 && list[i].importance == list[i - 1].importance;
        }
        EXPECT_EQ(GetPerObjectLighting(m_Scene, n).hasOutsideViewLights, outside) << "node " << n;
    }
    // These two checks keep the test from passing emptily, with hardly any point light in reach or
    // no tie to put in order.
    EXPECT_GT(pointEntries, 100u) << "the point lights reach the nodes";
    EXPECT_TRUE(sawTie) << "the twin lights tie somewhere";
}

// Which nodes of a deferred path get a list; the forward paths list every node.
class DeferredLightListsTest : public PerObjectListsTest
{
protected:
    void SetUp() override
    {
        // The capabilities are shared by the whole test program, so they are saved here and put
        // back in TearDown.
        m_SavedCaps = GraphicsCaps::Instance();
        // Shaders keep their deferred passes only on a device that shades deferred.
        GraphicsCaps::Instance().hasDeferredShading = true;
    }
    void TearDown() override
    {
        // Comes first, because it waits for the jobs that may still read the nodes and their
        // materials.
        PerObjectListsTest::TearDown();
        // The nodes name material entries this fixture owns: release them while those exist.
        m_Scene.renderNodes.Clear(true);
        GraphicsCaps::Instance() = m_SavedCaps;
        // Gives back the reference each material was created with, after the nodes gave back
        // theirs. The shaders go last because the materials point to them.
        for (SharedMaterialData* material : m_Materials)
            material->Release();
        for (Shader* shader : m_Shaders)
            DestroyObjectImmediately(shader);
    }

    // A shader of one pass with that light mode ("" for none) in the queue given.
    Shader* MakeShader(const char* name, const char* lightMode, const char* queue = "Geometry")
    {
        Shader* shader = CreateObject<Shader>();
        shader->SetName(name);
        SerializedShader& form = *shader->GetParsedForm();
        FillShaderFormWithPasses(form, name, 1, {});
        // An empty mode writes no tag at all, rather than a tag with an empty name.
        if (*lightMode != '\0')
            form.m_SubShaders[0].m_Passes[0].m_State.m_Tags.tags[GetShaderTagID("LightMode")] = GetShaderTagID(lightMode);
        form.m_SubShaders[0].m_Tags.tags[GetShaderTagID("Queue")] = GetShaderTagID(queue);
        // Has to follow the tags above, since the runtime shader is built from the form as it
        // stands now.
        BuildRuntimeModel(*shader);
        m_Shaders.push_back(shader);
        return shader;
    }

    // One material of the shader on the node, with the reference the node's release gives back.
    void GiveMaterial(RenderNode& node, Shader* shader, int32_t customQueue = -1)
    {
        SharedMaterialData* material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        material->shader = shader;
        m_Materials.push_back(material);
        // A second reference, given back when the nodes are cleared. The first stays with
        // m_Materials until TearDown.
        material->AddRef();
        // Each entry is allocated on its own because the node keeps a raw pointer to it, which
        // must stay valid when the vector grows.
        m_NodeMaterials.push_back(std::make_unique<RenderNodeMaterial>(RenderNodeMaterial{material, customQueue}));
        node.materials = m_NodeMaterials.back().get();
        node.materialCount = 1;
    }

    GraphicsCaps m_SavedCaps;
    std::vector<Shader*> m_Shaders;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<std::unique_ptr<RenderNodeMaterial>> m_NodeMaterials;
};

// Both lights reach both nodes, so a node that gets a list has 2 lights and any other has 0. On
// path 3 a node is left out when its shader has the Deferred pass and nothing else rules that pass
// out; on path 2 the same goes for PrePassBase.
TEST_F(DeferredLightListsTest, OnlyNodesTheDeferredPassCannotLightGetAList)
{
    AddLight({kDirectional, Vector3f(0, 10, 0)});
    AddLight({kPoint, Vector3f(0, 0, 0), 1.0f, 0, 50.0f});
    Shader* deferred = MakeShader("Lists/Deferred", "Deferred");
    Shader* prePass = MakeShader("Lists/PrePass", "PrePassBase");
    Shader* forwardOnly = MakeShader("Lists/Forward", "ForwardBase");
    Shader* transparent = MakeShader("Lists/Transparent", "Deferred", "Transparent");

    struct Case
    {
        const char* what;
        Shader* shader;
        int32_t customQueue;
        uint16_t lightmapIndex;
        uint32_t lightProbeUsage;
        int maxRenderTargets;
        bool listedOnPath3;
        bool listedOnPath2;
    };
    // A custom queue of -1 leaves the shader's own queue in force, while any other value here
    // replaces it, in both directions: 3000 makes the opaque shader transparent and 2000 makes the
    // transparent one opaque. With four render targets only the nodes with a lightmap index other
    // than 0xFFFF need a list on path 3.
    const Case cases[] = {
        {"opaque with the deferred pass", deferred, -1, 0xFFFF, 0, 8, false, true},
        {"opaque with the pre-pass pass", prePass, -1, 0xFFFF, 0, 8, true, false},
        {"a forward-only shader", forwardOnly, -1, 0xFFFF, 0, 8, true, true},
        {"the shader's transparent queue", transparent, -1, 0xFFFF, 0, 8, true, true},
        {"a transparent custom queue", deferred, 3000, 0xFFFF, 0, 8, true, true},
        {"an opaque custom queue", transparent, 2000, 0xFFFF, 0, 8, false, true},
        {"light probes", deferred, -1, 0xFFFF, 1, 8, true, true},
        {"lightmapped with many targets", deferred, -1, 2, 0, 8, false, true},
        {"lightmapped with four targets", deferred, -1, 2, 0, 4, true, true},
        {"realtime-lightmapped with four targets", deferred, -1, 0xFFFE, 0, 4, true, true},
        {"unlightmapped with four targets", deferred, -1, 0xFFFF, 0, 4, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphicsCaps::Instance().maxRenderTargets = c.maxRenderTargets;
        // Indexed by path. Paths 0 and 1 list every node, so they expect both lights in each case.
        const int32_t expectedCounts[4] = {2, 2, c.listedOnPath2 ? 2 : 0, c.listedOnPath3 ? 2 : 0};
        for (int32_t path = 0; path < 4; ++path)
        {
            // Only the nodes are replaced for each path. The two lights stay for the whole test.
            m_Scene.renderNodes.Clear(true);
            // Node 0 is the plain deferred object beside the case's node 1.
            GiveMaterial(AddNode(Vector3f(0, 0, 0)), deferred);
            RenderNode& node = AddNode(Vector3f(1, 0, 0), 0.5f, 0, c.lightmapIndex);
            node.rendererFlags = c.lightProbeUsage << BaseRenderer::kLightProbeUsageShift;
            GiveMaterial(node, c.shader, c.customQueue);
            Build(path);
            EXPECT_EQ(GetPerObjectLighting(m_Scene, 1).lightCount, expectedCounts[path]) << "path " << path;
            // This node has no lightmap, probes or custom queue, so its result must not change
            // with the case beside it, not even with four render targets.
            EXPECT_EQ(GetPerObjectLighting(m_Scene, 0).lightCount, path == 3 ? 0 : 2) << "the plain deferred object on path " << path;
            if (path == 3)
            {
                // Equal offsets also show that an empty list does not carry the outside-the-view
                // flag.
                EXPECT_EQ(m_Scene.perObjectLightOffsets[0], m_Scene.perObjectLightOffsets[1]) << "an empty list ends where it starts";
            }
        }
    }
}

// Reflection probes: a visible anchor probe alone, else every probe the sampling box overlaps in
// the visible list's order (the culling's order: by importance, then by size).
TEST_F(PerObjectListsTest, ReflectionProbeListsTakeTheAnchorOrTheOverlappingProbesInListOrder)
{
    // The probe indices differ from the places in this array, so a test that mixed up the two
    // would fail.
    VisibleReflectionProbe probes[4];
    probes[0].bounds = AABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2));      // important, small
    probes[0].probeIndex = 7;
    probes[1].bounds = AABB(Vector3f(0, 0, 0), Vector3f(10, 10, 10));   // important, large
    probes[1].probeIndex = 3;
    probes[2].bounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));      // less important
    probes[2].probeIndex = 12;
    probes[3].bounds = AABB(Vector3f(30, 0, 0), Vector3f(1, 1, 1));     // elsewhere
    probes[3].probeIndex = 5;

    struct Case
    {
        const char* what;
        Vector3f center;
        int16_t anchor;
        uint32_t usage;
        std::vector<int32_t> expected;
    };
    // The anchor is matched against probeIndex, but the expected lists hold places in the array:
    // anchor 12 finds probes[2] and gives {2}, while anchor 9 matches none. Touching counts as
    // overlap: the box centred at 2.5 starts at x = 2, exactly where the small probe ends.
    const Case cases[] = {
        {"no anchor: every overlapping probe", Vector3f(0, 0, 0), -1, 1, {0, 1, 2}},
        {"a visible anchor alone", Vector3f(0, 0, 0), 12, 1, {2}},
        {"an anchor that is not visible falls back to overlap", Vector3f(0, 0, 0), 9, 2, {0, 1, 2}},
        {"only the large probe reaches", Vector3f(6, 0, 0), -1, 1, {1}},
        {"a box touching the small probe's face", Vector3f(2.5f, 0, 0), -1, 1, {0, 1}},
        {"probes off", Vector3f(0, 0, 0), -1, 0, {}},
        {"a visible anchor far away", Vector3f(0, 0, 0), 5, 1, {3}},
    };
    for (const Case& c : cases)
    {
        RenderNode& node = AddNode(c.center);
        node.anchorReflectionProbe = c.anchor;
        // Usage 0 turns the probes off for the node; both other values used here, 1 and 2, allow
        // them.
        node.rendererFlags = c.usage << BaseRenderer::kReflectionProbeUsageShift;
    }
    BuildPerObjectReflectionProbeLists(m_Scene.renderNodes, probes, 4, m_Scene);
    SyncFence(m_Scene.perObjectReflectionProbesFence);
    // One start per node and a final total, as with the light offsets.
    ASSERT_EQ(m_Scene.perObjectReflectionProbeOffsets.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const PerObjectLighting lighting = GetPerObjectLighting(m_Scene, int32_t(i));
        EXPECT_EQ(std::vector<int32_t>(lighting.reflectionProbes, lighting.reflectionProbes + lighting.reflectionProbeCount), cases[i].expected)
            << cases[i].what;
    }
    EXPECT_EQ(size_t(m_Scene.perObjectReflectionProbeOffsets.back()), m_Scene.perObjectReflectionProbes.size());

    // A scene of its own, since the first one already holds probe lists and could not show that
    // nothing was built.
    SharedRendererScene empty(kMemTempJobAlloc);
    BuildPerObjectReflectionProbeLists(m_Scene.renderNodes, probes, 0, empty);
    EXPECT_TRUE(empty.perObjectReflectionProbesFence.IsEmpty()) << "no visible probes: nothing scheduled";
}

// A sphere passes if it reaches the box or if the box's centre lies within the inner radius; a
// plane passes unless the whole box is on its negative side.
TEST(CullingRegion, SpheresWithInnerRadiiAndPlanes)
{
    struct Case
    {
        const char* what;
        bool isSphere;
        Vector4f region;
        float innerRadius;
        AABB box;
        bool expected;
    };
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The corner case needs a true distance: (2, 2, 2) is only 1 from the box on each axis but √3,
    // about 1.73, from its corner, beyond 1.7. For the inner radius the centres are 3 apart, so
    // 3.5 accepts and 2.9 rejects although the sphere of 0.5 never reaches the box. Plane (1, 0,
    // 0, -1.5) gives at most 1 - 1.5 = -0.5 over the box, while (0, 1, 0, -1) gives exactly 0 at
    // its top face and still passes.
    const Case cases[] = {
        {"sphere around the box", true, Vector4f(0, 0, 0, 5), 0.0f, unit, true},
        {"sphere touching a face", true, Vector4f(3, 0, 0, 2.01f), 0.0f, unit, true},
        {"sphere short of a face", true, Vector4f(3, 0, 0, 1.99f), 0.0f, unit, false},
        {"sphere short of a corner", true, Vector4f(2, 2, 2, 1.7f), 0.0f, unit, false},
        {"centre within the inner radius", true, Vector4f(3, 0, 0, 0.5f), 3.5f, unit, true},
        {"centre just past the inner radius", true, Vector4f(3, 0, 0, 0.5f), 2.9f, unit, false},
        {"plane through the box", false, Vector4f(1, 0, 0, 0), 0.0f, unit, true},
        {"box on the positive side", false, Vector4f(1, 0, 0, 5), 0.0f, unit, true},
        {"box wholly on the negative side", false, Vector4f(1, 0, 0, -1.5f), 0.0f, unit, false},
        {"box touching the plane", false, Vector4f(0, 1, 0, -1), 0.0f, unit, true},
    };
    for (const Case& c : cases)
    {
        CullingRegion region;
        region.isSphere = c.isSphere;
        region.planeOrSphere = c.region;
        // The region holds the square, so the table's plain radius is squared here: 3.5 becomes
        // 12.25, compared with a squared distance of 9.
        region.innerRadiusSquared = c.innerRadius * c.innerRadius;
        EXPECT_EQ(IntersectsCullingRegion(region, c.box), c.expected) << c.what;
    }
}
}
