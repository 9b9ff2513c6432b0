// A culled camera rendered over the recording device: the script messages in their order and the
// render flags that silence them, the refusals (recursion, a camera made invalid in
// "OnPreRender", a result that was never culled), the per-camera built-in constants of
// perspective, orthographic and reversed-depth devices, the clears by clear flags, the depth
// textures each path asks for, the first camera of an intermediate stack keeping what its target
// held, a script's render with the device state kept around it, the camera's shadow-map cache
// handed to its render loop and emptied with the render's textures, and the render manager's
// frame loops over off-screen and on-screen cameras.
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Billboard/BillboardRenderer.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace CameraRenderTests
{
// Logs "<game object>.<message>" for each camera message it hears and runs the test's hook.
struct RenderProbe : ZelkoEngine::MonoBehaviour
{
    static std::vector<std::string> s_Log;
    static std::function<void(::MonoBehaviour& self, const std::string& message)> s_Hook;

    void Hear(const char* message)
    {
        ::MonoBehaviour& self = *static_cast<::MonoBehaviour*>(GetNativePointer());
        s_Log.push_back(std::string(self.GetGameObject().GetName()) + "." + message);
        if (s_Hook)
            s_Hook(self, message);
    }
    void OnPreCull() { Hear("OnPreCull"); }
    void OnPreRender() { Hear("OnPreRender"); }
    void OnPostRender() { Hear("OnPostRender"); }
    void OnRenderObject() { Hear("OnRenderObject"); }
    ZELKO_MANAGED_CLASS();
};
std::vector<std::string> RenderProbe::s_Log;
std::function<void(::MonoBehaviour&, const std::string&)> RenderProbe::s_Hook;
}

ZELKO_BEGIN_MANAGED_CLASS(CameraRenderTests::RenderProbe, "Assembly-CSharp.dll", "CameraRenderTests", "RenderProbe",
                          ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnPreCull, kManagedMethodPrivate)
    ZELKO_METHOD(OnPreRender, kManagedMethodPrivate)
    ZELKO_METHOD(OnPostRender, kManagedMethodPrivate)
    ZELKO_METHOD(OnRenderObject, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
using CameraRenderTests::RenderProbe;

class CameraRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsCaps& caps = m_Caps.Caps();
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        caps.hasDepthTextures = true;
        caps.hasSampleableDepthBuffer = true;
        caps.hasDeferredShading = true;
        caps.hasPrePassRenderLoop = true;
        caps.usesReversedDepth = false;
        caps.hasScissoredClear = true;
        caps.graphicsTier = 1;
        RenderSurfaceBase color = {};
        color.isColor = 1;
        color.samples = 1;
        color.width = 640;
        color.height = 480;
        RenderSurfaceBase depth = color;
        depth.isColor = 0;
        m_Device.SetBackBufferSurfaces(&color, &depth);
        m_ScreenWidth = GetScreenManagerPtr()->GetWidth();
        m_ScreenHeight = GetScreenManagerPtr()->GetHeight();
        GetScreenManagerPtr()->SetRenderingSize(640, 480);
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        RenderProbe::s_Log.clear();
        RenderProbe::s_Hook = nullptr;
        RenderManager& manager = GetRenderManager();
        manager.SetCurrentCamera(nullptr);
        manager.SetCurrentCameraStack(nullptr);
        // An intermediate stack ends with a copy through the data's copy shader.
        m_Device.SetCreatesRecordedPrograms(true);
        ImageFilters::CleanupBlitMaterials();
        m_Copy = CreateShaderWithPasses("Hidden/BlitCopy", 1, {"_MainTex"});
    }
    void TearDown() override
    {
        RenderProbe::s_Hook = nullptr;
        RenderManager& manager = GetRenderManager();
        manager.SetInsideRenderOrCull(false);
        manager.SetCurrentCamera(nullptr);
        manager.SetCurrentCameraStack(nullptr);
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        manager.ApplyPendingCameraChanges();
        RenderTexture::SetBackBufferActive();
        GetRenderBufferManager().Cleanup();
        for (RenderTexture* texture : m_Textures)
            DestroyObjectImmediately(texture);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
        GetScreenManagerPtr()->SetRenderingSize(m_ScreenWidth, m_ScreenHeight);
        if (Material* copy = ImageFilters::GetBlitMaterial(ImageFilters::kBlitCopy))
            DestroyObjectImmediately(copy);
        ImageFilters::CleanupBlitMaterials();
        DestroyObjectImmediately(m_Copy);
    }

    // An active camera at the origin looking down -z, with a probe script.
    Camera* Make(const char* name, float depth = 0.0f, RenderTexture* target = nullptr)
    {
        GameObject* object = CreateGameObject(name, false, "Transform", "Camera", nullptr);
        m_Objects.push_back(object);
        AddScriptBehaviour(*object, &RenderProbe::s_ManagedClass);
        Camera* camera = object->QueryComponent<Camera>();
        camera->SetDepth(depth);
        camera->SetRenderingPath(1);
        if (target != nullptr)
            camera->SetTargetTexture(target);
        object->Activate();
        return camera;
    }
    RenderTexture* Texture(int width = 64, int height = 32)
    {
        RenderTexture* texture = CreateObject<RenderTexture>();
        RenderTextureDescriptor desc;
        desc.width = width;
        desc.height = height;
        desc.colorFormat = kRTFormatARGB32;
        texture->SetRenderTextureDesc(desc);
        m_Textures.push_back(texture);
        return texture;
    }
    // Culls and renders one camera as the frame loop does.
    void CullAndRender(Camera& camera, uint32_t flags = Camera::kRenderFlagSetViewport)
    {
        CullResults results;
        camera.Cull(results);
        camera.Render(results, GetGlobalShaderContext(), flags, nullptr);
    }
    Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, index)) << name;
        return index >= 0 ? m_Device.GetBuiltinParamValues().vectors[index] : Vector4f(NAN, NAN, NAN, NAN);
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_DeviceScope{m_Device};
    ManagerScope<GraphicsSettings> m_Graphics{kGraphicsSettingsSlot};
    ManagerScope<QualitySettings> m_Quality{kQualitySettingsSlot};
    Shader* m_Copy = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<RenderTexture*> m_Textures;
    bool m_HadRegistry = false;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
};

bool Near(const Vector4f& a, const Vector4f& b)
{
    auto close = [](float x, float y) { return std::fabs(x - y) <= 1e-4f * std::max(1.0f, std::fabs(y)); };
    return close(a.x, b.x) && close(a.y, b.y) && close(a.z, b.z) && close(a.w, b.w);
}

std::string Text(const Vector4f& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ", " + std::to_string(v.w) + ")";
}
}

TEST_F(CameraRenderTest, MessagesArriveInOrderAndFlag0x40SilencesOnlyThePreAndPostRenderMessages)
{
    Camera* camera = Make("Cam");
    GameObject* other = CreateGameObject("Other", false, "Transform", nullptr);
    m_Objects.push_back(other);
    AddScriptBehaviour(*other, &RenderProbe::s_ManagedClass);
    other->Activate();

    CullAndRender(*camera);
    EXPECT_EQ(RenderProbe::s_Log,
              (std::vector<std::string>{"Cam.OnPreCull", "Cam.OnPreRender", "Cam.OnPostRender", "Cam.OnRenderObject", "Other.OnRenderObject"}));
    EXPECT_EQ(m_Device.CountCalls("Clear"), 1) << m_Device.CallsText();

    RenderProbe::s_Log.clear();
    CullAndRender(*camera, Camera::kRenderFlagSetViewport | Camera::kRenderFlagNoScriptMessages);
    EXPECT_EQ(RenderProbe::s_Log, (std::vector<std::string>{"Cam.OnPreCull", "Cam.OnRenderObject", "Other.OnRenderObject"}));

    // A disabled script leaves the render-object list; the camera's own still hears it.
    other->QueryComponent<MonoBehaviour>()->SetEnabled(false);
    RenderProbe::s_Log.clear();
    CullAndRender(*camera);
    EXPECT_EQ(RenderProbe::s_Log.back(), "Cam.OnRenderObject");
    EXPECT_EQ(RenderProbe::s_Log.size(), 4u);
}

TEST_F(CameraRenderTest, RefusalsRenderNothing)
{
    Camera* camera = Make("Cam");
    {
        SCOPED_TRACE("a result that was never culled");
        LogCapture log;
        CullResults results;
        camera->Render(results, GetGlobalShaderContext(), Camera::kRenderFlagSetViewport, nullptr);
        EXPECT_TRUE(RenderProbe::s_Log.empty());
        EXPECT_EQ(m_Device.CountCalls("Clear"), 0);
        EXPECT_TRUE(log.Entries().empty()) << log.Text();
    }
    {
        SCOPED_TRACE("a camera made invalid in OnPreRender");
        RenderProbe::s_Hook = [camera](MonoBehaviour&, const std::string& message) {
            if (message == "OnPreRender")
                camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
        };
        LogCapture log;
        CullAndRender(*camera);
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{"After executing OnPreRender callback, Camera 'Cam' is no longer valid to use for rendering."}));
        EXPECT_EQ(RenderProbe::s_Log, (std::vector<std::string>{"Cam.OnPreCull", "Cam.OnPreRender"}));
        EXPECT_EQ(m_Device.CountCalls("Clear"), 0);
        EXPECT_FALSE(camera->IsRendering()) << "the guard is cleared";
        camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    }
    {
        SCOPED_TRACE("a script rendering the camera from its own OnPreRender");
        RenderProbe::s_Log.clear();
        RenderProbe::s_Hook = [camera](MonoBehaviour&, const std::string& message) {
            if (message == "OnPreRender" && camera->IsRendering())
                camera->RenderFromManagedCall();
        };
        LogCapture log;
        CullAndRender(*camera);
        ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
        EXPECT_EQ(log.Entries()[0].message,
                  "Attempting to render from camera 'Cam' that is currently being used to render. Create a copy of the camera "
                  "(Camera.CopyFrom) if you wish to do this.");
        EXPECT_EQ(RenderProbe::s_Log.back(), "Cam.OnRenderObject") << "the outer render completes";
        EXPECT_EQ(m_Device.CountCalls("Clear"), 1);
    }
}

TEST_F(CameraRenderTest, BuiltinConstantsOfPerspectiveOrthographicAndReversedDepthDevices)
{
    Camera* camera = Make("Cam");
    camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    const Vector2f size = camera->GetRenderTargetSize();
    const float w = size.x, h = size.y;
    struct Case
    {
        const char* what;
        bool orthographic;
        bool reversed;
        float nearPlane, farPlane;
        Vector4f zBuffer;
    };
    const Case cases[] = {
        {"perspective", false, false, 0.5f, 100.0f, Vector4f(1 - 200.0f, 200.0f, (1 - 200.0f) / 100.0f, 2.0f)},
        {"reversed depth", false, true, 0.5f, 100.0f, Vector4f(-1 + 200.0f, 1.0f, (-1 + 200.0f) / 100.0f, 0.01f)},
        {"orthographic", true, false, 1.0f, 50.0f, Vector4f(1 - 50.0f, 50.0f, (1 - 50.0f) / 50.0f, 1.0f)},
        // A near plane of 0 takes its reciprocal as 1, so far / near is far and nothing is infinite.
        {"orthographic at near 0", true, false, 0.0f, 10.0f, Vector4f(1 - 10.0f, 10.0f, (1 - 10.0f) / 10.0f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Caps.Caps().usesReversedDepth = c.reversed;
        camera->SetOrthographic(c.orthographic);
        camera->SetOrthographicSize(4.0f);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetupRender(GetGlobalShaderContext(), camera->GetRenderMatrices(), Camera::kRenderFlagSetViewport);

        EXPECT_TRUE(Near(Builtin("_WorldSpaceCameraPos"), Vector4f(1, 2, 3, 0))) << Text(Builtin("_WorldSpaceCameraPos"));
        EXPECT_TRUE(Near(Builtin("_ProjectionParams"), Vector4f(1, c.nearPlane, c.farPlane, 1 / c.farPlane)))
            << Text(Builtin("_ProjectionParams"));
        EXPECT_TRUE(Near(Builtin("_ScreenParams"), Vector4f(w, h, 1 + 1 / w, 1 + 1 / h))) << Text(Builtin("_ScreenParams"));
        EXPECT_TRUE(Near(Builtin("_ZBufferParams"), c.zBuffer)) << Text(Builtin("_ZBufferParams"));
        const Vector4f ortho = Builtin("zelko_OrthoParams");
        EXPECT_TRUE(Near(ortho, Vector4f(4 * camera->GetAspect(), 4, 0, c.orthographic ? 1.0f : 0.0f))) << Text(ortho);
        for (float value : {ortho.x, Builtin("_ZBufferParams").x, Builtin("_ZBufferParams").w})
            EXPECT_TRUE(std::isfinite(value));

        // The camera looks down +z: a point halfway along its view is inside every clip plane, a
        // point behind the camera outside the near plane.
        const Vector3f inside(1, 2, 3 + (c.nearPlane + c.farPlane) / 2);
        for (int i = 0; i < kPlaneFrustumNum; ++i)
        {
            const Vector4f plane = Builtin(("zelko_CameraWorldClipPlanes" + std::to_string(i)).c_str());
            EXPECT_GT(plane.x * inside.x + plane.y * inside.y + plane.z * inside.z + plane.w, 0.0f) << "plane " << i;
        }
        const Vector4f nearPlane = Builtin("zelko_CameraWorldClipPlanes4");
        const Vector3f behind(1, 2, 3 - 5);
        EXPECT_LT(nearPlane.x * behind.x + nearPlane.y * behind.y + nearPlane.z * behind.z + nearPlane.w, 0.0f);
        EXPECT_EQ(m_Device.GetViewport().width, int(w));
    }
}

TEST_F(CameraRenderTest, ClearFlagsChooseTheClearedBuffersWithinTheViewport)
{
    Camera* camera = Make("Cam");
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    const Rectf rect = RoundRectToPixels(camera->GetScreenViewportRect());
    struct Case
    {
        int clearFlags;
        bool colorOnly;
        int bits;  // -1: no clear
    };
    const Case cases[] = {{1, false, 7}, {2, false, 7}, {3, false, 6}, {4, false, -1}, {2, true, 1}, {3, true, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("clear flags " + std::to_string(c.clearFlags) + (c.colorOnly ? " colour only" : ""));
        camera->SetClearFlags(c.clearFlags);
        camera->SetupRender(GetGlobalShaderContext(), camera->GetRenderMatrices(), Camera::kRenderFlagSetViewport);
        m_Device.ClearRecords();
        camera->ClearTarget(c.colorOnly);
        const std::vector<RecordingGfxDevice::Call>& calls = m_Device.GetCalls();
        std::string scissor, clear;
        for (const RecordingGfxDevice::Call& call : calls)
        {
            if (call.name == "SetScissorRect" && clear.empty())
                scissor = call.args;
            if (call.name == "Clear")
                clear = call.args;
        }
        if (c.bits < 0)
        {
            EXPECT_TRUE(clear.empty()) << clear;
        }
        else
        {
            EXPECT_EQ(clear.substr(0, clear.find(',')), std::to_string(c.bits));
            EXPECT_NE(clear.find("0.25, 0.5, 0.75, 1"), std::string::npos) << clear;
            EXPECT_NE(scissor.find(std::to_string(int(rect.x))), std::string::npos) << scissor;
            EXPECT_NE(scissor.find(std::to_string(int(rect.width))), std::string::npos) << scissor;
        }
        EXPECT_FALSE(m_Device.IsScissorEnabled());
    }
}

TEST_F(CameraRenderTest, DepthTexturesFollowTheModeThePathAndTheDevice)
{
    Camera* camera = Make("Cam");
    struct Case
    {
        const char* what;
        int path;
        uint32_t mode;
        bool depthTextures;
        bool sampleableDepth;
        std::vector<std::string> textures;
    };
    const Case cases[] = {
        {"forward without a mode", 1, 0, true, true, {}},
        {"forward depth", 1, 1, true, true, {"Camera DepthTexture"}},
        {"forward depth and normals", 1, 3, true, true, {"Camera DepthTexture", "Camera DepthNormalsTexture"}},
        {"forward without depth textures on the device", 1, 1, false, true, {}},
        {"deferred reads the G-buffer depth", 3, 3, true, true, {}},
        {"deferred without a sampleable depth buffer", 3, 2, true, false, {"Camera DepthTexture"}},
    };
    std::vector<std::string> names;
    RenderProbe::s_Hook = [camera, &names](MonoBehaviour&, const std::string& message) {
        if (message != "OnPostRender")
            return;
        for (RenderTexture* texture : {camera->GetDepthTexture(), camera->GetDepthNormalsTexture()})
            if (texture != nullptr)
                names.push_back(texture->GetName());
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Caps.Caps().hasDepthTextures = c.depthTextures;
        m_Caps.Caps().hasSampleableDepthBuffer = c.sampleableDepth;
        camera->SetRenderingPath(c.path);
        camera->SetDepthTextureMode(c.mode);
        m_Device.ClearRecords();
        names.clear();
        CullAndRender(*camera);
        EXPECT_EQ(names, c.textures);
        // Each texture is cleared before the camera's own clear, which comes last.
        const std::vector<RecordingGfxDevice::Call> clears = m_Device.FindCalls("Clear");
        EXPECT_EQ(clears.size(), c.textures.size() + 1);
        EXPECT_EQ(camera->GetDepthTexture(), nullptr) << "released at the end of the render";
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
    }
}

// A forward camera without a depth texture mode renders one for a shadowed directional light
// exactly when its shadows can be collected in screen space: the tier's cascades, the collector's
// slot, shadows built, the device able to, and a shadow distance.
TEST_F(CameraRenderTest, AShadowedSunGetsADepthTextureOnlyWhenItsShadowsCanBeCollected)
{
    ManagerScope<BuildSettings> build{kBuildSettingsSlot};
    Camera* camera = Make("Cam");
    GameObject* sun = CreateGameObject("Sun", false, "Transform", "Light", nullptr);
    m_Objects.push_back(sun);
    sun->QueryComponent<Light>()->SetLightType(1);
    sun->QueryComponent<Light>()->SetShadows(1);
    sun->Activate();
    struct Case
    {
        const char* what;
        bool tierCascades;
        int32_t slotMode;
        bool hasShadows;
        bool deviceCollects;
        float shadowDistance;
        bool expected;
    };
    const Case cases[] = {
        {"all on", true, 1, true, true, 40.0f, true},
        {"tier without cascades", false, 1, true, true, 40.0f, false},
        {"collector slot off", true, 0, true, true, 40.0f, false},
        {"shadows not built", true, 1, false, true, 40.0f, false},
        {"device cannot collect", true, 1, true, false, 40.0f, false},
        {"no shadow distance", true, 1, true, true, 0.0f, false},
    };
    std::vector<std::string> names;
    RenderProbe::s_Hook = [camera, &names](MonoBehaviour&, const std::string& message) {
        if (message == "OnPostRender" && camera->GetDepthTexture() != nullptr)
            names.push_back(camera->GetDepthTexture()->GetName());
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TierGraphicsSettings tier = GetGraphicsSettingsPtr()->GetTierSettings(1);
        tier.useCascadedShadowMaps = c.tierCascades;
        GetGraphicsSettingsPtr()->SetTierSettings(1, tier);
        BuiltinShaderSettings slot;
        slot.m_Mode = c.slotMode;
        GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(3, slot);
        FindBuildSettings()->hasShadows = c.hasShadows;
        m_Caps.Caps().hasScreenSpaceShadowDepthTexture = m_Caps.Caps().hasScreenSpaceShadowCompare =
            m_Caps.Caps().hasScreenSpaceShadowTarget = c.deviceCollects;
        QualitySettings& quality = *GetQualitySettingsPtr();
        quality.GetLevels()[size_t(quality.GetCurrentIndex())].shadows = 1;
        quality.GetLevels()[size_t(quality.GetCurrentIndex())].shadowDistance = c.shadowDistance;
        names.clear();
        CullAndRender(*camera);
        EXPECT_EQ(names, c.expected ? std::vector<std::string>{"Camera DepthTexture"} : std::vector<std::string>{});
    }
}

// The render loop stores its shadow maps in the camera's own cache; the end of the render gives
// them back to the pool with the depth textures, and the cache starts the next render empty.
TEST_F(CameraRenderTest, TheCamerasShadowMapCacheServesItsRenderLoopAndIsEmptiedWithTheRendersTextures)
{
    Camera* camera = Make("Cam");
    ShadowMapCache* cache = camera->GetShadowMapCache();
    ASSERT_NE(cache, nullptr);
    const ShadowMapCache* seenByLoop = nullptr;
    size_t storedDuringRender = 0;
    RenderProbe::s_Hook = [&](MonoBehaviour&, const std::string& message) {
        if (message != "OnPostRender")
            return;
        const RenderLoopContext* context = camera->GetRenderLoop().context;
        seenByLoop = context != nullptr ? context->shadowMapCache : nullptr;
        // What a shadowed light's pass leaves: two lights' maps, one light offered a second map.
        RenderBufferManager& pool = GetRenderBufferManager();
        for (int32_t light : {7, 9})
        {
            CachedShadowMap record;
            record.shadowMap = pool.GetTempBuffer(32, 32, 2, 0, 1, 0, 1, 0);
            EXPECT_TRUE(cache->Store(record, light));
        }
        CachedShadowMap again;
        again.shadowMap = pool.GetTempBuffer(32, 32, 2, 0, 1, 0, 1, 0);
        if (!cache->Store(again, 7))
            pool.ReleaseTempBuffer(again.shadowMap);
        storedDuringRender = cache->GetCount();
    };
    for (int render = 0; render < 2; ++render)
    {
        SCOPED_TRACE(render);
        CullAndRender(*camera);
        EXPECT_EQ(seenByLoop, cache);
        EXPECT_EQ(storedDuringRender, 2u);
        EXPECT_EQ(cache->GetCount(), 0u);
        EXPECT_EQ(cache->Find(7), nullptr);
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u) << "every cached map is back in the pool";
        EXPECT_EQ(camera->GetShadowMapCache(), cache) << "one cache for the camera's life";
    }
}

TEST_F(CameraRenderTest, TheFirstCameraOfAnIntermediateStackKeepsWhatTheTargetHeldForClearFlags3And4)
{
    RenderTexture* target = Texture();
    struct Case
    {
        const char* what;
        bool ownTarget;
        bool forceIntoRenderTexture;
        int clearFlags;
        int targetMode;
        int grabs;
        int depthClears;
    };
    const Case cases[] = {
        {"intermediate, clear depth", false, true, 3, CameraStackRenderingState::kTargetIntermediate, 1, 0},
        {"intermediate, clear nothing", false, true, 4, CameraStackRenderingState::kTargetIntermediate, 1, 1},
        {"intermediate, solid colour", false, true, 2, CameraStackRenderingState::kTargetIntermediate, 0, 0},
        {"the stack's own texture", true, false, 3, CameraStackRenderingState::kTargetStackTexture, 0, 0},
        {"the back buffer", false, false, 4, CameraStackRenderingState::kTargetBackBuffer, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Camera* camera = Make(c.what, 0.0f, c.ownTarget ? target : nullptr);
        camera->SetHDR(false);
        camera->SetForceIntoRenderTexture(c.forceIntoRenderTexture);
        camera->SetClearFlags(c.clearFlags);
        std::vector<CameraStack> stacks;
        RenderManager::BuildCameraStacks(RenderManager::CameraList{camera->GetInstanceID()}, stacks);
        ASSERT_EQ(stacks.size(), 1u);
        CameraStackRenderingState state;
        state.BeginStack(stacks[0], true);
        state.SetCurrentCamera(camera);
        GetRenderManager().SetCurrentCamera(camera);
        GetRenderManager().SetCurrentCameraStack(&state);
        EXPECT_EQ(state.GetTargetMode(), c.targetMode);
        m_Device.ClearRecords();
        CullAndRender(*camera);
        EXPECT_EQ(m_Device.CountCalls("GrabIntoRenderTexture"), c.grabs) << m_Device.CallsText();
        int depthClears = 0;
        for (const RecordingGfxDevice::Call& call : m_Device.FindCalls("Clear"))
            depthClears += call.args.rfind("6,", 0) == 0 ? 1 : 0;
        EXPECT_EQ(depthClears, c.depthClears + (c.clearFlags == 3 ? 1 : 0)) << "clear flags 3 clear depth in the loop";
        GetRenderManager().SetCurrentCameraStack(nullptr);
        RenderTexture::SetBackBufferActive();
        state.ReleaseTextures();
        camera->SetEnabled(false);
    }
}

TEST_F(CameraRenderTest, AScriptRenderPutsTheDeviceStateBack)
{
    Camera* camera = Make("Cam");
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    Matrix4x4f view, projection;
    view.SetTranslate(Vector3f(7, 8, 9));
    projection.SetOrtho(0, 10, 0, 20, -1, 1);
    m_Device.SetViewMatrix(view);
    m_Device.SetProjectionMatrix(projection);
    m_Device.SetViewport(GfxDisplayRect{1, 2, 30, 40});
    m_Device.SetScissorRect(GfxDisplayRect{3, 4, 5, 6});
    RenderManager& manager = GetRenderManager();
    manager.SetCurrentCamera(nullptr);

    // The managed Camera.Render() of a script.
    RegisterAllInternalCalls();
    auto* managed = static_cast<ZelkoEngine::Camera*>(GetOrCreateScriptingWrapper(camera));
    ASSERT_NE(managed, nullptr);
    managed->Render();
    EXPECT_EQ(RenderProbe::s_Log, (std::vector<std::string>{"Cam.OnPreCull", "Cam.OnPreRender", "Cam.OnPostRender", "Cam.OnRenderObject"}));
    EXPECT_EQ(m_Device.CountCalls("Clear"), 1);
    EXPECT_EQ(m_Device.GetViewport().x, 1);
    EXPECT_EQ(m_Device.GetViewport().width, 30);
    EXPECT_TRUE(m_Device.IsScissorEnabled());
    EXPECT_EQ(m_Device.GetScissorRect().width, 5);
    EXPECT_EQ(std::memcmp(m_Device.GetViewMatrix().GetPtr(), view.GetPtr(), sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(std::memcmp(m_Device.GetProjectionMatrix().GetPtr(), projection.GetPtr(), sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
    EXPECT_EQ(manager.GetCurrentCameraStack(), nullptr);
    EXPECT_FALSE(camera->IsRenderingFromScript());

    // A disabled camera renders from a script too.
    camera->SetEnabled(false);
    RenderProbe::s_Log.clear();
    managed->Render();
    EXPECT_EQ(m_Device.CountCalls("Clear"), 2);
}

TEST_F(CameraRenderTest, FrameLoopsRenderOffscreenFirstThenByDepthWithChangesFromTheNextFrame)
{
    Camera* offscreen = Make("Off", 5.0f, Texture());
    Camera* front = Make("Front", 0.0f);
    Camera* back = Make("Back", -1.0f);
    Camera* late = Make("Late", -2.0f);
    late->SetEnabled(false);
    RenderManager& manager = GetRenderManager();
    auto frame = [&manager] {
        RenderProbe::s_Log.clear();
        manager.RenderOffscreenCameras();
        manager.RenderOnscreenCameras(0, nullptr);
        std::vector<std::string> rendered;
        for (const std::string& entry : RenderProbe::s_Log)
            if (entry.size() > 12 && entry.compare(entry.size() - 12, 12, ".OnPreRender") == 0)
                rendered.push_back(entry.substr(0, entry.size() - 12));
        return rendered;
    };
    EXPECT_EQ(frame(), (std::vector<std::string>{"Off", "Back", "Front"}));

    // "Front" is disabled by its own "OnPreCull"; "Late" is enabled while the cameras render.
    RenderProbe::s_Hook = [&](MonoBehaviour& self, const std::string& message) {
        if (message != "OnPreCull")
            return;
        if (&self.GetGameObject() == &front->GetGameObject())
            front->SetEnabled(false);
        if (&self.GetGameObject() == &back->GetGameObject())
            late->SetEnabled(true);
    };
    EXPECT_EQ(frame(), (std::vector<std::string>{"Off", "Back"}));
    RenderProbe::s_Hook = nullptr;
    EXPECT_EQ(frame(), (std::vector<std::string>{"Off", "Late", "Back"}));
    EXPECT_FALSE(manager.IsInsideRenderOrCull());
    EXPECT_EQ(manager.GetCurrentCameraStack(), nullptr);
    (void)offscreen;
}

namespace
{
bool KeywordOn(const char* name)
{
    return GetGlobalShaderContext().m_Keywords.IsEnabled(GetShaderKeywordIndex(name));
}

void SetGlobalKeyword(const char* name, bool on)
{
    ShaderKeywordSet& keywords = GetGlobalShaderContext().m_Keywords;
    if (on)
        keywords.Enable(GetShaderKeywordIndex(name));
    else
        keywords.Disable(GetShaderKeywordIndex(name));
}
}

TEST(BillboardParams, TheVectorsFollowTheViewAndTheKeywordTheSwitch)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // Looking straight down: the view's z row is the up axis, and the x row stands unnormalised.
    Matrix4x4f down;
    down.SetIdentity();
    down.Get(0, 0) = 2.0f;
    down.Get(1, 1) = 0.0f;
    down.Get(1, 2) = -1.0f;
    down.Get(2, 1) = 1.0f;
    down.Get(2, 2) = 0.0f;
    const struct
    {
        const char* what;
        const Matrix4x4f& view;
        bool faceCamera;
        Vector3f tangent, normal;
        float angle;
    } cases[] = {
        {"identity view", identity, false, Vector3f(-1, 0, 0), Vector3f(0, 0, 1), 1.5707964f},
        {"looking straight down", down, true, Vector3f(2, 0, 0), Vector3f(0, 0, -1), 4.712389f},
    };
    const int keyword = GetShaderKeywordIndex("BILLBOARD_FACE_CAMERA_POS");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderKeywordSet keywords;
        if (!c.faceCamera)
            keywords.Enable(keyword);
        BuiltinShaderParamValues values;
        values.dirty = 0;
        const float angle = SetBillboardParams(keywords, values, c.faceCamera, c.view, Vector3f(4, 5, 6));
        EXPECT_NEAR(angle, c.angle, 1e-5f);
        EXPECT_EQ(keywords.IsEnabled(keyword), c.faceCamera);
        EXPECT_EQ(values.dirty, 1);
        int tangent = -1, normal = -1, params = -1;
        ASSERT_TRUE(FindBuiltinVector("zelko_BillboardTangent", tangent) && FindBuiltinVector("zelko_BillboardNormal", normal) &&
                    FindBuiltinVector("zelko_BillboardCameraParams", params));
        EXPECT_TRUE(Near(values.vectors[tangent], Vector4f(c.tangent.x, c.tangent.y, c.tangent.z, 0))) << Text(values.vectors[tangent]);
        EXPECT_TRUE(Near(values.vectors[normal], Vector4f(c.normal.x, c.normal.y, c.normal.z, 0))) << Text(values.vectors[normal]);
        EXPECT_TRUE(Near(values.vectors[params], Vector4f(4, 5, 6, c.angle))) << Text(values.vectors[params]);
    }
}

TEST_F(CameraRenderTest, TheMatricesSetTheBillboardVectorsAndAReflectionMirrorsTheClipPlanes)
{
    Camera* camera = Make("Cam");
    camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    m_Quality->GetLevels()[size_t(m_Quality->GetCurrentIndex())].billboardsFaceCameraPosition = true;
    camera->SetupRender(GetGlobalShaderContext(), camera->GetRenderMatrices(), Camera::kRenderFlagSetViewport);
    // The camera's view looks down +z with its z row flipped: the billboards' tangent is +x.
    EXPECT_TRUE(Near(Builtin("zelko_BillboardTangent"), Vector4f(1, 0, 0, 0))) << Text(Builtin("zelko_BillboardTangent"));
    EXPECT_TRUE(Near(Builtin("zelko_BillboardNormal"), Vector4f(0, 0, -1, 0))) << Text(Builtin("zelko_BillboardNormal"));
    EXPECT_TRUE(Near(Builtin("zelko_BillboardCameraParams"), Vector4f(1, 2, 3, 4.712389f))) << Text(Builtin("zelko_BillboardCameraParams"));
    EXPECT_TRUE(KeywordOn("BILLBOARD_FACE_CAMERA_POS"));
    m_Quality->GetLevels()[size_t(m_Quality->GetCurrentIndex())].billboardsFaceCameraPosition = false;

    // Mirrored in y = 0, the clip planes hold the mirror image of a point in the camera's view
    // (y 6 at distance 10, inside the 60 degree view) and no longer the point itself.
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(1, -1, 1));
    ShaderPropertySheet& global = GetGlobalShaderContext().m_Properties;
    const FastPropertyName reflection(FastPropertyName::Make("_Reflection"));
    global.SetMatrix(reflection, mirror, 0);
    camera->SetupRender(GetGlobalShaderContext(), camera->GetRenderMatrices(), Camera::kRenderFlagSetViewport);
    Matrix4x4f identity;
    identity.SetIdentity();
    global.SetMatrix(reflection, identity, 0);
    EXPECT_FALSE(KeywordOn("BILLBOARD_FACE_CAMERA_POS"));
    auto insideAll = [&](const Vector3f& p) {
        for (int i = 0; i < kPlaneFrustumNum; ++i)
        {
            const Vector4f plane = Builtin(("zelko_CameraWorldClipPlanes" + std::to_string(i)).c_str());
            if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w <= 0.0f)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(insideAll(Vector3f(1, -6, 13)));
    EXPECT_FALSE(insideAll(Vector3f(1, 6, 13)));
}

TEST_F(CameraRenderTest, RenderCallbacksRunAtTheEventsOfTheirKindBeforeTheCommandBuffers)
{
    Camera* camera = Make("Cam");
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    const Camera::RenderCallback record = [](Camera& c, void* data) {
        s_Calls.push_back(std::string(c.GetGameObject().GetName()) + ":" + static_cast<const char*>(data));
    };
    // Removes itself while the callbacks run: the run goes on over the entries it started with.
    static Camera::RenderCallback s_Once = nullptr;
    s_Once = [](Camera& c, void* data) {
        s_Calls.push_back(static_cast<const char*>(data));
        c.RemoveRenderCallback(s_Once, data);
    };
    const Camera::RenderCallback once = s_Once;
    char zero[] = "kind 0", one[] = "kind 1", two[] = "kind 2", twoAgain[] = "kind 2 again", other[] = "kind 7";
    camera->AddRenderCallback(record, two, 2);
    camera->AddRenderCallback(record, zero, 0);
    camera->AddRenderCallback(record, one, 1);
    camera->AddRenderCallback(record, twoAgain, 2);
    camera->AddRenderCallback(record, other, 7);
    camera->AddRenderCallback(once, zero, 0);
    camera->AddRenderCallback(nullptr, one, 1);
    const struct
    {
        int cameraEvent;
        std::vector<std::string> calls;
    } cases[] = {
        {16, {"Cam:kind 0", "kind 0"}}, {10, {"Cam:kind 1"}}, {17, {"Cam:kind 2", "Cam:kind 2 again"}}, {18, {}}, {0, {}}, {25, {}},
    };
    for (const auto& c : cases)
    {
        s_Calls.clear();
        camera->InvokeCommandBuffers(c.cameraEvent);
        EXPECT_EQ(s_Calls, c.calls) << "event " << c.cameraEvent;
    }
    camera->RemoveRenderCallback(record, two);
    s_Calls.clear();
    camera->InvokeCommandBuffers(17);
    camera->InvokeCommandBuffers(16);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Cam:kind 2 again", "Cam:kind 0"}));
}

TEST_F(CameraRenderTest, StereoRenderFlagsSwitchTheDeviceModeAndTheirKeywordForTheirSpanOnly)
{
    Camera* camera = Make("Cam");
    const struct
    {
        uint32_t flags;
        const char* keyword;
        int mode;
    } cases[] = {
        {Camera::kRenderFlagStereoSinglePass, "ZELKO_SINGLE_PASS_STEREO", 1},
        {Camera::kRenderFlagStereoInstancing, "STEREO_INSTANCING_ON", 2},
        {Camera::kRenderFlagStereoMultiview, "STEREO_MULTIVIEW_ON", 3},
    };
    ShaderContext& context = GetGlobalShaderContext();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keyword);
        camera->BeginStereoRendering(context, c.flags | Camera::kRenderFlagSetViewport);
        EXPECT_TRUE(KeywordOn(c.keyword));
        EXPECT_EQ(m_Device.GetSinglePassStereoMode(), c.mode);
        camera->EndStereoRendering(context, c.flags | Camera::kRenderFlagSetViewport);
        EXPECT_FALSE(KeywordOn(c.keyword));
        EXPECT_EQ(m_Device.GetSinglePassStereoMode(), 0);
    }
    // The render manager's flags carry none: a frame's render leaves the device mono.
    const ShaderKeywordSet before = context.m_Keywords;
    camera->BeginStereoRendering(context, Camera::kRenderFlagSetViewport);
    EXPECT_EQ(m_Device.GetSinglePassStereoMode(), 0);
    EXPECT_TRUE(context.m_Keywords == before);
}

TEST_F(CameraRenderTest, AnOmnidirectionalStereoCaptureRendersItsWorldTextureAndOffsetsTheEye)
{
    Camera* camera = Make("Cam");
    SetGlobalKeyword("STEREO_CUBEMAP_RENDER_ON", true);
    LogCapture log;
    CullAndRender(*camera);
    const Vector4f halfSeparation = Builtin("zelko_HalfStereoSeparation");
    SetGlobalKeyword("STEREO_CUBEMAP_RENDER_ON", false);
    // No capture shader is in the data: the error, and the stand-in that is not there either.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Unable to find ODSWorldTexture shader"}));
    const Tessik::TextureBinding* bound =
        GetGlobalShaderContext().m_Properties.FindTextureBinding(FastPropertyName(FastPropertyName::Make("_CameraODSWorldTexture")));
    ASSERT_NE(bound, nullptr) << "the world texture is bound for the passes";
    EXPECT_NE(bound->textureID, 0u);
    EXPECT_TRUE(Near(halfSeparation, Vector4f(-camera->GetRenderMatrices().stereoSeparation / 2, 0, 0, 0))) << Text(halfSeparation);
    EXPECT_EQ(RenderProbe::s_Log.back(), "Cam.OnRenderObject") << "the render completes";
}

TEST_F(CameraRenderTest, AStandaloneRenderHandsTheCameraOverAndDrawsItsGuiLayerOnly)
{
    Camera* camera = Make("Cam");
    {
        SCOPED_TRACE("a camera rendering already");
        LogCapture log;
        camera->SetIsRendering(true);
        camera->StandaloneRender(GetGlobalShaderContext(), Camera::kRenderFlagExplicitRender, nullptr, nullptr);
        camera->SetIsRendering(false);
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{"Attempting to render from camera 'Cam' that is current being used for rendering. Create a copy of "
                                            "the camera (Camera.CopyFrom) if you wish to do this."}));
    }
    {
        SCOPED_TRACE("a valid camera");
        LogCapture log;
        IntermediateRenderers& intermediate = IntermediateRendererManager::GetIntermediateRenderers(camera->GetInstanceID());
        SceneNode node;
        intermediate.nodes.push_back(node);
        intermediate.bounds.push_back(AABB());
        camera->StandaloneRender(GetGlobalShaderContext(), Camera::kRenderFlagExplicitRender, nullptr, nullptr);
        // The hand-off's context looks for the blit shader, which the tests' empty data lacks.
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Unable to use Blit. Shader is not yet initialized!"}));
        EXPECT_EQ(IntermediateRendererManager::GetIntermediateRenderers(camera->GetInstanceID()).GetCount(), 0)
            << "the hand-off clears every camera's intermediate renderers";
        EXPECT_FALSE(camera->IsRendering());
        EXPECT_TRUE(RenderProbe::s_Log.empty()) << "no culling and no render messages of the built-in loops";
        EXPECT_EQ(m_Device.CountCalls("Clear"), 0);
    }
}
