/*
 * Covers building, copying, searching and walking skeletons and their poses. Most tests make a
 * chain or a random tree with RigBuilders, fill a local pose, turn it into a global one and
 * compare partial walks along one branch with the result for the whole pose. Freshly created poses
 * serve as outputs, so their starting values also show which nodes a function left alone. Index
 * arrays with bad entries, zero scales, mirrored parents and a very long chain cover the edges.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Animation/Tests/Support/RigBuilders.h"

namespace sk = Morvane::skeleton;
using sk::Skeleton;
using sk::Axes;
using sk::SkeletonMatrixPose;
using sk::SkeletonMask;
using sk::SkeletonMaskElement;
using sk::CreateSkeleton;
using sk::CopySkeleton;
using sk::CreateSkeletonPose;
using sk::DestroySkeletonPose;
using sk::CreateSkeletonMatrixPose;
using sk::CreateSkeletonMask;
using sk::DestroySkeletonMask;
using sk::SkeletonFindNode;
using sk::SkeletonBuildIndexArray;
using sk::SkeletonBuildReverseIndexArray;
using sk::SkeletonPoseCopy;
using sk::SkeletonPoseCopyIndexed;
using sk::SkeletonPoseToMatrixPose;
using sk::SkeletonPoseComputeGlobal;
using sk::SkeletonMatrixPoseComputeGlobal;
using sk::SkeletonPoseComputeGlobalChain;
using sk::SkeletonPoseComputeLocalChain;
using sk::SkeletonPoseComputeGlobalRotationChain;
using sk::SkeletonPoseGlobalRotation;
using sk::IsSkeletonWellFormed;
using Morvane::math::float4;
using Morvane::math::xform;
using Morvane::memory::ChainedAllocator;

namespace
{
// Reads each transform as 12 consecutive floats starting at t.x, so it depends on the members of
// xform lying next to each other without gaps. Signs count: a quaternion and its negation are
// reported as different, although they describe the same rotation.
void ExpectNear(const xform& a, const xform& b, float tolerance)
{
    const float* x = &a.t.x;
    const float* y = &b.t.x;
    for (int i = 0; i < 12; ++i)
    {
        if (i == 3 || i == 11)
            continue; // fourth components of t and s
        EXPECT_NEAR(x[i], y[i], tolerance) << "component " << i;
    }
}

class SkeletonPoseFixture : public ::testing::Test
{
protected:
    // The skeletons and poses of a test come from here. GoogleTest builds a new fixture for each
    // test, so no test sees the records of another.
    ChainedAllocator m_Allocator{4096, kMemAnimation};
};
} // namespace

// The suite is named after the record it tests.
class SkeletonPose : public SkeletonPoseFixture
{
};

// Within the suite the plain name SkeletonPose means the fixture class, which is why the record is
// written sk::SkeletonPose throughout.
TEST_F(SkeletonPose, CreationAndLookups)
{
    // Counts of 0 leave the array pointers null, so the search has to cope with a skeleton that
    // has no ID array.
    Skeleton* empty = CreateSkeleton(0, 0, m_Allocator);
    EXPECT_EQ(empty->m_Count, 0u);
    EXPECT_EQ(empty->m_AxesCount, 0u);
    EXPECT_TRUE(empty->m_Node.IsNull() && empty->m_ID.IsNull() && empty->m_AxesArray.IsNull());
    EXPECT_EQ(SkeletonFindNode(*empty, 0), -1);

    Skeleton* s = CreateSkeleton(3, 2, m_Allocator);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(s->m_Node.Get()[i].m_ParentId == -1 && s->m_Node.Get()[i].m_AxesId == -1 && s->m_ID.Get()[i] == 0);
    // New axes start with a minimum of 1 above a maximum of -1, the inverted pair for which the
    // muscle conversions pass angles through unchanged.
    const Axes& axes = s->m_AxesArray.Get()[1];
    EXPECT_EQ(axes.m_PreQ.w, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Min.x, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Max.z, -1.0f);
    EXPECT_EQ(axes.m_Length, 1.0f);
    EXPECT_EQ(axes.m_Type, 3);

    // Duplicate IDs: the lower index wins.
    s->m_ID.Get()[0] = 5, s->m_ID.Get()[1] = 9, s->m_ID.Get()[2] = 9;
    EXPECT_EQ(SkeletonFindNode(*s, 9), 1);
    EXPECT_EQ(SkeletonFindNode(*s, 4), -1);

    Skeleton* copy = CreateSkeleton(3, 2, m_Allocator);
    // These changes come after the copy was created, so the values found there can only have come
    // through CopySkeleton. The checks below read one value from each array: IDs, nodes and axes.
    s->m_AxesArray.Get()[0].m_Length = 7;
    s->m_Node.Get()[2].m_ParentId = 0;
    CopySkeleton(*s, *copy);
    EXPECT_EQ(copy->m_ID.Get()[2], 9u);
    EXPECT_EQ(copy->m_Node.Get()[2].m_ParentId, 0);
    EXPECT_EQ(copy->m_AxesArray.Get()[0].m_Length, 7.0f);
}

TEST_F(SkeletonPose, IndexArraysBetweenSkeletons)
{
    Skeleton* from = RigBuilders::MakeChain(4, m_Allocator);
    Skeleton* to = RigBuilders::MakeChain(6, m_Allocator);
    // to holds from's IDs 1001 and 1003 at 4 and 2; the rest are unknown to from.
    for (uint32_t i = 0; i < 6; ++i)
        to->m_ID.Get()[i] = 50 + i;
    to->m_ID.Get()[4] = 1001, to->m_ID.Get()[2] = 1003;
    int32_t index[4];
    // Entry i holds the place in the second skeleton of the ID that node i has in the first, or
    // -1: node 1 is found at 4 and node 3 at 2.
    SkeletonBuildIndexArray(index, *from, *to);
    EXPECT_EQ(std::vector<int32_t>(index, index + 4), (std::vector<int32_t>{-1, 4, -1, 2}));
    int32_t reverse[6];
    // The reverse array has one entry per node of the second skeleton: index[1] = 4 becomes
    // reverse[4] = 1, and index[3] = 2 becomes reverse[2] = 3.
    SkeletonBuildReverseIndexArray(reverse, index, *from, *to);
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 6), (std::vector<int32_t>{-1, -1, 3, -1, 1, -1}));

    // Indices from data outside the destination are skipped, not written through.
    int32_t hostile[4] = {-7, 6, 1000000, 0};
    // One element more than the six nodes: the bad index 6 would land exactly on 12345. The zeros
    // in front must turn into -1, which shows that entries without a source are reset and not just
    // skipped.
    int32_t guarded[7] = {0, 0, 0, 0, 0, 0, 12345};
    SkeletonBuildReverseIndexArray(guarded, hostile, *from, *to);
    EXPECT_EQ(std::vector<int32_t>(guarded, guarded + 7), (std::vector<int32_t>{3, -1, -1, -1, -1, -1, 12345}));

    sk::SkeletonPose* src = RigBuilders::MakeRandomPose(*from, 3, m_Allocator);
    sk::SkeletonPose* dst = CreateSkeletonPose(*to, m_Allocator);
    // Only the last entry, 0, is a valid target, so node 3 of the source lands in node 0. The
    // other nodes keep the identity rotation they were created with.
    SkeletonPoseCopyIndexed(*src, *dst, 4, hostile);
    EXPECT_EQ(memcmp(&dst->m_X.Get()[0], &src->m_X.Get()[3], sizeof(xform)), 0);
    for (uint32_t i = 1; i < 6; ++i)
        EXPECT_EQ(dst->m_X.Get()[i].q.w, 1.0f) << i;
}

TEST_F(SkeletonPose, CopyTakesTheSmallerCount)
{
    Skeleton* ten = RigBuilders::MakeChain(10, m_Allocator);
    Skeleton* seven = RigBuilders::MakeChain(7, m_Allocator);
    sk::SkeletonPose* src = RigBuilders::MakeRandomPose(*ten, 1, m_Allocator);
    // dst is 7 nodes inside a 10-node buffer: the last three must stay untouched.
    sk::SkeletonPose* dst = CreateSkeletonPose(*ten, m_Allocator);
    // Lowering the count by hand leaves three allocated nodes behind the end, so a copy that runs
    // too far hits memory the test can inspect.
    dst->m_Count = seven->m_Count;
    SkeletonPoseCopy(*src, *dst);
    EXPECT_EQ(memcmp(dst->m_X.Get(), src->m_X.Get(), 7 * sizeof(xform)), 0);
    for (uint32_t i = 7; i < 10; ++i)
        EXPECT_EQ(dst->m_X.Get()[i].t.x, 0.0f);
}

TEST_F(SkeletonPose, ChainWalksMatchTheWholePose)
{
    Skeleton* tree = RigBuilders::MakeRandomTree(40, 11, m_Allocator);
    // The loops below follow m_ParentId until it turns negative and would not end on a cycle, so
    // the tree is checked before they start.
    ASSERT_TRUE(IsSkeletonWellFormed(*tree));
    sk::SkeletonPose* local = RigBuilders::MakeRandomPose(*tree, 5, m_Allocator);
    sk::SkeletonPose* global = CreateSkeletonPose(*tree, m_Allocator);
    SkeletonPoseComputeGlobal(*tree, *local, *global);

    for (int32_t node : {39, 25, 12, 1})
    {
        // From the root down: every node of the chain equals the whole-pose result.
        sk::SkeletonPose* chain = CreateSkeletonPose(*tree, m_Allocator);
        // The output is a new pose, so what the walk needs from the ancestors it must compute
        // itself, from node 0 down to the node.
        SkeletonPoseComputeGlobalChain(*tree, *local, *chain, node, 0);
        for (int32_t at = node; at >= 0; at = tree->m_Node.Get()[at].m_ParentId)
            ExpectNear(chain->m_X.Get()[at], global->m_X.Get()[at], 1e-5f);
        // And back: the local chain recovers the local transforms.
        sk::SkeletonPose* back = CreateSkeletonPose(*tree, m_Allocator);
        // The way back divides by the parent's scale and carries the rounding of the global pose,
        // hence a looser tolerance than for the way down.
        SkeletonPoseComputeLocalChain(*tree, *global, *back, node, 0);
        for (int32_t at = node; at >= 0; at = tree->m_Node.Get()[at].m_ParentId)
            ExpectNear(back->m_X.Get()[at], local->m_X.Get()[at], 2e-4f);
        // Rotation only.
        sk::SkeletonPose* rotations = CreateSkeletonPose(*tree, m_Allocator);
        SkeletonPoseComputeGlobalRotationChain(*tree, *local, *rotations, node, 0);
        EXPECT_NEAR(rotations->m_X.Get()[node].q.x, global->m_X.Get()[node].q.x, 1e-5f);
        EXPECT_NEAR(rotations->m_X.Get()[node].q.w, global->m_X.Get()[node].q.w, 1e-5f);
        // Still the starting value: this walk fills in rotations and leaves t alone.
        EXPECT_EQ(rotations->m_X.Get()[node].t.x, 0.0f);
    }

    // node = top: only that node, from its parent's current global.
    const int32_t node = 30, parent = tree->m_Node.Get()[30].m_ParentId;
    // When the walk begins at the node itself, the parent's global transform is read from the
    // output pose and not computed, so the test has to put it there first.
    sk::SkeletonPose* one = CreateSkeletonPose(*tree, m_Allocator);
    one->m_X.Get()[parent] = global->m_X.Get()[parent];
    SkeletonPoseComputeGlobalChain(*tree, *local, *one, node, node);
    ExpectNear(one->m_X.Get()[node], global->m_X.Get()[node], 1e-5f);
    for (uint32_t i = 0; i < 40; ++i)
    {
        // The parent was filled in by hand and the node by the walk; the others must still be as
        // created.
        if (int32_t(i) != node && int32_t(i) != parent)
        {
            EXPECT_EQ(one->m_X.Get()[i].t.x, 0.0f) << i;
        }
    }
}

TEST_F(SkeletonPose, ALongChainWalksWithoutRecursion)
{
    // Deep enough that a recursive walk would exhaust a thread's stack under the sanitizers.
    const uint32_t count = 100000;
    Skeleton* chain = RigBuilders::MakeChain(count, m_Allocator);
    sk::SkeletonPose* local = CreateSkeletonPose(*chain, m_Allocator);
    for (uint32_t i = 0; i < count; ++i)
        local->m_X.Get()[i].t = {1.0f / 1024.0f, 0, 0, 0};
    sk::SkeletonPose* global = CreateSkeletonPose(*chain, m_Allocator);
    // The walk begins at node 99800 and ends at 99999, which makes 200 steps of 1/1024. The step
    // is a power of two, so the float sums are exact and can be compared without a tolerance.
    SkeletonPoseComputeGlobalChain(*chain, *local, *global, int32_t(count - 1), int32_t(count - 200));
    EXPECT_EQ(global->m_X.Get()[count - 200].t.x, 1.0f / 1024.0f); // its parent's global is identity
    EXPECT_EQ(global->m_X.Get()[count - 1].t.x, 200.0f / 1024.0f);
    // Starting at the root replaces the partial result: all 100000 steps now count, giving
    // 97.65625.
    SkeletonPoseComputeGlobalChain(*chain, *local, *global, int32_t(count - 1), 0);
    EXPECT_EQ(global->m_X.Get()[count - 1].t.x, float(count) / 1024.0f);
}

TEST_F(SkeletonPose, ZeroParentScaleGivesZeroNotInfinity)
{
    Skeleton* two = RigBuilders::MakeChain(2, m_Allocator);
    sk::SkeletonPose* global = CreateSkeletonPose(*two, m_Allocator);
    // On x the division by 0 must give 0, on y 4 / 2 gives 2 and the scale 2 / 2 gives 1. On z 5 /
    // 5e-10 would be finite but huge, so a scale this small is treated like zero as well.
    global->m_X.Get()[0].s = {0.0f, 2.0f, 5e-10f, 1};
    global->m_X.Get()[1].t = {3, 4, 5, 0};
    global->m_X.Get()[1].s = {2, 2, 2, 1};
    sk::SkeletonPose* local = CreateSkeletonPose(*two, m_Allocator);
    // Node and top are both 1, so only the child is converted, against the parent stored in the
    // global pose.
    SkeletonPoseComputeLocalChain(*two, *global, *local, 1, 1);
    const xform& x = local->m_X.Get()[1];
    EXPECT_EQ(x.t.x, 0.0f);
    EXPECT_NEAR(x.t.y, 2.0f, 1e-6f);
    EXPECT_EQ(x.t.z, 0.0f);
    EXPECT_EQ(x.s.x, 0.0f);
    EXPECT_NEAR(x.s.y, 1.0f, 1e-6f);
    EXPECT_EQ(x.s.z, 0.0f);
}

TEST_F(SkeletonPose, MirroredGlobalRotation)
{
    Skeleton* three = RigBuilders::MakeChain(3, m_Allocator);
    sk::SkeletonPose* local = RigBuilders::MakeRandomPose(*three, 9, m_Allocator);
    // The root has no parent to combine with, so its rotation must come back bit for bit, without
    // even a rounding error.
    const float4 root = SkeletonPoseGlobalRotation(*three, *local, 0);
    EXPECT_EQ(memcmp(&root, &local->m_X.Get()[0].q, sizeof(root)), 0);

    // A parent mirrored in x flips the child's y and z; the node's own scale is not used.
    local->m_X.Get()[0].q = {0, 0, 0, 1};
    // With identity rotations on both ancestors, the mirroring is the only thing that can change
    // the child.
    local->m_X.Get()[1].q = {0, 0, 0, 1};
    local->m_X.Get()[1].s = {-1, 1, 1, 1};
    local->m_X.Get()[2].q = {0.1f, 0.2f, 0.3f, 0.927362f};
    local->m_X.Get()[2].s = {-1, -1, -1, 1};
    // Mirroring in x keeps the x and w of a rotation and negates y and z, so (0.1, 0.2, 0.3)
    // becomes (0.1, -0.2, -0.3).
    const float4 mirrored = SkeletonPoseGlobalRotation(*three, *local, 2);
    EXPECT_FLOAT_EQ(mirrored.x, 0.1f);
    EXPECT_FLOAT_EQ(mirrored.y, -0.2f);
    EXPECT_FLOAT_EQ(mirrored.z, -0.3f);
    EXPECT_FLOAT_EQ(mirrored.w, 0.927362f);
}

TEST_F(SkeletonPose, MatrixPoses)
{
    Skeleton* two = RigBuilders::MakeChain(2, m_Allocator);
    sk::SkeletonPose* local = RigBuilders::MakeRandomPose(*two, 4, m_Allocator);
    // Uniform scales: a matrix product and a transform composition then agree.
    local->m_X.Get()[0].s = {1.5f, 1.5f, 1.5f, 1};
    local->m_X.Get()[1].s = {0.75f, 0.75f, 0.75f, 1};
    sk::SkeletonPose* global = CreateSkeletonPose(*two, m_Allocator);
    SkeletonPoseComputeGlobal(*two, *local, *global);
    SkeletonMatrixPose* localMatrices = CreateSkeletonMatrixPose(*two, m_Allocator);
    EXPECT_EQ(localMatrices->m_X.Get()[1].m_Column[0].x, 1.0f);
    // Unlike in a full 4x4 identity matrix, the w of the last column starts at 0. The comparison
    // further down looks at x, y and z only.
    EXPECT_EQ(localMatrices->m_X.Get()[1].m_Column[3].w, 0.0f);
    // Two routes to the same matrices: here the local transforms become matrices that are then
    // multiplied, while expected converts the transforms that were already composed.
    SkeletonPoseToMatrixPose(*local, *localMatrices);
    SkeletonMatrixPose* globalMatrices = CreateSkeletonMatrixPose(*two, m_Allocator);
    SkeletonMatrixPoseComputeGlobal(*two, *localMatrices, *globalMatrices);
    SkeletonMatrixPose* expected = CreateSkeletonMatrixPose(*two, m_Allocator);
    SkeletonPoseToMatrixPose(*global, *expected);
    for (int c = 0; c < 4; ++c)
    {
        // Node 1 is the one compared because it is the only one with a parent, so the product
        // takes part in its result.
        EXPECT_NEAR(globalMatrices->m_X.Get()[1].m_Column[c].x, expected->m_X.Get()[1].m_Column[c].x, 1e-5f) << c;
        EXPECT_NEAR(globalMatrices->m_X.Get()[1].m_Column[c].y, expected->m_X.Get()[1].m_Column[c].y, 1e-5f) << c;
        EXPECT_NEAR(globalMatrices->m_X.Get()[1].m_Column[c].z, expected->m_X.Get()[1].m_Column[c].z, 1e-5f) << c;
    }
    const SkeletonMaskElement elements[2] = {{{1, 2}}, {{3, 4}}};
    SkeletonMask* mask = CreateSkeletonMask(2, elements, m_Allocator);
    EXPECT_EQ(mask->m_Data.Get()[1].m_Half[0], 3u);
    DestroySkeletonMask(mask, m_Allocator);
    // Destroying null must be accepted, for masks as well as for poses.
    DestroySkeletonMask(nullptr, m_Allocator);
    DestroySkeletonPose(nullptr, m_Allocator);
}
