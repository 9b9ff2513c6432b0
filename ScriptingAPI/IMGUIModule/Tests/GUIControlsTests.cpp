// The basic controls inside real GUI passes: texture geometry and material choice, the box's
// control id, groups and the mouse-used flag, the repeat button, windows' skins and forced sizes,
// and the automatic-layout button's size options.
#include <vector>
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/ObjectGUIState.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/Tests/GUIPassFixture.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

using namespace ZelkoEngine;

namespace
{
// The same rectangle in the two types the tests need: SendMouse takes the Rectf, the GUI calls
// take the Rect. Keep both equal, because the mouse tests expect the mouse to land inside the
// control drawn at kAreaRect.
const Rectf kArea = {10, 10, 40, 20};
const Rect kAreaRect = {10, 10, 40, 20};

// A null material gives an empty name, so an expectation can be written without a null check of
// its own.
std::string NameOf(::Material* material) { return material != nullptr ? material->GetName() : ""; }

class GUIControls : public GUIPassTest
{
public:
    void SetUp() override
    {
        GUIPassTest::SetUp();
        m_Texture = CreateObject<Texture2D>();
        // Twice as wide as high: the rectangles expected in the drawing cases are worked out from
        // this ratio of 2, so another size here changes them.
        ASSERT_TRUE(m_Texture->ValidateAndAllocate(200, 100, kTexFormatRGBA32, 0, 1, 1));
        // The GUI's texture materials over one-pass shaders of their names, made afresh.
        // (The drawing scope makes the clip material's shader.)
        for (const char* name : {"Hidden/Internal-GUITextureBlit", "Hidden/Internal-GUIRoundedRect"})
        {
            ::Shader* shader = CreateShaderWithPasses(name, 1);
            // Kept for TearDown, which has to delete the shaders itself.
            m_Shaders.push_back(shader);
        }
        // Run after the shaders exist, so that the materials asked for from here on are looked up
        // over them and not carried over from an earlier test.
        ResetGUIClipGlobals();
    }
    void TearDown() override
    {
        // Materials go before the shaders they were made over. A getter may return null here,
        // hence the check.
        for (::Material* material : {GetGUIClipMaterial(), GetGUIBlitMaterial(), GetGUIRoundedRectMaterial()})
            if (material != nullptr)
                DeleteObject(material);
        // The objects the getters returned are deleted by now, so the globals must be reset before
        // anything asks for a material again.
        ResetGUIClipGlobals();
        for (::Shader* shader : m_Shaders)
            DeleteObject(shader);
        // The drawing test runs TearDown and SetUp again on this same object. Without the clear,
        // the next TearDown would delete these shaders a second time.
        m_Shaders.clear();
        DeleteObject(m_Texture);
        GUIPassTest::TearDown();
    }

    // Ask for the wrapper again after every SetUp, since m_Texture is then another object.
    ZelkoEngine::Texture* ManagedTexture() { return static_cast<ZelkoEngine::Texture*>(GetOrCreateScriptingWrapper(m_Texture)); }

    Texture2D* m_Texture = nullptr;
    std::vector<::Shader*> m_Shaders;
};

TEST_F(GUIControls, TexturesAreScaledIntoTheirRectAndDrawnWithTheMaterialTheirBordersAndBlendingAsk)
{
    struct Case
    {
        const char* name;
        // By the results expected below, 0 stretches, 1 crops and 2 fits.
        int32_t scaleMode;
        bool alphaBlend;
        float borderWidth;
        float borderRadius;
        Rectf screen;
        // The drawn part of the texture in coordinates from 0 to 1. The material after it is a
        // getter and not a pointer, because each case starts with new materials and the name must
        // be read at the check.
        Rectf source;
        ::Material* (*material)();
    };
    // The image's ratio is 200 / 100 = 2 and the target's is 1. Fitting keeps the width of 100 and
    // makes the height 100 / 2 = 50, centred at y 25. Cropping fills the target and shows 1 / 2 =
    // 0.5 of the image's width, starting at 0.25. A border or a radius selects the rounded
    // material whether or not blending is on; without either, blending decides between the clip
    // and the blit material.
    const Case cases[] = {
        {"stretch to fill", 0, true, 0, 0, {0, 0, 100, 100}, {0, 0, 1, 1}, &GetGUIClipMaterial},
        {"scale to fit a wider image", 2, true, 0, 0, {0, 25, 100, 50}, {0, 0, 1, 1}, &GetGUIClipMaterial},
        {"scale and crop a wider image", 1, true, 0, 0, {0, 0, 100, 100}, {0.25f, 0, 0.5f, 1}, &GetGUIClipMaterial},
        {"without blending", 0, false, 0, 0, {0, 0, 100, 100}, {0, 0, 1, 1}, &GetGUIBlitMaterial},
        {"a radius alone rounds", 0, false, 0, 4, {0, 0, 100, 100}, {0, 0, 1, 1}, &GetGUIRoundedRectMaterial},
        {"a border rounds", 0, true, 2, 0, {0, 0, 100, 100}, {0, 0, 1, 1}, &GetGUIRoundedRectMaterial},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a fixture of its own, so that one draw can be expected per case. Tearing
        // down first keeps the calls paired with the framework's SetUp before the test and
        // TearDown after it.
        TearDown();
        SetUp();
        ClearDraws();
        ZelkoEngine::Texture* texture = ManagedTexture();
        AddGUI([&](GUIState&, InputEvent&) {
            // The 0 after alphaBlend sets no image ratio, so the texture's own ratio of 2 applies.
            GUI::DrawTexture(Rect{0, 0, 100, 100}, texture, c.scaleMode, c.alphaBlend, 0, Color{1, 1, 1, 1}, c.borderWidth,
                             c.borderRadius);
        });
        LogCapture log;
        Repaint();
        EXPECT_EQ(log.Entries().size(), 0u);
        const std::vector<GUIDrawRecord> drawn = m_Drawing.Records();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].pixelRect, c.screen);
        EXPECT_EQ(drawn[0].uvRect, c.source);
        EXPECT_EQ(drawn[0].textureID, m_Texture->GetTextureID());
        EXPECT_EQ(drawn[0].materialName, NameOf(c.material()));
    }
    // A taller image fits by height and crops by width the other way round.
    Rect screen{}, source{};
    // With a ratio of 0.5 the fitted image keeps the height of 100 and is 100 * 0.5 = 50 wide,
    // centred at x 25. The crop below shows half of the height, starting at 0.25.
    GUI::CalculateScaledTextureRects(Rect{0, 0, 100, 100}, 2, 0.5f, &screen, &source);
    EXPECT_EQ((Rectf{screen.m_XMin, screen.m_YMin, screen.m_Width, screen.m_Height}), (Rectf{25, 0, 50, 100}));
    GUI::CalculateScaledTextureRects(Rect{0, 0, 100, 100}, 1, 0.5f, &screen, &source);
    EXPECT_EQ((Rectf{source.m_XMin, source.m_YMin, source.m_Width, source.m_Height}), (Rectf{0, 0.25f, 1, 0.5f}));
    // A scale mode outside 0 to 2 is refused. The width of 0 afterwards shows that the call also
    // resets the output rectangles, which still held the crop's result.
    EXPECT_FALSE(GUI::CalculateScaledTextureRects(Rect{0, 0, 100, 100}, 3, 0.5f, &screen, &source));
    EXPECT_EQ(screen.m_Width, 0.0f);
}

TEST_F(GUIControls, ANullTextureWarnsOnlyOnRepaint)
{
    AddGUI([](GUIState&, InputEvent&) { GUI::DrawTexture(Rect{0, 0, 10, 10}, nullptr); });
    {
        // This capture ends with its block, so the mouse pass and the repaint are counted apart.
        LogCapture log;
        SendMouse(InputEvent::kMouseDown, kArea);
        EXPECT_EQ(log.Entries().size(), 0u);
    }
    LogCapture log;
    Repaint();
    // Layout draws nothing either: one warning, from the Repaint.
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(m_Drawing.Records().empty());
}

TEST_F(GUIControls, ABoxWithTheEmptyStyleTakesAnIdInEveryEventAndAnEmptyGroupLeavesTheMouseAlone)
{
    std::vector<int64_t> idsAfterBox;
    std::vector<int32_t> mouseUsed;
    AddGUI([&](GUIState& state, InputEvent&) {
        // The cursor moves by one for each control id taken, so the difference around the call is
        // the number of ids the box took.
        const int64_t before = state.m_ObjectGUIState->cursor;
        GUI::Box(kAreaRect, ZelkoEngine::GUIContent::get_none(), ZelkoEngine::GUIStyle::get_none());
        idsAfterBox.push_back(state.m_ObjectGUIState->cursor - before);
        // Cleared first, so that the flag read after the empty group can come only from that
        // group.
        state.m_CanvasGUIState.m_IsMouseUsed = 0;
        GUI::PushGroup(kAreaRect);
        GUI::PopGroup();
        // Read before the second group, which sets the same flag.
        const int32_t emptyGroup = state.m_CanvasGUIState.m_IsMouseUsed;
        GUI::PushGroup(kAreaRect, ZelkoEngine::GUIContent::Temp(GUIText("panel")), GetGUITestSkin()->get_box());
        GUI::PopGroup();
        // Both flags in one number: the tens digit is the empty group, the ones digit the group
        // with content. A result of 1 means only the latter used the mouse; 11 would mean both
        // did.
        mouseUsed.push_back(emptyGroup * 10 + state.m_CanvasGUIState.m_IsMouseUsed);
        state.m_CanvasGUIState.m_IsMouseUsed = 0;
    });
    SendMouse(InputEvent::kMouseDown, kArea);
    // Two entries for one sent event, because a Layout pass runs ahead of the MouseDown.
    EXPECT_EQ(idsAfterBox, (std::vector<int64_t>{1, 1}));
    // Layout and MouseDown with the mouse inside: only the group with content uses the mouse.
    EXPECT_EQ(mouseUsed, (std::vector<int32_t>{1, 1}));
}

TEST_F(GUIControls, ARepeatButtonIsTrueWhileHeldInsideAndOnTheReleaseInside)
{
    std::vector<std::string> results;
    AddGUI([&](GUIState&, InputEvent& event) {
        // Read before the call, because a control that uses the event changes its type to Used.
        const int32_t type = event.type;
        const bool held = GUI::DoRepeatButton(ZelkoEngine::GUIContent::Temp(GUIText("+")), GetGUITestSkin()->get_button(),
                                              int32_t(FocusType::Passive), kAreaRect);
        if (type != InputEvent::kLayout)
            results.push_back(std::to_string(type) + (held ? " true" : " false"));
    });
    Repaint();
    SendMouse(InputEvent::kMouseDown, kArea);
    Repaint();
    Repaint();
    SendMouse(InputEvent::kMouseUp, kArea);
    Repaint();
    // The numbers are event types: 7 is Repaint, 0 MouseDown and 1 MouseUp. The press itself still
    // answers false; the repaints while the button is held and the release answer true, and the
    // repaint after the release is false again.
    EXPECT_EQ(results, (std::vector<std::string>{"7 false", "0 false", "7 true", "7 true", "1 true", "7 false"}));
}

TEST_F(GUIControls, AWindowWithAForcedRectIsLaidOutAtThatSizeAndItsSkinIsTheWindowsOnly)
{
    GUISkin* windowSkin = ScriptableObject::CreateInstance<GUISkin>();
    GUISkin* ownerSkin = ScriptableObject::CreateInstance<GUISkin>();
    windowSkin->m_Font = ownerSkin->m_Font = GetGUITestSkin()->m_Font;
    std::vector<bool> skinInside;
    // The callback is static and refers to locals of this test, so it has to be cleared before
    // they go out of scope.
    GUITests::WindowContents::s_Run = [&](int32_t) {
        skinInside.push_back(GUI::get_skin() == windowSkin);
        GUILayout::Label(GUIText("Paused"), nullptr);
    };
    struct Result
    {
        Rect topLevel;
        bool skinRestored;
    };
    // Forced windows of different sizes one after the other, and window ids that share a slot of
    // the selected-cache table (41 and 105): each window is laid out at its own size in its own
    // cache, also when the tree is looked at again after the others.
    struct Window
    {
        int32_t id;
        int32_t forceRect;
        float width, height;
    };
    // Window 40 forces no rectangle, so its 120 by 60 must have no effect and its size comes from
    // the label. It stands between forced windows to show that their sizes do not reach it.
    const Window windows[] = {{41, 1, 120, 60}, {40, 0, 120, 60}, {105, 1, 80, 30}, {42, 1, 200, 90}};
    std::vector<Result> results;
    std::vector<Rect> again;
    AddGUI([&](GUIState&, InputEvent& event) {
        // Only Layout events are recorded, which gives one result per window; the Repaint of the
        // same pass would add four more.
        if (event.type != InputEvent::kLayout)
            return;
        // A known skin set before the windows, so that each result can tell whether the call put
        // it back.
        GUI::set_skin(ownerSkin);
        for (const Window& window : windows)
        {
            GUI::CallWindowDelegate(GUITests::WindowContents::NewFunction(), window.id, 0, windowSkin, window.forceRect,
                                    window.width, window.height, GetGUITestSkin()->get_box());
            // Read directly after the call, before the next window selects its cache.
            results.push_back(Result{GUILayoutUtility::SelectCache(window.id, true)->topLevel->rect, GUI::get_skin() == ownerSkin});
        }
        for (const Window& window : windows)
            again.push_back(GUILayoutUtility::SelectCache(window.id, true)->topLevel->rect);
    });
    Repaint();
    GUITests::WindowContents::s_Run = nullptr;
    EXPECT_EQ(skinInside, (std::vector<bool>{true, true, true, true}));
    ASSERT_EQ(results.size(), 4u);
    ASSERT_EQ(again.size(), 4u);
    // Measured with the window skin's label style, because the contents run under that skin.
    const Vector2 label = windowSkin->get_label()->CalcSize(ZelkoEngine::GUIContent::Temp(GUIText("Paused")));
    for (size_t i = 0; i < results.size(); ++i)
    {
        const Window& window = windows[i];
        const float width = window.forceRect != 0 ? window.width : label.x;
        const float height = window.forceRect != 0 ? window.height : label.y;
        EXPECT_EQ(results[i].topLevel.m_Width, width) << "window " << window.id;
        EXPECT_EQ(results[i].topLevel.m_Height, height) << "window " << window.id;
        EXPECT_EQ(again[i].m_Width, width) << "window " << window.id << " looked at again";
        EXPECT_EQ(again[i].m_Height, height) << "window " << window.id << " looked at again";
        EXPECT_TRUE(results[i].skinRestored) << "window " << window.id;
    }
}

TEST_F(GUIControls, LayoutSizeOptionsFixTheButtonAndAHorizontalGroupWithoutStyleDrawsNoBox)
{
    AddGUI([](GUIState&, InputEvent&) {
        // Made inside the callback, so each event of the pass works with an array of its own.
        ManagedArray* options = NewManagedArray(&GUILayoutOption::s_ManagedClass, 2);
        options->At<GUILayoutOption*>(0) = GUILayout::Width(80);
        options->At<GUILayoutOption*>(1) = GUILayout::Height(20);
        // An empty array, so the group gets no size options. It has no style either, which is why
        // the button is the only draw expected below.
        GUILayout::BeginHorizontal(NewManagedArray(&GUILayoutOption::s_ManagedClass, 0));
        GUILayout::Button(GUIText("A much longer caption than eighty points"), options);
        GUILayout::EndHorizontal();
    });
    Repaint();
    const std::vector<GUIStyleDrawRecord> drawn = StyleDraws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].rect.width, 80.0f);
    EXPECT_EQ(drawn[0].rect.height, 20.0f);
}
}
