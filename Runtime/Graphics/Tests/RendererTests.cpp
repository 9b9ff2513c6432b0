// The renderer base: when a renderer is in the renderer scene and what joining and leaving keep
// (streaming slots, type-registry interest, the parent-hierarchy interest counted per game
// object, probe anchors), its material slots with their per-material sheets and instances, the
// sort key, the rendering transform, the render node fill with its references, and the scene
// node fields kept current (LOD, layer).
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GameCode/SortingGroupsManager.h"
#include "Runtime/Graphics/Mesh/LODGroup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Graphics/TextureStreamingManager.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// Reads the subscription bit from the hierarchy itself, for this transform's own index, so it
// shows what the dispatcher really holds. The count per game object is checked separately with
// GetRenderersInSceneCount.
bool HasParentHierarchyInterest(Transform& transform)
{
    TransformAccess access = transform.GetTransformAccess();
    return TransformHierarchyChangeDispatch::IsSystemInterested(*access.hierarchy, access.index, Renderer::GetParentHierarchySystem());
}

// Goes through the renderer's transform, so the renderer must sit on a game object. A renderer
// made with CreateObject alone has no transform to ask.
bool HasRegistryInterest(const Renderer& renderer)
{
    TransformAccess access = renderer.GetTransform()->GetTransformAccess();
    const int32_t system = GetRendererTypeRegistry().GetSystemID(renderer.GetRendererType());
    // A negative ID means the type has no system and so no interest. It is tested first because
    // shifting by a negative amount is undefined. With ID 3, for example, the mask is shifted down
    // by three and its lowest bit is what counts.
    return system >= 0 && ((access.hierarchy->interestMask[access.index] >> system) & 1) != 0;
}

// A game object under a parent, with a mesh renderer; both destroyed with the fixture.
struct RendererFixture
{
    // Members are initialised in the order they are declared, so child must stay above renderer,
    // which is looked up on it. The parenting waits for the constructor body, when both objects
    // exist.
    GameObject* parent = CreateGameObject("parent", true, "Transform", nullptr);
    GameObject* child = CreateGameObject("child", true, "Transform", "MeshRenderer", nullptr);
    MeshRenderer* renderer = child->QueryComponent<MeshRenderer>();

    RendererFixture() { child->GetTransformPtr()->SetParent(parent->GetTransformPtr()); }
    // Only the parent is destroyed here; the child goes with it because it is below it in the
    // hierarchy. A test that moves the child elsewhere has to move it back before the fixture
    // ends.
    ~RendererFixture() { DestroyObjectImmediately(parent); }
};
}

TEST(RendererScene, TheRegistrationRuleAndWhatJoiningAndLeavingKeep)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool allowed;
        bool attached;
        bool parentActive;
        bool expected;
    };
    // The first row meets each condition, and each later row takes exactly one away, so a failing
    // row points to the condition that was ignored.
    const Case cases[] = {
        {"enabled, allowed, attached, active", true, true, true, true, true},
        {"disabled", false, true, true, true, false},
        {"rendering not allowed", true, false, true, true, false},
        {"no game object", true, true, false, true, false},
        {"inactive parent", true, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RendererFixture fixture;
        MeshRenderer* renderer = fixture.renderer;
        if (!c.attached)
        {
            // The fixture's own renderer is taken out so that the node and streaming counts below
            // speak for the detached renderer alone. Left enabled, it would make the expected zero
            // a one.
            fixture.renderer->SetEnabled(false);
            renderer = CreateObject<MeshRenderer>();
            renderer->SetEnabled(true);
        }
        // The fixture's renderer is already in the scene when it reaches these setters, so the
        // false rows exercise leaving, not just a refusal to join.
        renderer->SetRenderingAllowed(c.allowed);
        renderer->SetEnabled(c.enabled);
        if (!c.parentActive)
            fixture.parent->Deactivate(0);
        EXPECT_EQ(renderer->IsInScene(), c.expected);
        // The scene and the streaming manager are shared by the whole process, so an exact count
        // also requires that earlier tests and earlier rows left nothing behind.
        EXPECT_EQ(GetRendererScene().GetNodeCount(), c.expected ? 1 : 0);
        // Joining gives a streaming slot, the type's interest and the hierarchy interest.
        EXPECT_EQ(renderer->GetTextureStreamingSlot() >= 0, c.expected);
        EXPECT_EQ(GetTextureStreamingManager().GetRendererCount(), c.expected ? 1u : 0u);
        // Both interests are bits on a transform and the count is keyed by game object, so there
        // is nothing to look up for the detached renderer.
        if (c.attached)
        {
            EXPECT_EQ(HasRegistryInterest(*renderer), c.expected);
            EXPECT_EQ(HasParentHierarchyInterest(*fixture.child->GetTransformPtr()), c.expected);
            EXPECT_EQ(Renderer::GetRenderersInSceneCount(fixture.child->GetInstanceID()), c.expected ? 1 : 0);
        }
        // Putting the missing condition back always ends in the scene.
        renderer->SetEnabled(true);
        renderer->SetRenderingAllowed(true);
        fixture.parent->Activate();
        // Enabling, allowing and activating cannot supply a game object, so the detached renderer
        // is the one that still stays out.
        EXPECT_EQ(renderer->IsInScene(), c.attached);
        if (!c.attached)
        {
            // No slot was handed out, which reads as -1. The fixture does not own this renderer,
            // so the test destroys it.
            EXPECT_EQ(renderer->GetTextureStreamingSlot(), -1);
            DestroyObjectImmediately(renderer);
        }
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
    }
    // By now each fixture has been destroyed with its renderer still joined or disabled, so zero
    // here shows that destruction gives back the node and the streaming slot too.
    EXPECT_EQ(GetRendererScene().GetNodeCount(), 0);
    EXPECT_EQ(GetTextureStreamingManager().GetRendererCount(), 0u);
}

TEST(RendererScene, AnAdditionDeferredWhileTheSceneIsWalkedCompletesAfterwardsUnlessDeactivationCancelsIt)
{
    for (bool cancel : {false, true})
    {
        SCOPED_TRACE(cancel ? "deactivated while deferred" : "completed");
        RendererFixture fixture;
        // The renderer joined when the fixture was built. It has to be out before the lock is set,
        // so that enabling it is an addition to defer.
        fixture.renderer->SetEnabled(false);
        RendererScene& scene = GetRendererScene();
        // While additions and removals are prevented, enabling only queues the renderer: it counts
        // as one pending add and IsInScene stays false.
        scene.SetPreventAddRemove(true);
        fixture.renderer->SetEnabled(true);
        EXPECT_FALSE(fixture.renderer->IsInScene());
        EXPECT_EQ(scene.GetPendingAddCount(), 1);
        if (cancel)
            fixture.child->Deactivate(0);
        // The lock is lifted before the queue is applied. A renderer deactivated in the meantime
        // must not be joined by this step, although it was queued.
        scene.SetPreventAddRemove(false);
        scene.ApplyPendingAddRemove();
        EXPECT_EQ(fixture.renderer->IsInScene(), !cancel);
        EXPECT_EQ(scene.GetPendingAddCount(), 0);
        // The count per game object follows the completed join, not the request: one after
        // completion, and zero after a cancel, so no interest is left behind.
        EXPECT_EQ(Renderer::GetRenderersInSceneCount(fixture.child->GetInstanceID()), cancel ? 0 : 1);
    }
    EXPECT_EQ(GetRendererScene().GetNodeCount(), 0);
}

TEST(RendererScene, TwoRenderersOnOneGameObjectKeepTheHierarchyInterestUntilTheSecondLeaves)
{
    RendererFixture fixture;
    AddComponentsByName(*fixture.child, "TrailRenderer", nullptr);
    TrailRenderer* trail = fixture.child->QueryComponent<TrailRenderer>();
    ASSERT_NE(trail, nullptr);
    Transform& transform = *fixture.child->GetTransformPtr();
    // The trail renderer joins as soon as it is added, which brings the count for this game object
    // to two.
    EXPECT_EQ(Renderer::GetRenderersInSceneCount(fixture.child->GetInstanceID()), 2);
    // The count falls from two to one here and the interest stays. The next disable takes it to
    // zero, which is what clears the bit.
    fixture.renderer->SetEnabled(false);
    EXPECT_TRUE(HasParentHierarchyInterest(transform));
    trail->SetEnabled(false);
    EXPECT_FALSE(HasParentHierarchyInterest(transform));
    EXPECT_EQ(Renderer::GetRenderersInSceneCount(fixture.child->GetInstanceID()), 0);
    // Going from zero back to one must set the interest again, so the clearing above is not final.
    trail->SetEnabled(true);
    EXPECT_TRUE(HasParentHierarchyInterest(transform));
    // Destruction leaves the count and the interest as removal does.
    DestroyObjectImmediately(trail);
    EXPECT_FALSE(HasParentHierarchyInterest(transform));
    EXPECT_EQ(Renderer::GetRenderersInSceneCount(fixture.child->GetInstanceID()), 0);
}

TEST(RendererScene, AVisibleRendererLeavingTheSceneBecomesInvisibleAndRaisesItsEventOnce)
{
    RendererFixture fixture;
    int invisibleEvents = 0;
    // The lambda captures nothing, so it converts to a plain function pointer, and the counter
    // travels through userData. It is kept in a variable because Remove is given the same function
    // and data as Add.
    const ObjectEventCallback count = [](void* userData, Object*, int event) {
        if (event == kBecameInvisibleEvent)
            ++*static_cast<int*>(userData);
    };
    ObjectEventList::Add(fixture.renderer->GetEventList(), count, &invisibleEvents);
    // Visibility is set by hand, since no camera culls the scene in this test.
    fixture.renderer->BecameVisible();
    ASSERT_TRUE(fixture.renderer->IsVisibleInScene());
    fixture.parent->Deactivate(0);
    EXPECT_FALSE(fixture.renderer->IsInScene());
    EXPECT_FALSE(fixture.renderer->IsVisibleInScene());
    EXPECT_EQ(invisibleEvents, 1);
    fixture.parent->Activate();
    // The renderer rejoined on activation but was not made visible again, so this second departure
    // has nothing to announce and the counter stays at one.
    fixture.renderer->SetEnabled(false);
    EXPECT_EQ(invisibleEvents, 1) << "an invisible renderer leaves without a second notice";
    // The callback must go before the test ends. Locals are destroyed in reverse order, so
    // invisibleEvents is gone before the fixture destroys the renderer, and an event raised then
    // would write to a dead variable.
    ObjectEventList::Remove(fixture.renderer->GetEventList(), count, &invisibleEvents);
}

TEST(RendererScene, ProbeAnchorsAreCountedWhileTheRendererIsInTheScene)
{
    RendererFixture fixture;
    GameObject* anchor = CreateGameObject("anchor", true, "Transform", nullptr);
    const InstanceID anchorID = anchor->GetTransformPtr()->GetInstanceID();
    ReflectionProbeAnchorManager& anchors = GetReflectionProbeAnchorManager();
    // Changing the anchor on a renderer that is already in the scene counts at once, without a
    // rejoin.
    fixture.renderer->SetProbeAnchor(anchorID);
    EXPECT_EQ(anchors.GetRendererCount(anchorID), 1);
    fixture.renderer->SetEnabled(false);
    EXPECT_EQ(anchors.GetRendererCount(anchorID), 0);
    // The renderer kept its anchor ID while it was out, so rejoining counts it again without
    // another SetProbeAnchor call.
    fixture.renderer->SetEnabled(true);
    EXPECT_EQ(anchors.GetRendererCount(anchorID), 1);
    // An ID of 0 means no anchor, and setting it gives back the count held on the old one.
    fixture.renderer->SetProbeAnchor(0);
    EXPECT_EQ(anchors.GetRendererCount(anchorID), 0);
    DestroyObjectImmediately(anchor);
}

TEST(RendererSorting, TheSortKeyBiasesLayerAndOrderSoUnsignedKeysSortByLayerThenOrder)
{
    struct Case
    {
        int16_t layer;
        int16_t order;
        uint32_t key;
    };
    // Each half is the signed value plus 32768, with the layer in the upper 16 bits. For layer 1
    // and order -1 that gives 0x8001 and 0x7FFF, so the key is 0x80017FFF. Layer -1 with order 1
    // gives 0x7FFF8001, which is smaller: the layer outweighs the order.
    const Case cases[] = {
        {-32768, -32768, 0u}, {32767, 32767, 0xFFFFFFFFu}, {0, 0, 0x80008000u}, {1, -1, 0x80017FFFu}, {-1, 1, 0x7FFF8001u},
    };
    MeshRenderer* renderer = CreateObject<MeshRenderer>();
    // A new renderer has layer 0 and order 0, so its key lies in the middle of the range and is
    // not zero.
    EXPECT_EQ(renderer->GetSortKey(), 0x80008000u);
    for (const Case& c : cases)
    {
        renderer->SetSortingLayer(c.layer);
        renderer->SetSortingOrder(c.order);
        EXPECT_EQ(renderer->GetSortKey(), c.key) << c.layer << "/" << c.order;
    }
    DestroyObjectImmediately(renderer);
}

TEST(RendererSorting, MovingARendererInTheHierarchyDetachesItFromItsSortingGroup)
{
    RendererFixture fixture;
    GameObject* other = CreateGameObject("other", true, "Transform", nullptr);
    fixture.renderer->SetSortingGroupIndex(0, 3);
    // The renderer is in the scene, so the parent-hierarchy interest reports this move and the
    // group index is reset.
    fixture.child->GetTransformPtr()->SetParent(other->GetTransformPtr());
    EXPECT_EQ(fixture.renderer->GetSortingGroupIndex(0), BaseRenderer::kNoSortingGroup);
    // Out of the scene the hierarchy no longer reports it.
    fixture.renderer->SetEnabled(false);
    fixture.renderer->SetSortingGroupIndex(0, 3);
    // Besides testing the unreported move, this puts the child back under the fixture's parent, so
    // destroying the other object does not take it along.
    fixture.child->GetTransformPtr()->SetParent(fixture.parent->GetTransformPtr());
    EXPECT_EQ(fixture.renderer->GetSortingGroupIndex(0), 3u);
    DestroyObjectImmediately(other);
}

TEST(RendererMaterials, MaterialCountKeepsPerMaterialSheetsAndTheStaticBatchRangeInStep)
{
    MeshRenderer* renderer = CreateObject<MeshRenderer>();
    renderer->SetMaterialCount(4);
    ShaderPropertySheet* sheets[4];
    for (int i = 0; i < 4; ++i)
    {
        // One reference from the renderer and one from the test make two per sheet. The test's
        // reference also keeps the sheets alive, so their counts can still be read after the
        // renderer drops them.
        sheets[i] = &renderer->GetOrCreatePerMaterialCustomProperties(i);
        sheets[i]->AddRef(); // the test's own reference shows when the renderer lets go
    }
    renderer->SetStaticBatchInfo(0, 4);
    // Shrinking from four to two drops sheets 2 and 3 and cuts the batch range from four submeshes
    // to two.
    renderer->SetMaterialCount(2);
    EXPECT_EQ(renderer->GetPerMaterialCustomPropertiesCount(), 2);
    EXPECT_EQ(sheets[0]->GetRefCount(), 2);
    EXPECT_EQ(sheets[1]->GetRefCount(), 2);
    EXPECT_EQ(sheets[2]->GetRefCount(), 1) << "released exactly above the new count";
    EXPECT_EQ(sheets[3]->GetRefCount(), 1);
    EXPECT_EQ(renderer->GetSubMeshCount(), 2);
    // Growing again brings nothing back: the reopened slot has neither a sheet nor a material.
    renderer->SetMaterialCount(3);
    EXPECT_EQ(renderer->GetPerMaterialCustomProperties(2), nullptr);
    EXPECT_EQ(renderer->GetMaterialID(2), 0);
    renderer->SetMaterialCount(0);
    EXPECT_EQ(renderer->GetSubMeshCount(), 0) << "no materials, not statically batched";
    for (ShaderPropertySheet* sheet : sheets)
    {
        EXPECT_EQ(sheet->GetRefCount(), 1);
        sheet->Release();
    }
    DestroyObjectImmediately(renderer);
}

TEST(RendererMaterials, AnInstanceReplacesTheSharedMaterialOnceAndGrowsTheSlotsPastTheEnd)
{
    MeshRenderer* renderer = CreateObject<MeshRenderer>();
    Material* shared = Material::CreateFromShader(nullptr, 0);
    shared->SetName("Shared");
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(shared, 0);
    // The copy is put into the slot in place of the shared material, so the slot's ID changes with
    // it.
    Material* instance = renderer->GetMaterialInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, shared);
    EXPECT_EQ(std::string(instance->GetName()), "Shared (Instance)");
    EXPECT_EQ(renderer->GetMaterialID(0), instance->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterialInstance(0), instance) << "the renderer's own copy is not copied again";
    // Slot 2 has no material of its own to copy, so this part runs only when a default material
    // exists. Asking for index 2 with one slot raises the count to three, and the skipped slot 1
    // stays empty with ID 0.
    if (Material::GetDefaultMaterial() != nullptr)
    {
        Material* grown = renderer->GetMaterialInstance(2);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(renderer->GetMaterialCount(), 3);
        EXPECT_EQ(renderer->GetMaterialID(2), grown->GetInstanceID());
        EXPECT_EQ(renderer->GetMaterialID(1), 0);
        DestroyObjectImmediately(grown);
    }
    // A negative index is answered with null and does not grow the slots.
    EXPECT_EQ(renderer->GetMaterialInstance(-1), nullptr);
    DestroyObjectImmediately(instance);
    DestroyObjectImmediately(shared);
    DestroyObjectImmediately(renderer);
}

TEST(RendererMaterials, CustomPropertiesAreCopiedBeforeAWriteWhileANodeHoldsThem)
{
    MeshRenderer* renderer = CreateObject<MeshRenderer>();
    ShaderPropertySheet& sheet = renderer->GetOrCreateCustomProperties();
    EXPECT_EQ(&renderer->GetOrCreateCustomProperties(), &sheet) << "the only holder writes in place";
    RenderNode node;
    // The node takes its own reference, which raises the count to two and marks the sheet as
    // shared.
    StoreRenderNodeCustomProperties(node, &sheet);
    EXPECT_EQ(sheet.GetRefCount(), 2);
    // With two holders the renderer moves to a new sheet and drops its reference to the old one.
    // Each sheet then has a single holder: the node for the old, the renderer for the new.
    ShaderPropertySheet& written = renderer->GetOrCreateCustomProperties();
    EXPECT_NE(&written, &sheet) << "the node keeps what it was given";
    EXPECT_EQ(sheet.GetRefCount(), 1);
    EXPECT_EQ(written.GetRefCount(), 1);
    // This gives up the last reference to the first sheet, so the variable sheet must not be used
    // below.
    ReleaseRenderNode(node);
    DestroyObjectImmediately(renderer);
}

TEST(RendererTransform, TheRenderingTransformOfStaticallyBatchedRenderers)
{
    RendererFixture fixture;
    GameObject* root = CreateGameObject("batch root", true, "Transform", nullptr);
    struct Case
    {
        const char* name;
        uint16_t subMeshCount;
        bool hasRoot;
    };
    // The submesh count decides whether the renderer is batched. The second row has a root but no
    // submeshes, and must still give the renderer's own transform.
    const Case cases[] = {{"not batched, no root", 0, false}, {"not batched, a root", 0, true},
                          {"batched with a root", 2, true}, {"batched without a root", 2, false}};
    // Set before the batch info, because changing the material count also adjusts the batch range.
    fixture.renderer->SetMaterialCount(2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fixture.renderer->SetStaticBatchInfo(0, c.subMeshCount);
        // The ID 0 clears the root left by the previous row, which the last row depends on.
        fixture.renderer->SetStaticBatchRoot(c.hasRoot ? root->GetTransformPtr()->GetInstanceID() : 0);
        Transform* rendering = fixture.renderer->GetTransformForRendering();
        if (c.subMeshCount == 0)
        {
            EXPECT_EQ(rendering, fixture.child->GetTransformPtr());
        }
        else if (c.hasRoot)
        {
            EXPECT_EQ(rendering, root->GetTransformPtr());
        }
        else
        {
            ASSERT_NE(rendering, nullptr);
            // Without a root, a batched renderer falls back on one shared identity transform, so
            // its own position is not applied.
            EXPECT_EQ(rendering, Renderer::GetIdentityTransform());
            EXPECT_EQ(std::string(rendering->GetGameObject().GetName()), "InternalIdentityTransform");
        }
    }
    DestroyObjectImmediately(root);
}

TEST(RendererNode, FillRenderNodeTakesOneReferencePerSheetAndMaterialData)
{
    PageAllocator pages("RendererTests", kMemTempAlloc);
    for (bool perMaterial : {false, true})
    {
        SCOPED_TRACE(perMaterial ? "per-material sheets" : "one per-renderer sheet");
        PagedLinearAllocator allocator(&pages);
        MeshRenderer* renderer = CreateObject<MeshRenderer>();
        // A mesh renderer without a mesh fills no node.
        Mesh* mesh = CreateObject<Mesh>();
        renderer->SetSharedMesh(mesh->GetInstanceID());
        Material* material = Material::CreateFromShader(nullptr, 0);
        // The same material goes into slots 0 and 2 and slot 1 stays empty, so one fill covers
        // both a repeated material and a missing one.
        renderer->SetMaterialCount(3);
        renderer->SetMaterial(material, 0);
        renderer->SetMaterial(material, 2);
        ShaderPropertySheet& shared = renderer->GetOrCreateCustomProperties();
        ShaderPropertySheet* own = perMaterial ? &renderer->GetOrCreatePerMaterialCustomProperties(1) : nullptr;
        renderer->SetSortingOrder(5);

        RenderNode nodes[2];
        Renderer::FillParameters parameters;
        // Filling the second of two nodes shows that the fill writes at the given index and not at
        // the start of the array.
        parameters.nodeIndex = 1;
        parameters.lodFade = 0.25f;
        parameters.allocator = &allocator;
        EXPECT_EQ(renderer->FillRenderNode(nodes, parameters), 1);
        const RenderNode& node = nodes[1];
        EXPECT_EQ(node.instanceID, renderer->GetInstanceID());
        EXPECT_EQ(node.sortKey, renderer->GetSortKey());
        EXPECT_EQ(node.lodFade, 0.25f);
        EXPECT_EQ(node.rendererType, uint8_t(kRendererMesh));
        EXPECT_EQ(node.singleDrawCallback, reinterpret_cast<void*>(&DrawMeshRenderNode));
        if (perMaterial)
        {
            // The list has one entry per material, and a slot without its own sheet gets the
            // per-renderer one. The shared sheet is therefore held by the renderer and by entries
            // 0 and 2, three in total, and the own sheet by the renderer and entry 1, two in
            // total.
            ASSERT_EQ(node.customPropertyCount, 3);
            EXPECT_EQ(node.customPropertyList[0], &shared);
            EXPECT_EQ(node.customPropertyList[1], own);
            EXPECT_EQ(node.customPropertyList[2], &shared);
            EXPECT_EQ(shared.GetRefCount(), 3);
            EXPECT_EQ(own->GetRefCount(), 2);
        }
        else
        {
            // Without per-material sheets the node holds the single sheet directly, so its count
            // is the renderer's reference plus the node's.
            EXPECT_EQ(node.customPropertyCount, 1);
            EXPECT_EQ(node.customProperties, &shared);
            EXPECT_EQ(shared.GetRefCount(), 2);
        }
        ASSERT_EQ(node.materialCount, 3);
        EXPECT_EQ(node.materials[1].sharedData, nullptr) << "an empty slot";
        ASSERT_NE(node.materials[0].sharedData, nullptr);
        EXPECT_EQ(node.materials[0].sharedData, node.materials[2].sharedData);
        // Taken while the node still holds the data twice, once for each slot using the material.
        // Comparing against this number later avoids assuming who else holds references.
        const int32_t dataRefs = node.materials[0].sharedData->GetRefCount();
        // The reference counts are compared only after both calls, which together must give back
        // what the fill took.
        CleanupMeshRenderNode(nodes, 1);
        ReleaseRenderNode(nodes[1]);
        EXPECT_EQ(shared.GetRefCount(), 1);
        if (own != nullptr)
        {
            EXPECT_EQ(own->GetRefCount(), 1);
        }
        EXPECT_EQ(material->GetSharedData()->GetRefCount(), dataRefs - 2);
        DestroyObjectImmediately(renderer);
        DestroyObjectImmediately(material);
        DestroyObjectImmediately(mesh);
        // The pages go back last, once the node has been released and its lists are no longer
        // read.
        pages.ReleaseAllPages();
    }
}

TEST(RendererNode, TheSceneNodeFollowsTheLODGroupAndTheLayer)
{
    RendererFixture fixture;
    // The handle indexes the scene's node array. No renderer joins or leaves between here and the
    // last use of this reference.
    const SceneNode& node = GetRendererScene().GetNodes()[fixture.renderer->GetSceneHandle()];
    {
        // The inner block exists so that the group is destroyed at its end while the renderer is
        // still in the scene.
        LODGroup group(7);
        group.SetRendererLevels(*fixture.renderer, 0x5);
        const SceneNode& listed = GetRendererScene().GetNodes()[fixture.renderer->GetSceneHandle()];
        // The group index shares the flags field with other bits, so it is masked out before the
        // comparison.
        EXPECT_EQ(listed.flags & SceneNode::kLODGroupIndexMask, 7u);
        EXPECT_EQ(listed.lodMask, 0x5);
        // Renumbering the group must reach the nodes of renderers already listed in it, without
        // assigning their levels again.
        group.SetLODGroupIndex(9);
        EXPECT_EQ(GetRendererScene().GetNodes()[fixture.renderer->GetSceneHandle()].flags & SceneNode::kLODGroupIndexMask, 9u);
    }
    EXPECT_EQ(fixture.renderer->GetLODGroup(), nullptr) << "a destroyed group lets its renderers go";
    // Group index 0 and an empty level mask are the state of a node without a group.
    EXPECT_EQ(node.flags & SceneNode::kLODGroupIndexMask, 0u);
    EXPECT_EQ(node.lodMask, 0);
    // The handlers reach derived classes once the dispatch table is built, which graphics start
    // does; building it again changes nothing for the other tests.
    GetMessageDispatchTable().Build();
    // The layer is changed on the game object, and the renderer must pass it on to its node while
    // staying in the scene.
    fixture.child->SetLayer(12);
    EXPECT_EQ(GetRendererScene().GetNodes()[fixture.renderer->GetSceneHandle()].layer, 12);
}
