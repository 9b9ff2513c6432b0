// A light's lens flare drawn on the OpenGL ES device on Mesa with the data's flare program, for a
// camera with a flare layer over the lit scene's background in the gamma colour space: a test
// flare of two elements (one on the light, one mirrored through the view axis) on a white
// texture. The frame is compared with its reference and, trusting none, the pixel where the light
// lands is the background plus the first element's colour at the flare's brightness, and the
// frame's corners, beyond both elements, are the background exactly.
#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/LitTestScene.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"

// A namespace of its own: the test program compiles its files as one unit, beside other frame
// tests' helpers of the same names.
namespace flare_on_mesa
{
constexpr int kSide = kMesaScreen;
const Vector3f kLightPosition(1.5f, 0.0f, 1.0f);
const ColorRGBAf kLightColor(1.0f, 0.8f, 0.6f, 1.0f);
const ColorRGBAf kFirstColor(0.5f, 0.3f, 0.1f, 1.0f);

const Flare* s_Flare = nullptr;
int32_t s_FlareID = 0;
const Flare* ResolveTestFlare(int32_t id)
{
    return id == s_FlareID ? s_Flare : nullptr;
}

std::string ReadText(const char* name)
{
    std::string path = ZELKO_ASSETS_FOLDER;
    path += "/Content/Shaders/";
    path += name;
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class FlareOnMesa : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shader's model is made before the device, so its codeless programs stay untouched.
        m_Shader = CreateShaderWithPasses("Hidden/Internal-Flare", 1, {"_FlareTexture"});
        m_Mesa = std::make_unique<MesaDevice>();
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_Mesa->device->SetBackBufferActive();
        const std::string program = ReadText("Internal-Flare.glsl");
        ASSERT_FALSE(program.empty());
        Tessik::Pass& pass = *m_Shader->GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
        SetMesaOpaqueState(pass.GetState());
        // Added to what is behind, as the data's pass blends.
        pass.GetState().GetValues().rtBlend[0].destBlend = pass.GetState().GetValues().rtBlend[0].destBlendAlpha = Tessik::ShaderFloatValue(1.0f);
        SetMesaStagePrograms(pass, {{ShaderKeywordSet(), program}});

        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        m_ScreenWidth = ScreenManager::Instance().GetWidth();
        m_ScreenHeight = ScreenManager::Instance().GetHeight();
        ScreenManager::Instance().SetRenderingSize(kSide, kSide);
        m_Graphics = std::make_unique<ManagerScope<GraphicsSettings>>(kGraphicsSettingsSlot);
        m_Gamma = std::make_unique<ColorSpaceScope>(kGammaColorSpace);
        BuiltinShaderSettings slot;
        slot.m_Mode = 1;
        slot.m_Shader = PPtr<Shader>(m_Shader->GetInstanceID());
        GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(FlareManager::kFlareBuiltinShader, slot);

        m_White = CreateObject<Texture2D>();
        ASSERT_TRUE(m_White->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 1, 1));
        const std::vector<ColorRGBA32> white(16, ColorRGBA32(255, 255, 255, 255));
        m_White->SetPixels32(0, white.data(), 16);
        m_White->Apply();

        GameObject* eye = CreateGameObject("Eye", false, "Transform", "Camera", "FlareLayer", nullptr);
        m_Objects.push_back(eye);
        m_Camera = eye->QueryComponent<Camera>();
        m_Camera->SetRenderingPath(1);
        m_Camera->SetHDR(false);
        m_Camera->SetAllowMSAA(false);
        eye->Activate();
        LitTestScene::PlaceEye(*m_Camera);
        GetRenderManager().SetCurrentCamera(m_Camera);

        // The light stands for the flare asset with its own game object's ID, which the test's
        // resolver answers with the test flare.
        GameObject* lamp = CreateGameObject("Lamp", false, "Transform", "Light", nullptr);
        m_Objects.push_back(lamp);
        lamp->QueryComponent<Transform>()->SetLocalPosition(kLightPosition);
        lamp->Activate();
        m_Flare.m_FlareTexture = PPtr<Texture>(m_White->GetInstanceID());
        m_Flare.m_TextureLayout = 3;
        m_Flare.m_UseFog = false;
        m_Flare.m_Elements.resize(2);
        m_Flare.m_Elements[0].size = 20.0f;
        m_Flare.m_Elements[0].color = kFirstColor;
        m_Flare.m_Elements[0].useLightColor = false;
        m_Flare.m_Elements[0].fade = false;
        m_Flare.m_Elements[1].position = 2.0f;
        m_Flare.m_Elements[1].size = 8.0f;
        m_Flare.m_Elements[1].color = ColorRGBAf(0.3f, 0.3f, 0.3f, 1.0f);
        s_Flare = &m_Flare;
        s_FlareID = lamp->GetInstanceID();
        GetFlareManagerPtr()->SetFlareResolver(&ResolveTestFlare);
        m_Light = lamp->QueryComponent<Light>();
        m_Light->SetLightType(Light::kPoint);
        m_Light->SetColor(kLightColor);
        m_Light->SetIntensity(1.0f);
        m_Light->SetFlare(PPtr<Flare>(lamp->GetInstanceID()));
    }
    void TearDown() override
    {
        if (m_Mesa != nullptr && m_Mesa->device != nullptr)
        {
            GetFlareManagerPtr()->SetFlareResolver(nullptr);
            s_Flare = nullptr;
            s_FlareID = 0;
            RenderManager& manager = GetRenderManager();
            manager.SetCurrentCamera(nullptr);
            for (GameObject* object : m_Objects)
                DestroyObjectImmediately(object);
            manager.ApplyPendingCameraChanges();
            RenderTexture::SetBackBufferActive();
            if (Material* material = GetFlareManagerPtr()->GetFlareMaterial())
                DestroyObjectImmediately(material);
            DestroyObjectImmediately(m_White);
            m_Gamma.reset();
            m_Graphics.reset();
            ScreenManager::Instance().SetRenderingSize(m_ScreenWidth, m_ScreenHeight);
            if (!m_HadRegistry)
                DestroyRenderTextureRegistry();
        }
        // The shader's render state is the device's: it goes first.
        DestroyObjectImmediately(m_Shader);
        m_Mesa.reset();
    }
    GfxDeviceGLES& Device() { return **m_Mesa; }

    Shader* m_Shader = nullptr;
    std::unique_ptr<MesaDevice> m_Mesa;
    std::unique_ptr<ManagerScope<GraphicsSettings>> m_Graphics;
    std::unique_ptr<ColorSpaceScope> m_Gamma;
    Texture2D* m_White = nullptr;
    Flare m_Flare;
    Camera* m_Camera = nullptr;
    Light* m_Light = nullptr;
    std::vector<GameObject*> m_Objects;
    bool m_HadRegistry = false;
    int m_ScreenWidth = 0, m_ScreenHeight = 0;
};

TEST_F(FlareOnMesa, ALightsFlareDrawsItsElementsAlongTheLineAsItsReferenceAndItsComputedPixelShow)
{
    FlareManager& flares = *GetFlareManagerPtr();
    const FlareManager::FlareRecord* record = flares.FindFlare(m_Light->GetFlareHandle());
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(flares.HasCamera(*m_Camera));
    // Fully faded in: nothing occludes the light in this program's empty physics scene.
    flares.Update(*m_Camera, 1.0f);
    ASSERT_EQ(flares.GetVisibility(*m_Camera, m_Light->GetFlareHandle()), 1.0f);

    GfxDeviceGLES& device = Device();
    device.BeginFrame();
    RenderTexture::SetBackBufferActive();
    device.SetViewport(GfxDisplayRect{0, 0, kSide, kSide});
    const float* b = LitTestScene::kBackground;
    device.Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(b[0], b[1], b[2], 1.0f), 1.0f, 0);
    m_Camera->SetupRender(GetGlobalShaderContext(), m_Camera->GetRenderMatrices(), 0);
    flares.RenderFlares(m_Camera->GetWorldToCameraMatrix());
    std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
    ASSERT_TRUE(device.ReadbackImage(0, 0, kSide, kSide, rows.data()));
    device.EndFrame();
    const RGBAImage frame = RGBAImage::FromBottomUpRows(kSide, kSide, rows.data());

    // The first element sits on the light and takes no light colour and no fade: its colour
    // times the gamma brightness of the record's brightness at full visibility.
    const double base = record->brightness;
    const double g = base <= 0.0 ? 0.0 : (base < 1.0 ? 1.055 * std::pow(base, 1.0 / 2.4) - 0.055 : (base == 1.0 ? 1.0 : std::pow(base, 1.0 / 2.2)));
    const LitTestScene::Pixel at = LitTestScene::PixelOf(*m_Camera, kLightPosition, kSide);
    ASSERT_TRUE(at.x > 0 && at.x < kSide && at.row > 0 && at.row < kSide);
    const uint8_t* pixel = frame.At(at.x, at.row);
    const float first[3] = {kFirstColor.r, kFirstColor.g, kFirstColor.b};
    for (int c = 0; c < 3; ++c)
    {
        const int added = int(std::min(1.0, first[c] * g) * 255.0 + 0.5);
        EXPECT_NEAR(int(pixel[c]), std::min(255, int(LitTestScene::kBackgroundBytes[c]) + added), 3) << "channel " << c;
    }
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{kSide - 2, 1}, std::pair{1, kSide - 2}, std::pair{kSide - 2, kSide - 2}})
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(frame.At(x, y)[c], LitTestScene::kBackgroundBytes[c]) << x << ", " << y << " channel " << c;
    EXPECT_TRUE(MatchesReference(frame, std::string(ZELKO_CAMERA_REFERENCES_FOLDER "/FlareOnMesa.png")));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}
} // namespace flare_on_mesa
