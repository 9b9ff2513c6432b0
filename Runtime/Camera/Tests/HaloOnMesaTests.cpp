// A point light's halo drawn on the OpenGL ES device on Mesa through the render loop's halo step,
// with the data's halo program and the built-in falloff texture, over the lit scene's background
// in the gamma colour space. The frame is compared with its reference and, trusting none, the
// pixel where the light lands is the background plus the falloff's centre texel times the halo's
// colour, and a pixel beyond the halo's reach is the background exactly.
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
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/GlowOnMesa.h"
#include "Runtime/Camera/Tests/LitTestScene.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Runtime/Transform/Transform.h"

// A namespace of its own: the test program compiles its files as one unit, beside other frame
// tests' helpers of the same names.
namespace halo_on_mesa
{
constexpr int kSide = kMesaScreen;
// The light 6 units below the eye, its halo of size 0.5 x 4 = 2: beyond twice the size, so the
// colour is not faded.
const Vector3f kLightPosition(0.0f, 4.0f, 0.0f);
constexpr float kRange = 4.0f;
const ColorRGBAf kLightColor(1.0f, 0.5f, 0.25f, 1.0f);

// The built-in falloff's texel (x, y) of a side x side square: 1 - d^2 from its centre.
double FalloffTexel(int x, int y, int side)
{
    const double dx = (x - side / 2 + 0.5) / (side / 2), dy = (y - side / 2 + 0.5) / (side / 2);
    const double d = dx * dx + dy * dy;
    return std::floor((1.0 - std::min(d, 1.0)) * 255.0 + 0.5) / 255.0;
}

class HaloOnMesa : public glow_on_mesa::GlowOnMesaTest
{
protected:
    void SetUp() override
    {
        StartGlow("Hidden/Internal-Halo", "_HaloFalloff", false, HaloManager::kHaloBuiltinShader);
        if (IsSkipped() || HasFatalFailure())
            return;
        // Onto this device: the texture was made while another device was current.
        Texture2D* falloff = BuiltinTextures::Halo();
        ASSERT_NE(falloff, nullptr);
        falloff->Apply(false, false);
        GetGlobalShaderContext().m_Properties.SetTexture(TexturePropertyName(FastPropertyName(FastPropertyName::Make("_HaloFalloff"))), falloff);

        m_Camera = &m_Frame->AddEye(false);

        GameObject& lamp = m_Frame->Keep(CreateGameObject("Lamp", false, "Transform", "Light", nullptr));
        lamp.QueryComponent<Transform>()->SetLocalPosition(kLightPosition);
        lamp.Activate();
        m_Light = lamp.QueryComponent<Light>();
        m_Light->SetLightType(Light::kPoint);
        m_Light->SetRange(kRange);
        m_Light->SetColor(kLightColor);
        m_Light->SetIntensity(1.0f);
        m_Light->SetDrawHalo(true);
    }
    void TearDown() override { EndGlow(HasDevice() ? GetHaloManagerPtr()->GetHaloMaterial() : nullptr); }
    GfxDeviceGLES& Device() { return **m_Mesa; }

    Camera* m_Camera = nullptr;
    Light* m_Light = nullptr;
};

TEST_F(HaloOnMesa, APointLightsHaloGlowsOverTheBackgroundAsItsReferenceAndItsComputedCentreShow)
{
    const HaloManager::Halo* halo = GetHaloManagerPtr()->FindHalo(m_Light->GetHaloHandle());
    ASSERT_NE(halo, nullptr);
    ASSERT_FLOAT_EQ(halo->size, 2.0f);

    const RGBAImage frame = m_Frame->Render(Device(), kSide, *m_Camera, [this] {
        CullResults results;
        RenderHalosInLoop(results, *m_Camera);
    });

    // The light sits on the view axis: the centre of the frame. The strip's centre vertex carries
    // texture coordinate (0.5, 0.5), between the falloff's four middle texels.
    const int side = BuiltinTextures::Halo()->GetDataWidth();
    const double texel = (FalloffTexel(side / 2 - 1, side / 2 - 1, side) + FalloffTexel(side / 2, side / 2 - 1, side) +
                          FalloffTexel(side / 2 - 1, side / 2, side) + FalloffTexel(side / 2, side / 2, side)) /
                         4.0;
    const uint8_t* centre = frame.At(kSide / 2, kSide / 2);
    const uint8_t colour[3] = {halo->color.r, halo->color.g, halo->color.b};
    for (int c = 0; c < 3; ++c)
    {
        const int expected = std::min(255, int(std::lround((double(LitTestScene::kBackgroundBytes[c]) / 255.0 + texel * colour[c] / 255.0) * 255.0)));
        EXPECT_NEAR(int(centre[c]), expected, 3) << "channel " << c;
    }
    // The fan reaches 2 units at depth 6 around the centre, about 26 pixels at its corners: the
    // frame's corner lies beyond it.
    const uint8_t* corner = frame.At(1, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(corner[c], LitTestScene::kBackgroundBytes[c]) << "channel " << c;
    EXPECT_TRUE(MatchesReference(frame, std::string(ZELKO_CAMERA_REFERENCES_FOLDER "/HaloOnMesa.png")));
    EXPECT_EQ(m_Mesa->log.Text(), "");
}
} // namespace halo_on_mesa
