// The managed contents, styles, style states, settings and skins: cached wrappers, rounding and
// blinking, the finalizers' ownership, the skin's name cache and the current skin's font.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/Tests/GUIDrawingScope.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"
#include "Runtime/Misc/Tests/Support/BuiltinTexturesForTests.h"

using namespace ZelkoEngine;

namespace
{
// The length comes from strlen, so the text must be non-null and ends at its first zero byte. An
// empty literal gives an empty managed string, which the tests keep apart from a null one.
ManagedString* Text(const char* utf8) { return NewManagedString(utf8, std::strlen(utf8)); }
std::string Utf8(ManagedString* text) { return ManagedStringToUtf8(text); }

::GUIStyle& Native(ZelkoEngine::GUIStyle* style) { return *static_cast<::GUIStyle*>(style->m_NativeStyle); }

// Allocation and construction are two steps here: AllocateManagedObject makes the object and Ctor
// is then called by hand, after which Native has a record to point at. Without a name the style
// keeps whatever Ctor gave it.
ZelkoEngine::GUIStyle* NewStyle(const char* name = nullptr)
{
    auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
    style->Ctor();
    if (name != nullptr)
        style->set_name(Text(name));
    return style;
}

// Makes a content of its own through the constructor. A test can hold it across other calls
// without GUIContent::Temp overwriting its text.
ZelkoEngine::GUIContent* NewContent(const char* text)
{
    auto* content = static_cast<ZelkoEngine::GUIContent*>(AllocateManagedObject(&ZelkoEngine::GUIContent::s_ManagedClass));
    content->Ctor(Text(text));
    return content;
}

TEST(GUIContents, TempContentsAreSharedAndClearedAndNoneIsItsOwnObject)
{
    ZelkoEngine::GUIContent* first = ZelkoEngine::GUIContent::Temp(Text("one"));
    ZelkoEngine::GUIContent* second = ZelkoEngine::GUIContent::Temp(Text("two"));
    // Both calls return one object, so the second text has replaced the first: reading first now
    // gives "two" as well. A caller must finish with a temporary content before asking for the
    // next.
    EXPECT_EQ(first, second);
    EXPECT_EQ(Utf8(second->get_text()), "two");
    // A tooltip a caller left on the shared content, or a null one, is empty again at the next
    // temporary content.
    for (ManagedString* tooltip : {Text("tip"), static_cast<ManagedString*>(nullptr), Text("")})
    {
        second->set_tooltip(tooltip);
        ZelkoEngine::GUIContent* next = ZelkoEngine::GUIContent::Temp(Text("three"));
        // The null check comes first because the null case is the telling one: Temp must put an
        // empty string there and not leave the null the caller stored.
        ASSERT_NE(next->get_tooltip(), nullptr);
        EXPECT_EQ(Utf8(next->get_tooltip()), "");
        EXPECT_EQ(Utf8(next->get_text()), "three");
    }
    // Clearing treats the two strings differently: the text becomes null, while the tooltip
    // becomes an empty string.
    ZelkoEngine::GUIContent::ClearTemps();
    EXPECT_EQ(second->get_text(), nullptr);
    EXPECT_EQ(Utf8(second->get_tooltip()), "");

    // The array form cannot share one object, since its contents must hold their texts at the same
    // time. Two texts give two distinct contents in the same order.
    ManagedArray* texts = NewManagedArray(&ManagedCore::g_String, 2);
    texts->At<ManagedString*>(0) = Text("a");
    texts->At<ManagedString*>(1) = Text("b");
    ManagedArray* contents = ZelkoEngine::GUIContent::Temp(texts);
    ASSERT_EQ(contents->length, 2);
    EXPECT_NE(contents->At<ZelkoEngine::GUIContent*>(0), contents->At<ZelkoEngine::GUIContent*>(1));
    EXPECT_EQ(Utf8(contents->At<ZelkoEngine::GUIContent*>(1)->get_text()), "b");
    EXPECT_EQ(Utf8(contents->At<ZelkoEngine::GUIContent*>(0)->get_tooltip()), "");

    ZelkoEngine::GUIContent* none = ZelkoEngine::GUIContent::get_none();
    ASSERT_NE(none, nullptr);
    // The empty content is created once and handed out again, so callers can compare against it by
    // identity. A new content with the same empty text is still a different object.
    EXPECT_EQ(ZelkoEngine::GUIContent::get_none(), none);
    EXPECT_EQ(Utf8(none->get_text()), "");
    EXPECT_NE(none, NewContent(""));
    EXPECT_NE(ZelkoEngine::GUIStyle::get_none(), nullptr);
    EXPECT_EQ(ZelkoEngine::GUIStyle::get_none(), ZelkoEngine::GUIStyle::get_none());
}

TEST(GUIStyles, WrappersAreCachedAndWriteIntoTheNativeStyle)
{
    ZelkoEngine::GUIStyle* style = NewStyle("plain");
    ZelkoEngine::GUIStyleState* normal = style->get_normal();
    EXPECT_EQ(style->get_normal(), normal);
    // The wrapper holds the address of the field inside the native style, not a copy. That is why
    // the colour set through it below can be read back from the native record.
    EXPECT_EQ(normal->m_NativeState, &Native(style).m_Normal);
    normal->set_textColor(Color{0.25f, 0.5f, 0.75f, 1});
    EXPECT_FLOAT_EQ(Native(style).m_Normal.m_TextColor.g, 0.5f);

    ZelkoEngine::RectOffset* margin = style->get_margin();
    EXPECT_EQ(style->get_margin(), margin);
    // The margin wrapper follows the same pattern as the state: one wrapper per style, pointing at
    // the offsets stored inside the native record.
    EXPECT_EQ(margin->m_Ptr, &Native(style).m_Margin);
    ZelkoEngine::RectOffset* padding = style->get_padding();
    EXPECT_EQ(style->get_padding(), padding);
    // These offsets matter again in the measurements further down, where left 4 and right 6 add 10
    // to the width.
    padding->set_left(4);
    padding->set_right(6);
    EXPECT_EQ(Native(style).m_Padding.m_Left, 4);

    EXPECT_EQ(Utf8(style->get_name()), "plain");
    style->set_stretchHeight(true);
    EXPECT_TRUE(style->get_stretchHeight());
    style->set_contentOffset(Vector2{1, 2});
    EXPECT_FLOAT_EQ(style->get_contentOffset().y, 2);
    style->set_Internal_clipOffset(Vector2{3, 4});
    EXPECT_FLOAT_EQ(Native(style).m_ClipOffset.x, 3);
    EXPECT_EQ(style->get_font(), nullptr);

    // The managed measure is the native one (the scope's font: 6 per character, 12 per line).
    GUIDrawingScope drawing;
    // The style has no font of its own, as checked just above, so the measuring below falls to the
    // font that the drawing scope supplies. The scope must therefore exist before CalcSize is
    // called.
    style->set_fontSize(10);
    ZelkoEngine::GUIContent* content = NewContent("abc");
    const Vector2 size = style->CalcSize(content);
    // Three characters at 6 each make 18, and the horizontal padding of 4 + 6 brings the width to
    // 28.
    EXPECT_FLOAT_EQ(size.x, 18 + 10);
    EXPECT_FLOAT_EQ(size.y, 10);
    EXPECT_FLOAT_EQ(style->get_lineHeight(), 12);
    float least = 0, widest = 0;
    // The text is a single word with no place to break, so the narrowest and the widest width are
    // the same 28, padding included.
    style->CalcMinMaxWidth(content, &least, &widest);
    EXPECT_FLOAT_EQ(least, 28);
    EXPECT_FLOAT_EQ(widest, 28);
}

// A value exactly halfway goes to the even neighbour: 14.5 lies between 14 and 15 and gives 14,
// while 15.5 gives 16. Rounding halves up would fail on 14.5 and 2.5, and rounding them away from
// zero would also fail on -2.5. The last two pairs show ordinary rounding on both sides of a half.
TEST(GUIStyles, LineHeightsRoundHalvesToEven)
{
    const float cases[][2] = {{14.5f, 14}, {15.5f, 16}, {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {14.4f, 14}, {14.6f, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundGUILineHeight(c[0]), c[1]) << c[0];
}

TEST(GUIStyles, HeightDependsOnWidthOnlyForWrappedTextWithoutFixedHeight)
{
    struct Case
    {
        float fixedHeight;
        bool wordWrap;
        int imagePosition;
        bool expected;
    };
    // The first four rows keep wrapping on and the height free, and go through image positions 0
    // to 3, of which 2 alone gives false. The last two rows start from the first one and change a
    // single condition each: wrapping off, then a fixed height of 20.
    const Case cases[] = {{0, true, 0, true}, {0, true, 1, true}, {0, true, 2, false}, {0, true, 3, true},
                          {0, false, 0, false}, {20, true, 0, false}};
    for (const Case& c : cases)
    {
        ZelkoEngine::GUIStyle* style = NewStyle();
        // The native fields are written directly, so the result depends on the getter's own rule
        // and not on the managed setters.
        Native(style).m_FixedHeight = c.fixedHeight;
        Native(style).m_WordWrap = c.wordWrap;
        Native(style).m_ImagePosition = c.imagePosition;
        EXPECT_EQ(style->get_heightDependsOnWidth(), c.expected) << c.fixedHeight << " " << c.wordWrap << " " << c.imagePosition;
    }
}

// Ownership depends on how a wrapper was made. One obtained from a style is a view into that
// style's record and frees nothing; one built by its own Ctor owns a record, frees it once and
// then sets its pointer to null.
TEST(GUIStyles, FinalizersFreeOwnedRecordsOnceAndViewsNothing)
{
    ZelkoEngine::GUIStyle* style = NewStyle();
    ZelkoEngine::GUIStyleState* view = style->get_normal();
    ZelkoEngine::RectOffset* margin = style->get_margin();
    view->Finalize();
    margin->Finalize();
    // The views still point into a living style.
    EXPECT_EQ(view->m_NativeState, &Native(style).m_Normal);
    // Writing through the view after its finalization proves that the pointer still leads into the
    // style, and that nothing was released along the way.
    view->set_textColor(Color{1, 0, 0, 1});
    EXPECT_FLOAT_EQ(Native(style).m_Normal.m_TextColor.r, 1);
    // The views are exercised before this point because they point into the record released here.
    // Neither view nor margin may be used after it.
    style->Finalize();
    EXPECT_EQ(style->m_NativeStyle, nullptr);
    // A second finalization has nothing left to release (the sanitizer sees any double free).
    style->Finalize();

    auto* owned = static_cast<ZelkoEngine::GUIStyleState*>(AllocateManagedObject(&ZelkoEngine::GUIStyleState::s_ManagedClass));
    owned->Ctor();
    ASSERT_NE(owned->m_NativeState, nullptr);
    // A state built on its own starts with opaque text: alpha 1 with red at 0.
    EXPECT_FLOAT_EQ(static_cast<::GUIStyleState*>(owned->m_NativeState)->m_TextColor.a, 1);
    EXPECT_FLOAT_EQ(static_cast<::GUIStyleState*>(owned->m_NativeState)->m_TextColor.r, 0);
    owned->Finalize();
    EXPECT_EQ(owned->m_NativeState, nullptr);
    owned->Finalize();
}

TEST(GUISettingsTests, FlashSpeedAndCursorBlink)
{
    auto* settings = static_cast<GUISettings*>(AllocateManagedObject(&GUISettings::s_ManagedClass));
    settings->Ctor();
    EXPECT_TRUE(settings->get_doubleClickSelectsWord());
    EXPECT_FLOAT_EQ(settings->get_selectionColor().r, 0.5f);
    // Zero and positive speeds come back as they were set. A negative speed reads as 2, and so
    // does NaN, which fails every ordered comparison and needs to end up on the fallback side of
    // the check.
    const float speeds[][2] = {{0.5f, 0.5f}, {0, 0}, {-1, 2}, {NAN, 2}};
    for (const auto& c : speeds)
    {
        settings->m_CursorFlashSpeed = c[0];
        EXPECT_EQ(settings->get_cursorFlashSpeed(), c[1]) << c[0];
    }
    struct Case
    {
        float speed;
        float elapsed;
        bool visible;
    };
    // The speed is the length of a full blink in seconds, with the cursor visible in the first
    // half. At 2 it shows at 0.99 and is gone at 1.01; at 0.5 the half is 0.25, so 0.3 is hidden.
    // A speed of -1 behaves as 2, which makes 2.5 fall into the next visible half. Zero means no
    // blinking at all.
    const Case blinks[] = {{-1, 0.25f, true}, {-1, 1.5f, false}, {-1, 2.5f, true}, {2, 0.99f, true}, {2, 1.01f, false},
                           {0, 1.5f, true}, {0, 123.0f, true}, {0.5f, 0.3f, false}};
    settings->m_CursorColor = Color{0, 1, 0, 1};
    for (const Case& c : blinks)
    {
        settings->m_CursorFlashSpeed = c.speed;
        const Color color = GetGUICursorColor(settings, c.elapsed);
        EXPECT_EQ(color.a, c.visible ? 1.0f : 0.0f) << c.speed << " at " << c.elapsed;
        // Green is checked next to alpha because a hidden cursor is a fully zero colour here, not
        // the cursor colour with its alpha lowered.
        EXPECT_EQ(color.g, c.visible ? 1.0f : 0.0f) << c.speed << " at " << c.elapsed;
    }
}

// Puts the GUI state of display 0 into a Repaint with a large visible area and records what a
// style draws. Each state gets its own background texture in the tests, so Drawn can tell from the
// records which state was chosen.
class GUIStyleSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Bars draw with the white texture.
        EnsureBuiltinTexturesForTests();
        // The master event is made current before the state is fetched and its event is changed,
        // so that the style code and the test work on the same event.
        Event::Internal_MakeMasterEventCurrent(0);
        m_State = GetGUIStateForDisplay(0);
        m_State->GetCurrentEvent().type = InputEvent::kRepaint;
        // The mouse positions used below, 5 and 500, both lie inside this area. Hovering is then
        // decided by the control's rectangle and not by clipping.
        m_State->m_ClipState.m_VisibleRect = Rectf{0, 0, 1000, 1000};
    }
    void TearDown() override
    {
        // The focus switch is static and the controls belong to the shared GUI state, so they
        // outlive the fixture. Left as they are, they would change which state later tests draw.
        ZelkoEngine::GUIStyle::showKeyboardFocus = true;
        m_State->m_GlobalState->m_HotControl = 0;
        m_State->SetKeyboardControl(0);
        m_State->GetCurrentEvent().type = InputEvent::kIgnore;
        m_State->m_ClipState.m_VisibleRect = Rectf{0, 0, 1, 1};
    }
    // The state drawn (by its background) and how many bars went with it.
    std::pair<int, int> Drawn() const
    {
        // Bars use the white texture while backgrounds use others, so the texture id is enough to
        // tell the two apart.
        const int32_t white = BuiltinTextures::White()->GetTextureID();
        // The state stays -1 when no background was drawn. The first background found decides it,
        // and text records are passed over.
        int state = -1, bars = 0;
        for (const GUIDrawRecord& record : m_Drawing.Records())
            if (record.textureID == white)
                ++bars;
            else if (!record.isText && state < 0)
                state = m_Drawing.StateOfTexture(record.textureID);
        return {state, bars};
    }
    GUIState* m_State = nullptr;
    GUIDrawingScope m_Drawing;
};

TEST_F(GUIStyleSelection, TheDrawnStateFollowsTheHotAndKeyboardControlsAndTheFocusSwitch)
{
    // The order matters: these values 0 to 3 are compared with the number StateOfTexture returns
    // for a background.
    enum { N, H, A, F };
    struct Case
    {
        const char* what;
        int32_t hot;
        int32_t keyboard;
        bool showFocus;
        float mouseX;
        int expectedState;
        // A focused control draws its selection (here the cursor between 1 and 3: one bar).
        int expectedBars;
    };
    // The control is number 9 and covers x from 0 to 100, so a mouse at 5 is over it and one at
    // 500 is not. A hot control counts as active only while the mouse is over it; hot and away
    // from the mouse draws the normal state. Hiding the focus removes both the focused background
    // and the bar.
    const Case cases[] = {
        {"neither hot nor focused", 0, 0, true, 500, N, 0},
        {"hot, away from the mouse", 9, 0, true, 500, N, 0},
        {"hot under the mouse", 9, 0, true, 5, A, 0},
        {"focused", 0, 9, true, 500, F, 1},
        {"focused, focus hidden", 0, 9, false, 500, N, 0},
        {"under the mouse", 0, 0, true, 5, H, 0},
    };
    ZelkoEngine::GUIStyle* style = NewStyle();
    m_Drawing.GiveEveryStateABackground(Native(style));
    ZelkoEngine::GUIContent* content = NewContent("text");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drawn counts over the whole record list, so bars from the previous row would add to this
        // one.
        m_Drawing.ClearRecords();
        m_State->m_GlobalState->m_HotControl = c.hot;
        m_State->SetKeyboardControl(c.keyboard);
        ZelkoEngine::GUIStyle::showKeyboardFocus = c.showFocus;
        m_State->GetCurrentEvent().mousePosition[0] = c.mouseX;
        m_State->GetCurrentEvent().mousePosition[1] = 5;
        style->DrawWithTextSelection(Rect{0, 0, 100, 20}, content, 9, 1, 3);
        EXPECT_EQ(Drawn(), std::make_pair(c.expectedState, c.expectedBars));
        // The text is expected in every row, whichever background was chosen.
        EXPECT_NE(FindGUITextDraw(m_Drawing.Records(), "text"), nullptr);
    }
    // The cursor draws on Repaint only.
    m_Drawing.ClearRecords();
    style->DrawCursor(Rect{0, 0, 10, 10}, content, 9, 2);
    m_State->GetCurrentEvent().type = InputEvent::kLayout;
    style->DrawCursor(Rect{0, 0, 10, 10}, content, 9, 2);
    // Of the two calls, the one on Repaint gives the single bar and the one on Layout gives
    // nothing. The state is -1 because DrawCursor draws no background. The last row left the
    // keyboard control at 0, so the cursor here does not depend on focus.
    EXPECT_EQ(Drawn(), std::make_pair(-1, 1));
    // A null content in the control-id form is logged and draws nothing.
    m_Drawing.ClearRecords();
    m_State->GetCurrentEvent().type = InputEvent::kRepaint;
    // The capture has to start before the call whose message it counts.
    LogCapture log;
    style->Draw(Rect{0, 0, 10, 10}, nullptr, 9);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(m_Drawing.Records().empty());
}

// ---- skins ----

class GUISkins : public ::testing::Test
{
protected:
    // The current skin and the default font id are static and are reset separately. A font id left
    // behind would break the test that expects 0 before a skin is made current.
    void TearDown() override
    {
        GUISkin::ResetStatics();
        ::GUIStyle::SetDefaultFontInstanceID(0);
    }

    GUISkin* NewSkin()
    {
        auto* skin = static_cast<GUISkin*>(ScriptableObject::CreateInstance<GUISkin>());
        // The failure is recorded with EXPECT because ASSERT returns without a value and cannot be
        // used in a function that returns a pointer.
        EXPECT_NE(skin, nullptr);
        return skin;
    }

    // Keys are returned in the cache's own index order, so a test can check the order of
    // registration as well as the names. The cache is read directly and must already have been
    // built.
    std::vector<std::string> CacheKeys(GUISkin* skin)
    {
        std::vector<std::string> keys;
        for (int32_t i = 0; i < skin->m_StyleCache->get_Count(); ++i)
            keys.push_back(Utf8(skin->m_StyleCache->KeyAtIndex(i)));
        return keys;
    }
};

TEST_F(GUISkins, TheCacheRegistersTheBuiltinStylesInItsOrderUnderTheirFixedNames)
{
    GUISkin* skin = NewSkin();
    ZelkoEngine::GUIStyle* renamed = NewStyle("whatever the asset said");
    skin->SetBuiltinStyle(1, renamed);
    const std::vector<std::string> keys = CacheKeys(skin);
    ASSERT_EQ(keys.size(), 20u);
    EXPECT_EQ(keys[0], GetBuiltinGUIStyleName(0));
    // Registration does not follow the slot numbers here: slot 6 comes ahead of slots 4 and 5,
    // which moves those two to positions 5 and 6.
    EXPECT_EQ(keys[4], GetBuiltinGUIStyleName(6));
    EXPECT_EQ(keys[5], GetBuiltinGUIStyleName(4));
    EXPECT_EQ(keys[6], GetBuiltinGUIStyleName(5));
    EXPECT_EQ(keys[19], GetBuiltinGUIStyleName(19));
    // Empty slots got styles carrying their slot's name; a given style took its slot's name.
    for (int slot = 0; slot < 20; ++slot)
    {
        ASSERT_NE(skin->GetBuiltinStyle(slot), nullptr);
        EXPECT_EQ(Utf8(skin->GetBuiltinStyle(slot)->get_name()), GetBuiltinGUIStyleName(slot));
    }
    // Slot 1 is the button. The same object that was put in comes back, so the slot renames the
    // given style and does not copy it.
    EXPECT_EQ(skin->get_button(), renamed);
    EXPECT_EQ(Utf8(renamed->get_name()), GetBuiltinGUIStyleName(1));
    // Every scroll-bar part a bar asks for by name is there.
    for (const char* bar : {"horizontalscrollbar", "verticalscrollbar"})
        for (const char* suffix : {kGUIStyleThumbSuffix, bar[0] == 'h' ? kGUIStyleLeftButtonSuffix : kGUIStyleUpButtonSuffix,
                                   bar[0] == 'h' ? kGUIStyleRightButtonSuffix : kGUIStyleDownButtonSuffix})
            EXPECT_NE(skin->FindStyle(Text((std::string(bar) + suffix).c_str())), nullptr) << bar << suffix;
}

TEST_F(GUISkins, CustomStylesReplaceByNameIgnoringCaseAndTheHigherIndexWins)
{
    GUISkin* skin = NewSkin();
    // Index 2 of the four is left without a style on purpose, to show that a gap in the array is
    // tolerated.
    auto* custom = static_cast<ManagedArrayOf<ZelkoEngine::GUIStyle*>*>(NewManagedArray(&ZelkoEngine::GUIStyle::s_ManagedClass, 4));
    ZelkoEngine::GUIStyle* loudButton = NewStyle("BUTTON");
    ZelkoEngine::GUIStyle* firstTitle = NewStyle("Title");
    ZelkoEngine::GUIStyle* secondTitle = NewStyle("title");
    custom->At<ZelkoEngine::GUIStyle*>(0) = loudButton;
    custom->At<ZelkoEngine::GUIStyle*>(1) = firstTitle;
    custom->At<ZelkoEngine::GUIStyle*>(3) = secondTitle;
    skin->set_customStyles(custom);
    // The custom style wins the lookup by name, but the button slot keeps its own style. Code that
    // uses get_button therefore does not see the replacement.
    EXPECT_EQ(skin->FindStyle(Text("button")), loudButton);
    EXPECT_NE(skin->get_button(), loudButton);
    EXPECT_EQ(skin->FindStyle(Text("TITLE")), secondTitle);
    // The 20 built-in names grow by one: "BUTTON" reuses an existing entry, "Title" and "title"
    // share a new one, and the empty element adds nothing.
    EXPECT_EQ(CacheKeys(skin).size(), 21u);
    EXPECT_EQ(skin->FindStyle(Text("missing")), nullptr);

    LogCapture log;
    // A null array is logged once and then acts as no custom styles. The cache is rebuilt, so
    // "button" leads to the built-in style again.
    skin->set_customStyles(nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(CacheKeys(skin).size(), 20u);
    EXPECT_NE(skin->FindStyle(Text("button")), loudButton);
}

TEST_F(GUISkins, AMissingStyleWarnsEachTimeAndGivesTheSameRedErrorStyle)
{
    GUISkin* skin = NewSkin();
    LogCapture log;
    ZelkoEngine::GUIStyle* first = skin->GetStyle(Text("nope"));
    ZelkoEngine::GUIStyle* second = skin->GetStyle(Text("nope"));
    EXPECT_EQ(first, second);
    // The substitute is the shared error style, so two misses return the same object. The warning
    // is still logged for each miss and names the style that was asked for.
    EXPECT_EQ(first, GUISkin::get_error());
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_NE(log.Text().find("nope"), std::string::npos);
    EXPECT_TRUE(first->get_stretchHeight());
    EXPECT_FLOAT_EQ(Native(first).m_Normal.m_TextColor.r, 1);
    EXPECT_FLOAT_EQ(Native(first).m_Normal.m_TextColor.g, 0);
    // Names that exist are found without regard to case and return the built-in style itself.
    EXPECT_EQ(skin->GetStyle(Text("LABEL")), skin->get_label());
}

TEST_F(GUISkins, TheDefaultFontFollowsTheCurrentSkinOnly)
{
    GUISkin* current = NewSkin();
    GUISkin* other = NewSkin();
    auto* fontA = static_cast<ZelkoEngine::Font*>(AllocateManagedObject(&ZelkoEngine::Font::s_ManagedClass));
    fontA->Ctor();
    auto* fontB = static_cast<ZelkoEngine::Font*>(AllocateManagedObject(&ZelkoEngine::Font::s_ManagedClass));
    fontB->Ctor();
    const int32_t idA = GetInstanceIDFromScriptingWrapper(fontA), idB = GetInstanceIDFromScriptingWrapper(fontB);
    // Zero stands for no font in the checks below. If the font's id were 0 as well, they could not
    // tell the two apart.
    ASSERT_NE(idA, 0);

    // Setting a font on a skin that is not current leaves the global default alone; MakeCurrent is
    // the step that publishes it.
    current->set_font(fontA);
    EXPECT_EQ(::GUIStyle::GetDefaultFontInstanceID(), 0);
    current->MakeCurrent();
    EXPECT_EQ(::GUIStyle::GetDefaultFontInstanceID(), idA);
    other->set_font(fontB);
    EXPECT_EQ(::GUIStyle::GetDefaultFontInstanceID(), idA);
    // On the current skin the change takes effect at once, without another MakeCurrent. Setting
    // null then brings the default back to 0.
    current->set_font(fontB);
    EXPECT_EQ(::GUIStyle::GetDefaultFontInstanceID(), idB);
    current->set_font(nullptr);
    EXPECT_EQ(::GUIStyle::GetDefaultFontInstanceID(), 0);
}
}

namespace
{
TEST(GUIDefaultSkin, AMissingBuiltinSkinIsNullAndLoggedEachTime)
{
    // These tests run without the built data: the built-in resource file is not there.
    for (int call = 0; call < 2; ++call)
    {
        // A new capture for each call keeps the counts apart. One message per call shows that a
        // failed lookup is not remembered and passed over in silence.
        LogCapture log;
        EXPECT_EQ(GetDefaultGUISkin(), nullptr);
        EXPECT_EQ(CountOccurrences(log.Text(), "Failed to find default skin in editor resources!"), 1);
    }
}
}
