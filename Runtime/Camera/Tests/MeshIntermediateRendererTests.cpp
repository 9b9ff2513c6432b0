// Meshes queued for one camera: culled and made into a mesh render node for that camera alone,
// gone after its list is cleared, and their objects taken again from the pool they went back to.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/MeshIntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"
#include "Runtime/Memory/MemoryPool.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The members are built in declaration order before SetUp runs, so both cameras and the mesh are
// created with the recording device already in scope. The shader and material wait for SetUp,
// where the device is first told to create recorded programs.
class MeshIntermediateRenderers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device.SetCreatesRecordedPrograms(true);
        m_Shader = CreateShaderWithPasses("IntermediateOnePass", 1);
        m_Material = Material::CreateFromShader(m_Shader, 0);
    }
    void TearDown() override
    {
        // The queued renderers were made from the mesh and material destroyed below, so the lists
        // are emptied first. The current camera is reset before either camera goes away.
        IntermediateRendererManager::ClearAllIntermediateRenderers();
        GetRenderManager().SetCurrentCamera(nullptr);
        for (Camera* camera : {m_Queued, m_Other})
        {
            // The entry is keyed by instance ID, which has to be read while the camera still
            // exists.
            IntermediateRendererManager::RemoveCameraEntry(camera->GetInstanceID());
            DestroyObjectImmediately(&camera->GetGameObject());
        }
        DestroyObjectImmediately(m_Mesh);
        DestroyObjectImmediately(m_Material);
        DestroyObjectImmediately(m_Shader);
    }
    static Camera* MakeCamera(const char* name)
    {
        // The null pointer ends the variable list of component names.
        GameObject* object = CreateGameObject(name, true, "Transform", "Camera", nullptr);
        return object->QueryComponent<Camera>();
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    Camera* m_Queued = MakeCamera("Queued");
    Camera* m_Other = MakeCamera("Other");
    Mesh* m_Mesh = MakeOctahedronMesh(0.5f);
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
};

TEST_F(MeshIntermediateRenderers, AQueuedMeshIsDrawnForItsCameraOnlyAndItsObjectReturnsToThePool)
{
    ASSERT_NE(GetMeshIntermediateRendererPool(), nullptr);
    Matrix4x4f inFront;
    inFront.SetTranslate(Vector3f(0, 0, 5));
    ASSERT_TRUE(QueueMeshIntermediateRenderer(m_Queued->GetInstanceID(), inFront, m_Mesh, m_Material, 0));
    // A null mesh is refused, and the count of 1 checked below shows that the refused call left no
    // entry behind.
    EXPECT_FALSE(QueueMeshIntermediateRenderer(m_Queued->GetInstanceID(), inFront, nullptr, m_Material, 0));
    IntermediateRenderers& list = IntermediateRendererManager::GetIntermediateRenderers(m_Queued->GetInstanceID());
    ASSERT_EQ(list.GetCount(), 1);
    BaseRenderer* first = list.GetNodes()[0].renderer;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRendererType(), kRendererIntermediate);
    EXPECT_EQ(list.GetBounds()[0].m_Center.z, 5.0f);

    // Both cameras are made alike and are not moved, so a view that shows the mesh to one would
    // show it to the other. Zero nodes for the second therefore come from the per-camera list and
    // not from the frustum.
    for (Camera* camera : {m_Queued, m_Other})
    {
        SCOPED_TRACE(camera == m_Queued ? "the queued camera" : "another camera");
        CullResults results;
        camera->Cull(results);
        SharedRendererScene* scene = results.GetSharedRendererScene();
        ASSERT_NE(scene, nullptr);
        if (camera == m_Other)
        {
            EXPECT_EQ(scene->renderNodes.GetSize(), 0);
            continue;
        }
        ASSERT_EQ(scene->renderNodes.GetSize(), 1);
        const RenderNode& node = scene->renderNodes.GetNode(0);
        EXPECT_EQ(node.renderer, first);
        EXPECT_EQ(node.materialCount, 1);
        EXPECT_EQ(node.singleDrawCallback, reinterpret_cast<void*>(&DrawMeshRenderNode));
        EXPECT_EQ(node.meshHandle, m_Mesh->GetMeshHandle());
        EXPECT_EQ(node.worldMatrix.GetPosition().z, 5.0f);
    }

    // Cleared after the camera: the object goes back and the next queued mesh takes its block.
    IntermediateRendererManager::ClearIntermediateRenderers(m_Queued->GetInstanceID(), 0);
    // The reference was taken before the clear and is used again after the next queueing, so
    // clearing must empty the camera's list without replacing it.
    EXPECT_EQ(list.GetCount(), 0);
    const size_t bubbles = GetMeshIntermediateRendererPool()->GetBubbleCount();
    ASSERT_TRUE(QueueMeshIntermediateRenderer(m_Queued->GetInstanceID(), Matrix4x4f::identity, m_Mesh, m_Material, 0));
    // By now the pointer in first refers to a released object, so it is compared as an address and
    // not read through. The same address and an unchanged bubble count show that the pool handed
    // out the freed block and did not grow.
    EXPECT_EQ(list.GetNodes()[0].renderer, first);
    EXPECT_EQ(GetMeshIntermediateRendererPool()->GetBubbleCount(), bubbles);
}

TEST_F(MeshIntermediateRenderers, ResizeKeepsTheFirstEntriesAndAddNodeAppendsAnEmptyOne)
{
    // The loop index goes in as the layer and marks each entry, so reading layer 0 after Resize(1)
    // shows that the first one survived.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(QueueMeshIntermediateRenderer(m_Queued->GetInstanceID(), Matrix4x4f::identity, m_Mesh, m_Material, i));
    IntermediateRenderers& queued = IntermediateRendererManager::GetIntermediateRenderers(m_Queued->GetInstanceID());
    queued.Resize(1);
    ASSERT_EQ(queued.GetCount(), 1);
    EXPECT_EQ(queued.GetBounds().size(), 1u);
    EXPECT_EQ(queued.GetNodes()[0].renderer->GetLayer(), 0);
    // Nodes and bounds are matched by index, so both arrays have to grow together, here from 1 to
    // 2.
    SceneNode& added = queued.AddNode();
    EXPECT_EQ(added.renderer, nullptr);
    EXPECT_EQ(added.staticIndex, -1);
    EXPECT_EQ(queued.GetCount(), 2);
    EXPECT_EQ(queued.GetBounds().size(), 2u);
    queued.Resize(3);
    EXPECT_EQ(queued.GetNodes()[2].renderer, nullptr);
    // Entry 0 still has a renderer while entries 1 and 2 have none, so this shrink meets both
    // kinds.
    queued.Resize(0);
    EXPECT_EQ(queued.GetCount(), 0);
}
} // namespace
