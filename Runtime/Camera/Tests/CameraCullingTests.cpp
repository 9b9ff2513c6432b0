// A camera's culling into its culling results: the flags of each entry, the recursion refusal,
// the cameras that are not culled, the planes and layer distances the camera gives, the five node
// sources, the renderers gathered for "OnWillRenderObject" and the will-render lists, and the
// shared renderer scene built from the results.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/NodeCulling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Tests/ActiveLightmapSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/ScriptableRenderLoop/CameraCullingProperties.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Graphics/Mesh/LODGroup.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <gtest/gtest.h>

namespace CameraTests
{
// Runs the test's hook on "OnPreCull" and counts "OnWillRenderObject".
struct CullingScript : ZelkoEngine::MonoBehaviour
{
    // Counted by the script message and read directly by the tests. They compare it with 0 and 1,
    // so they rely on a new instance starting at zero.
    int32_t willRenderObject;
    // One hook for all instances. The tests store lambdas that capture their locals by reference,
    // so it must be emptied before the next test; the fixture's TearDown does that.
    static std::function<void()> s_OnPreCull;

    void OnPreCull()
    {
        // Most tests set no hook, and calling an empty std::function throws.
        if (s_OnPreCull)
            s_OnPreCull();
    }
    void OnWillRenderObject() { ++willRenderObject; }
    ZELKO_MANAGED_CLASS();
};
std::function<void()> CullingScript::s_OnPreCull;

// The script delegate of the managed camera's pre-cull event.
struct PreCullReceiver : ManagedObject
{
    // Static, because the delegate calls a static method without a target object. The entries of
    // an earlier run stay until a test clears them.
    static std::vector<ZelkoEngine::Camera*> s_Cameras;
    static void OnPreCull(ZelkoEngine::Camera* camera) { s_Cameras.push_back(camera); }
    ZELKO_MANAGED_CLASS();
};
std::vector<ZelkoEngine::Camera*> PreCullReceiver::s_Cameras;
}

// The pre-cull test finds the method through the name registered here, so renaming it in one place
// only would break the delegate's creation.
ZELKO_BEGIN_MANAGED_CLASS(CameraTests::PreCullReceiver, "Assembly-CSharp.dll", "CameraTests", "PreCullReceiver", ManagedObject)
    ZELKO_METHOD(OnPreCull, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CameraTests::CullingScript, "Assembly-CSharp.dll", "CameraTests", "CullingScript", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(willRenderObject, kManagedFieldPublic)
    ZELKO_METHOD(OnPreCull, kManagedMethodPrivate)
    ZELKO_METHOD(OnWillRenderObject, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
using CameraTests::CullingScript;

// Far plane of the fixture's camera. The tests' depth tables and expected values are written
// relative to it.
constexpr float kFar = 100.0f;

// The fixture gives each test a camera at the origin looking along +z, with a script that receives
// the culling messages. Test renderers go either into the camera's intermediate set, where the
// order of adding is their index in the visible list, or into the scene as game objects, which
// m_Objects keeps for TearDown.
class CameraCullingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Created inactive, so that the script is already attached when the object is activated.
        m_CameraObject = CreateGameObject("Culler", false, "Transform", "Camera", nullptr);
        m_Script = static_cast<CullingScript*>(AddScriptBehaviour(*m_CameraObject, &CullingScript::s_ManagedClass).GetInstance());
        m_CameraObject->Activate();
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        m_Camera->SetFar(kFar);
    }
    void TearDown() override
    {
        // The hook goes first, since it may refer to locals of the finished test and destroying
        // objects must not run it. The render manager lets go of the camera before the camera is
        // destroyed, or it would be left with a dangling pointer.
        CullingScript::s_OnPreCull = nullptr;
        IntermediateRendererManager::ClearAllIntermediateRenderers();
        GetRenderManager().SetCurrentCamera(nullptr);
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        DestroyObjectImmediately(m_CameraObject);
    }

    // A test renderer owned by the camera's intermediate set (source kind 3).
    PreparedTestRenderer& AddIntermediate(const AABB& box, int32_t layer, RendererType type = kRendererTilemap)
    {
        // The set takes over the renderer, which goes when TearDown clears the intermediate
        // renderers. The returned reference is good until then.
        PreparedTestRenderer* renderer = new PreparedTestRenderer();
        if (type != kRendererTilemap)
            renderer->SetTypeForTest(type);
        renderer->layer = layer;
        renderer->SetTransformForTest(box);
        IntermediateRenderers& set = IntermediateRendererManager::GetIntermediateRenderers(m_Camera->GetInstanceID());
        SceneNode node;
        node.renderer = renderer;
        node.layer = layer;
        // Nodes and bounds are parallel arrays: entry i of one belongs to entry i of the other, so
        // both must grow together. The layer is written to the node as well as to the renderer.
        set.nodes.push_back(node);
        set.bounds.push_back(box);
        return *renderer;
    }
    std::vector<int32_t> VisibleIntermediates(const CullResults& results) const
    {
        // Slot 3 is the list for intermediate renderers. Its entries are indices into the set's
        // nodes, so 0 is the first renderer the test added.
        const IndexList& list = results.visibleRenderers.visible[3];
        return std::vector<int32_t>(list.indices, list.indices + list.size);
    }
    // A game object with a mesh renderer at a position, with the culling script when asked.
    MeshRenderer* AddMeshRenderer(const char* name, const Vector3f& position, bool withScript, CullingScript** script = nullptr)
    {
        // Inactive until complete: the script is attached before the renderer, so it is there when
        // the renderer enters the scene and its node is marked as handling "OnWillRenderObject".
        GameObject* object = CreateGameObject(name, false, "Transform", nullptr);
        if (withScript)
        {
            CullingScript* added = static_cast<CullingScript*>(AddScriptBehaviour(*object, &CullingScript::s_ManagedClass).GetInstance());
            if (script != nullptr)
                *script = added;
        }
        AddComponentsByName(*object, "MeshRenderer", nullptr);
        object->GetTransformPtr()->SetLocalPosition(position);
        object->Activate();
        m_Objects.push_back(object);
        return object->QueryComponent<MeshRenderer>();
    }

    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    CullingScript* m_Script = nullptr;
    std::vector<GameObject*> m_Objects;
};
}

// The same 200 boxes go through the camera's culling and through a simple loop, and the two lists
// must agree. The shared scene is then built from the result, and the prepare calls and material
// references are counted until the last holder lets go.
TEST_F(CameraCullingTest, TwoHundredRenderersReachTheVisibleListsAsAPlainLoopFindsThemAndBecomeRenderNodes)
{
    JobWorkersScope workers(3);
    PreparedTestRenderer::RegisterCallbacks();
    // The counters are shared by the tests that use this renderer type, so they start from zero
    // here.
    PreparedTestRenderer::ResetCallCounts();
    float distances[32] = {};
    distances[1] = 20.0f; // layer 1 ends at 20; layer 2 (0) at the far plane
    m_Camera->SetLayerCullDistances(distances);
    // Layer 3 is taken out of the mask, which hides 40 of the 200 renderers wherever they stand.
    m_Camera->SetCullingMask(~(1u << 3));
    // The test holds the first reference, the 1 in the counts below, and gives it back at the end.
    SharedMaterialData* material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);

    // Centres on a coarse lattice a quarter off the planes' round distances, so no box touches a
    // plane within rounding.
    std::vector<AABB> boxes;
    std::vector<int32_t> layers;
    for (int i = 0; i < 200; ++i)
    {
        // The multipliers scatter the boxes without random numbers, so each run has the same
        // scene. For i = 1 the centre is (-42.75, -6.75, 9.25). Depths run from -19.75 to 120.25,
        // which puts boxes behind the camera and past the far plane as well.
        const Vector3f centre(float((i * 37) % 161 - 80) + 0.25f, float((i * 53) % 121 - 60) + 0.25f, float((i * 29) % 141 - 20) + 0.25f);
        boxes.push_back(AABB(centre, Vector3f(0.5f, 0.5f, 0.5f)));
        layers.push_back(i % 5);
        PreparedTestRenderer& renderer = AddIntermediate(boxes.back(), layers.back());
        // Every seventh renderer, starting with index 0, has a material marked as not ready for a
        // job. These are the ones counted as skipped below.
        renderer.slots = {{material, i % 7 != 0, -1}};
    }

    CullResults results;
    m_Camera->Cull(results);
    ASSERT_TRUE(results.cullingDone);

    // The plain loop: the layer in the mask, in front of the six planes of the world-to-clip
    // matrix, and within the layer's distance along the view axis (+z here).
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(m_Camera->GetWorldToClipMatrix(), planes);
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 200; ++i)
    {
        bool inside = layers[size_t(i)] != 3;
        for (const Plane& plane : planes)
        {
            const Vector3f& c = boxes[size_t(i)].m_Center;
            const Vector3f& e = boxes[size_t(i)].m_Extent;
            // A box is out only when even its corner farthest along the plane's normal is behind
            // the plane, so the extents are added to the centre's distance. Against the near plane
            // at 0.3, a centre at depth 0.25 gives 0.25 - 0.3 + 0.5 = 0.45 and stays; one at -0.75
            // gives -0.55 and goes.
            inside = inside && Dot(plane.normal, c) + plane.distance + std::fabs(plane.normal.x) * e.x + std::fabs(plane.normal.y) * e.y +
                                       std::fabs(plane.normal.z) * e.z >= 0.0f;
        }
        const float layerFar = layers[size_t(i)] == 1 ? 20.0f : kFar;
        // The nearest face decides, not the centre. On layer 1 a centre at 20.25 has its face at
        // 19.75 and is kept; one at 21.25 has it at 20.75 and is dropped.
        inside = inside && boxes[size_t(i)].m_Center.z - 0.5f <= layerFar;
        if (inside)
            expected.push_back(i);
    }
    // Guards against an empty comparison: a scene that is almost wholly visible or wholly hidden
    // would let broken culling pass.
    ASSERT_GT(expected.size(), 10u);
    ASSERT_LT(expected.size(), 150u);
    // The vectors are compared element by element, so the visible list must also be in ascending
    // index order, even with several workers culling.
    EXPECT_EQ(VisibleIntermediates(results), expected);

    // Every visible renderer becomes one node; those whose material is not ready for a job are
    // prepared again on the main thread.
    SharedRendererScene* scene = results.GetSharedRendererScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->renderNodes.GetSize(), int32_t(expected.size()));
    IntermediateRenderers& set = IntermediateRendererManager::GetIntermediateRenderers(m_Camera->GetInstanceID());
    std::set<BaseRenderer*> expectedRenderers, made;
    int skipped = 0;
    for (int32_t index : expected)
    {
        expectedRenderers.insert(set.nodes[size_t(index)].renderer);
        // Same rule as when the materials were assigned: a multiple of 7 was not ready.
        skipped += index % 7 == 0 ? 1 : 0;
    }
    for (int32_t i = 0; i < scene->renderNodes.GetSize(); ++i)
        made.insert(scene->renderNodes.GetNode(i).renderer);
    // Compared as sets, since the order of the nodes is not part of the promise; the size check
    // above rules out duplicates.
    EXPECT_EQ(made, expectedRenderers);
    // The job tries each visible renderer once, also those it cannot finish. Only these get a
    // second call on the main thread, so the two counts overlap and do not add up to the number of
    // nodes.
    EXPECT_EQ(PreparedTestRenderer::JobPrepareCalls(), int(expected.size()));
    EXPECT_EQ(PreparedTestRenderer::MainPrepareCalls(), skipped);
    // Each node holds one reference to the material, on top of the test's own.
    EXPECT_EQ(material->GetRefCount(), 1 + int(expected.size()));

    // A second request returns the same snapshot without preparing again; a second holder keeps
    // it after the results are gone.
    EXPECT_EQ(results.GetSharedRendererScene(), scene);
    EXPECT_EQ(PreparedTestRenderer::JobPrepareCalls(), int(expected.size()));
    // The scene has no lights or probes, so the per-object lists are empty and there is no job to
    // wait for.
    EXPECT_TRUE(scene->visibleLights.lights.empty());
    EXPECT_TRUE(scene->perObjectLights.empty());
    EXPECT_TRUE(scene->perObjectLightOffsets.empty());
    EXPECT_TRUE(scene->perObjectReflectionProbes.empty());
    EXPECT_TRUE(scene->perObjectReflectionProbeOffsets.empty());
    EXPECT_TRUE(scene->perObjectLightsFence.IsEmpty());
    scene->AddRef();
    {
        CullResults discarded;
        // Swapping the pointer into a temporary drops the results' reference at the end of the
        // block, while the results themselves live on. The reference taken just before is then the
        // only one.
        std::swap(discarded.sharedRendererScene, results.sharedRendererScene);
    }
    EXPECT_EQ(scene->GetRefCount(), 1);
    EXPECT_EQ(scene->renderNodes.GetSize(), int32_t(expected.size()));
    // The last release destroys the snapshot with its nodes, and their material references go with
    // them: the count falls back to 1.
    scene->Release();
    EXPECT_EQ(material->GetRefCount(), 1);
    material->Release();
    PreparedTestRenderer::UnregisterCallbacks();
}

namespace
{
// A file-level variable because the query is a plain function pointer and cannot capture the
// test's state.
bool s_RealtimeBakeSupported = false;
bool AnswerRealtimeBake(int32_t) { return s_RealtimeBakeSupported; }
}

TEST_F(CameraCullingTest, TheSharedSceneHoldsTheLightmapRecordAndTheAmbientState)
{
    const int kLastConstant = SphericalHarmonicsL2::kShaderConstantCount - 1;
    {
        // With false no lightmap settings are active, so the snapshot has to cope without a record
        // instead of following a null pointer.
        ActiveLightmapSettings none(false);
        CullResults results;
        m_Camera->Cull(results);
        SharedRendererScene* scene = results.GetSharedRendererScene();
        EXPECT_EQ(scene->lightmapSettingsData, nullptr) << "no scene has lightmap settings";
        EXPECT_FALSE(scene->realtimeGIEnabled);
        EXPECT_EQ(scene->ambientAndLightmapState.flags, 0u);
        EXPECT_EQ(scene->ambientAndLightmapState.ambientShaderConstants[kLastConstant], Vector4f(0, 0, 0, 1)) << "the unlit ambient state";
    }

    // The query is global to the lightmap settings, so it is set back to null after the loop.
    LightmapSettings::SetBakeTypeQuery(&AnswerRealtimeBake);
    for (bool supported : {false, true})
    {
        SCOPED_TRACE(supported ? "realtime GI supported" : "realtime GI not supported");
        s_RealtimeBakeSupported = supported;
        ActiveLightmapSettings active;
        // Declared outside the inner block because the record is examined again after the snapshot
        // is gone.
        SharedLightmapSettingsData* record = nullptr;
        {
            CullResults results;
            m_Camera->Cull(results);
            SharedRendererScene* scene = results.GetSharedRendererScene();
            // The call hands out the pointer without adding a reference, which is why the count
            // below is 2 and not 3.
            record = active.settings->GetOrCreateSharedData();
            ASSERT_EQ(scene->lightmapSettingsData, record);
            EXPECT_EQ(record->GetRefCount(), 2) << "the settings' reference and the snapshot's";
            EXPECT_EQ(scene->realtimeGIEnabled, supported);

            // A write to the settings while the snapshot holds the record goes to a copy.
            const LightmapTextureIDs realtime[] = {{1, 2, 3}};
            // The record has two holders at this point, so the settings move to a copy and drop
            // their reference to the old one. The snapshot keeps what it was built with: no
            // realtime lightmaps, and itself as the only holder.
            active.settings->SetRealtimeLightmapTextures(realtime, 1);
            EXPECT_NE(active.settings->GetOrCreateSharedData(), record);
            EXPECT_EQ(scene->lightmapSettingsData->m_RealtimeLightmapCount, 0);
            EXPECT_EQ(record->GetRefCount(), 1);
            // The test's own reference keeps the record alive past the snapshot. The count goes
            // from 2 to 1 when the block ends, and only then may the test release it.
            record->AddRef();
        }
        EXPECT_EQ(record->GetRefCount(), 1) << "the snapshot released its reference";
        record->Release();
    }
    LightmapSettings::SetBakeTypeQuery(nullptr);
}

namespace
{
void ExpectMatricesNear(const Matrix4x4f& actual, const Matrix4x4f& expected, const char* what)
{
    // The tolerance is relative for large elements and absolute for small ones: an expected 200
    // may be off by 0.02, an expected 0 by 0.0001.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m_Data[i], expected.m_Data[i], 1e-4f * std::max(1.0f, std::fabs(expected.m_Data[i]))) << what << " element " << i;
}
}

TEST_F(CameraCullingTest, TheCullingPropertiesDescribeTheCameraAndChooseItsCullingMatrix)
{
    // Moved but not turned, so the axes can be compared exactly and the view depth of the camera
    // is just its z, 3.
    m_CameraObject->GetTransformPtr()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    m_Camera->SetCullingMask(0x00F0F0F0u);
    float distances[32] = {};
    distances[4] = 12.0f;
    m_Camera->SetLayerCullDistances(distances);
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Shadows never reach past the far plane. Without quality settings the far distance stands
    // alone.
    const float shadowDistance = quality != nullptr ? std::min(kFar, quality->GetCurrentShadowDistance()) : kFar;

    // A camera's own projection is its frustum from its position; a projection whose depth is
    // tilted is not, and culling takes the projection rebuilt from the lens instead.
    Matrix4x4f tilted;
    tilted.SetPerspective(60.0f, m_Camera->GetAspect(), 0.3f, kFar);
    // Makes the clip depth depend on x as well, so the near and far planes are no longer square to
    // the view direction.
    tilted.Get(2, 0) += 0.5f;
    const struct
    {
        const char* what;
        bool tiltedProjection;
    } cases[] = {{"own projection", false}, {"tilted projection", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The projection stays on the camera once set, so the case with the camera's own
        // projection has to run first.
        if (c.tiltedProjection)
            m_Camera->SetProjectionMatrix(tilted);
        CullResults results;
        m_Camera->Cull(results);
        ASSERT_TRUE(results.cullingDone);
        const CameraCullingProperties& properties = results.cullingProperties;
        EXPECT_EQ(properties.identity.reserved, 0u);
        EXPECT_EQ(properties.identity.cullingMask, 0x00F0F0F0u);
        EXPECT_EQ(properties.identity.instanceID, m_Camera->GetInstanceID());
        EXPECT_EQ(properties.identity.nodeSource, 0u);
        EXPECT_EQ(properties.cullingParameters.cullFlags, 0xCu);
        EXPECT_EQ(properties.cullingParameters.cullingMask, 0x00F0F0F0u);
        EXPECT_EQ(properties.cullingParameters.cullingPlaneCount, 6);
        EXPECT_EQ(properties.farClip, kFar);
        EXPECT_EQ(properties.viewport, m_Camera->GetScreenViewportRect());
        EXPECT_EQ(properties.viewDirection, Vector3f(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(properties.forward, Vector3f(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(properties.up, Vector3f(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(properties.right, Vector3f(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(properties.eulerAngles, Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(properties.layerCullDistances[4], 12.0f);
        EXPECT_FALSE(properties.layerCullSpherical);
        ExpectMatricesNear(properties.worldToClip, m_Camera->GetWorldToClipMatrix(), "world to clip");
        Matrix4x4f rebuilt;
        // Built from the lens values, which setting a projection matrix leaves alone, so the same
        // matrix is expected in both cases.
        rebuilt.SetPerspective(m_Camera->GetFieldOfView(), m_Camera->GetAspect(), m_Camera->GetProjectionNear(), m_Camera->GetProjectionFar());
        ExpectMatricesNear(properties.implicitProjection, rebuilt, "rebuilt projection");
        Matrix4x4f expectedCulling = m_Camera->GetWorldToClipMatrix();
        // Only the culling matrix changes with the tilted projection. The plain world-to-clip
        // matrix checked above still carries the tilt.
        if (c.tiltedProjection)
            MultiplyMatrices4x4(rebuilt, m_Camera->GetWorldToCameraMatrix(), expectedCulling);
        ExpectMatricesNear(properties.cullingWorldToClip, expectedCulling, "culling world to clip");
        Matrix4x4f roundTrip;
        // The product is the identity only if the inverse was taken from the culling matrix. In
        // the tilted case the inverse of the plain world-to-clip matrix would fail here.
        MultiplyMatrices4x4(properties.clipToWorld, properties.cullingWorldToClip, roundTrip);
        Matrix4x4f identity;
        identity.SetIdentity();
        ExpectMatricesNear(roundTrip, identity, "clip to world is the culling matrix's inverse");

        // The shadow planes end at the shadow distance past the camera along its view.
        EXPECT_FLOAT_EQ(properties.shadowFarReference, 3.0f);
        // The camera's position measured along its view direction: (1, 2, 3) on +z gives 3.
        EXPECT_FLOAT_EQ(properties.shadowDistance, shadowDistance);
        const Plane& far = properties.shadowCullingPlanes[kPlaneFrustumFar];
        EXPECT_EQ(far.normal, Vector3f(0.0f, 0.0f, -1.0f));
        // With the normal pointing back at the camera, a point is inside while -z + 3 +
        // shadowDistance is at least 0. A shadow distance of 100 therefore puts the plane at z
        // 103.
        EXPECT_FLOAT_EQ(far.distance, 3.0f + shadowDistance);
        for (int i = 0; i < CameraCullingProperties::kShadowPlaneCount; ++i)
            EXPECT_EQ(properties.shadowCullingPlanesCopy[i].distance, properties.shadowCullingPlanes[i].distance) << i;
    }

    // A camera that is not valid to render leaves the record as it was.
    CameraCullingProperties untouched;
    // A value no camera would give, so any write to the record shows.
    untouched.farClip = -7.0f;
    m_Camera->SetNormalizedViewportRect(Rectf(0.2f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(FillCameraCullingProperties(*m_Camera, false, untouched));
    EXPECT_EQ(untouched.farClip, -7.0f);
}

TEST_F(CameraCullingTest, EachEntryCullsWithItsFlags)
{
    // Flags build up from 0xC: replacement adds 0x1, occlusion culling adds 0x2, and the caller's
    // extra bits are merged in. With 0x10 that gives 0x1C; with replacement and occlusion, 0xF.
    const struct
    {
        bool replacement;
        bool occlusion;
        uint32_t extra;
        uint32_t flags;
    } cases[] = {{false, false, 0, 0xC}, {false, true, 0, 0xE}, {false, false, 0x10, 0x1C}, {true, false, 0, 0xD}, {true, true, 0, 0xF}};
    for (const auto& c : cases)
    {
        m_Camera->SetOcclusionCulling(c.occlusion);
        CullResults results;
        if (c.replacement)
            m_Camera->CullWithReplacement(nullptr, 0, results);
        else
            m_Camera->Cull(results, c.extra);
        EXPECT_TRUE(results.cullingDone);
        EXPECT_EQ(results.cullingFlags, c.flags) << c.replacement << c.occlusion << c.extra;
        // Bits 0x1 and 0x2 stay with the results and are not handed to the scene culling: 0xF
        // becomes 0xC, while 0x1C passes whole.
        EXPECT_EQ(results.sceneCullParameters.cullFlags, c.flags & 0x1Cu);
        EXPECT_NE(results.shadowCullData, nullptr) << "lights are culled by every entry";
        EXPECT_FALSE(results.useOcclusionCulling) << "no occlusion data exists";
        EXPECT_EQ(results.sceneCullParameters.cullingPlaneCount, 6);
        EXPECT_TRUE(results.visibleLights.lights.empty());
        EXPECT_EQ(VisibleIntermediates(results).size(), 0u) << "an empty intermediate list is culled as kind 3";
    }
}

TEST_F(CameraCullingTest, OnPreCullReachesTheScriptsAndTheManagedDelegatesOnce)
{
    using CameraTests::PreCullReceiver;
    int messages = 0;
    CullingScript::s_OnPreCull = [&] { ++messages; };
    PreCullReceiver::s_Cameras.clear();
    // The target is null because the receiving method is static. The handler is a static of the
    // managed camera class, so it would be called for any camera culled while it is set.
    ZelkoEngine::Camera::s_PreCullHandlers = static_cast<ZelkoEngine::Camera::CameraHandler*>(System::CreateManagedDelegateByName(
        &ZelkoEngine::Camera::CameraHandler::s_ManagedClass, nullptr, &PreCullReceiver::s_ManagedClass, "OnPreCull"));
    CullResults results;
    m_Camera->Cull(results);
    // Taken off before the checks, so that a failing assertion cannot leave the handler in place
    // for later tests.
    ZelkoEngine::Camera::s_PreCullHandlers = nullptr;
    EXPECT_EQ(messages, 1);
    ASSERT_EQ(PreCullReceiver::s_Cameras.size(), 1u);
    // The delegate receives the camera's managed wrapper, not the native camera. Both sides are
    // cast to the common base to compare identity.
    EXPECT_EQ(reinterpret_cast<ManagedObject*>(PreCullReceiver::s_Cameras[0]), reinterpret_cast<ManagedObject*>(GetOrCreateScriptingWrapper(m_Camera)));
}

TEST_F(CameraCullingTest, CullingItselfFromOnPreCullIsRefusedOnceWithTheMessage)
{
    CullResults inner;
    int calls = 0;
    CullingScript::s_OnPreCull = [&] {
        // Only the first message culls again, so the test ends even if the nested call were let
        // through.
        if (++calls == 1)
            m_Camera->Cull(inner);
    };
    LogCapture log;
    CullResults outer;
    m_Camera->Cull(outer);
    EXPECT_TRUE(outer.cullingDone);
    EXPECT_FALSE(inner.cullingDone);
    // The refused inner call must not leave the camera marked as culling, or each later cull would
    // be refused too.
    EXPECT_FALSE(m_Camera->IsCulling());
    ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
    EXPECT_EQ(log.Entries()[0].message, "Recursive culling with the same camera is not possible for camera with name 'Culler'.");
    EXPECT_EQ(log.Entries()[0].instanceID, m_Camera->GetInstanceID());
}

TEST_F(CameraCullingTest, CamerasThatAreNotCulled)
{
    LogCapture log;
    {
        // A zero-width viewport is no camera to render.
        m_Camera->SetNormalizedViewportRect(Rectf(0.2f, 0.0f, 0.0f, 1.0f));
        CullResults results;
        m_Camera->Cull(results);
        EXPECT_FALSE(results.cullingDone);
        // Back to the full screen, so that the cases below depend on the enabled state alone.
        m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    }
    // Disabled by a script in "OnPreCull": culled only with flag 0x1.
    CullingScript::s_OnPreCull = [&] { m_Camera->SetEnabled(false); };
    for (bool force : {false, true})
    {
        // The hook switched the camera off in the previous pass, so it has to be on again for the
        // message to reach the script.
        m_Camera->SetEnabled(true);
        CullResults results;
        CameraCullingRequest request;
        request.camera = m_Camera;
        request.cullingFlags = 0xC | (force ? kCullFlagForceEvenIfCameraIsNotActive : 0u);
        m_Camera->CustomCull(request, results, true);
        // Both passes send the message and end up with a disabled camera. Only the one with the
        // force flag goes on to cull.
        EXPECT_EQ(results.cullingDone, force);
        EXPECT_FALSE(m_Camera->IsCulling());
    }
    // Without the message the camera's state is not asked.
    CullResults results;
    CameraCullingRequest request;
    request.camera = m_Camera;
    // The camera is still disabled from the last pass, and no message is sent. The cull goes
    // ahead, so the enabled check belongs to the step that sends the message.
    m_Camera->CustomCull(request, results, false);
    EXPECT_TRUE(results.cullingDone);
    m_Camera->SetEnabled(true);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

// One set of boxes is culled twice, with planar and with spherical layer distances. The camera
// stands away from the origin, so a plane or distance measured from the world's origin would give
// other answers.
TEST_F(CameraCullingTest, NearAndFarPlanesComeFromThePositionAndLayerDistancesFromTheirMode)
{
    m_CameraObject->GetTransformPtr()->SetLocalPosition(Vector3f(5, 0, -50));
    float distances[32] = {};
    distances[1] = 20.0f;
    m_Camera->SetLayerCullDistances(distances);
    // The last two columns are the expected visibility in each mode. Boxes reach 0.5 each way, so
    // at the near plane a centre at -0.25 ends at 0.25, short of 0.3, while one at -0.15 ends at
    // 0.35 and touches. The off-axis box stands 9 to the side and 18.5 deep: its centre is about
    // 20.57 from the camera, beyond 20, yet only 18.5 along the axis.
    const struct
    {
        const char* what;
        float x;
        float depth; // along the view axis, from the camera
        int32_t layer;
        bool planar;
        bool spherical;
    } cases[] = {
        {"behind the near plane", 5, 0.3f - 0.55f, 0, false, false},
        {"touching past the near plane", 5, 0.3f - 0.45f, 0, true, true},
        {"inside the far plane", 5, kFar - 0.45f, 0, true, true},
        {"past the far plane", 5, kFar + 0.55f, 0, false, false},
        {"layer 1 inside 20", 5, 19.0f, 1, true, true},
        {"layer 1 past 20", 5, 21.0f, 1, false, false},
        {"layer 1 off axis: within 20 along the axis, not around the camera", 14, 18.5f, 1, true, false},
        {"layer 2 (distance 0) culled at the far plane", 5, kFar + 0.55f, 2, false, false},
        {"layer 2 (distance 0) inside the far plane", 5, kFar - 1.0f, 2, true, true},
    };
    // The set starts empty, so case i becomes visible index i, which the lookup below relies on.
    for (int i = 0; i < int(sizeof(cases) / sizeof(cases[0])); ++i)
        AddIntermediate(AABB(Vector3f(cases[i].x, 0, -50 + cases[i].depth), Vector3f(0.5f, 0.5f, 0.5f)), cases[i].layer);
    for (bool spherical : {false, true})
    {
        m_Camera->SetLayerCullSpherical(spherical);
        CullResults results;
        m_Camera->Cull(results);
        const SceneCullingParameters& parameters = results.sceneCullParameters;
        EXPECT_EQ(parameters.layerCullMode, spherical ? kLayerCullSpherical : kLayerCullPlanar);
        const std::vector<int32_t> visible = VisibleIntermediates(results);
        for (int i = 0; i < int(sizeof(cases) / sizeof(cases[0])); ++i)
        {
            const bool kept = std::find(visible.begin(), visible.end(), i) != visible.end();
            EXPECT_EQ(kept, spherical ? cases[i].spherical : cases[i].planar) << cases[i].what << (spherical ? ", spherical" : ", planar");
        }
    }
}

// Three renderers separate the two conditions: one has the script and is in view, one has it but
// stands behind the camera, and one is in view without it. Only the first may be called.
TEST_F(CameraCullingTest, OnWillRenderObjectReachesOnlyVisibleRenderersThatWantIt)
{
    CullingScript* seen = nullptr;
    CullingScript* hidden = nullptr;
    MeshRenderer* wants = AddMeshRenderer("wants", Vector3f(0, 0, 10), true, &seen);
    MeshRenderer* behind = AddMeshRenderer("behind", Vector3f(0, 0, -10), true, &hidden);
    MeshRenderer* plain = AddMeshRenderer("plain", Vector3f(1, 0, 10), false);
    // Fetched after the last renderer was added, since adding one may move the node array. A
    // renderer's scene handle is its index there.
    const SceneNode* nodes = GetRendererScene().GetNodes();
    EXPECT_NE(nodes[wants->GetSceneHandle()].flags & SceneNode::kHandlesWillRenderObject, 0u);
    EXPECT_EQ(nodes[plain->GetSceneHandle()].flags & SceneNode::kHandlesWillRenderObject, 0u);
    (void)behind;

    CullResults results;
    m_Camera->Cull(results);
    ASSERT_TRUE(results.cullingDone);
    EXPECT_EQ(seen->willRenderObject, 1);
    EXPECT_EQ(hidden->willRenderObject, 0);
    ASSERT_EQ(results.willRenderObjectRenderers.size(), 1u);
    EXPECT_EQ(results.willRenderObjectRenderers[0], static_cast<BaseRenderer*>(wants));
    // The camera's own object carries the same script, so a message sent to scripts in general,
    // and not through a visible renderer, would show up here.
    EXPECT_EQ(m_Script->willRenderObject, 0) << "the camera has no renderer";
}

namespace
{
// What a renderer type's will-render callback was called with. The view lives only during the
// call, so what the test reads of it is copied there.
struct Calls
{
    // The first argument points to an array of renderer pointers. Just its first entry is copied,
    // next to the count, which is enough for the single-renderer call the test makes.
    static void Record(const void* renderers, int count, void* view)
    {
        s_Seen.push_back(*static_cast<BaseRenderer* const*>(renderers));
        s_Counts.push_back(count);
        s_FarClips.push_back(static_cast<const CameraViewData*>(view)->farClip);
    }
    // The lists are static and outlive a test, so they are emptied before the callback is
    // registered.
    static void Reset()
    {
        s_Seen.clear();
        s_Counts.clear();
        s_FarClips.clear();
    }
    static inline std::vector<BaseRenderer*> s_Seen;
    static inline std::vector<int> s_Counts;
    static inline std::vector<float> s_FarClips;
};
}

TEST_F(CameraCullingTest, VisibleRenderersOfTypesWithAWillRenderCallbackAreListedByType)
{
    Calls::Reset();
    // The registration is global, so it is taken back at the end of the test; renderers of this
    // type in later tests would otherwise still call it.
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererTilemap].Register(&Calls::Record);
    PreparedTestRenderer& inside = AddIntermediate(AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)), 0);
    AddIntermediate(AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)), 0);
    // A type the six bits hold but no list has: culled and kept, never gathered.
    AddIntermediate(AABB(Vector3f(0, 0, 12), Vector3f(1, 1, 1)), 0, RendererType(40));
    CullResults results;
    m_Camera->Cull(results);
    // Index 1 is the box behind the camera. Index 2, with the type that has no list, counts as
    // visible all the same.
    EXPECT_EQ(VisibleIntermediates(results), (std::vector<int32_t>{0, 2}));
    ASSERT_EQ(results.willRenderRenderersPerType[kRendererTilemap].size(), 1u);
    EXPECT_EQ(results.willRenderRenderersPerType[kRendererTilemap][0], &inside);
    // Type 40 must not have slipped into another type's list, so the lists of all the other types
    // are checked to be empty.
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
    {
        if (type != kRendererTilemap)
        {
            EXPECT_TRUE(results.willRenderRenderersPerType[type].empty()) << type;
        }
    }

    // One renderer alone, with the view of the camera being rendered; none without one.
    inside.NotifyWillRender();
    // There is no current camera yet, so there is no view to pass and the callback is skipped.
    EXPECT_TRUE(Calls::s_Seen.empty());
    GetRenderManager().SetCurrentCamera(m_Camera);
    inside.NotifyWillRender();
    ASSERT_EQ(Calls::s_Seen.size(), 1u);
    EXPECT_EQ(Calls::s_Seen[0], &inside);
    EXPECT_EQ(Calls::s_Counts[0], 1);
    // Shows that the view handed over belongs to the camera just made current: its far distance is
    // the fixture's 100.
    EXPECT_EQ(Calls::s_FarClips[0], kFar);
    GetGlobalCallbacks().rendererTypeCallbacks[kRendererTilemap].Unregister(&Calls::Record);
}

namespace
{
// Time for the manager's clock, moved by the test alone, so the level selection does not depend on
// how fast the test runs.
double s_LODNow = 0.0;
double LODTestClock()
{
    return s_LODNow;
}
}

// A LOD group of size 2 whose level 0 ends at height 0.5 (relative distance 4) and level 1 at 0.1
// (20), in front of the camera's field of view of 60: at each distance only the renderers listed in
// the level a plain computation selects are visible, beside the renderer of no group.
TEST_F(CameraCullingTest, RenderersOfTheLevelsTheCameraDoesNotSelectAreNotVisible)
{
    // The manager is shared, so its bias and maximum level are kept and put back. A bias of 1 and
    // a maximum level of 0 leave the selection to the group's heights.
    LODGroupManager& manager = *GetLODGroupManagerPtr();
    const float bias = manager.GetLODBias();
    const int maximumLevel = manager.GetMaximumLODLevel();
    manager.SetLODBias(1.0f);
    manager.SetMaximumLODLevel(0);
    manager.SetClock(&LODTestClock);
    // Past the real clock, so that other tests' camera states timed by it are stale.
    s_LODNow = GetTimeSinceStartup() + 1000.0;
    manager.DiscardStaleCameraData();
    GameObject* owner = CreateGameObject("LOD group", true, "Transform", nullptr);
    m_Objects.push_back(owner);
    // A local object the manager knows about, so it must be removed there before the test returns.
    // The object that carries its transform is left to TearDown.
    LODGroup group;
    group.size = 2.0f;
    group.levels.push_back(LODGroup::Level{0.5f, 0.0f});
    group.levels.push_back(LODGroup::Level{0.1f, 0.0f});
    ASSERT_NE(manager.AddLODGroup(group, *owner->QueryComponent<Transform>()), 0u);

    // Masks of the listed renderers: level 0 only, level 1 only, both, and no group.
    const uint8_t masks[] = {1, 1, 2, 3, 2, 0};
    for (size_t i = 0; i < sizeof(masks); ++i)
    {
        AddIntermediate(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), 0);
        // Looked up again after each addition, because growing the vector may move the nodes.
        SceneNode& node = IntermediateRendererManager::GetIntermediateRenderers(m_Camera->GetInstanceID()).nodes.back();
        node.lodMask = masks[i];
        // The group index shares the flags word with other bits, so only its own bits are
        // replaced. 0 stands for no group, which is why the manager had to hand out another index
        // above.
        node.flags = (node.flags & ~SceneNode::kLODGroupIndexMask) | (masks[i] != 0 ? group.GetLODGroupIndex() : 0u);
    }
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
    // The relative distances are about 1.15, 4.62, 9.24 and 34.64, which select level 0, level 1,
    // level 1 and none. The expected indices are 0, 1, 3, 5, then twice 2, 3, 4, 5, then 5 alone.
    for (float distance : {1.0f, 4.0f, 8.0f, 30.0f})
    {
        s_LODNow += 1.0;
        owner->GetTransformPtr()->SetPosition(Vector3f(0, 0, distance));
        IntermediateRenderers& set = IntermediateRendererManager::GetIntermediateRenderers(m_Camera->GetInstanceID());
        // The intermediate boxes are not tied to the owner's transform, so they are moved by hand.
        // They stay within the frustum at each distance, which leaves the level as the only reason
        // to drop one.
        for (AABB& box : set.bounds)
            box = AABB(Vector3f(0, 0, distance), Vector3f(0.5f, 0.5f, 0.5f));
        CullResults results;
        m_Camera->Cull(results);
        // The level whose end lies beyond the relative distance; past the last level, none.
        const float relative = distance * 2.0f * tanHalf;
        // The value is a bit mask like the nodes' own: 1 for level 0, 2 for level 1. Dividing the
        // size 2 by the heights 0.5 and 0.1 gives the limits 4 and 20.
        const uint8_t active = relative < 2.0f / 0.5f ? 1 : (relative < 2.0f / 0.1f ? 2 : 0);
        std::vector<int32_t> expected;
        for (int32_t i = 0; i < int32_t(sizeof(masks)); ++i)
            if (masks[i] == 0 || (masks[i] & active) != 0)
                expected.push_back(i);
        EXPECT_EQ(VisibleIntermediates(results), expected) << "at " << distance << " m (relative " << relative << ")";
    }
    // The group leaves the manager while it still exists, and the camera's level data goes before
    // TearDown destroys the camera. The null clock takes the test's one out of use.
    manager.RemoveLODGroup(group);
    manager.RemoveCameraLODData(m_Camera->GetInstanceID());
    manager.SetClock(nullptr);
    manager.SetLODBias(bias);
    manager.SetMaximumLODLevel(maximumLevel);
}
