// The engine splash over the recording device on the virtual clock: its states (logos, fade-out,
// end, pause and resume, the state callbacks), the overlay colour of both logo styles, the
// background's crop and zoom, the logo boxes and the engine strip, and the quads a frame draws in
// order with their colours, texture coordinates and places.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

namespace
{
constexpr int kScreenWidth = 400;
constexpr int kScreenHeight = 200;
constexpr float kTolerance = 1e-4f;

std::vector<int> s_StateChanges;
void RecordSplashState(int state)
{
    s_StateChanges.push_back(state);
}

struct SplashQuad
{
    float x0, y0, x1, y1;     // corners: the first vertex and the third
    float u0, v0, u1, v1;     // their coordinates on unit 0
    float color[4];
};

// Immediate mode through the device's own recorder, so that each quad arrives as a chunk.
class ChunkRecordingDevice : public RecordingGfxDevice
{
public:
    void ImmediateBegin(int topology, uint32_t channels) override { GfxDevice::ImmediateBegin(topology, channels); }
    void ImmediateColor(float r, float g, float b, float a) override { GfxDevice::ImmediateColor(r, g, b, a); }
    void ImmediateTexCoord(int unit, float x, float y, float z) override { GfxDevice::ImmediateTexCoord(unit, x, y, z); }
    void ImmediateVertex(float x, float y, float z) override { GfxDevice::ImmediateVertex(x, y, z); }
    void ImmediateEnd() override { GfxDevice::ImmediateEnd(); }
};

class SplashScreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The built-in table, as the graphics start-up fills it (this program starts none).
        if (GetBuiltinResourceManager().GetEntries().empty())
            GetBuiltinResourceManager().InitializeResources();
    }
    void SetUp() override
    {
        m_Shader = CreateShaderWithPasses("Hidden/Internal-GUITexture", 1, {"_MainTex"});
        m_Device.SetShaderActiveForTests(kShaderVertex, true);
        // The background clear goes to the device, whatever the viewport.
        m_Caps.Caps().hasScissoredClear = true;
        m_Caps.Caps().requiresClearByDrawing = false;
        m_HadScreen = GetScreenManagerPtr() != nullptr;
        if (!m_HadScreen)
            CreateScreenManager();
        m_SavedWidth = ScreenManager::Instance().GetWidth();
        m_SavedHeight = ScreenManager::Instance().GetHeight();
        ScreenManager::Instance().SetRenderingSize(kScreenWidth, kScreenHeight);
        m_PreviousSettings = GetManagerFromTable(kPlayerSettingsSlot);
        m_Settings = CreateObject<PlayerSettings>();
        SetManagerInTable(kPlayerSettingsSlot, m_Settings);
        PlayerSettingsSplashScreen& splash = Splash();
        splash.m_ShowZelkoSplashScreen = true;
        splash.m_ShowZelkoSplashLogo = true;
        splash.m_SplashScreenLogoStyle = 1;
        splash.m_SplashScreenAnimation = 0;
        splash.m_SplashScreenOverlayOpacity = 0.0f;
        splash.m_SplashScreenBackgroundColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f);
        // The engine logo where the built-in resources put it: a 200 x 50 sprite on a 256 x 64
        // texture.
        m_EngineTexture = MakeTexture(256, 64);
        m_EngineSpriteID = GetBuiltinResourceManager().GetResourceInstanceID(Sprite::GetTypeStatic(), "ZelkoSplash-cube.png");
        ASSERT_NE(m_EngineSpriteID, 0);
        m_EngineSprite = MakeSprite(m_EngineSpriteID, m_EngineTexture, Rectf(28, 7, 200, 50));
        ASSERT_NE(m_EngineSprite, nullptr);
        m_SavedLogoRect = DrawingValues::SplashLogoTextureRect();
        s_StateChanges.clear();
        GetGlobalCallbacks().splashScreenStateChanged.Register(&RecordSplashState);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().splashScreenStateChanged.Unregister(&RecordSplashState);
        // Back to a splash never started, with the engine logo unloaded.
        SetSplashState(kSplashDone);
        UnloadSplashResources();
        SetSplashState(kSplashNotStarted);
        if (Object* engine = Object::FindObjectInMemory(m_EngineSpriteID))
            DeleteObject(engine);
        DrawingValues::SplashLogoTextureRect() = m_SavedLogoRect;
        // The splash material of this test's shader goes with it; the next start makes another.
        dynamic_array<InstanceID> materials(kMemTempAlloc);
        FindObjectIDsOfType(Material::GetTypeStatic(), materials, false);
        for (InstanceID id : materials)
            if (Material* material = static_cast<Material*>(Object::FindObjectInMemory(id)); material != nullptr && material->GetShader() == m_Shader)
                DeleteObject(material);
        DeleteObject(m_Shader);
        for (Object* object : m_Objects)
            DeleteObject(object);
        SetManagerInTable(kPlayerSettingsSlot, m_PreviousSettings);
        DeleteObject(m_Settings);
        ScreenManager::Instance().SetRenderingSize(m_SavedWidth, m_SavedHeight);
        if (!m_HadScreen)
            DestroyScreenManager();
    }

    PlayerSettingsSplashScreen& Splash() { return m_Settings->GetSplashScreenSettings(); }
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = CreateBuiltinTexture2D("SplashTestTexture", width, height, 4, nullptr, 0, false);
        m_Objects.push_back(texture);
        return texture;
    }
    // A sprite of that rectangle on the texture, under the instance ID when one is given.
    Sprite* MakeSprite(int32_t instanceID, Texture2D* texture, const Rectf& rect)
    {
        Object* object = CreateObjectOfType(Sprite::GetTypeStatic(), Sprite::GetTypeStatic(), instanceID, kMemBaseObject, kCreateObjectDefault);
        Sprite* sprite = static_cast<Sprite*>(object);
        if (sprite == nullptr)
            return nullptr;
        sprite->SetRect(rect);
        sprite->RenderDataBlock().texture = PPtr<Texture2D>(texture->GetInstanceID());
        if (instanceID == 0)
            m_Objects.push_back(sprite);
        return sprite;
    }
    void AddLogo(Sprite* sprite, float duration)
    {
        SplashScreenLogo logo;
        logo.logo = PPtr<Sprite>(sprite != nullptr ? sprite->GetInstanceID() : 0);
        logo.duration = duration;
        Splash().m_SplashScreenLogos.push_back(logo);
    }
    // The seconds state 1 lasts from the start, to within a frame of 1/100 s.
    double SecondsOfLogos()
    {
        BeginSplashScreen();
        double elapsed = 0.0;
        while (GetSplashState() == kSplashShowingLogos && elapsed < 60.0)
        {
            VirtualClockTimeManager::Advance(0.01);
            elapsed += 0.01;
            UpdateSplashScreen();
        }
        return elapsed;
    }
    std::vector<SplashQuad> DrawnQuads() const
    {
        std::vector<SplashQuad> quads;
        for (const RecordingGfxDevice::DynamicDraw& draw : m_Device.GetDynamicDraws())
        {
            EXPECT_EQ(draw.vertices.size(), 4 * sizeof(ImmediateModeVertex));
            if (draw.vertices.size() != 4 * sizeof(ImmediateModeVertex))
                continue;
            ImmediateModeVertex v[4];
            std::memcpy(v, draw.vertices.data(), sizeof(v));
            SplashQuad q = {v[0].position[0], v[0].position[1], v[2].position[0], v[2].position[1],
                            v[0].texCoords[0][0], v[0].texCoords[0][1], v[2].texCoords[0][0], v[2].texCoords[0][1], {}};
            std::memcpy(q.color, v[0].color, sizeof(q.color));
            // The second and fourth corners close the rectangle.
            EXPECT_EQ(v[1].position[0], q.x0);
            EXPECT_EQ(v[1].position[1], q.y1);
            EXPECT_EQ(v[3].position[0], q.x1);
            EXPECT_EQ(v[3].position[1], q.y0);
            EXPECT_EQ(v[3].texCoords[0][0], q.u1);
            EXPECT_EQ(v[3].texCoords[0][1], q.v0);
            quads.push_back(q);
        }
        return quads;
    }

    GraphicsCapsScope m_Caps;
    ChunkRecordingDevice m_Device;
    GfxDeviceScope m_Scope{m_Device};
    VirtualClockTimeManager m_Time;
    bool m_HadScreen = false;
    int m_SavedWidth = 0, m_SavedHeight = 0;
    GameManager* m_PreviousSettings = nullptr;
    PlayerSettings* m_Settings = nullptr;
    Texture2D* m_EngineTexture = nullptr;
    Sprite* m_EngineSprite = nullptr;
    int32_t m_EngineSpriteID = 0;
    Rectf m_SavedLogoRect;
    Shader* m_Shader = nullptr;
    std::vector<Object*> m_Objects;
};
}

TEST_F(SplashScreenTest, TheEngineLogoAloneShowsTwoSecondsThenFades)
{
    EXPECT_FALSE(IsSplashScreenFinished()) << "enabled and not started: it is still to come";
    BeginSplashScreen();
    EXPECT_EQ(GetSplashState(), kSplashShowingLogos);
    VirtualClockTimeManager::Advance(1.75);
    EXPECT_FALSE(IsSplashScreenFinished());
    EXPECT_FALSE(IsSplashFadingOrDone());
    VirtualClockTimeManager::Advance(0.25);
    EXPECT_FALSE(IsSplashScreenFinished());
    EXPECT_EQ(GetSplashState(), kSplashFadingOut);

    // Held: the fade-out waits however long, then takes its half second from the resume.
    PauseSplashScreen(true);
    VirtualClockTimeManager::Advance(0.25);
    PauseSplashScreen(true);
    VirtualClockTimeManager::Advance(5.0);
    EXPECT_FALSE(IsSplashScreenFinished());
    PauseSplashScreen(false);
    PauseSplashScreen(false);
    VirtualClockTimeManager::Advance(0.375);
    EXPECT_FALSE(IsSplashScreenFinished());
    VirtualClockTimeManager::Advance(0.125);
    EXPECT_TRUE(IsSplashScreenFinished());
    EXPECT_EQ(s_StateChanges, (std::vector<int>{1, 2, 3}));

    // A fade-out asked for while the logos show ends the logos at once.
    BeginSplashScreen();
    BeginSplashFadeOut();
    EXPECT_TRUE(IsSplashFadingOrDone());
    VirtualClockTimeManager::Advance(0.5);
    EXPECT_TRUE(IsSplashScreenFinished());

    // Disabled and never started: finished from the first question.
    SetSplashState(kSplashNotStarted);
    Splash().m_ShowZelkoSplashScreen = false;
    EXPECT_FALSE(IsSplashScreenEnabled());
    EXPECT_TRUE(IsSplashScreenFinished());
}

TEST_F(SplashScreenTest, LogosShowAtLeastTwoSecondsEachAndMissingOnesKeepTheirTime)
{
    Texture2D* texture = MakeTexture(64, 64);
    Sprite* first = MakeSprite(0, texture, Rectf(0, 0, 64, 32));
    Sprite* flat = MakeSprite(0, texture, Rectf(0, 0, 64, 0));
    AddLogo(first, 1.0f);   // counts as 2
    AddLogo(flat, 3.0f);    // no height: drawn as nothing, shown 3 s
    AddLogo(nullptr, 0.5f); // missing: nothing drawn, shown 2 s
    EXPECT_NEAR(SecondsOfLogos(), 7.0, 0.015);
    // The second logo's time: the background and the engine strip, no quad for the flat logo.
    BeginSplashScreen();
    VirtualClockTimeManager::Advance(3.0);
    m_Device.ClearRecords();
    DrawSplashScreen(true);
    EXPECT_EQ(DrawnQuads().size(), 2u);

    struct Case
    {
        bool engineLogo;
        double seconds;
    };
    // No logos: the engine logo alone or the background alone, 2 s either way.
    for (const Case& c : {Case{true, 2.0}, Case{false, 2.0}})
    {
        Splash().m_SplashScreenLogos.clear();
        Splash().m_ShowZelkoSplashLogo = c.engineLogo;
        EXPECT_NEAR(SecondsOfLogos(), c.seconds, 0.015) << c.engineLogo;
    }

    // Without the engine logo sprite no logo is set up: the background alone for 2 s.
    Splash().m_ShowZelkoSplashLogo = true;
    AddLogo(first, 5.0f);
    BeginSplashScreen();
    UnloadSplashResources();
    LogCapture log;
    EXPECT_NEAR(SecondsOfLogos(), 2.0, 0.015);
    BeginSplashScreen();
    VirtualClockTimeManager::Advance(1.0);
    m_Device.ClearRecords();
    DrawSplashScreen(true);
    EXPECT_EQ(m_Device.GetDynamicDraws().size(), 1u);
    EXPECT_NE(log.Text().find("The resource ZelkoSplash-cube.png could not be loaded"), std::string::npos);
}

TEST_F(SplashScreenTest, TheOverlayColourDarkensOrLightensAPlainBackground)
{
    struct Case
    {
        int style;
        float opacity;
        ColorRGBAf background;
        ColorRGBAf expected;
    };
    const Case cases[] = {
        // Light logos: the brightest channel 0.8 gives k = (1 - 0.5 / 0.8) x 0.5 = 0.1875.
        {1, 0.5f, ColorRGBAf(0.8f, 0.4f, 0.2f, 0.5f), ColorRGBAf(0.8f * 0.8125f, 0.4f * 0.8125f, 0.2f * 0.8125f, 1.0f)},
        {1, 0.5f, ColorRGBAf(0.5f, 0.4f, 0.2f, 0.5f), ColorRGBAf(0.5f, 0.4f, 0.2f, 1.0f)},
        // Dark logos: the darkest channel 0.2 gives k = (1 - 0.5 / 0.8) x 1 = 0.375.
        {0, 1.0f, ColorRGBAf(0.2f, 0.6f, 0.9f, 1.0f), ColorRGBAf(0.375f + 0.2f * 0.625f, 0.375f + 0.6f * 0.625f, 0.375f + 0.9f * 0.625f, 1.0f)},
        {0, 1.0f, ColorRGBAf(0.5f, 0.6f, 0.9f, 1.0f), ColorRGBAf(0.5f, 0.6f, 0.9f, 1.0f)},
        {1, 0.0f, ColorRGBAf(0.9f, 0.9f, 0.9f, 0.0f), ColorRGBAf(0.9f, 0.9f, 0.9f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        Splash().m_SplashScreenLogoStyle = c.style;
        Splash().m_SplashScreenOverlayOpacity = c.opacity;
        Splash().m_SplashScreenBackgroundColor = c.background;
        const ColorRGBAf got = GetSplashOverlayColor(Splash(), kScreenWidth, kScreenHeight);
        EXPECT_NEAR(got.r, c.expected.r, kTolerance) << c.style << " " << c.background.r;
        EXPECT_NEAR(got.g, c.expected.g, kTolerance) << c.style << " " << c.background.r;
        EXPECT_NEAR(got.b, c.expected.b, kTolerance) << c.style << " " << c.background.r;
        EXPECT_EQ(got.a, 1.0f);
    }
    // Over a background texture the texture shows as it is.
    Splash().m_SplashScreenBackgroundLandscape = PPtr<Texture2D>(MakeTexture(8, 8)->GetInstanceID());
    const ColorRGBAf white = GetSplashOverlayColor(Splash(), kScreenWidth, kScreenHeight);
    EXPECT_EQ(white.r + white.g + white.b + white.a, 4.0f);
}

TEST_F(SplashScreenTest, TheBackgroundIsCroppedToTheScreenAndPortraitOnlyWhenNarrower)
{
    Texture2D* landscape = MakeTexture(8, 8);
    Texture2D* portrait = MakeTexture(8, 8);
    PlayerSettingsSplashScreen& s = Splash();
    EXPECT_EQ(GetSplashBackgroundTexture(s, 400, 200), nullptr);
    s.m_SplashScreenBackgroundPortrait = PPtr<Texture2D>(portrait->GetInstanceID());
    EXPECT_EQ(GetSplashBackgroundTexture(s, 200, 400), nullptr) << "a portrait texture alone is not used";
    s.m_SplashScreenBackgroundLandscape = PPtr<Texture2D>(landscape->GetInstanceID());
    s.m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    s.m_SplashScreenBackgroundPortraitAspect = 0.5f;
    s.m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    s.m_SplashScreenBackgroundPortraitUvs = Rectf(0.5f, 0.0f, 0.5f, 1.0f);
    EXPECT_EQ(GetSplashBackgroundTexture(s, 400, 200), landscape);
    EXPECT_EQ(GetSplashBackgroundTexture(s, 200, 200), landscape);
    EXPECT_EQ(GetSplashBackgroundTexture(s, 200, 400), portrait);

    struct Case
    {
        float width, height;
        Rectf expected;
    };
    const Case cases[] = {
        // A square picture on a wide screen: the middle half of its height.
        {400, 200, Rectf(0.0f, 0.25f, 1.0f, 0.5f)},
        // ... on a square screen: all of it.
        {200, 200, Rectf(0.0f, 0.0f, 1.0f, 1.0f)},
        // The portrait half (aspect 0.5) on a screen of aspect 0.25: the middle half of its width.
        {100, 400, Rectf(0.625f, 0.0f, 0.25f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        const Rectf uv = GetSplashBackgroundUVRect(s, c.width, c.height);
        EXPECT_NEAR(uv.x, c.expected.x, kTolerance) << c.width << "x" << c.height;
        EXPECT_NEAR(uv.y, c.expected.y, kTolerance) << c.width << "x" << c.height;
        EXPECT_NEAR(uv.width, c.expected.width, kTolerance) << c.width << "x" << c.height;
        EXPECT_NEAR(uv.height, c.expected.height, kTolerance) << c.width << "x" << c.height;
    }

    // The dolly zoom (background 0.2) over a 4-second splash ends at 1 / 1.04 of the crop.
    s.m_SplashScreenAnimation = 1;
    AddLogo(m_EngineSprite, 4.0f);
    BeginSplashScreen();
    VirtualClockTimeManager::Advance(3.999);
    m_Device.ClearRecords();
    DrawSplashScreen(false);
    ASSERT_FALSE(DrawnQuads().empty());
    const SplashQuad background = DrawnQuads()[0];
    EXPECT_NEAR(background.u1 - background.u0, 1.0f / 1.04f, 1e-4f);
    EXPECT_NEAR(background.v1 - background.v0, 0.5f / 1.04f, 1e-4f);
    EXPECT_NEAR(background.u0 + background.u1, 1.0f, kTolerance) << "shrunk about the crop's centre";
    EXPECT_NEAR(background.v0 + background.v1, 1.0f, kTolerance);
    // Static: the crop stays.
    s.m_SplashScreenAnimation = 0;
    BeginSplashScreen();
    VirtualClockTimeManager::Advance(3.0);
    m_Device.ClearRecords();
    DrawSplashScreen(false);
    EXPECT_NEAR(DrawnQuads()[0].v1 - DrawnQuads()[0].v0, 0.5f, kTolerance);
}

TEST_F(SplashScreenTest, AFrameDrawsTheBackgroundTheLogoAndTheStripInOrder)
{
    Texture2D* texture = MakeTexture(100, 100);
    Sprite* logo = MakeSprite(0, texture, Rectf(0, 50, 100, 50));
    AddLogo(logo, 2.0f);
    Splash().m_SplashScreenAnimation = 0;
    BeginSplashScreen();
    // Halfway through the fade-in of the logo (0.4 of 0.8 s) and of the whole splash.
    VirtualClockTimeManager::Advance(0.4);
    m_Device.ClearRecords();
    DrawSplashScreen(true);
    EXPECT_EQ(m_Device.CountCalls("Clear"), 1);
    const std::vector<SplashQuad> quads = DrawnQuads();
    ASSERT_EQ(quads.size(), 3u);

    // The background over the screen, the plain colour (opacity 0), opaque.
    const SplashQuad& background = quads[0];
    EXPECT_EQ(background.x0, 0.0f);
    EXPECT_EQ(background.y0, 0.0f);
    EXPECT_EQ(background.x1, float(kScreenWidth));
    EXPECT_EQ(background.y1, float(kScreenHeight));
    EXPECT_EQ(background.u1, 1.0f);
    EXPECT_NEAR(background.color[0], 0.1f, kTolerance);
    EXPECT_NEAR(background.color[2], 0.3f, kTolerance);
    EXPECT_EQ(background.color[3], 1.0f);

    // Screen 400 x 200: m = 200, area (50, 0, 300, 200). The logo in the upper half (50, 100,
    // 300, 100) at 0.8: a 240 x 80 box from the half's bottom, the 2:1 logo 160 x 80 in its middle.
    const SplashQuad& drawn = quads[1];
    EXPECT_NEAR(drawn.x0, 120.0f, kTolerance);
    EXPECT_NEAR(drawn.y0, 100.0f, kTolerance);
    EXPECT_NEAR(drawn.x1, 280.0f, kTolerance);
    EXPECT_NEAR(drawn.y1, 180.0f, kTolerance);
    EXPECT_NEAR(drawn.v0, 0.5f, kTolerance);
    EXPECT_NEAR(drawn.v1, 1.0f, kTolerance);
    EXPECT_EQ(drawn.color[0], 1.0f);
    EXPECT_NEAR(drawn.color[3], 0.5f, kTolerance);

    // The engine strip: 42 high, the area's width, centred at 0.275 x 200 = 55; the 4:1 logo fits
    // 168 x 42 in the middle; white for style 1, on the sprite's rectangle in its texture.
    const SplashQuad& strip = quads[2];
    EXPECT_NEAR(strip.x0, 116.0f, kTolerance);
    EXPECT_NEAR(strip.x1, 284.0f, kTolerance);
    EXPECT_NEAR(strip.y0, 34.0f, kTolerance);
    EXPECT_NEAR(strip.y1, 76.0f, kTolerance);
    EXPECT_NEAR(strip.u0, 28.0f / 256.0f, kTolerance);
    EXPECT_NEAR(strip.v0, 7.0f / 64.0f, kTolerance);
    EXPECT_NEAR(strip.u1, 228.0f / 256.0f, kTolerance);
    EXPECT_NEAR(strip.v1, 57.0f / 64.0f, kTolerance);
    EXPECT_EQ(strip.color[0], 1.0f);
    EXPECT_NEAR(strip.color[3], 0.5f, kTolerance);

    // The fade-out: the background alone, its alpha down the smoothstep of twice the time.
    VirtualClockTimeManager::Advance(1.6);
    BeginSplashFadeOut();
    VirtualClockTimeManager::Advance(0.125);
    m_Device.ClearRecords();
    DrawSplashScreen(false);
    ASSERT_EQ(DrawnQuads().size(), 1u);
    EXPECT_EQ(m_Device.CountCalls("Clear"), 0);
    EXPECT_NEAR(DrawnQuads()[0].color[3], 1.0f - 0.15625f, kTolerance) << "s = 0.25: 3s^2 - 2s^3 = 0.15625";
}

TEST_F(SplashScreenTest, TheEngineLogoAloneFillsTheStripInTheMiddleAndDarkLogosAreBlack)
{
    Splash().m_SplashScreenLogoStyle = 0;
    Splash().m_SplashScreenAnimation = 1;
    BeginSplashScreen();
    VirtualClockTimeManager::Advance(1.0);
    m_Device.ClearRecords();
    DrawSplashScreen(true);
    const std::vector<SplashQuad> quads = DrawnQuads();
    ASSERT_EQ(quads.size(), 2u);
    const SplashQuad& logo = quads[1];
    // The strip (50, 79, 300, 42) zoomed by 1 / (1 x 0.6 x 0.05 + 1) = 1 / 1.03 at 1 s before its
    // end, then fitted at 4:1 about the strip's centre (200, 100).
    const float height = 42.0f / 1.03f;
    EXPECT_NEAR(logo.y1 - logo.y0, height, 1e-3f);
    EXPECT_NEAR(logo.x1 - logo.x0, 4.0f * height, 1e-3f);
    EXPECT_NEAR((logo.x0 + logo.x1) / 2.0f, 200.0f, 1e-3f);
    EXPECT_NEAR((logo.y0 + logo.y1) / 2.0f, 100.0f, 1e-3f);
    EXPECT_EQ(logo.color[0], 0.0f);
    EXPECT_EQ(logo.color[3], 1.0f);
}

TEST_F(SplashScreenTest, LinearColourSpaceDrawsEveryColourFromSRGB)
{
    m_Settings->SetActiveColorSpace(kLinearColorSpace);
    Splash().m_SplashScreenBackgroundColor = ColorRGBAf(0.5f, 0.04f, 1.0f, 1.0f);
    BeginSplashScreen();
    VirtualClockTimeManager::Advance(1.0);
    m_Device.ClearRecords();
    DrawSplashScreen(false);
    ASSERT_FALSE(DrawnQuads().empty());
    const SplashQuad background = DrawnQuads()[0];
    const float* c = background.color;
    EXPECT_NEAR(c[0], std::pow((0.5f + 0.055f) / 1.055f, 2.4f), kTolerance);
    EXPECT_NEAR(c[1], 0.04f / 12.92f, kTolerance);
    EXPECT_EQ(c[2], 1.0f);
    EXPECT_EQ(c[3], 1.0f);
}
