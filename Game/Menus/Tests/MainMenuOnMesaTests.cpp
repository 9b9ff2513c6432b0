// The title menu drawn for real: the screen fixture's main menu on its first run, repainted on the
// OpenGL ES device on Mesa into a cleared 1024 x 768 frame, with the data's GUI shaders built from
// the repository's sources, the menu's textures painted in colours of their own and the styles'
// texts in the system's sans-serif face. The frame is compared with its reference, and also
// checked against what trusts no reference: the layout's buttons, shadows and icons hold the
// colours their textures were painted, the corner button's caption darkens the rows it is drawn
// in, and the frame beyond the panel and the buttons keeps the cleared colour.
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "Game/Menus/Tests/MainMenuTestSupport.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "Tools/DataBuilder/Tests/BuiltGUIShaders.h"

using namespace MenuScreenTestSupport;

namespace
{
constexpr int kWidth = 1024, kHeight = 768;
const ColorRGBAf kBackground(0.1f, 0.12f, 0.2f, 1.0f);
const std::vector<int> kBackgroundBytes = {26, 31, 51, 255};

class MainMenuOnMesa : public MainMenuTest
{
protected:
    // The GUI's shaders from the data, registered under their names where the GUI finds them, and
    // the scope's drawing form over the Mesa device; the recording form when Mesa has no device
    // (the test is then skipped).
    void SetUpDrawing() override
    {
        m_Built = std::make_unique<BuiltGUIShaders>(std::initializer_list<const char*>{
            "GUITexture.shader", "GUITextureClip.shader", "GUITextureClipText.shader", "GUITextureBlit.shader", "GUIRoundedRect.shader"});
        m_Mesa = std::make_unique<MesaDevice>(kZelkoApiOpenGLES3, kWidth, kHeight);
        if (m_Mesa->device == nullptr || !m_Built->Built())
        {
            MainMenuTest::SetUpDrawing();
            return;
        }
        for (Shader* shader : m_Built->Shaders())
            EnsureScriptMapper().GetShaders().Add(PPtr<Shader>(shader->GetInstanceID()), shader->GetShaderName());
        m_Drawing = std::make_unique<GUIDrawingScope>(GUIDrawingScope::OnCurrentDevice{});
    }
    void SetUp() override
    {
        MainMenuTest::SetUp();
        if (!m_Drawing->Draws())
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa, or the GUI shaders did not build: " << m_Mesa->log.Text();
    }
    void TearDown() override
    {
        MainMenuTest::TearDown();
        // The shaders' programs go while the device that made them exists.
        m_Built->Unload();
        m_Mesa.reset();
        m_Built.reset();
    }

    // One repaint into the cleared frame, as the player's frame draws the GUI; read back top row
    // first, as the GUI's rects go.
    RGBAImage DrawFrame()
    {
        GfxDeviceGLES& device = **m_Mesa;
        device.SetBackBufferActive();
        device.BeginFrame();
        device.SetViewport(GfxDisplayRect{0, 0, kWidth, kHeight});
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, kBackground, 1.0f, 0);
        GetGUIManager()->RepaintDisplay(0);
        device.EndFrame();
        int width = 0, height = 0;
        std::vector<uint8_t> rows;
        EXPECT_TRUE(ZelkoReadSystemFramebufferGLES(&width, &height, rows));
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        return RGBAImage::FromBottomUpRows(width, height, rows.data());
    }

    // The colour a style's background (every state has the same) or a texture was painted.
    std::vector<int> StyleColor(ZelkoEngine::GUIStyle* style) const
    {
        return Bytes(m_Drawing->PaintedColor(static_cast<::GUIStyle*>(const_cast<void*>(NativeStyle(style)))->GetStyleState(0)->m_Background));
    }
    std::vector<int> TextureColor(ZelkoEngine::Texture* texture) const
    {
        return Bytes(m_Drawing->PaintedColor(static_cast<::Object*>(texture->GetNativePointer())->GetInstanceID()));
    }
    static std::vector<int> Bytes(ColorRGBA32 c) { return {c.r, c.g, c.b, c.a}; }
    static std::vector<int> Pixel(const RGBAImage& frame, float x, float y)
    {
        const uint8_t* p = frame.At(int(x), int(y));
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<BuiltGUIShaders> m_Built;
    std::unique_ptr<MesaDevice> m_Mesa;
};
}

TEST_F(MainMenuOnMesa, TheFirstRunsMenuShowsItsButtonsTextsAndPicturesAsItsReference)
{
    LogCapture log; // what the screen's start and drawing say: nothing
    Begin();
    const RGBAImage frame = DrawFrame();

    // Each place of the layout holds the colour of what is drawn there, checked a few pixels in
    // from a corner that nothing drawn later covers.
    const Rectf play = PanelButton(0, true), entry3 = PanelButton(2), entry4 = PanelButton(3);
    const std::vector<int> panelButton = StyleColor(m_Skin->get_customStyles()->At<ZelkoEngine::GUIStyle*>(16));
    const std::vector<int> button = StyleColor(m_Skin->get_button());
    const std::vector<int> shadow = TextureColor(m_Screen->shadowTexture);
    ASSERT_NE(panelButton, button);
    struct Place
    {
        const char* what;
        float x, y;
        std::vector<int> color;
    };
    const Place places[] = {
        {"the first run's play button", play.x + 4, play.y + 4, panelButton},
        {"entry 3", entry3.x + 4, entry3.y + 4, panelButton},
        {"entry 4's lower right", entry4.x + entry4.width - 4, entry4.y + entry4.height - 4, panelButton},
        {"play's shadow, 10 right and down", play.x + play.width + 5, play.y + play.height + 5, shadow},
        {"the play icon, centred", play.x + play.width / 2, play.y + play.height / 2, TextureColor(m_Screen->playIcon)},
        {"the quit button", kQuit.x + 4, kQuit.y + 4, button},
        {"the quit icon, centred", kQuit.x + kQuit.width / 2, kQuit.y + kQuit.height / 2, TextureColor(m_Screen->quitIcon)},
        {"the corner button's lower right", kCorner.x + kCorner.width - 4, kCorner.y + kCorner.height - 4, button},
        {"above the panel", 600, 100, kBackgroundBytes},
        {"where entry 2 shows after the first run", PanelButton(1).x + 50, PanelButton(1).y + 50, kBackgroundBytes},
        {"the right edge", kWidth - 2, kHeight / 2, kBackgroundBytes},
    };
    for (const Place& place : places)
    {
        const std::vector<int> drawn = Pixel(frame, place.x, place.y);
        for (size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(drawn[c], place.color[c], 1) << place.what << ", channel " << c;
    }

    // The caption is drawn over the corner button's background: the rows of its top quarter hold
    // dark text pixels, and its bottom half none.
    size_t dark = 0, darkBelow = 0;
    for (int y = int(kCorner.y); y < int(kCorner.y + kCorner.height); ++y)
        for (int x = int(kCorner.x); x < int(kCorner.x + kCorner.width); ++x)
        {
            const uint8_t* p = frame.At(x, y);
            const bool isDark = p[0] + p[1] + p[2] < 3 * 60;
            dark += isDark && y < kCorner.y + kCorner.height / 4 ? 1 : 0;
            darkBelow += isDark && y >= kCorner.y + kCorner.height / 2 ? 1 : 0;
        }
    EXPECT_GT(dark, 40u) << "the caption's glyphs";
    EXPECT_EQ(darkBelow, 0u);

    std::string reference = ZELKO_SCREEN_REFERENCES_FOLDER;
    reference += "/MainMenuFirstRun.png";
    EXPECT_TRUE(MatchesReference(frame, reference));
    EXPECT_EQ(log.Text(), "");
}
