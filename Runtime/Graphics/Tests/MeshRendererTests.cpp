// The mesh renderer follows its filter's mesh and the mesh's own life (bounds, edits,
// destruction), keeps local bounds equal to the mesh's or to its static-batch sub-meshes, and
// turns into render nodes that carry the mesh's record, node functions and type flags; the job
// callback leaves a renderer whose mesh changed this frame to the main thread.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Shaders/SharedMaterialData.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
void ExpectSameBox(const AABB& actual, const AABB& expected, const char* what)
{
    EXPECT_EQ(actual.m_Center, expected.m_Center) << what;
    EXPECT_EQ(actual.m_Extent, expected.m_Extent) << what;
}

AABB BoxFromMinMax(const Vector3f& low, const Vector3f& high)
{
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

// A mesh of four sub-meshes, sub-mesh i a triangle spanning x in [10i, 10i + 1 + i], y in
// [0, 1] at z = i.
Mesh* MakeFourPartMesh()
{
    Mesh* mesh = Mesh::CreateFromScript(nullptr);
    Vector3f positions[12];
    for (int i = 0; i < 4; ++i)
    {
        positions[3 * i] = Vector3f(10.0f * float(i), 0.0f, float(i));
        positions[3 * i + 1] = Vector3f(10.0f * float(i) + 1.0f + float(i), 0.0f, float(i));
        positions[3 * i + 2] = Vector3f(10.0f * float(i), 1.0f, float(i));
    }
    SetMeshVertices(*mesh, positions, 12);
    for (uint32_t i = 0; i < 4; ++i)
    {
        const uint32_t triangle[] = {3 * i, 3 * i + 1, 3 * i + 2};
        SetMeshTriangles(*mesh, i, triangle, 3);
    }
    mesh->RecalculateBounds();
    return mesh;
}

AABB SubMeshBox(int i)
{
    return BoxFromMinMax(Vector3f(10.0f * float(i), 0.0f, float(i)), Vector3f(10.0f * float(i) + 1.0f + float(i), 1.0f, float(i)));
}

// A shown object: a filter and a renderer with one material, a page allocator for nodes.
struct ShownObject
{
    Mesh* mesh = MakeFourPartMesh();
    Shader* shader = CreateShaderWithPasses("MeshRendererTests", 1);
    Material* material = Material::CreateFromShader(shader, 0);
    GameObject* object = CreateGameObject("shown", true, "Transform", "MeshFilter", nullptr);
    MeshFilter* filter = object->QueryComponent<MeshFilter>();
    MeshRenderer* renderer = nullptr;
    PageAllocator pages{"MeshRendererTests", kMemTempAlloc};
    PagedLinearAllocator allocator{&pages};
    RenderNode nodes[2];

    ShownObject()
    {
        // The handlers (the filter's of an added component, the renderer's of mesh changes) reach
        // the classes once the dispatch table is built, which graphics start does; building it
        // again changes nothing for other tests.
        GetMessageDispatchTable().Build();
        filter->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        renderer = static_cast<MeshRenderer*>(AddComponentByName(*object, "MeshRenderer", nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        // Built before any device exists, as a material drawn before is.
        material->RetainSharedData()->Release();
    }
    ~ShownObject()
    {
        for (RenderNode& node : nodes)
            Release(node);
        DestroyObjectImmediately(object);
        if (Object::FindObjectInMemory(meshID) != nullptr)
            DestroyObjectImmediately(mesh);
        DestroyObjectImmediately(material);
        DestroyObjectImmediately(shader);
        pages.ReleaseAllPages();
    }
    InstanceID meshID = mesh->GetInstanceID();

    static void Release(RenderNode& node)
    {
        if (node.cleanupCallback != nullptr)
            reinterpret_cast<void (*)(RenderNode*, int)>(node.cleanupCallback)(&node, 0);
        ReleaseRenderNode(node);
        node = RenderNode();
    }
    bool Prepare(bool onMainThread, int index = 0)
    {
        const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererMesh);
        auto callback = onMainThread ? callbacks.prepare : callbacks.prepareStrict;
        return callback(*renderer, nodes, index, 0.0f, allocator, callbacks.userWord0, callbacks.userWord1);
    }
};
}

TEST(MeshRenderer, FollowsItsFilterAddedFirstAndLosesTheMeshWithTheFilter)
{
    ShownObject shown;
    ASSERT_NE(shown.renderer, nullptr);
    EXPECT_EQ(shown.renderer->GetSharedMeshInstanceID(), shown.mesh->GetInstanceID()) << "the filter was there first";
    EXPECT_EQ(shown.renderer->GetCachedMesh(), shown.mesh);
    ExpectSameBox(shown.renderer->GetCachedLocalAABB(), shown.mesh->GetLocalAABB(), "the local bounds are the mesh's");
    EXPECT_TRUE(shown.Prepare(true));

    DestroyObjectImmediately(shown.filter);
    EXPECT_EQ(shown.renderer->GetSharedMeshInstanceID(), 0);
    EXPECT_EQ(shown.renderer->GetCachedMesh(), nullptr);
    ExpectSameBox(shown.renderer->GetCachedLocalAABB(), AABB::zero, "without a mesh");
    EXPECT_FALSE(shown.Prepare(true, 1)) << "no node without a mesh";
    EXPECT_FALSE(shown.Prepare(false, 1));
    Renderer::FillParameters parameters;
    parameters.allocator = &shown.allocator;
    parameters.nodeIndex = 1;
    EXPECT_EQ(shown.renderer->FillRenderNode(shown.nodes, parameters), -1);
}

TEST(MeshRenderer, MeshEditsRefreshTheBoundsAndADestroyedMeshLeavesNoNode)
{
    for (bool withCleanUp : {true, false})
    {
        SCOPED_TRACE(withCleanUp ? "destroyed" : "deleted without its clean-up");
        ShownObject shown;
        Vector3f far[12];
        for (int v = 0; v < 12; ++v)
            far[v] = Vector3f(float(v), -5.0f, 2.0f);
        SetMeshVertices(*shown.mesh, far, 12);
        shown.mesh->RecalculateBounds();
        ExpectSameBox(shown.renderer->GetCachedLocalAABB(), shown.mesh->GetLocalAABB(), "after the edit");
        EXPECT_EQ(shown.renderer->GetCachedLocalAABB().m_Center.y, -5.0f);

        if (withCleanUp)
            DestroyObjectImmediately(shown.mesh);
        else
            DeleteObject(shown.mesh);
        EXPECT_EQ(shown.renderer->GetCachedMesh(), nullptr);
        if (withCleanUp)
            ExpectSameBox(shown.renderer->GetCachedLocalAABB(), AABB::zero, "the destroyed mesh's");
        EXPECT_NE(shown.renderer->GetSharedMeshInstanceID(), 0) << "the reference still names the mesh";
        EXPECT_FALSE(shown.Prepare(true));
        EXPECT_EQ(shown.renderer->GetStaticBatchMeshID(), 0);
    }
}

TEST(MeshRenderer, StaticBatchBoundsUniteOnlyTheSubMeshesTheMeshHas)
{
    struct Case
    {
        uint16_t first;
        uint16_t count;
        AABB expected;
    };
    MinMaxAABB twoAndThree;
    for (int i : {2, 3})
    {
        twoAndThree.Encapsulate(SubMeshBox(i).GetMin());
        twoAndThree.Encapsulate(SubMeshBox(i).GetMax());
    }
    ShownObject shown;
    shown.renderer->SetMaterialCount(4);
    const Case cases[] = {
        {0, 0, shown.mesh->GetLocalAABB()},
        {1, 1, SubMeshBox(1)},
        {2, 2, AABB(twoAndThree)},
        {3, 3, SubMeshBox(3)},  // sub-meshes 4 and 5 do not exist
        {5, 2, AABB::zero},     // none exists
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sub-meshes " << c.first << " + " << c.count);
        shown.renderer->SetStaticBatchInfo(c.first, c.count);
        shown.renderer->UpdateLocalAABB();
        ExpectSameBox(shown.renderer->GetCachedLocalAABB(), c.expected, "local bounds");
        EXPECT_EQ(shown.renderer->GetStaticBatchMeshID(), c.count != 0 ? shown.mesh->GetInstanceID() : 0);
    }
}

TEST(MeshRenderer, NodesCarryTheMeshRecordTheNodeFunctionsAndTheTypeFlags)
{
    ShownObject shown;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Mesh* streams = MakeFourPartMesh();
    shown.renderer->SetAdditionalVertexStreams(streams->GetInstanceID());
    shown.renderer->SetMaterialCount(4);
    struct Case
    {
        const char* name;
        uint16_t staticBatchCount;
        uint32_t typeFlags;
        bool additionalStreams;
    };
    const Case cases[] = {{"not batched", 0, MeshRenderer::kNodeNotFlagged | MeshRenderer::kNodeNotStaticBatched, true},
                          {"statically batched (sub-meshes 2 and 3)", 2, MeshRenderer::kNodeNotFlagged, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        shown.renderer->SetStaticBatchInfo(c.staticBatchCount != 0 ? 2 : 0, c.staticBatchCount);
        const int meshReferences = shown.mesh->GetSharedMeshData().GetRefCount();
        ASSERT_TRUE(shown.Prepare(true));
        const RenderNode& node = shown.nodes[0];
        EXPECT_EQ(node.meshHandle, shown.mesh->GetMeshHandle());
        EXPECT_NE(node.meshHandle, 0u);
        EXPECT_EQ(node.instanceID, shown.renderer->GetInstanceID());
        EXPECT_EQ(node.typeFlags[0], c.typeFlags);
        EXPECT_EQ(node.singleDrawCallback, reinterpret_cast<void*>(&DrawMeshRenderNode));
        EXPECT_EQ(node.batchDrawCallback, reinterpret_cast<void*>(&DrawMeshNodesBatched));
        EXPECT_EQ(node.cleanupCallback, reinterpret_cast<void*>(&CleanupMeshRenderNode));
        const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.customData);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->sharedMeshData, &shown.mesh->GetSharedMeshData());
        EXPECT_EQ(data->instanceID, shown.renderer->GetInstanceID());
        EXPECT_EQ(data->additionalSharedMeshData, c.additionalStreams ? &streams->GetSharedMeshData() : nullptr);
        EXPECT_EQ(shown.mesh->GetSharedMeshData().GetRefCount(), meshReferences + 1) << "the node holds the geometry";
        ShownObject::Release(shown.nodes[0]);
        EXPECT_EQ(shown.mesh->GetSharedMeshData().GetRefCount(), meshReferences) << "and gives it back when cleaned up";
    }
    DestroyObjectImmediately(streams);
    // The device buffers go while the device does.
    DestroyObjectImmediately(shown.mesh);
}

// A queue's nodes over two meshes in runs (one mesh, the other, the other with the first as its
// additional streams) give back every reference on the meshes' records when the queue is
// cleared, also on a record its mesh replaced after the preparation (an edit copies the geometry
// the nodes hold), and hold them until then.
TEST(MeshRenderer, AClearedQueueGivesBackTheMeshRecordsOfItsNodesInAnyRuns)
{
    ShownObject shown;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Mesh* other = MakeFourPartMesh();
    struct Use
    {
        Mesh* mesh;
        Mesh* additional;
    };
    const Use uses[] = {{shown.mesh, nullptr}, {shown.mesh, nullptr}, {other, nullptr}, {shown.mesh, nullptr},
                        {other, shown.mesh},   {other, shown.mesh},   {other, nullptr}};
    auto references = [&] {
        std::vector<int32_t> counts;
        for (const Mesh* mesh : {shown.mesh, other})
        {
            counts.push_back(mesh->GetSharedMeshData().GetRefCount());
            counts.push_back(mesh->GetSharedMeshRenderingData().GetRefCount());
        }
        return counts;
    };
    // Uploaded once, so that the nodes are made in the job callback as in a frame.
    for (const Use& use : uses)
    {
        shown.renderer->SetSharedMesh(use.mesh->GetInstanceID());
        shown.renderer->SetAdditionalVertexStreams(use.additional != nullptr ? use.additional->GetInstanceID() : 0);
        ASSERT_TRUE(shown.Prepare(true));
        ShownObject::Release(shown.nodes[0]);
    }
    const std::vector<int32_t> before = references();
    RenderNodeQueue queue;
    const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererMesh);
    for (const Use& use : uses)
    {
        shown.renderer->SetSharedMesh(use.mesh->GetInstanceID());
        shown.renderer->SetAdditionalVertexStreams(use.additional != nullptr ? use.additional->GetInstanceID() : 0);
        queue.ReserveNodes(1);
        ASSERT_TRUE(callbacks.prepareStrict(*shown.renderer, queue.GetNodes(), queue.GetSize(), 0.0f, queue.GetAllocator(),
                                            callbacks.userWord0, callbacks.userWord1));
        queue.SetSize(queue.GetSize() + 1);
    }
    // The first mesh as a holder besides the nodes sees it; then its geometry is copied away.
    SharedMeshData* heldGeometry = shown.mesh->AcquireSharedMeshData();
    const int32_t heldBefore = heldGeometry->GetRefCount();
    Vector3f moved[12] = {};
    SetMeshVertices(*shown.mesh, moved, 12);
    ASSERT_NE(&shown.mesh->GetSharedMeshData(), heldGeometry) << "the edit copies the geometry the nodes hold";
    EXPECT_EQ(heldGeometry->GetRefCount(), heldBefore - 1) << "the mesh let go; the nodes still hold it";
    queue.Clear(true);
    EXPECT_EQ(heldGeometry->GetRefCount(), 1) << "only this test's reference is left";
    heldGeometry->Release();
    std::vector<int32_t> after = references();
    EXPECT_EQ(after[0], 1) << "the copy has only its mesh";
    after[0] = before[0];
    EXPECT_EQ(after, before);
    DestroyObjectImmediately(other);
    DestroyObjectImmediately(shown.mesh);
}

// The preparation jobs make mesh nodes that hold a reference on each record they name, however
// the runs of nodes over two meshes fall across the jobs' blocks of 128, until the queue is
// cleared.
TEST(MeshRenderer, NodesPreparedByTheJobsHoldTheirMeshRecordsUntilTheQueueIsCleared)
{
    ShownObject shown;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Mesh* other = MakeFourPartMesh();
    GameObject* otherObject = CreateGameObject("other", true, "Transform", "MeshRenderer", nullptr);
    MeshRenderer* otherRenderer = otherObject->QueryComponent<MeshRenderer>();
    otherRenderer->SetSharedMesh(other->GetInstanceID());
    otherRenderer->SetAdditionalVertexStreams(shown.mesh->GetInstanceID());
    // Uploaded on the main thread first, so that the jobs make every node.
    ASSERT_TRUE(shown.Prepare(true));
    ShownObject::Release(shown.nodes[0]);
    const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererMesh);
    ASSERT_TRUE(callbacks.prepare(*otherRenderer, shown.nodes, 0, 0.0f, shown.allocator, callbacks.userWord0, callbacks.userWord1));
    ShownObject::Release(shown.nodes[0]);

    // Runs of each renderer, one across the first block's end and one inside the third block.
    std::vector<SceneNode> list;
    for (const auto& [renderer, count] : {std::pair<MeshRenderer*, int>{shown.renderer, 150}, {otherRenderer, 20}, {shown.renderer, 5},
                                          {otherRenderer, 200}, {shown.renderer, 1}})
        for (int i = 0; i < count; ++i)
        {
            SceneNode node;
            node.renderer = renderer;
            list.push_back(node);
        }
    std::vector<int32_t> visible(list.size());
    for (size_t i = 0; i < visible.size(); ++i)
        visible[i] = int32_t(i);
    int32_t ofShown = 0;
    for (const SceneNode& node : list)
        ofShown += node.renderer == shown.renderer ? 1 : 0;
    const int32_t ofOther = int32_t(list.size()) - ofShown;
    auto references = [&] {
        return std::vector<int32_t>{shown.mesh->GetSharedMeshData().GetRefCount(), shown.mesh->GetSharedMeshRenderingData().GetRefCount(),
                                    other->GetSharedMeshData().GetRefCount(), other->GetSharedMeshRenderingData().GetRefCount()};
    };
    const std::vector<int32_t> before = references();

    // Nodes made by hand before the preparation's and behind them, with a cleanup of their own
    // that notes the node (its customData is its position): each is cleaned once beside the
    // prepared nodes' mesh cleanup, and the second preparation into a queue appends behind the
    // first's nodes.
    static std::vector<intptr_t> handCleaned;
    auto appendHandNodes = [](RenderNodeQueue& queue, int count) {
        for (int i = 0; i < count; ++i)
        {
            RenderNode node;
            node.customData = reinterpret_cast<void*>(intptr_t(queue.GetSize()));
            node.cleanupCallback = reinterpret_cast<void*>(+[](RenderNode* nodes, int index) {
                handCleaned.push_back(reinterpret_cast<intptr_t>(nodes[index].customData));
            });
            queue.AppendNode(node);
        }
    };
    const struct
    {
        int handBefore;
        int preparations;
        int handAfter;
    } cases[] = {{0, 1, 0}, {3, 1, 0}, {0, 1, 2}, {2, 1, 4}, {0, 2, 1}, {1, 2, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.handBefore << " hand nodes, " << c.preparations << " preparations, " << c.handAfter
                                          << " hand nodes");
        RenderNodeQueue queue;
        appendHandNodes(queue, c.handBefore);
        std::vector<intptr_t> expectedHandCleaned;
        for (int i = 0; i < c.handBefore; ++i)
            expectedHandCleaned.push_back(i);
        for (int p = 0; p < c.preparations; ++p)
        {
            const int32_t first = queue.GetSize();
            IndexList lists[kVisibleListCount];
            lists[0] = IndexList(visible.data(), int32_t(visible.size()), int32_t(visible.size()));
            RenderNodeSourceNodes sources;
            sources.nodes[0] = list.data();
            RenderNodePreparationContext* context = ScheduleRenderNodePreparation(queue, sources, lists, nullptr, 0);
            ASSERT_NE(context, nullptr);
            ASSERT_TRUE(FinishRenderNodePreparation(context));
            ASSERT_EQ(queue.GetSize(), first + int32_t(list.size()));
            for (int32_t i = first; i < queue.GetSize(); ++i)
            {
                const MeshRenderingData* data = static_cast<const MeshRenderingData*>(queue.GetNode(i).customData);
                ASSERT_NE(data, nullptr) << i;
                const bool isShown = queue.GetNode(i).renderer == shown.renderer;
                EXPECT_EQ(data->sharedMeshData, &(isShown ? shown.mesh : other)->GetSharedMeshData()) << i;
                EXPECT_EQ(data->additionalSharedMeshData, isShown ? nullptr : &shown.mesh->GetSharedMeshData()) << i;
            }
        }
        for (int i = 0; i < c.handAfter; ++i)
            expectedHandCleaned.push_back(queue.GetSize() + i);
        appendHandNodes(queue, c.handAfter);
        // The first mesh is the others' additional streams too.
        const int32_t times = c.preparations;
        EXPECT_EQ(references(), (std::vector<int32_t>{before[0] + times * (ofShown + ofOther), before[1] + times * (ofShown + ofOther),
                                                      before[2] + times * ofOther, before[3] + times * ofOther}));
        handCleaned.clear();
        queue.Clear(true);
        EXPECT_EQ(references(), before);
        EXPECT_EQ(handCleaned, expectedHandCleaned);
    }
    DestroyObjectImmediately(otherObject);
    DestroyObjectImmediately(other);
    DestroyObjectImmediately(shown.mesh);
}

// The preparation jobs make nodes that hold one reference on the shared data of each material
// they name, however the materials come mixed (more of them than a job gathers at once) and when
// a job refuses a renderer after it has named a ready material (another not built yet): that
// renderer's nodes, made again on the main thread, hold theirs too. The queue's clear gives them
// all back.
TEST(MeshRenderer, NodesPreparedByTheJobsHoldOneReferenceOnEachMaterialTheyName)
{
    // The device outlives the shown object: the materials built while it is current leave
    // their state objects in the shader, which the shown object destroys.
    RecordingGfxDevice device;
    ShownObject shown;
    GfxDeviceScope scope(device);
    // Uploaded on the main thread first, so that the jobs take every renderer with ready materials.
    ASSERT_TRUE(shown.Prepare(true));
    ShownObject::Release(shown.nodes[0]);
    constexpr int kReady = 6;
    std::vector<Material*> materials{shown.material};
    for (int i = 1; i < kReady; ++i)
    {
        materials.push_back(Material::CreateFromShader(shown.shader, 0));
        materials.back()->RetainSharedData()->Release();
    }
    Material* unbuilt = Material::CreateFromShader(shown.shader, 0);
    unbuilt->ClearPropertySheet();
    ASSERT_EQ(unbuilt->TryBorrowSharedData(), nullptr) << "a job finds the material not ready";
    // Renderer k names ready materials k and k + 1; the last names a ready one, then the unbuilt one.
    std::vector<GameObject*> objects;
    std::vector<MeshRenderer*> renderers;
    for (int k = 0; k <= kReady; ++k)
    {
        objects.push_back(CreateGameObject("material user", true, "Transform", "MeshRenderer", nullptr));
        renderers.push_back(objects.back()->QueryComponent<MeshRenderer>());
        renderers.back()->SetSharedMesh(shown.mesh->GetInstanceID());
        renderers.back()->SetMaterialCount(2);
        renderers.back()->SetMaterial(materials[size_t(k % kReady)], 0);
        renderers.back()->SetMaterial(k < kReady ? materials[size_t((k + 1) % kReady)] : unbuilt, 1);
    }
    std::vector<SceneNode> list(300);
    std::vector<int32_t> expected(kReady, 0);
    int32_t namingUnbuilt = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int k = int(i * 5 % renderers.size());
        list[i].renderer = renderers[size_t(k)];
        ++expected[size_t(k % kReady)];
        if (k < kReady)
            ++expected[size_t((k + 1) % kReady)];
        else
            ++namingUnbuilt;
    }
    std::vector<int32_t> visible(list.size());
    for (size_t i = 0; i < visible.size(); ++i)
        visible[i] = int32_t(i);
    auto references = [&] {
        std::vector<int32_t> counts;
        for (Material* material : materials)
            counts.push_back(material->TryBorrowSharedData()->GetRefCount());
        return counts;
    };
    const std::vector<int32_t> before = references();
    for (int i = 0; i < kReady; ++i)
        expected[size_t(i)] += before[size_t(i)];

    RenderNodeQueue queue;
    IndexList lists[kVisibleListCount];
    lists[0] = IndexList(visible.data(), int32_t(visible.size()), int32_t(visible.size()));
    RenderNodeSourceNodes sources;
    sources.nodes[0] = list.data();
    ASSERT_TRUE(FinishRenderNodePreparation(ScheduleRenderNodePreparation(queue, sources, lists, nullptr, 0)));
    ASSERT_EQ(queue.GetSize(), int32_t(list.size()));
    EXPECT_EQ(references(), expected);
    SharedMaterialData* built = unbuilt->TryBorrowSharedData();
    ASSERT_NE(built, nullptr) << "the main thread built the material the jobs refused";
    EXPECT_GE(built->GetRefCount(), namingUnbuilt);
    const int32_t withNodes = built->GetRefCount();
    queue.Clear(true);
    EXPECT_EQ(references(), before);
    EXPECT_EQ(built->GetRefCount(), withNodes - namingUnbuilt);
    for (GameObject* object : objects)
        DestroyObjectImmediately(object);
    for (size_t i = 1; i < materials.size(); ++i)
        DestroyObjectImmediately(materials[i]);
    DestroyObjectImmediately(unbuilt);
    DestroyObjectImmediately(shown.mesh);
}

// A node whose record draws the mesh's own streams names them in its own words too; the draw made
// through those words is the draw made through the record, and a record with more to it (the
// additional streams) leaves the words empty, so its draw keeps them.
TEST(MeshRenderer, ANodeDrawsThroughItsOwnWordsWhatItsRecordDraws)
{
    ShownObject shown;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    Mesh* streams = MakeFourPartMesh();
    struct Case
    {
        const char* name;
        bool additionalStreams;
        uint16_t staticBatchCount;
    };
    const Case cases[] = {{"own streams", false, 0}, {"additional streams", true, 0}, {"statically batched over additional streams", true, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        shown.renderer->SetAdditionalVertexStreams(c.additionalStreams ? streams->GetInstanceID() : 0);
        shown.renderer->SetStaticBatchInfo(c.staticBatchCount != 0 ? 2 : 0, c.staticBatchCount);
        ASSERT_TRUE(shown.Prepare(true));
        RenderNode& node = shown.nodes[0];
        const MeshRenderingData& data = *static_cast<const MeshRenderingData*>(node.customData);
        const bool ownStreams = data.additionalSharedRenderingData == nullptr;
        EXPECT_EQ(ownStreams, !c.additionalStreams || c.staticBatchCount != 0);
        EXPECT_EQ(node.userData, ownStreams ? reinterpret_cast<uintptr_t>(data.sharedRenderingData) | 1u : 0u);
        EXPECT_EQ(node.batchKey, ownStreams ? reinterpret_cast<uintptr_t>(data.sharedMeshData) : 0u);
        const uint32_t own = data.sharedMeshData->GetChannelMask();
        // The mesh's channels, and one more it lacks (the default-values stream's draw).
        for (const uint32_t channels : {own, own | (1u << kShaderChannelTangent)})
        {
            SCOPED_TRACE(channels);
            device.ClearRecords();
            DrawMeshRenderNode(shown.nodes, 0, channels, 1);
            const uintptr_t words[2] = {node.userData, node.batchKey};
            node.userData = 0;
            node.batchKey = 0;
            DrawMeshRenderNode(shown.nodes, 0, channels, 1);
            node.userData = words[0];
            node.batchKey = words[1];
            const auto& draws = device.GetBufferDraws();
            ASSERT_EQ(draws.size(), 2u);
            EXPECT_EQ(draws[0].indexBuffer, draws[1].indexBuffer);
            EXPECT_EQ(draws[0].declaration, draws[1].declaration);
            EXPECT_EQ(draws[0].channels, draws[1].channels);
            ASSERT_EQ(draws[0].streams.size(), draws[1].streams.size());
            for (size_t s = 0; s < draws[0].streams.size(); ++s)
            {
                EXPECT_EQ(draws[0].streams[s].buffer, draws[1].streams[s].buffer);
                EXPECT_EQ(draws[0].streams[s].stride, draws[1].streams[s].stride);
            }
            ASSERT_EQ(draws[0].ranges.size(), 1u);
            ASSERT_EQ(draws[1].ranges.size(), 1u);
            EXPECT_EQ(std::memcmp(&draws[0].ranges[0], &draws[1].ranges[0], sizeof(DrawBuffersRange)), 0);
        }
        ShownObject::Release(node);
    }
    shown.renderer->SetAdditionalVertexStreams(0);
    DestroyObjectImmediately(streams);
    DestroyObjectImmediately(shown.mesh);
}

TEST(MeshRenderer, AMeshEditedThisFrameIsPreparedOnTheMainThreadNotInTheJob)
{
    ShownObject shown;
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    ASSERT_TRUE(shown.Prepare(true)) << "the main thread uploads the new mesh";
    EXPECT_EQ(shown.mesh->GetChangeFlags() & (Mesh::kVertexDataChanged | Mesh::kIndexDataChanged), 0);
    ShownObject::Release(shown.nodes[0]);
    EXPECT_TRUE(shown.Prepare(false)) << "an uploaded mesh is prepared in the job";
    ShownObject::Release(shown.nodes[0]);

    Vector3f moved[12] = {};
    SetMeshVertices(*shown.mesh, moved, 12);
    EXPECT_FALSE(shown.Prepare(false)) << "edited this frame: left to the main thread";
    EXPECT_EQ(shown.nodes[0].customData, nullptr);
    EXPECT_EQ(shown.nodes[0].materialCount, 0) << "the refused node holds nothing";
    EXPECT_TRUE(shown.Prepare(true));
    EXPECT_NE(shown.nodes[0].customData, nullptr);
    ShownObject::Release(shown.nodes[0]);
    DestroyObjectImmediately(shown.mesh);
}

TEST(MeshRenderer, MeshRenderersInTheSceneAreCountedOnce)
{
    const int before = MeshRenderer::GetRegisteredCount();
    {
        ShownObject shown;
        EXPECT_EQ(MeshRenderer::GetRegisteredCount(), before + 1);
        shown.renderer->SetEnabled(false);
        EXPECT_EQ(MeshRenderer::GetRegisteredCount(), before);
        shown.renderer->SetEnabled(true);
        shown.renderer->RegisterProbeAnchor();
        EXPECT_EQ(MeshRenderer::GetRegisteredCount(), before + 1);
    }
    EXPECT_EQ(MeshRenderer::GetRegisteredCount(), before);
}

TEST(LODCrossFade, TheFadeOfARenderersLevelsAgainstTheActiveOnes)
{
    struct Case
    {
        uint8_t rendererMask;
        uint8_t activeMask;
        float fade;
        float expected;
    };
    const Case cases[] = {
        {0x1, 0x1, 0.3f, -0.3f},    // one active level fades by itself
        {0x1, 0x1, -0.2f, 0.0f},    // negative fade with one level
        {0x3, 0x3, 0.4f, 0.0f},     // the renderer is in both active levels
        {0x1, 0x7, 0.4f, 0.0f},     // three active levels
        {0x2, 0x3, 0.3f, 0.7f},     // level 0 is finer than the renderer's level 1: 1 - f
        {0x1, 0x3, 0.3f, 0.3f},     // the renderer holds the finer level: f
        {0x1, 0x3, 0.0f, 0.001f},   // clamped below a half
        {0x1, 0x3, 0.5f, 0.499f},
        {0x1, 0x3, 0.51f, 0.51f},
        {0x1, 0x3, 1.0f, 0.999f},   // clamped above a half
        {0x2, 0x3, 1.0f, 1.0f - 0.999f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(ComputeLODCrossFade(c.rendererMask, c.activeMask, c.fade), c.expected)
            << "renderer " << int(c.rendererMask) << " active " << int(c.activeMask) << " fade " << c.fade;
    }
}
