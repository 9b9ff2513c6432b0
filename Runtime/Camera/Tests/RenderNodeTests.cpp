// Render nodes filled from renderers and prepared from visible lists: the four fill operations,
// the references they take and give back, sort keys, the prepare-callback table with its default,
// and the preparation jobs (blocks of 128 nodes, at most 16) with nodes the jobs skip prepared
// again on the main thread.
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace
{
// Shared material data and property sheets the tests own: one reference each, checked and
// released at the end.
struct OwnedData
{
    std::vector<SharedMaterialData*> materials;
    std::vector<ShaderPropertySheet*> sheets;

    SharedMaterialData* Material()
    {
        materials.push_back(ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader));
        return materials.back();
    }
    ShaderPropertySheet* Sheet(float value)
    {
        ShaderPropertySheet* sheet = ZELKO_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        FastPropertyName name;
        FastPropertyName::InitByName(name, "_Value");
        sheet->SetFloat(name, 0, value);
        sheet->ComputeHash();
        sheets.push_back(sheet);
        return sheet;
    }
    // Every reference the nodes took came back.
    void ExpectOnlyOwnReferences() const
    {
        for (const SharedMaterialData* material : materials)
            EXPECT_EQ(material->GetRefCount(), 1);
        for (const ShaderPropertySheet* sheet : sheets)
            EXPECT_EQ(sheet->GetRefCount(), 1);
    }
    ~OwnedData()
    {
        for (SharedMaterialData* material : materials)
            material->Release();
        for (ShaderPropertySheet* sheet : sheets)
            sheet->Release();
    }
};

// A page allocator and a frame allocator over it for one test.
struct FrameAllocator
{
    PageAllocator pages{"RenderNodeTests", kMemTempJobAlloc};
    PagedLinearAllocator allocator{&pages};
};

// The type-4 callbacks for the test's duration.
struct PrepareCallbacksScope
{
    PrepareCallbacksScope()
    {
        PreparedTestRenderer::RegisterCallbacks();
        PreparedTestRenderer::ResetCallCounts();
    }
    ~PrepareCallbacksScope() { PreparedTestRenderer::UnregisterCallbacks(); }
};
}

TEST(RenderNodes, TheBasicFillCopiesTheRendererAndStartsTheRestEmpty)
{
    PreparedTestRenderer renderer;
    renderer.layer = 9;
    renderer.SetTransformForTest(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    renderer.SetLightmapIndex(3);
    RenderNode node;
    node.projectorDrawMark = 7;
    node.typeFlags[0] = 9;
    node.lodMask = 3;
    renderer.FillRenderNodeBasics(node, 0.25f);
    EXPECT_EQ(node.worldAABB.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(node.sortKey, BaseRenderer::kDefaultSortKey);
    EXPECT_EQ(node.sortingGroupWord, 0xFFFFF000u);
    EXPECT_EQ(node.lightmapIndex, 3);
    EXPECT_EQ(node.lightmapIndexDynamic, 0xFFFF);
    EXPECT_EQ(node.rendererFlags, renderer.GetRendererFlags());
    EXPECT_EQ(node.rendererType, kRendererTilemap);
    EXPECT_EQ(node.layer, 9);
    EXPECT_EQ(node.lodFade, 0.25f);
    EXPECT_EQ(node.renderer, &renderer);
    EXPECT_EQ(node.projectorDrawMark, 0u);
    EXPECT_EQ(node.typeFlags[0], 0u);
    EXPECT_EQ(node.lodMask, 0);
    EXPECT_EQ(node.anchorReflectionProbe, -1);
    EXPECT_EQ(node.sortDistanceOffset, 0.0f);
}

// The basic fill hands the draws the world matrix's inverse, the very bits a device sending the
// inverse works out itself: an inverse of the matrix, and the identity for a matrix without one.
TEST(RenderNodes, TheBasicFillWorksOutTheInverseWorldMatrixAsTheDevicesDo)
{
    Matrix4x4f scaledAndMoved, mirroredAndTurned, flat;
    scaledAndMoved.SetTRS(Vector3f(1.0f, -2.0f, 30.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(2.0f, 0.5f, 3.0f));
    // A quarter turn about y with x mirrored: an odd number of negative scales.
    mirroredAndTurned.SetTRS(Vector3f(-4.0f, 5.0f, 0.25f), Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f), Vector3f(-1.5f, 1.0f, 1.0f));
    flat.SetTRS(Vector3f(7.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 1.0f));
    struct Case
    {
        const char* what;
        const Matrix4x4f* world;
        bool invertible;
    };
    const Case cases[] = {
        {"scaled and moved", &scaledAndMoved, true},
        {"mirrored and turned", &mirroredAndTurned, true},
        {"flattened to a plane", &flat, false},
    };
    for (const Case& c : cases)
    {
        PreparedTestRenderer renderer;
        renderer.WriteTransformData(1, *c.world, AABB(), AABB(), 0);
        RenderNode node;
        renderer.FillRenderNodeBasics(node, 0.0f);
        ASSERT_EQ(node.hasWorldInverse, 1) << c.what;
        const Matrix4x4f sent = Matrix4x4f::InverseAffineOrIdentity(*c.world);
        EXPECT_EQ(std::memcmp(node.worldInverse.GetPtr(), sent.GetPtr(), sizeof(Matrix4x4f)), 0) << c.what;
        Matrix4x4f product = node.worldInverse;
        product.MultiplyAssign(*c.world);
        Matrix4x4f identity;
        identity.SetIdentity();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(c.invertible ? product[i] : node.worldInverse[i], identity[i], 1e-5f) << c.what << ", element " << i;
    }
}

TEST(RenderNodes, CustomPropertiesAreOneSheetOrOnePerMaterialWithTheirHashes)
{
    OwnedData owned;
    ShaderPropertySheet* a = owned.Sheet(1.0f);
    ShaderPropertySheet* b = owned.Sheet(2.0f);
    FrameAllocator frame;
    {
        RenderNode node;
        ShaderPropertySheet* single = a;
        BaseRenderer::FillRenderNodeCustomProperties(&single, 1, frame.allocator, node);
        EXPECT_EQ(node.customProperties, a);
        EXPECT_EQ(node.customPropertiesHash, a->GetValueHash() << 1) << "array flag clear";
        EXPECT_EQ(node.customPropertiesLayoutHash, a->GetLayoutHash());
        EXPECT_EQ(a->GetRefCount(), 2);
        ReleaseRenderNode(node);
    }
    {
        RenderNode node;
        BaseRenderer::FillRenderNodeCustomProperties(nullptr, 0, frame.allocator, node);
        EXPECT_EQ(node.customProperties, nullptr);
        EXPECT_EQ(node.customPropertiesHash, 0u);
        EXPECT_EQ(node.customPropertiesLayoutHash, 0u);
    }
    {
        // Three materials, the middle one without a sheet; the node's static batch starts at
        // sub-mesh 2, so its entries are sub-meshes 2, 3 and 4.
        RenderNode node;
        node.firstSubMesh = 2;
        ShaderPropertySheet* sheets[] = {a, nullptr, b};
        BaseRenderer::FillRenderNodeCustomProperties(sheets, 3, frame.allocator, node);
        EXPECT_EQ(node.customPropertiesHash, 1u) << "array flag only";
        EXPECT_EQ(a->GetRefCount(), 2);
        EXPECT_EQ(b->GetRefCount(), 2);
        const struct
        {
            int subMesh;
            ShaderPropertySheet* sheet;
            uint32_t hash;
        } cases[] = {{2, a, a->GetValueHash() << 1}, {3, nullptr, 0}, {4, b, b->GetValueHash() << 1},
                     {1, nullptr, 0} /* before the array */, {5, nullptr, 0} /* past it */, {0, nullptr, 0}};
        for (const auto& c : cases)
        {
            const RenderNodeCustomPropertiesView view = GetRenderNodeCustomProperties(node, c.subMesh);
            EXPECT_EQ(view.sheet, c.sheet) << "sub-mesh " << c.subMesh;
            EXPECT_EQ(view.hash, c.hash) << "sub-mesh " << c.subMesh;
            EXPECT_EQ(view.layoutHash, c.sheet != nullptr ? c.sheet->GetLayoutHash() : 0u) << "sub-mesh " << c.subMesh;
        }
        ReleaseRenderNode(node);
    }
    owned.ExpectOnlyOwnReferences();
}

TEST(RenderNodes, TheProbeFillFollowsTheLightProbeUsage)
{
    const struct
    {
        uint32_t usage;
        int proxyVolume;
        uint32_t usageAfter;
        int32_t cellAfter;
        int32_t hintAfter;
    } cases[] = {
        // Without the frame's probe state no usage samples, and the renderer keeps its cell for
        // the next fill that has them.
        {0, -1, 0, -1, 5},  // none: nothing sampled
        {1, -1, 1, -1, 5},  // interpolated
        {2, -1, 1, -1, 5},  // proxy volume without a volume: interpolated instead
        {2, 3, 2, -1, 5},   // proxy volume with one
        {3, -1, 3, 5, 5},   // explicit tetrahedron: the hint, not valid
        {4, -1, 4, -1, 5},
    };
    for (const auto& c : cases)
    {
        PreparedTestRenderer renderer;
        renderer.SetLightProbeUsage(c.usage);
        renderer.SetTransformForTest(AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
        RenderNode node;
        renderer.FillRenderNodeBasics(node, 0.0f);
        node.lightProbeWeights[0] = 0.5f;
        int32_t hint = 5;
        renderer.FillRenderNodeProbes(node, 0, hint, c.proxyVolume, RenderNodeProbeContext());
        EXPECT_EQ((node.rendererFlags >> BaseRenderer::kLightProbeUsageShift) & 7u, c.usageAfter) << "usage " << c.usage;
        EXPECT_EQ(node.lightProbeCell, c.cellAfter) << "usage " << c.usage;
        EXPECT_EQ(hint, c.hintAfter) << "usage " << c.usage;
        EXPECT_EQ(node.proxyVolumeIndex, c.proxyVolume);
        EXPECT_EQ(node.probeSamplingBounds.m_Center, Vector3f(1, 1, 1));
        EXPECT_EQ(node.lightProbeSampleValid, 0);
        EXPECT_EQ(node.lightProbeWeights[0], c.usage == 3 ? 0.0f : 0.5f) << "usage " << c.usage;
    }
}

TEST(RenderNodes, TheJobSafeMaterialsFillFailsOnAMaterialNotReadyAndGivesBackItsReferences)
{
    OwnedData owned;
    FrameAllocator frame;
    PreparedTestRenderer renderer;
    renderer.slots = {{owned.Material(), true, 2000}, {owned.Material(), true, -1}, {owned.Material(), false, -1}};
    RenderNode node;
    EXPECT_FALSE(renderer.FillRenderNodeMaterialsChecked(frame.allocator, node));
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
    owned.ExpectOnlyOwnReferences();

    // The main-thread fill takes every slot.
    EXPECT_TRUE(renderer.FillRenderNodeMaterials(frame.allocator, node));
    ASSERT_EQ(node.materialCount, 3);
    EXPECT_EQ(node.materials[0].sharedData, owned.materials[0]);
    EXPECT_EQ(node.materials[0].renderQueue, 2000);
    EXPECT_EQ(owned.materials[2]->GetRefCount(), 2);
    ReleaseRenderNode(node);
    owned.ExpectOnlyOwnReferences();

    // No materials: nothing to fill, and the fill succeeds.
    PreparedTestRenderer empty;
    RenderNode bare;
    EXPECT_TRUE(empty.FillRenderNodeMaterialsChecked(frame.allocator, bare));
    EXPECT_EQ(bare.materialCount, 0);
    EXPECT_EQ(bare.materials, nullptr);
}

TEST(RenderNodes, SortKeysBiasTheLayerValueAndTheOrder)
{
    GameObject* object = CreateGameObject("sorted", false, "Transform", "MeshRenderer", nullptr);
    Renderer* renderer = object->QueryComponent<MeshRenderer>();
    const struct
    {
        int16_t layer;
        int16_t order;
        uint32_t key;
    } cases[] = {{0, 0, 0x80008000u}, {-1, -1, 0x7FFF7FFFu}, {1, 0, 0x80018000u}, {-32768, 32767, 0x0000FFFFu}};
    for (const auto& c : cases)
    {
        renderer->SetSortingLayer(c.layer);
        renderer->SetSortingOrder(c.order);
        EXPECT_EQ(renderer->GetSortKey(), c.key) << c.layer << ", " << c.order;
    }
    DestroyObjectImmediately(object);
}

TEST(RenderNodes, TypesWithoutCallbacksUseTheDefaultAndTypesAboveFifteenAreRefused)
{
    PrepareCallbacksScope callbacks;
    EXPECT_TRUE(GetRenderNodePrepareCallbacks(kRendererTilemap).IsRegistered());
    FrameAllocator frame;
    CullingTestRenderer renderer;
    RenderNode node;
    for (uint32_t type : {0u, 5u, 15u, 16u, 40u, 63u, 64u})
    {
        const RenderNodePrepareCallbacks& entry = GetRenderNodePrepareCallbacks(type);
        EXPECT_FALSE(entry.IsRegistered()) << type;
        ASSERT_NE(entry.prepare, nullptr) << type;
        EXPECT_FALSE(entry.prepare(renderer, &node, 0, 0.0f, frame.allocator, 0, 0)) << "the default fills nothing, type " << type;
        EXPECT_FALSE(entry.prepareStrict(renderer, &node, 0, 0.0f, frame.allocator, 0, 0)) << type;
    }
    LogCapture log;
    RegisterRenderNodePrepareCallbacks(16, GetRenderNodePrepareCallbacks(kRendererTilemap).prepare, nullptr, 0, 0);
    EXPECT_EQ(log.Entries().size(), 1u) << log.Text();
    EXPECT_FALSE(GetRenderNodePrepareCallbacks(16).IsRegistered());
    EXPECT_FALSE(SetRenderNodePrepareBeginEnd(16, nullptr, nullptr));
}

namespace
{
// count test renderers; every skipEvery-th one has a material that a job cannot use yet.
struct PreparationFixture
{
    OwnedData owned;
    std::vector<std::unique_ptr<PreparedTestRenderer>> renderers;
    CullingTestList list;
    std::vector<int32_t> visible;

    PreparationFixture(int count, int skipEvery, int visibleEvery)
    {
        SharedMaterialData* material = owned.Material();
        for (int i = 0; i < count; ++i)
        {
            renderers.push_back(std::make_unique<PreparedTestRenderer>());
            renderers.back()->slots = {{material, skipEvery == 0 || i % skipEvery != 0, -1}};
            renderers.back()->layer = i;
            list.Add(renderers.back().get(), AABB());
            if (i % visibleEvery == 0)
                visible.push_back(i);
        }
    }
};
}

TEST(RenderNodes, PreparationRunsInBlocksOf128AndPreparesSkippedNodesAgainOnTheMainThread)
{
    PrepareCallbacksScope callbacks;
    const struct
    {
        int workers;
        int nodes;
        int visibleEvery;
        int skipEvery;
        int blocks;
    } cases[] = {
        {0, 200, 1, 7, 1},     // no workers: one block on the caller
        {3, 200, 1, 7, 2},     // ceil(200 / 128)
        {3, 1500, 1, 0, 12},   // ceil(1500 / 128), more than the 8 job ranges of 3 workers
        {3, 3000, 1, 0, 24},   // ceil(3000 / 128)
        {15, 5000, 1, 11, 40}, // ceil(5000 / 128), more than the 16 of the job ranges
        {3, 17000, 1, 13, 64}, // the cap
        {3, 90, 3, 1, 1},      // every node skipped by the jobs
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.nodes << " nodes, " << c.workers << " workers");
        JobWorkersScope workers(c.workers);
        PreparationFixture fixture(c.nodes, c.skipEvery, c.visibleEvery);
        PreparedTestRenderer::ResetCallCounts();
        RenderNodeQueue queue;
        IndexList lists[kVisibleListCount];
        lists[2] = IndexList(fixture.visible.data(), int32_t(fixture.visible.size()), int32_t(fixture.visible.size()));
        RenderNodeSourceNodes sources;
        sources.nodes[2] = fixture.list.nodes.data();
        RenderNodePreparationContext* context = ScheduleRenderNodePreparation(queue, sources, lists, nullptr, kPrepareRenderNodesFillProbes);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(GetRenderNodePreparationBlockCount(context), c.blocks);
        EXPECT_TRUE(FinishRenderNodePreparation(context));

        // Every visible renderer became one node: those the jobs filled in visible order, then
        // the skipped ones in visible order.
        std::vector<BaseRenderer*> expected, skipped;
        for (int32_t index : fixture.visible)
        {
            BaseRenderer* renderer = fixture.renderers[size_t(index)].get();
            (c.skipEvery != 0 && index % c.skipEvery == 0 ? skipped : expected).push_back(renderer);
        }
        expected.insert(expected.end(), skipped.begin(), skipped.end());
        ASSERT_EQ(queue.GetSize(), int32_t(fixture.visible.size()));
        std::vector<BaseRenderer*> made;
        for (int32_t i = 0; i < queue.GetSize(); ++i)
        {
            made.push_back(queue.GetNode(i).renderer);
            EXPECT_EQ(queue.GetNode(i).layer, static_cast<PreparedTestRenderer*>(queue.GetNode(i).renderer)->layer);
            ASSERT_EQ(queue.GetNode(i).materialCount, 1);
        }
        EXPECT_EQ(made, expected);
        EXPECT_EQ(PreparedTestRenderer::JobPrepareCalls(), int(fixture.visible.size()));
        EXPECT_EQ(PreparedTestRenderer::MainPrepareCalls(), int(skipped.size()));
        EXPECT_EQ(fixture.owned.materials[0]->GetRefCount(), 1 + queue.GetSize());
        queue.Clear(true);
        EXPECT_EQ(queue.GetSize(), 0);
        fixture.owned.ExpectOnlyOwnReferences();
    }
}

namespace
{
// What the cleanup callbacks of a queue's Clear saw: the nodes cleaned one by one, and the runs
// handed to a run cleanup (begin, end).
struct CleanupLog
{
    static std::vector<int>& Nodes()
    {
        static std::vector<int> nodes;
        return nodes;
    }
    static std::vector<std::pair<int, int>>& Runs()
    {
        static std::vector<std::pair<int, int>> runs;
        return runs;
    }
    // The node's customData names its own position in the queue.
    static void Node(RenderNode* nodes, int index) { Nodes().push_back(int(reinterpret_cast<intptr_t>(nodes[index].customData))); }
    static void Other(RenderNode* nodes, int index) { Node(nodes, index); }
    static void Run(RenderNode* nodes, int begin, int end)
    {
        Runs().push_back({begin, end});
        for (int i = begin; i < end; ++i)
            EXPECT_EQ(nodes[i].cleanupCallback, reinterpret_cast<void*>(&CleanupLog::Node)) << i;
    }
};
}

// Clear gives back every reference of every node once, whatever runs of equal materials, sheets
// and cleanup callbacks the nodes form; a cleanup with a registered run variant sees each of its
// runs once, the others each node once.
TEST(RenderNodes, ClearGivesBackEachReferenceOnceWhateverRunsTheNodesForm)
{
    // Per node: material slots by letter ('-' an empty slot), the sheet ('-' none, a letter one
    // sheet, two or more letters a list) and the cleanup ('n' the run-cleaned one, 'o' the other,
    // '-' none).
    struct NodeSpec
    {
        const char* materials;
        const char* sheets;
        char cleanup;
    };
    const struct
    {
        const char* name;
        std::vector<NodeSpec> nodes;
    } cases[] = {
        {"one object for all", {{"a", "a", 'n'}, {"a", "a", 'n'}, {"a", "a", 'n'}, {"a", "a", 'n'}}},
        {"interleaved", {{"a", "a", 'n'}, {"b", "b", 'o'}, {"a", "a", 'n'}, {"b", "-", '-'}, {"a", "b", 'n'}}},
        {"runs inside nodes and across them", {{"aab", "aa", 'n'}, {"b-b", "ba", 'n'}, {"bb", "a", 'o'}, {"", "-", 'o'}, {"ab", "-b", '-'}}},
        {"a single node", {{"ab", "ab", 'o'}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (bool withRun : {false, true})
        {
            SCOPED_TRACE(withRun ? "with a run cleanup" : "node by node");
            RegisterRenderNodeRunCleanup(&CleanupLog::Node, withRun ? &CleanupLog::Run : nullptr);
            CleanupLog::Nodes().clear();
            CleanupLog::Runs().clear();
            OwnedData owned;
            SharedMaterialData* materials[] = {owned.Material(), owned.Material()};
            ShaderPropertySheet* sheets[] = {owned.Sheet(1.0f), owned.Sheet(2.0f)};
            RenderNodeQueue queue;
            std::vector<int> cleanedOneByOne;
            std::vector<std::pair<int, int>> runs;
            for (size_t n = 0; n < c.nodes.size(); ++n)
            {
                const NodeSpec& spec = c.nodes[n];
                RenderNode node;
                node.customData = reinterpret_cast<void*>(intptr_t(n));
                node.materialCount = int32_t(std::strlen(spec.materials));
                node.materials = static_cast<RenderNodeMaterial*>(queue.GetAllocator().Allocate(sizeof(RenderNodeMaterial) * 4));
                for (int i = 0; i < node.materialCount; ++i)
                {
                    SharedMaterialData* material = spec.materials[i] == '-' ? nullptr : materials[spec.materials[i] - 'a'];
                    if (material != nullptr)
                        material->AddRef();
                    node.materials[i] = RenderNodeMaterial{material, -1};
                }
                const size_t sheetCount = std::strlen(spec.sheets);
                if (sheetCount == 1)
                    StoreRenderNodeCustomProperties(node, spec.sheets[0] == '-' ? nullptr : sheets[spec.sheets[0] - 'a']);
                else
                {
                    ShaderPropertySheet* list[4] = {};
                    for (size_t i = 0; i < sheetCount; ++i)
                        list[i] = spec.sheets[i] == '-' ? nullptr : sheets[spec.sheets[i] - 'a'];
                    ASSERT_TRUE(StoreRenderNodeCustomPropertiesList(queue.GetAllocator(), node, list, int(sheetCount)));
                }
                if (spec.cleanup != '-')
                    node.cleanupCallback = reinterpret_cast<void*>(spec.cleanup == 'n' ? &CleanupLog::Node : &CleanupLog::Other);
                queue.AppendNode(node);
                // The expected calls: a run of 'n' nodes goes to the run cleanup when one is
                // registered, every other cleaned node on its own.
                if (spec.cleanup == 'n' && withRun)
                {
                    if (n > 0 && c.nodes[n - 1].cleanup == 'n')
                        runs.back().second = int(n) + 1;
                    else
                        runs.push_back({int(n), int(n) + 1});
                }
                else if (spec.cleanup != '-')
                    cleanedOneByOne.push_back(int(n));
            }
            queue.Clear(true);
            EXPECT_EQ(queue.GetSize(), 0);
            owned.ExpectOnlyOwnReferences();
            EXPECT_EQ(CleanupLog::Nodes(), cleanedOneByOne);
            EXPECT_EQ(CleanupLog::Runs(), runs);
        }
    }
    RegisterRenderNodeRunCleanup(&CleanupLog::Node, nullptr);
}

TEST(RenderNodes, AReusedQueueTakesFreshNodesAndAPreparationAppendsBehindWhatTheQueueHolds)
{
    PrepareCallbacksScope callbacks;
    JobWorkersScope workers(3);
    PreparationFixture fixture(600, 0, 1);
    RenderNodeSourceNodes sources;
    sources.nodes[1] = fixture.list.nodes.data();
    RenderNodeQueue queue;
    // Prepares the visible renderers from first to first + count (visible every step-th).
    auto prepare = [&](int first, int count, int step) {
        std::vector<int32_t> indices;
        for (int i = first; i < first + count; i += step)
            indices.push_back(i);
        IndexList lists[kVisibleListCount];
        lists[1] = IndexList(indices.data(), int32_t(indices.size()), int32_t(indices.size()));
        EXPECT_TRUE(FinishRenderNodePreparation(ScheduleRenderNodePreparation(queue, sources, lists, nullptr, 0)));
        return indices;
    };
    auto expectNodes = [&](const std::vector<int32_t>& indices) {
        ASSERT_EQ(queue.GetSize(), int32_t(indices.size()));
        for (int32_t i = 0; i < queue.GetSize(); ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            ASSERT_EQ(node.renderer, fixture.renderers[size_t(indices[size_t(i)])].get()) << i;
            EXPECT_EQ(node.layer, indices[size_t(i)]) << i;
            EXPECT_EQ(node.materialCount, 1) << i;
        }
        EXPECT_EQ(fixture.owned.materials[0]->GetRefCount(), 1 + queue.GetSize());
    };

    expectNodes(prepare(0, 600, 1));
    // Kept storage holds the last preparation's records past the size; a smaller one must not
    // show them, and one appended behind it must not overwrite what the queue holds.
    queue.Clear(true);
    EXPECT_EQ(fixture.owned.materials[0]->GetRefCount(), 1);
    std::vector<int32_t> expected = prepare(100, 300, 2);
    expectNodes(expected);
    const std::vector<int32_t> appended = prepare(0, 40, 1);
    expected.insert(expected.end(), appended.begin(), appended.end());
    expectNodes(expected);
    queue.Clear(false);
    EXPECT_EQ(queue.GetSize(), 0);
    fixture.owned.ExpectOnlyOwnReferences();
}

TEST(RenderNodes, NothingVisibleIsNoPreparationAndARendererOfAnUnregisteredTypeIsDropped)
{
    PrepareCallbacksScope callbacks;
    RenderNodeQueue queue;
    IndexList lists[kVisibleListCount];
    RenderNodeSourceNodes sources;
    EXPECT_EQ(ScheduleRenderNodePreparation(queue, sources, lists, nullptr, 0), nullptr);
    EXPECT_FALSE(FinishRenderNodePreparation(nullptr));
    EXPECT_EQ(queue.GetSize(), 0);

    // A type past the table (six bits hold up to 63) takes the default and gives no node.
    CullingTestRenderer highType(RendererType(40));
    PreparedTestRenderer prepared;
    CullingTestList list;
    list.Add(&highType, AABB());
    list.Add(&prepared, AABB());
    int32_t visible[] = {0, 1};
    lists[0] = IndexList(visible, 2, 2);
    sources.nodes[0] = list.nodes.data();
    EXPECT_TRUE(FinishRenderNodePreparation(ScheduleRenderNodePreparation(queue, sources, lists, nullptr, 0)));
    ASSERT_EQ(queue.GetSize(), 1);
    EXPECT_EQ(queue.GetNode(0).renderer, &prepared);
}

TEST(RenderNodes, BeginAndEndCallbacksFrameEachPreparation)
{
    PrepareCallbacksScope callbacks;
    static int s_Begun = 0;
    static void* s_Ended = nullptr;
    s_Begun = 0;
    s_Ended = nullptr;
    ASSERT_TRUE(SetRenderNodePrepareBeginEnd(
        kRendererTilemap, [] { return static_cast<void*>(&++s_Begun); }, [](void* data) { s_Ended = data; }));
    PreparationFixture fixture(10, 0, 1);
    RenderNodeQueue queue;
    IndexList lists[kVisibleListCount];
    lists[1] = IndexList(fixture.visible.data(), int32_t(fixture.visible.size()), int32_t(fixture.visible.size()));
    RenderNodeSourceNodes sources;
    sources.nodes[1] = fixture.list.nodes.data();
    RenderNodePreparationContext* context = ScheduleRenderNodePreparation(queue, sources, lists, nullptr, 0);
    EXPECT_EQ(s_Begun, 1);
    EXPECT_EQ(s_Ended, nullptr);
    FinishRenderNodePreparation(context);
    EXPECT_EQ(s_Ended, &s_Begun);
}

// The warm callback sees each renderer of the jobs' share once and before the job fills its node,
// also across the boundary of two visible lists and of the blocks; registering clears it.
TEST(RenderNodes, TheJobsWarmEachRendererOnceBeforeItsFill)
{
    PrepareCallbacksScope callbacks;
    struct WarmLog
    {
        static std::mutex& Mutex()
        {
            static std::mutex mutex;
            return mutex;
        }
        static std::map<const BaseRenderer*, int>& Warmed()
        {
            static std::map<const BaseRenderer*, int> warmed;
            return warmed;
        }
        static std::vector<const BaseRenderer*>& FilledCold()
        {
            static std::vector<const BaseRenderer*> cold;
            return cold;
        }
        static RenderNodePrepareCallbacks::Callback& JobPrepare()
        {
            static RenderNodePrepareCallbacks::Callback prepare = nullptr;
            return prepare;
        }
        static void Warm(const BaseRenderer& renderer)
        {
            std::lock_guard<std::mutex> lock(Mutex());
            ++Warmed()[&renderer];
        }
        static bool Prepare(BaseRenderer& renderer, RenderNode* nodes, int index, float fade, PagedLinearAllocator& allocator,
                            uintptr_t word0, uintptr_t word1)
        {
            {
                std::lock_guard<std::mutex> lock(Mutex());
                if (Warmed().count(&renderer) == 0)
                    FilledCold().push_back(&renderer);
            }
            return JobPrepare()(renderer, nodes, index, fade, allocator, word0, word1);
        }
    };
    const RenderNodePrepareCallbacks own = GetRenderNodePrepareCallbacks(kRendererTilemap);
    WarmLog::JobPrepare() = own.prepareStrict;
    const struct
    {
        int workers;
        int nodes;
        int firstListSize;
    } cases[] = {
        {0, 3, 1},     // fewer nodes than the warm distance
        {3, 300, 130}, // two blocks, the list boundary inside the second
        {3, 1000, 5},  // the boundary within the first block's warm distance
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.nodes << " nodes, " << c.workers << " workers");
        JobWorkersScope workers(c.workers);
        RegisterRenderNodePrepareCallbacks(kRendererTilemap, own.prepare, &WarmLog::Prepare, own.userWord0, own.userWord1);
        ASSERT_TRUE(SetRenderNodePrepareWarm(kRendererTilemap, &WarmLog::Warm));
        WarmLog::Warmed().clear();
        WarmLog::FilledCold().clear();
        PreparationFixture fixture(c.nodes, 0, 1);
        RenderNodeQueue queue;
        IndexList lists[kVisibleListCount];
        lists[1] = IndexList(fixture.visible.data(), c.firstListSize, c.firstListSize);
        lists[3] = IndexList(fixture.visible.data() + c.firstListSize, c.nodes - c.firstListSize, c.nodes - c.firstListSize);
        RenderNodeSourceNodes sources;
        sources.nodes[1] = fixture.list.nodes.data();
        sources.nodes[3] = fixture.list.nodes.data();
        EXPECT_TRUE(FinishRenderNodePreparation(ScheduleRenderNodePreparation(queue, sources, lists, nullptr, 0)));
        ASSERT_EQ(queue.GetSize(), c.nodes);
        EXPECT_TRUE(WarmLog::FilledCold().empty()) << WarmLog::FilledCold().size() << " renderers filled before their warm";
        ASSERT_EQ(WarmLog::Warmed().size(), size_t(c.nodes));
        for (const auto& renderer : fixture.renderers)
            EXPECT_EQ(WarmLog::Warmed()[renderer.get()], 1);
        queue.Clear(false);
    }
    RegisterRenderNodePrepareCallbacks(kRendererTilemap, own.prepare, own.prepareStrict, own.userWord0, own.userWord1);
    EXPECT_EQ(GetRenderNodePrepareCallbacks(kRendererTilemap).warm, nullptr);
    EXPECT_FALSE(SetRenderNodePrepareWarm(RenderNodePrepareCallbacks::kTableSize, &WarmLog::Warm));
}
