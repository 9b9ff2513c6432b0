// The scene culling of a camera's five renderer lists: ranges of at least 256 nodes run as jobs
// on the engine's workers, each range's visible indices are moved together by the list's combine
// step, and the outputs equal what one plain loop over the same tests finds.
#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/JobSystem/JobSystem.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>

namespace
{
// Six planes of the box [-10, 10] on every axis, normals inwards.
SceneCullingParameters BoxParameters()
{
    SceneCullingParameters parameters;
    // A point is inside a plane when normal · point + distance is not negative: Plane(1, 0, 0, 10)
    // keeps x >= -10 and Plane(-1, 0, 0, 10) keeps x <= 10.
    const Plane planes[] = {Plane(1, 0, 0, 10), Plane(-1, 0, 0, 10), Plane(0, 1, 0, 10),
                            Plane(0, -1, 0, 10), Plane(0, 0, 1, 10), Plane(0, 0, -1, 10)};
    std::copy(std::begin(planes), std::end(planes), parameters.cullingPlanes);
    parameters.cullingPlaneCount = 6;
    parameters.cullingMask = ~(1u << 3); // layer 3 culled
    return parameters;
}

// A list of count nodes of which some are inside the box, some outside, some on a culled layer,
// some shadows-only and some waiting for removal, in an order that mixes them.
void FillList(CullingTestList& list, const BaseRenderer& renderer, int count, int seed)
{
    for (int i = 0; i < count; ++i)
    {
        // 7 and 9 share no factor, so any nine nodes in a row get each kind from 0 to 8 once, and
        // the seed shifts where the cycle starts. Kinds 0 and 4 end up visible, 1 to 3 are inside
        // the box but dropped for another reason, and 5 to 8 lie outside.
        const int kind = (i * 7 + seed) % 9;
        // Inside centres run from -9 to 9, so with a half size of 0.5 the boxes reach 9.5 at most
        // and stay clear of the planes at 10. Outside centres start at 30.
        const float x = kind < 5 ? float((i % 19) - 9) : 30.0f + float(i % 5);
        uint32_t flags = 0;
        // Layer 31 uses the top bit of the mask, which the box parameters leave set. A node of
        // kind 1 is moved to the culled layer 3 afterwards.
        int32_t layer = i % 31 == 0 ? 31 : 0;
        if (kind == 1)
            layer = 3;
        if (kind == 2)
            flags = SceneNode::kCastShadowsMask; // shadows only
        if (kind == 3)
            flags = SceneNode::kRemovalPending;
        list.Add(&renderer, AABB(Vector3f(x, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), layer, flags);
    }
}

// What the jobs must find: the same tests in one loop.
std::vector<int32_t> PlainSceneLoop(const CullingTestList& list, const SceneCullingParameters& parameters)
{
    // Filled in ascending order of node index, so comparing with it also checks the order of the
    // combined output.
    std::vector<int32_t> visible;
    for (int32_t i = 0; i < int32_t(list.nodes.size()); ++i)
    {
        const SceneNode& node = list.nodes[size_t(i)];
        if (!node.IsShadowsOnly() && IsNodeVisibleByMasks(node, parameters) && IsBoxInsidePlanes(list.bounds[size_t(i)], parameters))
            visible.push_back(i);
    }
    return visible;
}

// The ranges the callback saw: one call per range job, with that range's visible indices.
struct RangeRecorder
{
    // Range jobs can call Record at the same time from different workers, and they all append to
    // the same vector.
    std::mutex lock;
    std::vector<std::vector<int32_t>> ranges;

    static void Record(const RendererCullData&, const SceneNode*, IndexList& output, void* self)
    {
        RangeRecorder& recorder = *static_cast<RangeRecorder*>(self);
        std::lock_guard<std::mutex> guard(recorder.lock);
        // The indices are copied here because the combine step later moves them within the shared
        // storage.
        recorder.ranges.emplace_back(output.indices, output.indices + output.size);
    }
};
}

TEST(SceneCulling, RangesFollowTheNodeAndWorkerCountsAndCombineIntoThePlainLoopsResult)
{
    // The expected counts match nodes / 256 rounded up, limited to 2 * (workers + 1) and to 16,
    // with a single range when there are no workers. For 300 nodes and 3 workers that is 2; for
    // 20000 nodes it is 8 with 3 workers, and 15 workers would allow 32 but stop at 16.
    const struct
    {
        int nodes;
        int workers;
        int ranges;
    } cases[] = {
        {255, 3, 1}, {256, 3, 1}, {300, 3, 2}, {300, 0, 1}, {300, 1, 2}, {20000, 0, 1},
        {20000, 1, 4}, {20000, 3, 8}, {20000, 15, 16} /* the cap */,
    };
    const CullingTestRenderer renderer;
    const SceneCullingParameters parameters = BoxParameters();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.nodes << " nodes, " << c.workers << " workers");
        JobWorkersScope workers(c.workers);
        // The expected range counts hold for exactly this number of workers, so the case stops
        // here if the scope did not set it.
        ASSERT_EQ(GetJobQueueThreadCount(), c.workers);
        CullingTestList list;
        FillList(list, renderer, c.nodes, c.workers);
        RangeRecorder recorder;
        CameraCullingContext context;
        // One list is filled and the other four stay empty, so the loop at the end can check that
        // their outputs remain untouched at size 0.
        context.renderers[1] = list.AsCullData();
        context.cullingCallback = &RangeRecorder::Record;
        context.cullingCallbackUserData = &recorder;
        CullingOutput output;
        output.visible[1] = list.AsOutput();
        JobFence fence;
        ScheduleSceneCullingListJobs(context, fence, output, parameters);
        // The jobs use the list, context, recorder and output, which are locals of this loop, so
        // they must finish before anything is read or goes out of scope.
        SyncFence(fence);

        const std::vector<int32_t> expected = PlainSceneLoop(list, parameters);
        // An empty expectation would let the comparisons below pass without proving anything.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Visible(output.visible[1]), expected) << "the combined output is contiguous and ordered";
        ASSERT_EQ(int(recorder.ranges.size()), c.ranges);
        // Each range's output is a run of the combined list, every node of its range tested.
        std::sort(recorder.ranges.begin(), recorder.ranges.end());
        // Jobs may finish in any order, so the recorded ranges are joined and sorted before the
        // comparison. An index that was lost between two ranges or found by both would make the
        // lists differ.
        std::vector<int32_t> joined;
        for (const std::vector<int32_t>& range : recorder.ranges)
            joined.insert(joined.end(), range.begin(), range.end());
        std::sort(joined.begin(), joined.end());
        EXPECT_EQ(joined, expected);
        for (int i = 0; i < kVisibleListCount; ++i)
        {
            if (i != 1)
            {
                EXPECT_EQ(output.visible[i].size, 0);
            }
        }
    }
}

TEST(SceneCulling, AllFiveListsAreCulledBehindOneFence)
{
    JobWorkersScope workers(3);
    const CullingTestRenderer renderer;
    const SceneCullingParameters parameters = BoxParameters();
    // The sizes mix lists that are split with one of a single node. That node, with seed 2, is of
    // kind 2 and casts shadows only, so list 2 must end with size 0 in place of the -1 set below.
    const int counts[kVisibleListCount] = {600, 300, 1, 2000, 257};
    CullingTestList lists[kVisibleListCount];
    CameraCullingContext context;
    CullingOutput output;
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        FillList(lists[i], renderer, counts[i], i);
        context.renderers[i] = lists[i].AsCullData();
        output.visible[i] = lists[i].AsOutput();
        output.visible[i].size = -1; // overwritten by the combine step
    }
    // Every job waits for the caller's dependency.
    struct Gate
    {
        static void Run(void* ran) { *static_cast<bool*>(ran) = true; }
    };
    // Written by the dependency job and read after the fence is synced, so it needs no lock.
    bool dependencyRan = false;
    JobFence dependency;
    ScheduleJob(dependency, &Gate::Run, &dependencyRan);
    // The fence goes in as the dependency and comes out as the fence of the culling jobs, so a
    // copy is passed and the original is kept for comparison.
    JobFence fence = dependency;
    ScheduleSceneCullingListJobs(context, fence, output, parameters);
    EXPECT_FALSE(fence == dependency);
    SyncFence(fence);
    // Only the returned fence has been synced so far, so this shows that the culling jobs waited
    // for the dependency.
    EXPECT_TRUE(dependencyRan);
    for (int i = 0; i < kVisibleListCount; ++i)
        EXPECT_EQ(Visible(output.visible[i]), PlainSceneLoop(lists[i], parameters)) << "list " << i;
    SyncFence(dependency);
}

TEST(SceneCulling, WithEveryListEmptyTheCallersFenceComesBack)
{
    JobWorkersScope workers(3);
    struct Nothing
    {
        static void Run(void*) {}
    };
    JobFence dependency;
    ScheduleJob(dependency, &Nothing::Run, nullptr);
    JobFence fence = dependency;
    CameraCullingContext context;
    CullingOutput output;
    ScheduleSceneCullingListJobs(context, fence, output, BoxParameters());
    // With no nodes there is nothing to schedule, and the caller must get its own dependency back,
    // not an empty fence, or later work would stop waiting for it.
    EXPECT_TRUE(fence == dependency);
    SyncFence(dependency);
    EXPECT_EQ(CountNonEmptyCullingOutputs(output), 0);
}

TEST(SceneCulling, NonEmptyOutputsAreCounted)
{
    int32_t storage[4] = {};
    CullingOutput output;
    const int sizes[kVisibleListCount] = {0, 3, 0, 0, 1};
    // All five lists share one storage array, since it is their sizes 3 and 1 that make the
    // expected count 2.
    for (int i = 0; i < kVisibleListCount; ++i)
        output.visible[i] = IndexList(storage, sizes[i], 4);
    EXPECT_EQ(CountNonEmptyCullingOutputs(output), 2);
}

TEST(NodeCulling, MasksAndPlanesDecideEachNode)
{
    const CullingTestRenderer renderer;
    SceneCullingParameters parameters;
    // Keeps layers 0 and 31 and no others. The unsigned literal matters, as shifting a signed 1
    // into bit 31 is not portable.
    parameters.cullingMask = 1u << 31 | 1u;
    parameters.cullingPlanes[0] = Plane(1, 0, 0, 0); // keeps x >= 0
    parameters.cullingPlaneCount = 1;
    const struct
    {
        const char* what;
        bool hasRenderer;
        int32_t layer;
        uint64_t sceneMask;
        uint32_t flags;
        // Centre of a box with half size 0.5. At -0.5 the box still reaches x = 0 and is kept; at
        // -0.51 it ends at -0.01 and is dropped.
        float x;
        bool kept;
    } cases[] = {
        {"layer 31 with mask bit 31", true, 31, SceneNode::kDefaultSceneCullingMask, 0, 1.0f, true},
        {"layer outside the mask", true, 4, SceneNode::kDefaultSceneCullingMask, 0, 1.0f, false},
        {"no renderer", false, 0, SceneNode::kDefaultSceneCullingMask, 0, 1.0f, false},
        {"removal pending", true, 0, SceneNode::kDefaultSceneCullingMask, SceneNode::kRemovalPending, 1.0f, false},
        {"another scene", true, 0, 1, 0, 1.0f, false},
        {"box touching the plane", true, 0, SceneNode::kDefaultSceneCullingMask, 0, -0.5f, true},
        {"box behind the plane", true, 0, SceneNode::kDefaultSceneCullingMask, 0, -0.51f, false},
        {"shadows only passes the masks and planes", true, 0, SceneNode::kDefaultSceneCullingMask, SceneNode::kCastShadowsMask, 1.0f, true},
    };
    for (const auto& c : cases)
    {
        CullingTestList list;
        list.Add(c.hasRenderer ? &renderer : nullptr, AABB(Vector3f(c.x, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), c.layer, c.flags);
        // Add takes no scene mask, so the mask of the case is written into the node afterwards.
        list.nodes[0].sceneCullingMask = c.sceneMask;
        IndexList indices = list.AsOutput();
        CullNodesByPlanes(indices, parameters, list.nodes.data(), list.bounds.data(), 0, 1);
        EXPECT_EQ(indices.size == 1, c.kept) << c.what;
    }

    // A camera's view drops the nodes that cast shadows only, and only those.
    CullingTestList list;
    // One node per shadow mode, with index equal to mode. Mode 3 sets both bits and is the one
    // that means shadows only.
    for (uint32_t mode = 0; mode < 4; ++mode)
        list.Add(&renderer, AABB(), 0, mode << SceneNode::kCastShadowsShift);
    IndexList range = list.AsOutput();
    // The last two arguments are a first index and an end that is not included: 1 and 4 test nodes
    // 1 to 3, so node 0 is missing from both results although it would pass.
    CullVisibleNodesByPlanes(range, parameters, list.nodes.data(), list.bounds.data(), 1, 4);
    EXPECT_EQ(Visible(range), (std::vector<int32_t>{1, 2}));
    // Reuses the list filled above. The result is {1, 2, 3} and not {1, 2, 1, 2, 3}, so a call
    // starts its output afresh instead of appending.
    CullNodesByPlanes(range, parameters, list.nodes.data(), list.bounds.data(), 1, 4);
    EXPECT_EQ(Visible(range), (std::vector<int32_t>{1, 2, 3}));
}
