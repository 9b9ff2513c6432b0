// Camera stacks over real cameras and the recording device: how depth-sorted lists are cut into
// stacks and what each stack's flags become, the target modes, the image effects' source and
// destination textures, the rendering state's life with its intermediate target, and the
// temporary built-in textures handed out once per type and stack from the render-buffer pool,
// and the command buffers a camera's events hold.
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// How a test camera is set up.
struct CameraSetup
{
    float viewportWidth = 1.0f;
    // 0 none, else the fixture's texture of that number.
    int target = 0;
    bool hdr = false;
    bool msaa = false;
    bool forceIntoRenderTexture = false;
    bool imageEffect = false;
    bool dynamicResolution = false;
    bool enabled = true;
    int renderingPath = 1;
};

// The stack's flags as letters: F force into a render texture, H HDR, D deferred, M MSAA,
// R dynamic resolution, C command buffers.
std::string Flags(const CameraStack& stack)
{
    std::string flags;
    flags += stack.forceIntoRenderTexture ? "F" : "";
    flags += stack.hdr ? "H" : "";
    flags += stack.deferred ? "D" : "";
    flags += stack.msaa ? "M" : "";
    flags += stack.dynamicResolution ? "R" : "";
    flags += stack.hasCommandBuffers ? "C" : "";
    return flags;
}

void NoImageEffect()
{
}

class CameraStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsCaps& caps = m_Caps.Caps();
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        caps.hasMipmappedRenderTextures = true;
        caps.hasMultiSample = true;
        caps.hasDeferredShading = true;
        caps.hasPrePassRenderLoop = true;
        caps.hasDynamicResolution = false;
        caps.graphicsTier = 1;
        GetRenderManager().SetCurrentCamera(nullptr);
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        SetTierHDR(true);
        SetQualityAntiAliasing(4);
    }
    void TearDown() override
    {
        RenderManager& manager = GetRenderManager();
        manager.SetCurrentCamera(nullptr);
        manager.SetCurrentCameraStack(nullptr);
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        GetRenderBufferManager().Cleanup();
        for (RenderTexture* texture : m_Textures)
            DestroyObjectImmediately(texture);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }

    void SetTierHDR(bool useHDR, int hdrMode = 0)
    {
        TierGraphicsSettings tier;
        tier.renderingPath = 1;
        tier.useHDR = useHDR;
        tier.hdrMode = hdrMode;
        m_Graphics->SetTierSettings(1, tier);
    }
    void SetQualityAntiAliasing(int samples) { m_Quality->GetLevels()[size_t(m_Quality->GetCurrentIndex())].antiAliasing = samples; }

    RenderTexture* Texture(int number, int colorFormat = kRTFormatARGB32, int samples = 1)
    {
        while (int(m_Textures.size()) < number)
            m_Textures.push_back(nullptr);
        RenderTexture*& texture = m_Textures[size_t(number - 1)];
        if (texture == nullptr)
        {
            texture = CreateObject<RenderTexture>();
            RenderTextureDescriptor desc;
            desc.width = 64;
            desc.height = 32;
            desc.colorFormat = colorFormat;
            desc.antiAliasing = samples;
            texture->SetRenderTextureDesc(desc);
        }
        return texture;
    }

    Camera* Make(const char* name, const CameraSetup& setup)
    {
        GameObject* object = CreateGameObject(name, false, "Transform", "Camera", nullptr);
        m_Objects.push_back(object);
        Camera* camera = object->QueryComponent<Camera>();
        camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, setup.viewportWidth, 1.0f));
        if (setup.target != 0)
            camera->SetTargetTexture(Texture(setup.target));
        camera->SetHDR(setup.hdr);
        camera->SetAllowMSAA(setup.msaa);
        camera->SetForceIntoRenderTexture(setup.forceIntoRenderTexture);
        if (setup.imageEffect)
            camera->AddImageFilter(Camera::ImageFilter{camera, reinterpret_cast<const void*>(&NoImageEffect)});
        camera->SetAllowDynamicResolution(setup.dynamicResolution);
        camera->SetEnabled(setup.enabled);
        camera->SetRenderingPath(setup.renderingPath);
        return camera;
    }

    // The stacks of the cameras in list order, as "AB|C" with the flags of each.
    std::string Stacks(const std::vector<Camera*>& cameras, std::vector<std::string>* flags = nullptr)
    {
        RenderManager::CameraList list;
        for (Camera* camera : cameras)
            list.push_back(camera->GetInstanceID());
        RenderManager::BuildCameraStacks(list, m_Stacks);
        std::string names;
        for (const CameraStack& stack : m_Stacks)
        {
            if (!names.empty())
                names += '|';
            for (int32_t id : stack.cameras)
                names += dynamic_pptr_cast<Camera>(Object::IDToPointer(id))->GetGameObject().GetName();
            if (flags != nullptr)
                flags->push_back(Flags(stack));
        }
        return names;
    }

    // One stack of the given cameras begun in the state (the first stack of its list).
    void Begin(CameraStackRenderingState& state, const std::vector<Camera*>& cameras)
    {
        Stacks(cameras);
        ASSERT_EQ(m_Stacks.size(), 1u);
        state.Reset();
        state.BeginStack(m_Stacks[0], true);
    }

    // The camera the state and the pool (for sizes of -1) render.
    static void Current(CameraStackRenderingState& state, Camera* camera)
    {
        state.SetCurrentCamera(camera);
        GetRenderManager().SetCurrentCamera(camera);
    }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    GfxDeviceScope m_DeviceScope{m_Device};
    ManagerScope<GraphicsSettings> m_Graphics{kGraphicsSettingsSlot};
    ManagerScope<QualitySettings> m_Quality{kQualitySettingsSlot};
    std::vector<GameObject*> m_Objects;
    std::vector<RenderTexture*> m_Textures;
    std::vector<CameraStack> m_Stacks;
    bool m_HadRegistry = false;
};
}

TEST_F(CameraStackTest, ListsAreCutIntoRunsOfEqualKeysWithTheirFlags)
{
    struct Case
    {
        const char* what;
        std::vector<CameraSetup> cameras;
        std::string stacks;
        std::vector<std::string> flags;
        bool tierHDR = true;
        int antiAliasing = 4;
    };
    const Case cases[] = {
        {"equal keys make one stack", {{}, {}, {}}, "ABC", {""}},
        {"keys k, m, k make three stacks", {{}, {.target = 1}, {}}, "A|B|C", {"", "", ""}},
        {"0.5 and 0.50001 differ", {{.viewportWidth = 0.5f}, {.viewportWidth = 0.50001f}}, "A|B", {"", ""}},
        {"the same texture is the same key", {{.target = 1}, {.target = 1}, {.target = 2}}, "AB|C", {"", ""}},
        {"disabled cameras are left out", {{.enabled = false}, {.target = 1}, {.enabled = false}, {.target = 1}}, "BD", {""}},
        {"no enabled camera makes no stack", {{.enabled = false}}, "", {}},
        {"nor does an empty list", {}, "", {}},
        {"HDR of any camera, MSAA where the quality samples", {{.hdr = true}, {.msaa = true}}, "AB", {"HM"}},
        {"the tier without HDR makes every stack LDR", {{.hdr = true}, {.target = 1, .hdr = true}}, "A|B", {"", ""}, false},
        {"a deferred camera clears the stack's MSAA", {{.msaa = true}, {.renderingPath = 3}}, "AB", {"D"}},
        {"legacy deferred is deferred too", {{.msaa = true, .renderingPath = 2}}, "A", {"D"}},
        {"one sample clears MSAA", {{.msaa = true}}, "A", {""}, true, 1},
        {"image effects and the camera's own switch force a render texture", {{.imageEffect = true}, {.target = 1, .forceIntoRenderTexture = true}},
         "A|B", {"F", "F"}},
        {"dynamic resolution needs the capability", {{.dynamicResolution = true}}, "A", {""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetTierHDR(c.tierHDR);
        SetQualityAntiAliasing(c.antiAliasing);
        std::vector<Camera*> cameras;
        const char* names[] = {"A", "B", "C", "D"};
        for (size_t i = 0; i < c.cameras.size(); ++i)
            cameras.push_back(Make(names[i], c.cameras[i]));
        std::vector<std::string> flags;
        EXPECT_EQ(Stacks(cameras, &flags), c.stacks);
        EXPECT_EQ(flags, c.flags);
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        m_Objects.clear();
    }

    m_Caps.Caps().hasDynamicResolution = true;
    std::vector<std::string> flags;
    EXPECT_EQ(Stacks({Make("A", {}), Make("B", {.dynamicResolution = true})}, &flags), "AB");
    EXPECT_EQ(flags, std::vector<std::string>{"R"}) << "with the capability";
    m_Caps.Caps().hasMultiSample = false;
    flags.clear();
    EXPECT_EQ(Stacks({Make("C", {.msaa = true})}, &flags), "C");
    EXPECT_EQ(flags, std::vector<std::string>{""}) << "without multisampling the quality level gives one sample";
    EXPECT_EQ(GetQualityMSAASampleCount(), 1);
}

TEST_F(CameraStackTest, ExplicitBuffersAreKeysAndOnlyThoseBesideTheBackBufferCount)
{
    RenderSurfaceBase backColor{}, backDepth{}, own{}, ownDepth{};
    backColor.width = backColor.height = own.width = own.height = 16;
    backColor.isColor = own.isColor = 1;
    m_Device.SetBackBufferSurfaces(&backColor, &backDepth);
    RenderSurfaceBase* backBuffer = m_Device.GetBackBufferColorSurface();
    ASSERT_NE(backBuffer, nullptr);

    Camera* onBackBuffer = Make("A", {});
    onBackBuffer->SetTargetBuffers(backBuffer, m_Device.GetBackBufferDepthSurface());
    Camera* onOwn = Make("B", {});
    onOwn->SetTargetBuffers(&own, &ownDepth);
    Camera* plain = Make("C", {});

    CameraTargetKey keys[3];
    keys[0].Fill(*onBackBuffer);
    keys[1].Fill(*onOwn);
    keys[2].Fill(*plain);
    EXPECT_EQ(keys[0].nonBackBufferColorCount, 0);
    EXPECT_EQ(keys[1].nonBackBufferColorCount, 1);
    EXPECT_FALSE(keys[0].Equals(keys[2])) << "explicit back-buffer surfaces are still a key of their own";
    EXPECT_FALSE(keys[1].Equals(keys[2]));
    CameraTargetKey same = keys[1];
    same.nonBackBufferColorCount = 5;
    same.singlePassStereo = 2;
    EXPECT_TRUE(same.Equals(keys[1])) << "the count and the single-pass mode take no part";
    same.stereo = true;
    EXPECT_FALSE(same.Equals(keys[1]));
    EXPECT_EQ(Stacks({onBackBuffer, onOwn, plain}), "A|B|C");

    CameraStackRenderingState state;
    Begin(state, {onOwn});
    EXPECT_EQ(state.GetTargetMode(), CameraStackRenderingState::kTargetStackTexture) << "own buffers are drawn into directly";
    Begin(state, {onBackBuffer});
    EXPECT_EQ(state.GetTargetMode(), CameraStackRenderingState::kTargetBackBuffer);
    onOwn->SetRenderingPath(3);
    Begin(state, {onOwn});
    EXPECT_EQ(state.GetTargetMode(), CameraStackRenderingState::kTargetIntermediate) << "deferred needs its own targets";
    state.ReleaseTextures();
    onBackBuffer->SetTargetBuffers(nullptr, nullptr);
    onOwn->SetTargetBuffers(nullptr, nullptr);
}

TEST_F(CameraStackTest, ABufferAtAnyEventMarksTheStackAndTheStateUntilItIsRemoved)
{
    Camera* a = Make("A", {});
    Camera* b = Make("B", {});
    RenderingCommandBuffer* buffer = ZELKO_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault, "events");
    ASSERT_TRUE(b->GetCommandBufferEvents().AddCommandBuffer(24, buffer));
    buffer->Release();
    EXPECT_EQ(b->GetCommandBufferCount(), 1);
    EXPECT_EQ(a->GetCommandBufferCount(), 0);
    std::vector<std::string> flags;
    EXPECT_EQ(Stacks({a, b}, &flags), "AB");
    EXPECT_EQ(flags, std::vector<std::string>{"C"});
    CameraStackRenderingState state;
    Begin(state, {b});
    Current(state, b);
    EXPECT_TRUE(state.HasCommandBuffers());
    state.EndStack();
    state.ReleaseTextures();

    b->GetCommandBufferEvents().RemoveAllCommandBuffers();
    flags.clear();
    Stacks({a, b}, &flags);
    EXPECT_EQ(flags, std::vector<std::string>{""});
}

TEST_F(CameraStackTest, TargetModesFollowTheTargetTheEffectsAndTheFlags)
{
    struct Case
    {
        const char* what;
        CameraSetup camera;
        int mode;
        int targetFormat = kRTFormatARGB32;
        int targetSamples = 1;
        bool tierHDR = true;
        bool dynamicCapability = false;
    };
    const Case cases[] = {
        {"a forward LDR camera without effects draws into the back buffer", {}, 2},
        {"an image effect needs the intermediate", {.imageEffect = true}, 0},
        {"forced into a render texture", {.forceIntoRenderTexture = true}, 0},
        {"HDR needs the intermediate", {.hdr = true}, 0},
        {"HDR the tier refuses does not", {.hdr = true}, 2, kRTFormatARGB32, 1, false},
        {"deferred needs the intermediate", {.renderingPath = 3}, 0},
        {"dynamic resolution with the capability", {.dynamicResolution = true}, 0, kRTFormatARGB32, 1, true, true},
        {"dynamic resolution without it", {.dynamicResolution = true}, 2},
        {"a target texture is drawn into", {.target = 1}, 1},
        {"even with an image effect", {.target = 1, .imageEffect = true}, 1},
        {"HDR into an LDR target goes through the intermediate", {.target = 1, .hdr = true}, 0},
        {"HDR into a half-float target does not", {.target = 1, .hdr = true}, 1, 2},
        {"HDR into a DefaultHDR target does not", {.target = 1, .hdr = true}, 1, kRTFormatDefaultHDR},
        {"deferred into a multisampled target goes through the intermediate", {.target = 1, .renderingPath = 3}, 0, kRTFormatARGB32, 4},
        {"forward into a multisampled target does not", {.target = 1}, 1, kRTFormatARGB32, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetTierHDR(c.tierHDR);
        m_Caps.Caps().hasDynamicResolution = c.dynamicCapability;
        if (c.camera.target != 0)
            Texture(c.camera.target, c.targetFormat, c.targetSamples);
        CameraStackRenderingState state;
        Begin(state, {Make("A", c.camera)});
        EXPECT_EQ(state.GetTargetMode(), c.mode);
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        m_Objects.clear();
        for (RenderTexture*& texture : m_Textures)
        {
            DestroyObjectImmediately(texture);
            texture = nullptr;
        }
    }
}

TEST_F(CameraStackTest, InATwoCameraIntermediateStackOnlyTheLastCamerasEffectsWriteToItsTarget)
{
    struct Case
    {
        const char* what;
        CameraSetup first, last;
    };
    const Case cases[] = {
        {"onto the back buffer", {.imageEffect = true}, {}},
        {"into an LDR target of an HDR stack", {.target = 1, .hdr = true}, {.target = 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Camera* first = Make("A", c.first);
        Camera* last = Make("B", c.last);
        CameraStackRenderingState state;
        Begin(state, {first, last});
        ASSERT_EQ(state.GetTargetMode(), CameraStackRenderingState::kTargetIntermediate);
        EXPECT_EQ(state.GetFirstCamera(), first);
        EXPECT_EQ(state.GetLastCamera(), last);
        EXPECT_FALSE(state.IsIntermediateAllocated()) << "allocated on first request";

        Current(state, first);
        EXPECT_FALSE(state.IsLastCamera());
        RenderTexture* intermediate = state.GetSourceTexture();
        ASSERT_NE(intermediate, nullptr);
        EXPECT_TRUE(state.IsIntermediateAllocated());
        EXPECT_EQ(state.GetDestinationTexture(), intermediate) << "the first camera's effects write to the intermediate";
        EXPECT_EQ(state.GetCurrentTarget(), intermediate);
        EXPECT_EQ(intermediate->GetColorFormat(), c.last.target != 0 ? 2 : kRTFormatDefault) << "HDR stacks take a half-float intermediate";

        Current(state, last);
        EXPECT_TRUE(state.IsLastCamera());
        EXPECT_EQ(state.GetSourceTexture(), intermediate) << "the last camera reads the intermediate";
        RenderTexture* target = c.last.target != 0 ? Texture(c.last.target) : nullptr;
        EXPECT_EQ(state.GetDestinationTexture(), target) << "and writes to its own target";
        EXPECT_EQ(state.GetFinalTargetTexture(), target);

        state.EndStack();
        state.ReleaseTextures();
        EXPECT_FALSE(state.IsIntermediateAllocated());
        EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        m_Objects.clear();
    }
}

TEST_F(CameraStackTest, TheStatesLifeFromResetToReleaseWithAndWithoutAnIntermediate)
{
    Camera* a = Make("A", {.target = 1, .msaa = true});
    Camera* b = Make("B", {.target = 1});
    CameraStackRenderingState state;
    EXPECT_EQ(state.GetCurrentCamera(), nullptr);
    EXPECT_EQ(state.GetTargetMode(), 0);

    LogCapture log;
    Begin(state, {a, b});
    EXPECT_EQ(state.GetTargetMode(), CameraStackRenderingState::kTargetStackTexture);
    EXPECT_TRUE(state.GetMSAA());
    EXPECT_TRUE(state.IsFirstStack());
    Current(state, a);
    EXPECT_EQ(state.GetSourceTexture(), Texture(1)) << "mode 1 reads and writes the stack's texture";
    EXPECT_EQ(state.GetCurrentTarget(), Texture(1));
    EXPECT_FALSE(state.IsIntermediateAllocated());
    state.EndStack();
    state.ReleaseTextures();
    EXPECT_TRUE(log.Entries().empty()) << "releasing without an intermediate is quiet: " << log.Text();

    // The intermediate's descriptor follows the stack's flags.
    Begin(state, {Make("C", {.hdr = true, .msaa = true})});
    const RenderTextureDescriptor desc = state.GetIntermediateDesc();
    EXPECT_EQ(desc.width, -1);
    EXPECT_EQ(desc.height, -1);
    EXPECT_EQ(desc.antiAliasing, 4) << "the quality level's samples";
    EXPECT_EQ(desc.colorFormat, 2);
    EXPECT_EQ(desc.depthFormat, 2);
    EXPECT_EQ(desc.flags, 0x86u);
    SetTierHDR(true, 2);
    EXPECT_EQ(state.GetIntermediateDesc().colorFormat, 22) << "HDR mode 2 takes the packed float format";
    SetTierHDR(true);
    Current(state, state.GetFirstCamera());
    RenderTexture* intermediate = state.GetCurrentTarget();
    ASSERT_NE(intermediate, nullptr);
    RenderTexture* depthNormals = CreateTemporaryBuiltinRenderTexture(state, 4, 16, 16, 2, kRTFormatARGB32, 1, 0, 1);
    ASSERT_NE(depthNormals, nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 2u);
    state.ReleaseTextures();
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u) << "the intermediate and the built-in texture go back";
    EXPECT_EQ(state.GetBuiltinTexture(4), nullptr);
    EXPECT_FALSE(state.IsIntermediateAllocated());
    state.Reset();
    EXPECT_EQ(state.GetFirstCamera(), nullptr);
    EXPECT_FALSE(state.GetHDR());
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
}

TEST_F(CameraStackTest, ACameraOrTargetDestroyedDuringTheStackReadsAsNone)
{
    Camera* a = Make("A", {.target = 1});
    Camera* b = Make("B", {.target = 1});
    Stacks({a, b});
    ASSERT_EQ(m_Stacks.size(), 1u);
    DestroyObjectImmediately(&b->GetGameObject());
    m_Objects.pop_back();

    CameraStackRenderingState state;
    GetRenderManager().SetCurrentCameraStack(&state);
    state.BeginStack(m_Stacks[0], true);
    EXPECT_EQ(state.GetFirstCamera(), a);
    EXPECT_EQ(state.GetLastCamera(), nullptr) << "the destroyed last camera";
    Current(state, a);
    EXPECT_FALSE(state.IsLastCamera());
    EXPECT_EQ(state.GetCurrentTarget(), Texture(1));

    {
        LogCapture log;
        DestroyObjectImmediately(Texture(1));
        m_Textures[0] = nullptr;
    }
    EXPECT_EQ(state.GetKey().targetTexture, nullptr) << "a destroyed target is let go";
    EXPECT_EQ(state.GetCurrentTarget(), nullptr);
    state.EndStack();
    state.ReleaseTextures();
    GetRenderManager().SetCurrentCameraStack(nullptr);
}

TEST_F(CameraStackTest, ASingleCameraScopeStandsInForTheManagersCameraAndStack)
{
    Camera* outer = Make("Outer", {});
    Camera* rendered = Make("Rendered", {.target = 1});
    CameraStackRenderingState outerState;
    RenderManager& manager = GetRenderManager();
    manager.SetCurrentCamera(outer);
    manager.SetCurrentCameraStack(&outerState);
    {
        SingleCameraRenderScope scope(*rendered);
        EXPECT_EQ(manager.GetCurrentCamera(), rendered);
        EXPECT_EQ(manager.GetCurrentCameraStack(), &scope.GetState());
        EXPECT_EQ(scope.GetState().GetTargetMode(), CameraStackRenderingState::kTargetStackTexture);
        EXPECT_TRUE(scope.GetState().IsLastCamera());
        EXPECT_EQ(rendered->GetCurrentTargetTexture(), Texture(1));
        EXPECT_NE(CreateTemporaryBuiltinRenderTexture(scope.GetState(), 5, -1, -1, 2, kRTFormatARGB32, 1, 0, 1), nullptr)
            << "sized after the rendered camera";
    }
    EXPECT_EQ(manager.GetCurrentCamera(), outer);
    EXPECT_EQ(manager.GetCurrentCameraStack(), &outerState);
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u) << "the scope's textures went back";

    SingleCameraRenderScope effects(*Make("Effects", {.imageEffect = true}));
    EXPECT_EQ(effects.GetState().GetTargetMode(), CameraStackRenderingState::kTargetIntermediate);
    EXPECT_NE(manager.GetCurrentCamera()->GetCurrentTargetTexture(), nullptr) << "the intermediate is its current target";
}

TEST_F(CameraStackTest, BuiltinTexturesAreMadeOncePerTypeAndStack)
{
    Camera* camera = Make("A", {.target = 1});
    CameraStackRenderingState state;
    Begin(state, {camera});
    Current(state, camera);

    RenderTexture* reflections = CreateTemporaryBuiltinRenderTexture(state, 14, 32, 16, 2, kRTFormatARGB32, 1, 0, 1);
    ASSERT_NE(reflections, nullptr);
    EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, 14, 8, 8, 0, 2, 1, 0, 1), reflections) << "the second size is ignored";
    EXPECT_EQ(reflections->GetWidth(), 32);
    EXPECT_EQ(reflections->GetHeight(), 16);
    EXPECT_FALSE(reflections->GetUseDynamicScale());
    RenderTexture* sized = CreateTemporaryBuiltinRenderTexture(state, 5, -1, -1, 2, kRTFormatARGB32, 1, 0, 1);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->GetWidth(), camera->GetPixelWidth()) << "-1 is the camera's pixel size";
    EXPECT_NE(sized, reflections);

    // Type 1 is the active target itself and touches no slot.
    RenderSurfaceBase backColor{}, backDepth{};
    backColor.width = backColor.height = 16;
    backColor.isColor = 1;
    m_Device.SetBackBufferSurfaces(&backColor, &backDepth);
    RenderTexture::SetBackBufferActive();
    EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, 1, 16, 16, 2, kRTFormatARGB32, 1, 0, 1), nullptr) << "the back buffer";
    RenderTexture::SetActive(reflections);
    EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, 1, 16, 16, 2, kRTFormatARGB32, 1, 0, 1), reflections) << "the active texture";
    RenderTexture::SetBackBufferActive();
    for (int type = 0; type < CameraStackRenderingState::kBuiltinTextureCount; ++type)
        EXPECT_EQ(state.GetBuiltinTexture(type), type == 14 ? reflections : type == 5 ? sized : nullptr) << type;

    {
        LogCapture log;
        for (int type : {20, -1})
            EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, type, 16, 16, 2, kRTFormatARGB32, 1, 0, 1), nullptr) << type;
        ASSERT_EQ(log.Entries().size(), 2u) << "each type outside the table is an error";
        EXPECT_NE(log.Entries()[0].message.find("type 20"), std::string::npos) << log.Text();
    }

    const size_t inUse = GetRenderBufferManager().GetInUseTextureCount();
    state.ReleaseTextures();
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), inUse - 2);
    Begin(state, {camera});
    RenderTexture* next = CreateTemporaryBuiltinRenderTexture(state, 14, 32, 16, 2, kRTFormatARGB32, 1, 0, 1);
    EXPECT_NE(next, nullptr) << "the next stack takes one from the pool again";
    EXPECT_EQ(state.GetBuiltinTexture(14), next);
    state.ReleaseTextures();
}

TEST_F(CameraStackTest, ADynamicallyScaledStackScalesItsBuiltinTextures)
{
    m_Caps.Caps().hasDynamicResolution = true;
    Camera* camera = Make("A", {.dynamicResolution = true});
    CameraStackRenderingState state;
    Begin(state, {camera});
    Current(state, camera);
    ASSERT_TRUE(state.UsesDynamicResolution());
    EXPECT_EQ(state.GetIntermediateDesc().flags, 0x486u);
    RenderTexture* gbuffer = CreateTemporaryBuiltinRenderTexture(state, 10, 16, 16, 0, kRTFormatARGB32, 1, 0, 1);
    ASSERT_NE(gbuffer, nullptr);
    EXPECT_TRUE(gbuffer->GetUseDynamicScale());
    state.ReleaseTextures();

    // A target texture answers for itself.
    Camera* onTarget = Make("B", {.target = 1, .dynamicResolution = true});
    Begin(state, {onTarget});
    EXPECT_FALSE(state.UsesDynamicResolution()) << "the target does not scale";
    state.ReleaseTextures();
}

TEST_F(CameraStackTest, ARequestThePoolRefusesIsLoggedAndTriedAgainLater)
{
    Camera* camera = Make("A", {});
    CameraStackRenderingState state;
    Begin(state, {camera});
    {
        LogCapture log;
        EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, 7, 16, 8, 2, 99, 1, 0, 1), nullptr);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to create temporary builtin render texture (type 7 size 16x8 color format 99 depth format 2)"});
        log.Clear();
        // Sizes of -1 with no camera to take them from: the pool refuses too.
        EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, 8, -1, -1, 2, kRTFormatARGB32, 1, 0, 1), nullptr);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to create temporary builtin render texture (type 8 size -1x-1 color format 0 depth format 2)"});
    }
    EXPECT_EQ(state.GetBuiltinTexture(7), nullptr) << "the slot stays empty";
    RenderTexture* retried = CreateTemporaryBuiltinRenderTexture(state, 7, 16, 8, 2, kRTFormatARGB32, 1, 0, 1);
    EXPECT_NE(retried, nullptr) << "a later request tries the pool again";
    EXPECT_EQ(state.GetBuiltinTexture(7), retried);
    state.ReleaseTextures();
}
