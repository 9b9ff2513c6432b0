// A culled camera rendered over the recording device: the script messages in their order and the
// render flags that silence them, the refusals (recursion, a camera made invalid in
// "OnPreRender", a result that was never culled), the per-camera built-in constants of
// perspective, orthographic and reversed-depth devices, the clears by clear flags, the depth
// textures each path asks for, the first camera of an intermediate stack keeping what its target
// held, a script's render with the device state kept around it, and the render manager's frame
// loops over off-screen and on-screen cameras.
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
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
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
#include "Runtime/Shaders/ShaderContext.h"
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
