#pragma once
// What the halo and flare frame tests on Mesa share: the data's glow program (with the flare
// shader's define when asked) on the pass of a test shader made before the device, added to what
// is behind; and, for a test's life, the render-texture registry, a square screen of the Mesa
// device's side, graphics settings whose built-in slot of a type names the shader, the gamma
// colour space and the lit scene's eye with the objects the test adds, each put back or destroyed
// at the end. Main thread, with the Mesa device current; the source that includes this defines
// ZELKO_ASSETS_FOLDER.
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Tests/LitTestScene.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace glow_on_mesa
{
// The data's text of the halo and flare programs, the flare's define after its version line.
inline std::string ReadGlowProgram(bool flare)
{
    std::string path = ZELKO_ASSETS_FOLDER;
    path += "/Content/Shaders/Internal-HaloAndFlare.glsl";
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (flare && !text.empty())
        text.insert(text.find('\n') + 1, "#define FLARE\n");
    return text;
}

// Pass 0 of the shader draws the program, added to what is behind as the data's pass blends.
inline void SetAdditiveGlowPass(Shader& shader, const std::string& program)
{
    Tessik::Pass& pass = *shader.GetRuntimeShader()->GetSubShaders()[0]->GetPass(0);
    SetMesaOpaqueState(pass.GetState());
    Tessik::ShaderState::Values& values = pass.GetState().GetValues();
    values.rtBlend[0].destBlend = values.rtBlend[0].destBlendAlpha = Tessik::ShaderFloatValue(1.0f);
    SetMesaStagePrograms(pass, {{ShaderKeywordSet(), program}});
}

class GlowFrameScope
{
public:
    GlowFrameScope(int side, int builtinType, Shader& shader)
        : m_HadRegistry(IsRenderTextureRegistryCreated()),
          m_ScreenWidth(ScreenManager::Instance().GetWidth()),
          m_ScreenHeight(ScreenManager::Instance().GetHeight())
    {
        CreateRenderTextureRegistry();
        ScreenManager::Instance().SetRenderingSize(side, side);
        m_Graphics = std::make_unique<ManagerScope<GraphicsSettings>>(kGraphicsSettingsSlot);
        m_Gamma = std::make_unique<ColorSpaceScope>(kGammaColorSpace);
        BuiltinShaderSettings slot;
        slot.m_Mode = 1;
        slot.m_Shader = PPtr<Shader>(shader.GetInstanceID());
        GetGraphicsSettingsPtr()->SetBuiltinShaderSettings(builtinType, slot);
    }
    ~GlowFrameScope()
    {
        RenderManager& manager = GetRenderManager();
        manager.SetCurrentCamera(nullptr);
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        manager.ApplyPendingCameraChanges();
        RenderTexture::SetBackBufferActive();
        m_Gamma.reset();
        m_Graphics.reset();
        ScreenManager::Instance().SetRenderingSize(m_ScreenWidth, m_ScreenHeight);
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }
    GlowFrameScope(const GlowFrameScope&) = delete;
    GlowFrameScope& operator=(const GlowFrameScope&) = delete;

    // The lit scene's eye on the forward path without HDR or MSAA (with a flare layer when asked),
    // the render manager's current camera.
    Camera& AddEye(bool flareLayer)
    {
        GameObject* eye = flareLayer ? CreateGameObject("Eye", false, "Transform", "Camera", "FlareLayer", nullptr)
                                     : CreateGameObject("Eye", false, "Transform", "Camera", nullptr);
        m_Objects.push_back(eye);
        Camera& camera = *eye->QueryComponent<Camera>();
        camera.SetRenderingPath(1);
        camera.SetHDR(false);
        camera.SetAllowMSAA(false);
        eye->Activate();
        LitTestScene::PlaceEye(camera);
        GetRenderManager().SetCurrentCamera(&camera);
        return camera;
    }
    // An object the scope destroys at its end.
    GameObject& Keep(GameObject* object)
    {
        m_Objects.push_back(object);
        return *object;
    }
    // The back buffer cleared to the lit scene's background with the camera's matrices set, the
    // draw run, and the frame read back (rows top-down).
    RGBAImage Render(GfxDeviceGLES& device, int side, Camera& camera, const std::function<void()>& draw)
    {
        device.BeginFrame();
        RenderTexture::SetBackBufferActive();
        device.SetViewport(GfxDisplayRect{0, 0, side, side});
        const float* b = LitTestScene::kBackground;
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(b[0], b[1], b[2], 1.0f), 1.0f, 0);
        camera.SetupRender(GetGlobalShaderContext(), camera.GetRenderMatrices(), 0);
        draw();
        std::vector<uint8_t> rows(size_t(side) * size_t(side) * 4);
        EXPECT_TRUE(device.ReadbackImage(0, 0, side, side, rows.data()));
        device.EndFrame();
        return RGBAImage::FromBottomUpRows(side, side, rows.data());
    }

private:
    std::vector<GameObject*> m_Objects;
    bool m_HadRegistry;
    int m_ScreenWidth, m_ScreenHeight;
    std::unique_ptr<ManagerScope<GraphicsSettings>> m_Graphics;
    std::unique_ptr<ColorSpaceScope> m_Gamma;
};

// A glow frame test: the test shader of the slot (its model made before the device, so that its
// codeless programs stay untouched) drawing the data's program on the Mesa device, and the frame
// scope; skipped where Mesa has no OpenGL ES device.
class GlowOnMesaTest : public ::testing::Test
{
protected:
    // Callers return when the test is skipped or failed afterwards.
    void StartGlow(const char* shaderName, const char* texture, bool flare, int builtinType)
    {
        m_Shader = CreateShaderWithPasses(shaderName, 1, {texture});
        m_Mesa = std::make_unique<MesaDevice>();
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_Mesa->device->SetBackBufferActive();
        const std::string program = ReadGlowProgram(flare);
        ASSERT_FALSE(program.empty());
        SetAdditiveGlowPass(*m_Shader, program);
        m_Frame = std::make_unique<GlowFrameScope>(kMesaScreen, builtinType, *m_Shader);
    }
    // The manager's material goes with the scene; the shader's render state is the device's: it
    // goes before the device.
    void EndGlow(Material* material)
    {
        if (material != nullptr)
            DestroyObjectImmediately(material);
        m_Frame.reset();
        DestroyObjectImmediately(m_Shader);
        m_Mesa.reset();
    }
    bool HasDevice() const { return m_Mesa != nullptr && m_Mesa->device != nullptr; }

    Shader* m_Shader = nullptr;
    std::unique_ptr<MesaDevice> m_Mesa;
    std::unique_ptr<GlowFrameScope> m_Frame;
};
} // namespace glow_on_mesa
