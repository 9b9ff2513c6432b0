// Grab passes over the recording device: immediate grabs for the current camera (the default
// name refilled at each bind, a named grab once), the render loop's prepared grabs, the
// rectangle clamped into the texture, and nothing at all without a camera.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tessik/SerializedPass.h"

namespace
{
constexpr int kScreenWidth = 200;
constexpr int kScreenHeight = 100;

class GrabPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_HadScreen = GetScreenManagerPtr() != nullptr;
        if (!m_HadScreen)
            CreateScreenManager();
        ScreenManager& screen = ScreenManager::Instance();
        m_ScreenWidth = screen.GetWidth();
        m_ScreenHeight = screen.GetHeight();
        screen.SetRenderingSize(kScreenWidth, kScreenHeight);
        m_CameraObject = CreateGameObject("Grabber", true, "Transform", "Camera", nullptr);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
        GetRenderBufferManager();
    }
    void TearDown() override
    {
        GrabPass::ReleaseFrameTextures();
        GetRenderBufferManager().Cleanup();
        GetRenderManager().SetCurrentCamera(nullptr);
        for (Tessik::Pass* pass : m_Passes)
            pass->Release();
        DestroyGameObjectHierarchy(*m_CameraObject);
        ScreenManager::Instance().SetRenderingSize(m_ScreenWidth, m_ScreenHeight);
        if (!m_HadScreen)
            DestroyScreenManager();
    }

    Tessik::Pass& GrabPassNamed(const char* name)
    {
        SerializedPass serialized;
        serialized.m_Type = kSerializedPassGrab;
        serialized.m_TextureName = name;
        m_Passes.push_back(Tessik::Pass::CreateGrabPass(serialized));
        return *m_Passes.back();
    }
    int Bind(Tessik::Pass& pass, GrabSet* set = nullptr)
    {
        return pass.BindForDraw(0, nullptr, m_Context, nullptr, set, nullptr, nullptr);
    }
    std::vector<std::string> Grabs() const
    {
        std::vector<std::string> grabs;
        for (const RecordingGfxDevice::Call& call : m_Device.FindCalls("GrabIntoRenderTexture"))
            grabs.push_back(call.args);
        return grabs;
    }
    uint32_t BoundTexture(const char* name) const
    {
        const Tessik::TextureBinding* binding = m_Context.m_Properties.FindTextureBinding(FastPropertyName(FastPropertyName::Make(name)));
        return binding != nullptr ? binding->textureID : 0;
    }
    static uint32_t IDOf(const RenderTexture* texture) { return texture != nullptr ? uint32_t(texture->GetTextureID()) : 0; }

    RecordingGfxDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    ShaderContext m_Context;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<Tessik::Pass*> m_Passes;
    bool m_HadScreen = false;
    int m_ScreenWidth = 0, m_ScreenHeight = 0;
};
}

// Without a camera being rendered a grab pass grabs and binds nothing.
TEST_F(GrabPassTest, WithoutACameraNothingIsGrabbed)
{
    EXPECT_EQ(Bind(GrabPassNamed("")), -1);
    EXPECT_EQ(Bind(GrabPassNamed("_Named")), -1);
    EXPECT_TRUE(Grabs().empty());
    EXPECT_EQ(BoundTexture("_GrabTexture"), 0u);
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
}

// Two default grabs: two copies, the first texture back in the pool before the second is taken,
// the newer one bound. Two grabs of one name: one copy into one texture.
TEST_F(GrabPassTest, DefaultGrabsRepeatAndNamedGrabsHappenOnce)
{
    GetRenderManager().SetCurrentCamera(m_Camera);
    const size_t inUse = GetRenderBufferManager().GetInUseTextureCount();
    Tessik::Pass& first = GrabPassNamed("");
    Tessik::Pass& second = GrabPassNamed("");
    Bind(first);
    const uint32_t firstTexture = BoundTexture("_GrabTexture");
    Bind(second);
    EXPECT_EQ(Grabs(), (std::vector<std::string>{"color 200x100, 0, 0, 200, 100", "color 200x100, 0, 0, 200, 100"}));
    EXPECT_NE(BoundTexture("_GrabTexture"), 0u);
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), inUse + 1) << "the first went back to the pool";
    (void)firstTexture;

    m_Device.ClearCalls();
    Bind(GrabPassNamed("_Behind"));
    const uint32_t named = BoundTexture("_Behind");
    Bind(GrabPassNamed("_Behind"));
    EXPECT_EQ(Grabs().size(), 1u);
    EXPECT_EQ(BoundTexture("_Behind"), named);
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), inUse + 2);

    GrabPass::ReleaseFrameTextures();
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), inUse);
}

// Prepared grabs: the set holds one entry per name; the default entry is refilled at each bind,
// a named one only at the first; the prepared binding reaches the context at each bind.
TEST_F(GrabPassTest, PreparedGrabsFillDefaultEntriesEachTimeAndNamedOnesOnce)
{
    GetRenderManager().SetCurrentCamera(m_Camera);
    GrabSet set(kMemTempAlloc);
    Tessik::Pass& byDefault = GrabPassNamed("");
    Tessik::Pass& named = GrabPassNamed("_Prepared");
    ASSERT_TRUE(GrabPass::PrepareGrabTexture(set, byDefault, *m_Camera));
    ASSERT_TRUE(GrabPass::PrepareGrabTexture(set, named, *m_Camera));
    ASSERT_TRUE(GrabPass::PrepareGrabTexture(set, GrabPassNamed("_Prepared"), *m_Camera));
    EXPECT_EQ(set.GetSize(), 2u);
    EXPECT_TRUE(Grabs().empty()) << "preparing copies nothing";
    EXPECT_EQ(set.Find(GrabPass::GetDefaultGrabTextureName())->flags, GrabTextureEntry::kFlagDefaultName);

    for (int i = 0; i < 2; ++i)
    {
        Bind(byDefault, &set);
        Bind(named, &set);
    }
    EXPECT_EQ(Grabs().size(), 3u) << "the default twice, the named once";
    EXPECT_NE(BoundTexture("_GrabTexture"), 0u);
    EXPECT_NE(BoundTexture("_Prepared"), 0u);
    EXPECT_NE(BoundTexture("_Prepared"), BoundTexture("_GrabTexture"));
}

// A viewport reaching 10 pixels left of the screen grabs the 90 pixels that are on it, from 0,
// into a texture of that size: the camera's screen viewport is clipped to the screen.
TEST_F(GrabPassTest, AViewportLeftOfTheScreenGrabsWhatIsOnIt)
{
    m_Camera->SetNormalizedViewportRect(Rectf(-10.0f / kScreenWidth, 0.0f, 100.0f / kScreenWidth, 1.0f));
    GetRenderManager().SetCurrentCamera(m_Camera);
    Bind(GrabPassNamed(""));
    EXPECT_EQ(Grabs(), (std::vector<std::string>{"color 90x100, 0, 0, 90, 100"}));

    GrabSet set(kMemTempAlloc);
    m_Device.ClearCalls();
    Tessik::Pass& prepared = GrabPassNamed("_Left");
    ASSERT_TRUE(GrabPass::PrepareGrabTexture(set, prepared, *m_Camera));
    const GrabTextureEntry& entry = *set.Find(FastPropertyName(FastPropertyName::Make("_Left")));
    EXPECT_EQ(entry.x, 0);
    EXPECT_EQ(entry.width, 90);
    Bind(prepared, &set);
    EXPECT_EQ(Grabs(), (std::vector<std::string>{"color 90x100, 0, 0, 90, 100"}));
}
