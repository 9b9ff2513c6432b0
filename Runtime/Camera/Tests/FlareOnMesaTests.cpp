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
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/GlowOnMesa.h"
#include "Runtime/Camera/Tests/LitTestScene.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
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

class FlareOnMesa : public glow_on_mesa::GlowOnMesaTest
{
protected:
    void SetUp() override
    {
        StartGlow("Hidden/Internal-Flare", "_FlareTexture", true, FlareManager::kFlareBuiltinShader);
        if (IsSkipped() || HasFatalFailure())
            return;
        m_White = CreateObject<Texture2D>();
        ASSERT_TRUE(m_White->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 1, 1));
        const std::vector<ColorRGBA32> white(16, ColorRGBA32(255, 255, 255, 255));
        m_White->SetPixels32(0, white.data(), 16);
        m_White->Apply();

        m_Camera = &m_Frame->AddEye(true);

        // The light stands for the flare asset with its own game object's ID, which the test's
        // resolver answers with the test flare.
        GameObject& lamp = m_Frame->Keep(CreateGameObject("Lamp", false, "Transform", "Light", nullptr));
        lamp.QueryComponent<Transform>()->SetLocalPosition(kLightPosition);
        lamp.Activate();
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
        s_FlareID = lamp.GetInstanceID();
        GetFlareManagerPtr()->SetFlareResolver(&ResolveTestFlare);
        m_Light = lamp.QueryComponent<Light>();
        m_Light->SetLightType(Light::kPoint);
        m_Light->SetColor(kLightColor);
        m_Light->SetIntensity(1.0f);
        m_Light->SetFlare(PPtr<Flare>(lamp.GetInstanceID()));
    }
    void TearDown() override
    {
        Material* material = nullptr;
        if (HasDevice())
        {
            GetFlareManagerPtr()->SetFlareResolver(nullptr);
            s_Flare = nullptr;
            s_FlareID = 0;
            material = GetFlareManagerPtr()->GetFlareMaterial();
            if (m_White != nullptr)
                DestroyObjectImmediately(m_White);
        }
        EndGlow(material);
    }
    GfxDeviceGLES& Device() { return **m_Mesa; }

    Texture2D* m_White = nullptr;
    Flare m_Flare;
    Camera* m_Camera = nullptr;
    Light* m_Light = nullptr;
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

    const RGBAImage frame = m_Frame->Render(Device(), kSide, *m_Camera, [this, &flares] { flares.RenderFlares(m_Camera->GetWorldToCameraMatrix()); });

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
