// The node tests of culling: masks with LOD data, layer distances in both modes, and the box test
// four planes at once in one to three plane groups, equal to the plain one-plane-at-a-time tests
// and equal between the architecture's four-wide body and the scalar one.
#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Geometry/PlanesSoA.h"
#include "Runtime/Math/Rand.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
// The plain loop the kernel must equal: every test one plane at a time.
std::vector<int32_t> PlainNodeLoop(const CullingTestList& list, const SceneCullingParameters& parameters)
{
    // Indices are gathered in ascending order and the tests compare whole vectors, so the kernels
    // must return the same nodes in the same order.
    std::vector<int32_t> visible;
    for (int32_t i = 0; i < int32_t(list.nodes.size()); ++i)
    {
        const SceneNode& node = list.nodes[size_t(i)];
        const AABB& box = list.bounds[size_t(i)];
        if (IsNodeVisibleByMasks(node, parameters) && IsNodeWithinLayerCullDistance(node, box, parameters) && IsBoxInsidePlanes(box, parameters))
            visible.push_back(i);
    }
    return visible;
}

std::vector<int32_t> Kernel(CullingTestList& list, const SceneCullingParameters& parameters, bool scalar)
{
    IndexList output = list.AsOutput();
    (scalar ? CullNodesByPlanesScalar : CullNodesByPlanes)(output, parameters, list.nodes.data(), list.bounds.data(), 0,
                                                           int32_t(list.nodes.size()));
    return Visible(output);
}

// Random unit planes through points near the origin, random boxes around it, on random layers.
void FillRandom(CullingTestList& list, SceneCullingParameters& parameters, const BaseRenderer& renderer, int planeCount, uint32_t seed)
{
    // The seed fixes the number sequence, but the compiler chooses the order in which one
    // constructor's arguments are evaluated, so boxes may differ between builds. The comparisons
    // still hold, because the kernels and the plain loop run on the same list.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < planeCount; ++i)
    {
        Vector3f normal(unit(random), unit(random), unit(random));
        // Normalising a vector of almost no length would divide by nearly zero, so the x axis
        // takes its place.
        if (Magnitude(normal) < 0.01f)
            normal = Vector3f(1, 0, 0);
        // unit lies in [-1, 1), so the distance runs from about 1.2 to 13.2 and the origin is
        // inside each plane. Boxes near it survive while those further out may be cut.
        parameters.cullingPlanes[i] = Plane(Normalize(normal), 6.0f * (unit(random) + 1.2f));
    }
    parameters.cullingPlaneCount = planeCount;
    for (int i = 0; i < 2000; ++i)
    {
        const Vector3f center(10 * unit(random), 10 * unit(random), 10 * unit(random));
        const Vector3f extent(1 + unit(random), 1 + unit(random), 1 + unit(random));
        list.Add(&renderer, AABB(center, extent), int32_t(random() % 32));
    }
}
}

TEST(NodeCulling, FourPlanesAtOnceEqualThePlainLoopAndTheScalarBodyForEveryGroupCountAndLayerMode)
{
    const CullingTestRenderer renderer;
    // Counts 1, 3 and 4 need one group of four, 5, 6 and 8 need two, 9 and 10 need three, so both
    // full groups and groups with spare lanes are run.
    const int planeCounts[] = {1, 3, 4, 5, 6, 8, 9, 10};
    const int32_t modes[] = {kLayerCullNone, kLayerCullPlanar, kLayerCullSpherical};
    for (int planes : planeCounts)
        for (int32_t mode : modes)
        {
            SCOPED_TRACE(::testing::Message() << planes << " planes, layer mode " << mode);
            CullingTestList list;
            SceneCullingParameters parameters;
            FillRandom(list, parameters, renderer, planes, uint32_t(planes * 7 + mode));
            parameters.layerCullMode = mode;
            parameters.cullingMask = ~(1u << 7);
            parameters.position = Vector3f(1, 2, 3);
            // Layers divisible by 4 get 0, and so do 13 and 26 through the remainder. The rest get
            // 1 to 12, such as 5 for layer 5 and 1 for layer 14.
            for (int layer = 0; layer < 32; ++layer)
                parameters.layerFarCullDistances[layer] = layer % 4 == 0 ? 0.0f : float(layer % 13);
            const std::vector<int32_t> expected = PlainNodeLoop(list, parameters);
            // More than 20 nodes must be kept and more than 20 dropped, or equal results would
            // prove little.
            ASSERT_GT(expected.size(), 20u);
            ASSERT_LT(expected.size(), list.nodes.size() - 20);
            EXPECT_EQ(Kernel(list, parameters, false), expected);
            EXPECT_EQ(Kernel(list, parameters, true), expected);
        }
}

TEST(NodeCulling, PlaneGroupsRepeatTheLastPlane)
{
    // Plane i has x = i and d = -i, so a lane tells which plane it was copied from.
    Plane planes[12];
    for (int i = 0; i < 12; ++i)
        planes[i] = Plane(float(i), 0, 0, float(-i));
    const struct
    {
        int planes;
        int groups;
    } cases[] = {{1, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {11, 3}, {12, 3}};
    for (const auto& c : cases)
    {
        PlaneGroupSoA groups[3];
        ASSERT_EQ(PreparePlanesSoA(planes, c.planes, groups), c.groups) << c.planes;
        // These are the spare lanes: with 5 planes in two groups, lanes 5, 6 and 7 must hold x = 4
        // and d = -4. With 4, 8 or 12 planes there are none, and just the group count is checked.
        for (int lane = c.planes; lane < c.groups * 4; ++lane)
        {
            EXPECT_EQ(groups[lane / 4].x[lane % 4], float(c.planes - 1)) << c.planes << " planes, lane " << lane;
            EXPECT_EQ(groups[lane / 4].d[lane % 4], float(1 - c.planes));
        }
    }
}

TEST(NodeCulling, OnlyTheGroupThatHoldsACullingPlaneCullsAndNoPlaneCullsNothing)
{
    // Nine planes that keep everything but one, placed at each index in turn: the node is culled
    // whichever group holds the plane, also when it is the repeated last plane.
    const CullingTestRenderer renderer;
    for (int planeCount : {5, 9, 10})
        for (int culling = 0; culling < planeCount; ++culling)
        {
            SceneCullingParameters parameters;
            // The culling plane keeps x >= 0, and the others keep y >= -100, which neither box
            // comes near. The first box reaches x = -0.5 + 0.5 = 0 and is kept; the second ends at
            // -0.1.
            for (int i = 0; i < planeCount; ++i)
                parameters.cullingPlanes[i] = i == culling ? Plane(1, 0, 0, 0) : Plane(0, 1, 0, 100);
            parameters.cullingPlaneCount = planeCount;
            CullingTestList list;
            list.Add(&renderer, AABB(Vector3f(-0.5f, 0, 0), Vector3f(0.5f, 1, 1)));  // touching: kept
            list.Add(&renderer, AABB(Vector3f(-0.6f, 0, 0), Vector3f(0.5f, 1, 1)));  // behind
            EXPECT_EQ(Kernel(list, parameters, false), (std::vector<int32_t>{0})) << planeCount << " planes, plane " << culling;
            EXPECT_EQ(Kernel(list, parameters, true), (std::vector<int32_t>{0}));
        }

    SceneCullingParameters none;
    CullingTestList list;
    list.Add(&renderer, AABB());
    IndexList output = list.AsOutput();
    // A run over one node could give a size of 0 or 1, so a size still at 7 shows that the kernel
    // wrote none.
    output.size = 7;
    CullNodesByPlanes(output, none, list.nodes.data(), list.bounds.data(), 0, 1);
    EXPECT_EQ(output.size, 7) << "no plane: the list is left as it is";
}

TEST(NodeCulling, LODMasksLayerDistancesAndTheNeverVisibleBitDecideEachNode)
{
    const CullingTestRenderer renderer;
    // The LOD group in a node's flags picks the entry, and the node passes when its own mask
    // shares a bit with it: 0x5 & 0x6 = 0x4 is kept, 0x2 & 0x1 = 0 is not. Group 0 skips this
    // test, so a node with mask 0 is kept there.
    const uint8_t activeMasks[] = {0, 0x1, 0x6};
    const CullingLODDataSet sets[] = {{activeMasks, 3}};
    SceneCullingParameters base;
    // This plane keeps z up to 1000, past the furthest node at 900, so the box test drops nothing
    // here. One plane has to be counted, because with none the kernel leaves the output list
    // untouched.
    base.cullingPlanes[0] = Plane(0, 0, -1, 1000);
    base.cullingPlanes[SceneCullingParameters::kFarPlaneIndex] = Plane(0, 0, -1, 0);
    base.cullingPlaneCount = 1;
    base.lodDataSets = sets;
    base.lodDataSetCount = 1;
    // Planar distance is measured to the near side of the box: at z = 20.5 that is 20.5 - 0.5 =
    // 20, still kept. Spherical distance is measured to the centre, so 20.01 is dropped although
    // the near side is at 19.51.
    const struct
    {
        const char* what;
        int32_t mode;
        int32_t layer;
        float layerDistance;
        uint32_t flags;
        uint8_t lodMask;
        float z;
        bool kept;
    } cases[] = {
        {"LOD group 1 active level 0, node of level 0", kLayerCullNone, 0, 0, 1, 0x1, 0, true},
        {"LOD group 1 active level 0, node of level 1", kLayerCullNone, 0, 0, 1, 0x2, 0, false},
        {"LOD group 2 levels 1-2, node of levels 0 and 2", kLayerCullNone, 0, 0, 2, 0x5, 0, true},
        {"no LOD group", kLayerCullNone, 0, 0, 0, 0x0, 0, true},
        {"never visible", kLayerCullNone, 0, 0, SceneNode::kNeverVisible, 0, 0, false},
        {"planar: inside the layer distance", kLayerCullPlanar, 2, 20, 0, 0, 19, true},
        {"planar: box touching the layer plane", kLayerCullPlanar, 2, 20, 0, 0, 20.5f, true},
        {"planar: beyond the layer distance", kLayerCullPlanar, 2, 20, 0, 0, 21, false},
        {"spherical: inside", kLayerCullSpherical, 2, 20, 0, 0, 20, true},
        {"spherical: beyond", kLayerCullSpherical, 2, 20, 0, 0, 20.01f, false},
        {"spherical: distance 0", kLayerCullSpherical, 2, 0, 0, 0, 900, true},
        {"no layer mode", kLayerCullNone, 2, 20, 0, 0, 500, true},
    };
    for (const auto& c : cases)
    {
        SceneCullingParameters parameters = base;
        parameters.layerCullMode = c.mode;
        parameters.layerFarCullDistances[c.layer] = c.layerDistance;
        CullingTestList list;
        list.Add(&renderer, AABB(Vector3f(0, 0, c.z), Vector3f(0.5f, 0.5f, 0.5f)), c.layer, c.flags);
        list.nodes[0].lodMask = c.lodMask;
        EXPECT_EQ(IsNodeVisibleByMasks(list.nodes[0], parameters) && IsNodeWithinLayerCullDistance(list.nodes[0], list.bounds[0], parameters),
                  c.kept)
            << c.what;
        EXPECT_EQ(Kernel(list, parameters, false).size() == 1, c.kept) << c.what;
        EXPECT_EQ(Kernel(list, parameters, true).size() == 1, c.kept) << c.what;
    }
}
