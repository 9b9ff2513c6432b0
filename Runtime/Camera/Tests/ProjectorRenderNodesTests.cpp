// A projector's render node over the recording device: its matrices checked against the
// projector's geometry, the receivers it chooses (frustum, ignored layers, the current camera's
// culling mask), each receiver drawn once per pass with the slots that take projections on the
// sub-meshes they name, the device's matrices restored, the material reference held and given
// back, and the projectors that add no node (no receivers, no material, degenerate clip range).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ProjectorRenderNodes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
// What a receiver's draw callback saw.
struct ReceiverDraw
{
    int node;
    int subMesh;
    // Both matrices are copied out of the device at the moment of the draw, because the next draw
    // and the final restore overwrite them there.
    Matrix4x4f world;
    Matrix4x4f projector;
};
// A plain function pointer carries no user data, so the callback reports through this global.
// SetUp() empties it, which keeps one test's draws out of the next.
std::vector<ReceiverDraw> s_ReceiverDraws;
// RecordReceiverDraw() dereferences this without a check, so receivers may be drawn only between
// SetUp() and TearDown().
RecordingGfxDevice* s_ProjectorDevice = nullptr;

// Node index and sub-mesh index are stored as received, so a test can compare them with the order
// of its own node list.
void RecordReceiverDraw(RenderNode*, int nodeIndex, uint32_t, int subMeshIndex)
{
    s_ReceiverDraws.push_back(ReceiverDraw{nodeIndex, subMeshIndex, s_ProjectorDevice->GetWorldMatrix(),
                                   s_ProjectorDevice->GetBuiltinParamValues().matrices[kShaderMatProjector]});
}

// Takes p as a point (w = 1) and leaves the result undivided. Callers divide by w themselves where
// the matrix is projective.
Vector4f Apply(const Matrix4x4f& m, const Vector3f& p)
{
    return m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
}

// b is the expected value: the tolerance is 1e-5 up to a magnitude of 1 and grows with b above
// that, so 100 allows 1e-3. A NaN in a fails the comparison and so the check.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(b));
}

// Each test gets its own device, shaders, material and settings, and changes copies of the
// settings. Slot data and slot arrays made by the helpers belong to the fixture, since render
// nodes keep only raw pointers to them.
class ProjectorNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_ProjectorDevice = &m_Device;
        s_ReceiverDraws.clear();
        m_Device.SetCreatesRecordedPrograms(true);
        // Two passes make the per-pass repetition visible: each accepted slot must show up twice
        // in the recorded draws.
        m_ProjectorShader = CreateShaderWithPasses("Test/Projector Two Passes", 2);
        m_ReceiverShader = CreateShaderWithPasses("Test/Projector Receiver", 1);
        m_IgnoringShader = MakeIgnoringShader();
        m_Material = CreateObject<Material>();
        m_Material->SetName("Projected");
        m_Material->SetShader(m_ProjectorShader);

        // The projector sits at (1, 2, 3) looking along +z.
        m_Settings.worldToProjector.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
        // The projector's own layer, which is matched against the current camera's culling mask.
        // Receivers are filtered by ignoreLayers below instead.
        m_Settings.layer = 4;
        m_Settings.nearClipPlane = 1.0f;
        m_Settings.farClipPlane = 11.0f;
        // With 90 degrees the half-height at depth z is z itself, and the aspect of 2 makes the
        // half-width 2z. At depth 4 the frustum therefore reaches 8 sideways and 4 upwards.
        m_Settings.fieldOfView = 90.0f;
        m_Settings.aspectRatio = 2.0f;
        m_Settings.ignoreLayers = 1u << 3;
        m_Settings.material = PPtr<Material>(m_Material->GetInstanceID());
    }
    void TearDown() override
    {
        // The render manager outlives the fixture, so a camera left current here would also filter
        // the projectors of later tests.
        GetRenderManager().SetCurrentCamera(nullptr);
        // Gives back the reference that each SlotData() call left with the fixture.
        for (SharedMaterialData* data : m_SlotData)
            data->Release();
        DestroyObjectImmediately(m_Material);
        for (Shader* shader : {m_ProjectorShader, m_ReceiverShader, m_IgnoringShader})
            DestroyObjectImmediately(shader);
        // m_Device dies with the fixture, so the global must not keep pointing at it.
        s_ProjectorDevice = nullptr;
    }

    // The tag has to be in the parsed form before BuildRuntimeModel() runs, as the runtime model
    // is built from that form.
    Shader* MakeIgnoringShader()
    {
        Shader* shader = CreateObject<Shader>();
        shader->SetName("Test/Ignores Projectors");
        FillShaderFormWithPasses(*shader->GetParsedForm(), "Test/Ignores Projectors", 1, {});
        shader->GetParsedForm()->m_SubShaders[0].m_Tags.tags[gShaderTagIgnoreProjector] = gShaderTagTrue;
        BuildRuntimeModel(*shader);
        return shader;
    }
    // Only the shader is filled in, which is what decides whether a slot takes projections. A null
    // shader is allowed and stands for a slot without one.
    SharedMaterialData* SlotData(Shader* shader)
    {
        SharedMaterialData* data = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        data->shader = shader;
        m_SlotData.push_back(data);
        return data;
    }
    // A node around a point of the projector's local space (the projector is at (1, 2, 3)).
    RenderNode Receiver(const Vector3f& local, int layer, std::vector<SharedMaterialData*> slots, uint16_t subMeshCount = 0,
                        uint16_t firstSubMesh = 0)
    {
        RenderNode node;
        // Undoes the translation in worldToProjector: local (0, 0, 5) becomes world (1, 2, 8).
        const Vector3f world(local.x + 1.0f, local.y + 2.0f, local.z + 3.0f);
        node.worldAABB = AABB(world, Vector3f(0.5f, 0.5f, 0.5f));
        node.worldMatrix.SetTranslate(world);
        node.layer = layer;
        node.subMeshCount = subMeshCount;
        node.firstSubMesh = firstSubMesh;
        // The node points into the inner vector's buffer. When the outer vector grows it moves the
        // inner vectors, which keeps their buffers in place, so nodes made earlier stay valid
        // until the fixture ends.
        m_SlotArrays.emplace_back(slots.size());
        for (size_t i = 0; i < slots.size(); ++i)
            m_SlotArrays.back()[i] = RenderNodeMaterial{slots[i], -1};
        node.materials = m_SlotArrays.back().data();
        node.materialCount = int32_t(slots.size());
        // The cast hides the signature from the compiler, so RecordReceiverDraw() must keep
        // exactly the parameters of RenderNodeDrawCallback.
        node.singleDrawCallback = reinterpret_cast<void*>(&RecordReceiverDraw);
        return node;
    }

    GraphicsCapsScope m_Caps;
    // Declared before m_Scope, which is constructed from it and must be destroyed first. m_Pages
    // and m_Allocator below depend on their order in the same way.
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    Shader* m_ProjectorShader = nullptr;
    Shader* m_ReceiverShader = nullptr;
    Shader* m_IgnoringShader = nullptr;
    Material* m_Material = nullptr;
    ProjectorSettings m_Settings;
    std::vector<SharedMaterialData*> m_SlotData;
    std::vector<std::vector<RenderNodeMaterial>> m_SlotArrays;
    PageAllocator m_Pages{"ProjectorNodeTest", kMemTempJobAlloc};
    PagedLinearAllocator m_Allocator{&m_Pages};
};
}

// The expected values come from similar triangles and not from matrix code. For local (2, 1, 4)
// the half-extents are 8 and 4, so u = v = 0.625, the distance is 4/11 and the clip position is
// 3/10.
TEST_F(ProjectorNodeTest, MatricesMapPointsAsTheProjectorSeesThem)
{
    // A point of the projector's local space, as texture coordinates, normalized distance and
    // position between the clip distances, worked out from the frustum itself.
    struct Case
    {
        bool orthographic;
        Vector3f local;
        float u, v;
    };
    // Perspective: half-extents at depth z are z * tan(45°) * aspect and z. Orthographic, size 2
    // and aspect 2: half-extents 4 and 2.
    const Case cases[] = {
        {false, Vector3f(2.0f, 1.0f, 4.0f), 0.5f + 0.5f * 2.0f / 8.0f, 0.5f + 0.5f * 1.0f / 4.0f},
        {false, Vector3f(-10.0f, 5.0f, 5.0f), 0.0f, 1.0f},
        {false, Vector3f(0.0f, 0.0f, 11.0f), 0.5f, 0.5f},
        {true, Vector3f(4.0f, -2.0f, 6.0f), 1.0f, 0.0f},
        {true, Vector3f(1.0f, 1.0f, 1.0f), 0.5f + 0.5f / 4.0f, 0.75f},
    };
    for (const Case& c : cases)
    {
        ProjectorSettings settings = m_Settings;
        settings.orthographic = c.orthographic;
        // Set for the perspective cases too, whose expected values do not depend on it.
        settings.orthographicSize = 2.0f;
        ProjectorNodeData data;
        ASSERT_TRUE(ComputeProjectorMatrices(settings, *m_Material, data));
        const Vector3f world(c.local.x + 1.0f, c.local.y + 2.0f, c.local.z + 3.0f);
        const Vector4f t = Apply(data.textureMatrix, world);
        EXPECT_TRUE(Near(t.x / t.w, c.u) && Near(t.y / t.w, c.v)) << c.local.x << "," << c.local.y << "," << c.local.z << ": " << t.x / t.w
                                                                   << ", " << t.y / t.w;
        EXPECT_TRUE(Near(Apply(data.distanceMatrix, world).x, c.local.z / 11.0f));
        // Runs from 0 at the near distance to 1 at the far one, while the distance above starts at
        // the projector itself and is already 1/11 at the near distance.
        EXPECT_TRUE(Near(Apply(data.clipMatrix, world).x, (c.local.z - 1.0f) / 10.0f));
        const Vector4f clip = Apply(data.viewProjection, world);
        // The same point in clip space, which spans -1 to 1 where texture coordinates span 0 to 1:
        // u = 0.625 corresponds to x = 0.25.
        EXPECT_TRUE(Near(clip.x / clip.w, 2.0f * c.u - 1.0f) && Near(clip.y / clip.w, 2.0f * c.v - 1.0f));
        EXPECT_EQ(data.material, m_Material);
        EXPECT_EQ(data.subShaderIndex, 0);
        EXPECT_EQ(data.passCount, 2);
    }
    // The near and far planes end up at the ends of the clip range.
    ProjectorNodeData data;
    ASSERT_TRUE(ComputeProjectorMatrices(m_Settings, *m_Material, data));
    // World z of 4 and 14 are local depths 1 and 11, the two clip distances.
    const Vector4f nearPoint = Apply(data.viewProjection, Vector3f(1.0f, 2.0f, 4.0f));
    const Vector4f farPoint = Apply(data.viewProjection, Vector3f(1.0f, 2.0f, 14.0f));
    EXPECT_TRUE(Near(nearPoint.z / nearPoint.w, -1.0f) && Near(farPoint.z / farPoint.w, 1.0f));
}

TEST_F(ProjectorNodeTest, TheNodeDrawsEachReceiverOncePerPassWithTheSlotsThatTakeProjections)
{
    SharedMaterialData* normal = SlotData(m_ReceiverShader);
    SharedMaterialData* ignoring = SlotData(m_IgnoringShader);
    SharedMaterialData* shaderless = SlotData(nullptr);
    dynamic_array<RenderNode> nodes(kMemTempAlloc);
    // The order of these six nodes matters, since the receiver list and the recorded draws are
    // checked by index.
    nodes.push_back(Receiver(Vector3f(0, 0, 5), 0, {normal}));
    nodes.push_back(Receiver(Vector3f(0, 0, -5), 0, {normal}));  // behind the projector
    nodes.push_back(Receiver(Vector3f(0, 0, 5), 3, {normal}));  // an ignored layer
    // One slot refuses projections, but the receiver stays in the list and draws with its other
    // slot alone.
    nodes.push_back(Receiver(Vector3f(1, 0, 6), 0, {normal, ignoring}));
    // Static batch of two sub-meshes from 4: three slots draw sub-meshes 4, 5 and 5.
    nodes.push_back(Receiver(Vector3f(-1, 1, 8), 0, {nullptr, shaderless, normal}, 2, 4));
    nodes.push_back(Receiver(Vector3f(0, 0, 20), 0, {normal}));  // past the far distance
    // 0 means the material has no shared data yet. It is then created with the material's own
    // reference, so the count expected below is 2, otherwise one more than now.
    const int32_t sharedRefs = m_Material->GetSharedData() != nullptr ? m_Material->GetSharedData()->GetRefCount() : 0;

    ASSERT_EQ(AddProjectorRenderNode(3000, 6, m_Settings, nodes, m_Allocator), 1);
    ASSERT_EQ(nodes.size(), 7u);
    // Bound only after the call, because appending to the list can move its elements.
    RenderNode& node = nodes[6];
    EXPECT_EQ(node.customDraw, 1);
    EXPECT_EQ(node.customRenderQueue, 3000);
    EXPECT_EQ(node.materialCount, 0);
    ASSERT_EQ(node.singleDrawCallback, reinterpret_cast<void*>(&DrawProjectorNode));
    ASSERT_EQ(node.cleanupCallback, reinterpret_cast<void*>(&ReleaseProjectorNode));
    const ProjectorNodeData& data = *static_cast<const ProjectorNodeData*>(node.customData);
    EXPECT_EQ(std::vector<int32_t>(data.receivers, data.receivers + data.receiverCount), (std::vector<int32_t>{0, 3, 4}));
    ASSERT_NE(data.materialData, nullptr);
    EXPECT_EQ(data.materialData->GetRefCount(), (sharedRefs == 0 ? 1 : sharedRefs) + 1) << "the node holds one reference";

    const Matrix4x4f world = Matrix4x4f::identity;
    // Not the identity, so that merely resetting the view matrix after the draw would not pass for
    // restoring it.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -7.0f));
    m_Device.SetWorldMatrix(world);
    m_Device.SetViewMatrix(view);
    reinterpret_cast<RenderNodeDrawCallback>(node.singleDrawCallback)(nodes.data(), 6, 0, 0);

    struct Expected
    {
        int node, subMesh;
    };
    // Receiver by receiver, pass by pass; of receiver 4 the missing and the shaderless slots too.
    const Expected expected[] = {{0, 0}, {0, 0}, {3, 0}, {3, 0}, {4, 4}, {4, 5}, {4, 5}, {4, 4}, {4, 5}, {4, 5}};
    // One slot, one slot and three slots, each over two passes, give 10 draws. The assertion also
    // keeps the loop inside expected.
    ASSERT_EQ(s_ReceiverDraws.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < s_ReceiverDraws.size(); ++i)
    {
        EXPECT_EQ(s_ReceiverDraws[i].node, expected[i].node) << i;
        EXPECT_EQ(s_ReceiverDraws[i].subMesh, expected[i].subMesh) << i;
        EXPECT_EQ(std::memcmp(s_ReceiverDraws[i].world.GetPtr(), nodes[size_t(s_ReceiverDraws[i].node)].worldMatrix.GetPtr(), sizeof(Matrix4x4f)), 0) << i;
        // The projector matrix of the draw maps the receiver's own origin.
        const Vector4f origin = s_ReceiverDraws[i].projector.MultiplyVector4(Vector4f(0, 0, 0, 1));
        // textureMatrix takes world positions while the draw's matrix takes the receiver's object
        // space, so the latter must include the world matrix. For receiver 3, at local (1, 0, 6),
        // both give u = 0.5 + 0.5 / 12.
        const Vector4f expectedOrigin = Apply(data.textureMatrix, nodes[size_t(s_ReceiverDraws[i].node)].worldMatrix.GetPosition());
        EXPECT_TRUE(Near(origin.x / origin.w, expectedOrigin.x / expectedOrigin.w)) << i;
    }
    EXPECT_EQ(std::memcmp(m_Device.GetWorldMatrix().GetPtr(), world.GetPtr(), sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(std::memcmp(m_Device.GetViewMatrix().GetPtr(), view.GetPtr(), sizeof(Matrix4x4f)), 0);

    SharedMaterialData* held = data.materialData;
    // An extra reference keeps the data alive through the release, so its count can still be read
    // afterwards.
    held->AddRef();
    const int32_t before = held->GetRefCount();
    ReleaseProjectorNode(nodes.data(), 6);
    EXPECT_EQ(held->GetRefCount(), before - 1);
    held->Release();
}

TEST_F(ProjectorNodeTest, ProjectorsWithoutReceiversMaterialOrClipRangeAddNoNode)
{
    SharedMaterialData* normal = SlotData(m_ReceiverShader);
    dynamic_array<RenderNode> nodes(kMemTempAlloc);
    // Neither node qualifies: the first is behind the projector, the second on the ignored layer.
    // A case has a receiver only when it adds one.
    nodes.push_back(Receiver(Vector3f(0, 0, -5), 0, {normal}));
    nodes.push_back(Receiver(Vector3f(0, 0, 5), 3, {normal}));
    // Retaining first makes sure the shared data exists, so refs is a firm baseline for the check
    // that no reference is taken.
    SharedMaterialData* shared = m_Material->RetainSharedData();
    const int32_t refs = shared->GetRefCount();

    struct Case
    {
        const char* what;
        float nearClip, farClip;
        bool withMaterial;
        bool visibleReceiver;
    };
    const Case cases[] = {
        {"no receiver in view", 1.0f, 11.0f, true, false},
        {"no material", 1.0f, 11.0f, false, true},
        {"far equal to near", 2.0f, 2.0f, true, true},
        {"far below near", 3.0f, 2.0f, true, true},
        {"far 0", -1.0f, 0.0f, true, true},
        {"far NaN", 1.0f, NAN, true, true},
    };
    for (const Case& c : cases)
    {
        ProjectorSettings settings = m_Settings;
        settings.nearClipPlane = c.nearClip;
        settings.farClipPlane = c.farClip;
        if (!c.withMaterial)
            settings.material = PPtr<Material>();
        dynamic_array<RenderNode> scene(nodes);
        // Gives the later cases a receiver, so that its absence cannot be what stops the node from
        // being added.
        if (c.visibleReceiver)
            scene.push_back(Receiver(Vector3f(0, 0, 1.5f), 0, {normal}));
        const size_t size = scene.size();
        EXPECT_EQ(AddProjectorRenderNode(3000, int32_t(size), settings, scene, m_Allocator), 0) << c.what;
        EXPECT_EQ(scene.size(), size) << c.what;
        EXPECT_EQ(shared->GetRefCount(), refs) << c.what << ": no reference taken";
        ProjectorNodeData untouched;
        // A byte pattern that shows any write: on failure ComputeProjectorMatrices() must leave
        // its output exactly as it was.
        std::memset(&untouched, 0xAB, sizeof(untouched));
        ProjectorNodeData out = untouched;
        // Written as a negated "far > near" so that NaN, which fails every ordering comparison,
        // counts as degenerate. A far distance of 0 is excluded separately: with near at -1 it
        // passes the comparison, but distances are divided by it.
        if (c.withMaterial && !(c.farClip > c.nearClip && c.farClip != 0.0f))
        {
            EXPECT_FALSE(ComputeProjectorMatrices(settings, *m_Material, out)) << c.what;
            EXPECT_EQ(std::memcmp(&out, &untouched, sizeof(out)), 0) << c.what;
        }
    }
    shared->Release();
}

TEST_F(ProjectorNodeTest, TheCurrentCameraMustSeeTheProjectorsLayer)
{
    SharedMaterialData* normal = SlotData(m_ReceiverShader);
    GameObject* object = CreateGameObject("Projector camera", true, "Transform", "Camera", nullptr);
    Camera* camera = object->QueryComponent<Camera>();
    GetRenderManager().SetCurrentCamera(camera);
    for (bool seesLayer : {false, true})
    {
        // The second mask contains layer 4 alone while the receiver is on layer 0, so the node is
        // added on the strength of the projector's layer and not the receiver's.
        camera->SetCullingMask(seesLayer ? (1u << 4) : ~(1u << 4));
        dynamic_array<RenderNode> nodes(kMemTempAlloc);
        nodes.push_back(Receiver(Vector3f(0, 0, 5), 0, {normal}));
        EXPECT_EQ(AddProjectorRenderNode(2000, 1, m_Settings, nodes, m_Allocator), seesLayer ? 1 : 0);
        // The node exists only in the visible case, and then its material reference has to be
        // given back.
        if (nodes.size() == 2)
            ReleaseProjectorNode(nodes.data(), 1);
    }
    // Cleared before the object is destroyed, so the render manager is not left with a pointer to
    // a dead camera.
    GetRenderManager().SetCurrentCamera(nullptr);
    DestroyObjectImmediately(object);
}
