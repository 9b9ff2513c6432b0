// The text field inside real GUI passes: the maximum-length cut, the on-screen keyboard's path
// (a tap opens the keyboard, a second field takes it over, Repaint mirrors its text and its close
// sets the changed flag once), the mouse-and-key path (clicks, word selection and dragging,
// typing, line feeds, tab and the bound keys) and the masking of secure text on both paths.
#include <string>
#include <vector>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/Tests/GUIPassFixture.h"
#include "ScriptingAPI/IMGUIModule/TextEditor.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ZelkoEngine;

namespace
{
// Each field has its rectangle twice: as Rect for the GUI calls and as Rectf for aiming mouse
// events. The pairs must stay equal, and the two fields must not overlap, or a click would reach
// the wrong one.
const Rect kField = {10, 10, 200, 20};
const Rect kOtherField = {10, 50, 200, 20};
const Rectf kFieldArea = {10, 10, 200, 20};
const Rectf kOtherFieldArea = {10, 50, 200, 20};

ManagedString* U16(std::u16string_view text) { return NewManagedStringFromView(text); }
// Copies the units out of the managed string, so the result can be kept and compared after the GUI
// pass has ended.
std::u16string Units(ManagedString* text) { return std::u16string(ManagedStringView(text)); }

// Looks up the editor under the type and control id, which is how the tests reach the object the
// field itself works on. The id must be one seen during a pass.
TextEditor* EditorOf(int32_t id)
{
    return static_cast<TextEditor*>(
        GUIUtility::GetStateObject(static_cast<System::Type*>(GetManagedSystemType(&TextEditor::s_ManagedClass)), id));
}

// This is the style of the shared test skin, so what SetUp changes on it applies to each field
// drawn with it.
ZelkoEngine::GUIStyle* FieldStyle() { return GetGUITestSkin()->get_textField(); }

// What the device received from the last Repaint's field draw: the state whose background was
// drawn (-1 for none), the texts drawn and the bars drawn over the background (cursor, selection
// or composition underline), in draw order.
struct FieldDraw
{
    int state = -1;
    std::vector<std::string> texts;
    std::vector<Rectf> bars;
};

// A mouse event at a point (not a rect's centre) with a click count.
void SendMouseAt(int type, Vector2 point, int clickCount = 1)
{
    InputEvent event(0);
    event.type = type;
    event.mousePosition[0] = point.x;
    event.mousePosition[1] = point.y;
    // Only a press carries a click count; a drag or a release is sent with 0, whatever the caller
    // passed.
    event.clickCount = type == InputEvent::kMouseDown ? clickCount : 0;
    // The event is queued, delivered at once and the queue then cleared, so each call stands for
    // one complete input step and leaves nothing for the next.
    GetGUIEventManager().QueueEvent(event);
    GetGUIManager()->SendQueuedEvents();
    GetGUIEventManager().Clear();
}

// Character and key code travel in the same event. Either may be 0: a bound key sends no
// character, and the input method's key sends neither.
void SendKey(uint16_t character, uint16_t keyCode, int modifiers)
{
    InputEvent event(0);
    event.type = InputEvent::kKeyDown;
    event.character = int16_t(character);
    event.keyCode = keyCode;
    event.modifiers = modifiers;
    GetGUIEventManager().QueueEvent(event);
    GetGUIManager()->SendQueuedEvents();
    GetGUIEventManager().Clear();
}

class GUITextField : public GUIPassTest
{
public:
    void SetUp() override
    {
        GUIPassTest::SetUp();
        // The input manager holds the input method's composition.
        m_Input = CreateObject<InputManager>();
        // The manager that was in the slot is remembered so that TearDown can put it back after
        // the test's own one has been used.
        m_PreviousInput = GetManagerFromTable(kInputManagerSlot);
        SetManagerInTable(kInputManagerSlot, m_Input);
        // The class must be initialized before its static dictionary is touched, as must GUI
        // before its static id is set below.
        EnsureManagedClassInitialized(&ControlStateObjectCache::s_ManagedClass);
        // Control ids repeat from test to test. Without the clearing, a field could get the editor
        // of an earlier test, with its text, cursor and keyboard.
        ControlStateObjectCache::s_StateByControl->Clear();
        EnsureManagedClassInitialized(&GUI::s_ManagedClass);
        GUI::keyboardTextFieldId = -1;
        TextEditor::s_KeyBindings = nullptr;
        ZelkoKeyboardReset();
        ::GUIStyle& native = NativeStyleOf(FieldStyle());
        // Stretching, padding and margin are switched off and the font size is fixed, so that
        // positions depend on the field's rectangle and the characters alone.
        native.m_StretchWidth = 0;
        native.m_StretchHeight = 0;
        native.m_FontSize = 10;
        native.m_Padding = ::RectOffset();
        native.m_Margin = ::RectOffset();
        m_Drawing.GiveEveryStateABackground(native);
    }

    void TearDown() override
    {
        ZelkoKeyboardReset();
        GUI::keyboardTextFieldId = -1;
        ControlStateObjectCache::s_StateByControl->Clear();
        // Only tests that called GiveSkinAFontWith have a font to delete. The second check covers
        // a wrapper whose native font is already gone.
        if (m_Font != nullptr && m_Font->m_CachedPtr != nullptr)
            DeleteObject(static_cast<TextRendering::Font*>(m_Font->m_CachedPtr));
        // The order is deliberate: the base class finishes while the test's input manager is still
        // in its slot, then the previous one goes back, and only then is the test's manager
        // deleted. Deleting it earlier would leave the slot pointing at a dead object.
        GUIPassTest::TearDown();
        SetManagerInTable(kInputManagerSlot, m_PreviousInput);
        DeleteObject(m_Input);
    }

    // The skin's font, with glyphs for the characters.
    void GiveSkinAFontWith(const std::u16string& characters)
    {
        auto* font = static_cast<ZelkoEngine::Font*>(AllocateManagedObject(&ZelkoEngine::Font::s_ManagedClass));
        font->Ctor();
        TextRendering::Font& native = *static_cast<TextRendering::Font*>(font->m_CachedPtr);
        for (char16_t c : characters)
        {
            TextRendering::CharacterInfo glyph;
            glyph.index = c;
            glyph.advance = 5;
            native.GetCore().m_CharacterRects.push_back(glyph);
        }
        // The characters were added straight to the list, so the lookup has to be rebuilt before
        // any of them can be found.
        native.GetCore().RebuildGlyphLookup(native.m_FontSize);
        GetGUITestSkin()->m_Font = font;
        // Kept so that TearDown can delete the native font behind the wrapper.
        m_Font = font;
    }

    // A field's pixel position of a character index, as the field's style measures it.
    static Vector2 PointOf(const std::u16string& text, int32_t index, Rect field = kField)
    {
        // A content of its own is used for measuring, since GUIContent::Temp would overwrite the
        // one shared with the fields.
        auto* content = static_cast<ZelkoEngine::GUIContent*>(AllocateManagedObject(&ZelkoEngine::GUIContent::s_ManagedClass));
        content->Ctor(U16(text));
        return FieldStyle()->GetCursorPixelPosition(field, content, index);
    }

    // The field's draws among the recorded ones: one per background of the field's states.
    std::vector<FieldDraw> FieldDraws() const
    {
        std::vector<FieldDraw> found;
        const int32_t white = BuiltinTextures::White()->GetTextureID();
        for (const GUIDrawRecord& record : m_Drawing.Records())
        {
            // The records are read in draw order. A state background opens a new entry, and the
            // texts and white bars after it belong to that entry. Anything drawn before the first
            // background is skipped, so other drawing is not counted as the field's.
            const int state = m_Drawing.StateOfTexture(record.textureID);
            if (state >= 0)
                found.push_back(FieldDraw{state, {}, {}});
            else if (found.empty())
                continue;
            else if (record.isText)
                found.back().texts.push_back(record.text);
            else if (record.textureID == white)
                found.back().bars.push_back(record.pixelRect);
        }
        return found;
    }

    ZelkoEngine::Font* m_Font = nullptr;
    InputManager* m_Input = nullptr;
    GameManager* m_PreviousInput = nullptr;
};

TEST_F(GUITextField, TheTextIsCutToTheMaximumLengthInEveryEventWithoutSplittingAPair)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        int32_t maxLength;
        std::u16string expected;
    };
    // Lengths count UTF-16 units. The last text has seven letters and a character of two units,
    // nine in all; cutting at 8 would keep half of that character, so the result stops at 7. Zero
    // is a real limit, unlike a negative one.
    const Case cases[] = {
        {"twelve characters and a limit of eight", u"abcdefghijkl", 8, u"abcdefgh"},
        {"a limit below 0 is no limit", u"abcdefghijkl", -1, u"abcdefghijkl"},
        {"a limit of 0 empties it", u"abc", 0, u""},
        {"a pair that would be cut in half goes whole", u"abcdefg\U0001F600", 8, u"abcdefg"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> returned;
        ::MonoBehaviour& behaviour = AddGUI([&](GUIState&, InputEvent&) {
            returned.push_back(Units(GUI::TextField(kField, U16(c.text), c.maxLength)));
        });
        // The press is far outside the field, so this mouse event passes through it without giving
        // it the focus.
        SendMouse(InputEvent::kMouseDown, Rectf{500, 500, 0, 0});
        Repaint();
        // The callback captures this row's locals by reference and would also draw a second field
        // in the next row, so it goes before the row ends.
        DestroyObjectImmediately(&behaviour);
        ASSERT_EQ(returned.size(), 4u) << "Layout and MouseDown, Layout and Repaint";
        for (const std::u16string& text : returned)
            EXPECT_EQ(text, c.expected);
    }
}

TEST_F(GUITextField, ATapOpensTheKeyboardForTheFieldAndATapOnASecondFieldTakesItOver)
{
    std::vector<int32_t> usedTaps;
    AddGUI([&](GUIState&, InputEvent& event) {
        // The type has to be read before the fields run, because a field that uses the event
        // changes its type to kUsed.
        const bool tap = event.type == InputEvent::kMouseDown;
        GUI::TextField(kField, U16(u"first"), 20);
        GUI::TextField(kOtherField, U16(u"second"), 20);
        if (tap)
            usedTaps.push_back(event.type == InputEvent::kUsed);
    });
    SendMouse(InputEvent::kMouseDown, kFieldArea);
    const int32_t first = GUI::keyboardTextFieldId;
    ASSERT_GT(first, 0);
    EXPECT_EQ(GetGUIManager()->GetKeyboardState(0).m_KeyboardControl, first) << "the field is the keyboard control";
    ASSERT_TRUE(ZelkoKeyboardIsShown());
    const KeyboardParams& params = ZelkoKeyboardGetParams();
    EXPECT_EQ(params.type, 0);
    EXPECT_TRUE(params.autocorrection);
    EXPECT_FALSE(params.multiline);
    EXPECT_FALSE(params.secure);
    // The keyboard starts out with the field's text, so the user goes on editing and does not
    // begin from nothing.
    EXPECT_EQ(ZelkoKeyboardGetText(), core::string("first"));
    EXPECT_NE(EditorOf(first)->m_TouchKeyboard, nullptr);

    // The first tap is released before the second field is pressed, so that the takeover does not
    // happen in the middle of a press.
    SendMouse(InputEvent::kMouseUp, kFieldArea);
    SendMouse(InputEvent::kMouseDown, kOtherFieldArea);
    const int32_t second = GUI::keyboardTextFieldId;
    EXPECT_NE(second, first);
    EXPECT_EQ(GetGUIManager()->GetKeyboardState(0).m_KeyboardControl, second);
    // One keyboard serves both fields. The first editor has to drop its reference, or two editors
    // would take text from the same keyboard.
    EXPECT_EQ(EditorOf(first)->m_TouchKeyboard, nullptr) << "the first field let go of the keyboard";
    EXPECT_NE(EditorOf(second)->m_TouchKeyboard, nullptr);
    EXPECT_EQ(ZelkoKeyboardGetText(), core::string("second"));
    EXPECT_EQ(usedTaps, (std::vector<int32_t>{1, 1})) << "each tap is used";
}

TEST_F(GUITextField, RepaintMirrorsTheKeyboardsTextAndItsCloseSetsChangedOnce)
{
    std::u16string value = u"name";
    std::vector<int32_t> changedOnRepaint;
    AddGUI([&](GUIState& state, InputEvent& event) {
        const bool repaint = event.type == InputEvent::kRepaint;
        // The result is fed back as the next input, as a real caller does. What the field returns
        // in one event is therefore what it starts from in the next.
        value = Units(GUI::TextField(kField, U16(value), 8));
        if (repaint)
            changedOnRepaint.push_back(state.m_Changed);
    });
    SendMouse(InputEvent::kMouseDown, kFieldArea);
    const int32_t id = GUI::keyboardTextFieldId;
    ZelkoKeyboardSetText("typed on the keyboard");
    Repaint();
    // The keyboard holds more than the field allows; the first 8 units are "typed on", and this is
    // what the caller gets and what is drawn.
    EXPECT_EQ(value, u"typed on") << "cut to the field's limit";
    std::vector<FieldDraw> draws = FieldDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texts, std::vector<std::string>{"typed on"});
    EXPECT_LT(draws[0].state, 4) << "not an on state";

    KeyboardDelegate::Instance().TextInputDone();
    Repaint();
    EXPECT_EQ(EditorOf(id)->m_TouchKeyboard, nullptr) << "a closed keyboard is dropped";
    Repaint();
    EXPECT_EQ(value, u"typed on");
    // The three Repaints differ: the first takes over new text without setting the flag, the
    // second notices that the keyboard has closed and sets it, and the third finds no keyboard
    // left. A caller that waits for the flag learns of the edit when typing is finished.
    EXPECT_EQ(changedOnRepaint, (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(GUITextField, SecureTextIsDrawnMaskedOnBothPathsWhileTheTextStaysTheSame)
{
    struct Case
    {
        const char* name;
        bool touchScreen;
        bool focused;          // clicked into first
        bool editing;  // the field's draw on Repaint shows the cursor
    };
    const Case cases[] = {
        {"the keyboard's path", true, false, false},
        {"the desktop path without focus", false, false, false},
        {"the desktop path while editing", false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> afterRepaint;
        int32_t id = 0;
        ::MonoBehaviour& behaviour = AddGUI([&](GUIState&, InputEvent& event) {
            const bool repaint = event.type == InputEvent::kRepaint;
            // The id is taken in every event because DoTextField expects it from its caller. It is
            // also kept outside the callback, to find the editor afterwards.
            id = GUIUtility::GetControlID(0, int32_t(FocusType::Keyboard), kField);
            ZelkoEngine::GUIContent* content = ZelkoEngine::GUIContent::Temp(U16(u"secret"));
            // The content and the separate secure text both hold the secret, '*' is the mask, -1
            // means no length limit, and the last argument chooses between the keyboard's path and
            // the desktop path.
            GUI::DoTextField(kField, id, content, false, -1, FieldStyle(), U16(u"secret"), u'*', c.touchScreen);
            if (repaint)
            {
                // Both strings are read right after the field has drawn. The mask must have been
                // taken off the content again, and must never have entered the editor, or the next
                // event would edit asterisks.
                afterRepaint.push_back(Units(content->m_Text));
                afterRepaint.push_back(Units(EditorOf(id)->get_text()));
            }
        });
        if (c.focused)
        {
            SendMouse(InputEvent::kMouseDown, kFieldArea);
            SendMouse(InputEvent::kMouseUp, kFieldArea);
        }
        // The clicks above may have caused draws of their own; clearing leaves those of the one
        // Repaint that is examined.
        ClearDraws();
        Repaint();
        const std::vector<FieldDraw> draws = FieldDraws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].bars.size(), c.editing ? 1u : 0u) << "the cursor";
        // The mask has one character for each of the six in "secret", on both paths and also while
        // editing.
        EXPECT_EQ(draws[0].texts, std::vector<std::string>{"******"});
        EXPECT_EQ(afterRepaint, (std::vector<std::u16string>{u"secret", u"secret"}));
        if (c.touchScreen)
        {
            // The keyboard edits the secret itself, as a secure input.
            SendMouse(InputEvent::kMouseDown, kFieldArea);
            ASSERT_TRUE(ZelkoKeyboardIsShown());
            EXPECT_TRUE(ZelkoKeyboardGetParams().secure);
            EXPECT_EQ(ZelkoKeyboardGetText(), core::string("secret"));
            SendMouse(InputEvent::kMouseUp, kFieldArea);
        }
        if (c.focused)
        {
            // The secret does not leave through the copy buffer either.
            GUIUtility::set_systemCopyBuffer(U16(u"kept"));
            TextEditor* editor = EditorOf(id);
            // Everything is selected first, so Copy and Cut have something to take. The buffer
            // still holding "kept" then comes from the refusal and not from an empty selection.
            editor->SelectAll();
            editor->Copy();
            EXPECT_FALSE(editor->Cut());
            EXPECT_EQ(ManagedStringToUtf8(GUIUtility::get_systemCopyBuffer()), "kept");
        }
        DestroyObjectImmediately(&behaviour);
        ClearDraws();
    }

    // The mask shows on Repaint and MouseDown only.
    std::vector<std::u16string> shown;
    AddGUI([&](GUIState&, InputEvent& event) {
        // Repaint is left out of the list, which leaves the two events of each mouse step. Of
        // these four the press alone gets the mask, and the Layout before it does not.
        if (event.type != InputEvent::kRepaint)
            shown.push_back(Units(GUI::PasswordFieldGetStrToShow(U16(u"abc"), u'#')));
    });
    SendMouse(InputEvent::kMouseDown, Rectf{500, 500, 0, 0});
    SendMouse(InputEvent::kMouseUp, Rectf{500, 500, 0, 0});
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"abc", u"###", u"abc", u"abc"})) << "Layout, MouseDown, Layout, MouseUp";
}

TEST_F(GUITextField, OnTheDesktopPathAClickFocusesTheFieldAndTypingEditsTheText)
{
    // The font knows a single character, which is what separates the first two rows: "x" is
    // accepted and "q" is refused for want of a glyph.
    GiveSkinAFontWith(u"x");
    struct Case
    {
        const char* name;
        bool multiline;
        uint16_t character;
        uint16_t keyCode;
        int modifiers;
        std::u16string expected;
        bool used;
    };
    constexpr int kFunction = int(EventModifiers::FunctionKey);
    constexpr int kCapsLock = int(EventModifiers::CapsLock);
    // Each row starts from "ab" with the cursor at its end and sends one key. In the last row the
    // bound key removes the "b"; caps lock is among its modifiers, so the lookup has to disregard
    // that bit to find the binding.
    const Case cases[] = {
        {"a character the font has goes in at the cursor", false, u'x', u'x', 0, u"abx", true},
        {"a character the font lacks is ignored", false, u'q', u'q', 0, u"ab", false},
        {"a line feed in a single-line field is refused", false, u'\n', 13, 0, u"ab", false},
        {"a line feed with alt goes into a single-line field", false, u'\n', 13, int(EventModifiers::Alt), u"ab\n", true},
        {"a line feed goes into a multi-line field", true, u'\n', 13, 0, u"ab\n", true},
        {"tab is left to the focus order", false, u'\t', 9, 0, u"ab", false},
        {"a bound key is matched with caps lock on", false, 0, 8, kFunction | kCapsLock, u"a", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearGUIScripts();
        // The field gets the same id in each row. A cached editor would bring along the cursor and
        // the text of the row before.
        ControlStateObjectCache::s_StateByControl->Clear();
        std::u16string value = u"ab";
        std::vector<int32_t> changedAndUsed;
        int32_t modifiersAfter = -1;
        ::MonoBehaviour& behaviour = AddGUI([&](GUIState& state, InputEvent& event) {
            const bool key = event.type == InputEvent::kKeyDown;
            const int32_t id = GUIUtility::GetControlID(0, int32_t(FocusType::Keyboard), kField);
            ZelkoEngine::GUIContent* content = ZelkoEngine::GUIContent::Temp(U16(value));
            // No secure text, no mask character and no touch screen: this takes the plain desktop
            // path.
            GUI::DoTextField(kField, id, content, c.multiline, -1, FieldStyle(), nullptr, 0, false);
            // The edited text comes back through the content, so the caller has to read it after
            // the call and pass it in again next time.
            value = Units(content->m_Text);
            if (key)
            {
                changedAndUsed = {state.m_Changed, event.type == InputEvent::kUsed};
                // Read inside the pass, while the key event is still the current one.
                modifiersAfter = Event::s_Current->get_modifiers();
            }
        });
        Repaint();
        EXPECT_FALSE(m_Input->m_TextFieldInput) << "no field is being edited";
        // The click lands right of the text: the cursor goes to its end.
        SendMouse(InputEvent::kMouseDown, kFieldArea);
        SendMouse(InputEvent::kMouseUp, kFieldArea);
        const int32_t id = GetGUIManager()->GetKeyboardState(0).m_KeyboardControl;
        ASSERT_GT(id, 0) << "the click made the field the keyboard control";
        // The click sets the focus, but the input manager's flag is checked after one more
        // Repaint, the event in which the field reports that it is being edited.
        Repaint();
        EXPECT_TRUE(m_Input->m_TextFieldInput) << "the input manager knows a field takes the typing";
        EXPECT_EQ(EditorOf(id)->get_cursorIndex(), 2);
        SendKey(c.character, c.keyCode, c.modifiers);
        EXPECT_EQ(value, c.expected);
        // The two go together: a key that changes the text is used and sets the flag, and a
        // refused key does neither, so other controls can still take it.
        EXPECT_EQ(changedAndUsed, (std::vector<int32_t>{c.used, c.used}));
        // The bound key is matched without caps lock, yet the event must keep that bit for whoever
        // reads it later.
        EXPECT_EQ(modifiersAfter, c.modifiers) << "the modifiers are as they came";
        DestroyObjectImmediately(&behaviour);
    }
}

TEST_F(GUITextField, ADoubleClickSelectsAWordADragSnapsToWordsAndTheReleaseLetsGo)
{
    const std::u16string text = u"one two three";
    int32_t id = 0;
    AddGUI([&](GUIState&, InputEvent&) {
        id = GUIUtility::GetControlID(0, int32_t(FocusType::Keyboard), kField);
        GUI::DoTextField(kField, id, ZelkoEngine::GUIContent::Temp(U16(text)), false, -1, FieldStyle(), nullptr, 0, false);
    });
    Repaint();
    // In this text "one" covers 0 to 3, "two" 4 to 7 and "three" 8 to 13. A double click at 5
    // falls inside "two", so the anchor goes to 4 and the cursor to 7.
    SendMouseAt(InputEvent::kMouseDown, PointOf(text, 5), 2);
    TextEditor* editor = EditorOf(id);
    EXPECT_EQ(editor->get_cursorIndex(), 7);
    EXPECT_EQ(editor->get_selectIndex(), 4) << "\"two\" is selected";
    // The field becomes the hot control on the press, so it goes on receiving the drag until the
    // release.
    EXPECT_EQ(GetGUIStateForDisplay(0)->GetHotControl(), id);

    // Dragging left snaps the cursor to the start of the word under the mouse; the anchor is
    // the selected word's end as the double click left it, snapped forward over the space.
    SendMouseAt(InputEvent::kMouseDrag, PointOf(text, 1));
    // Position 1 is inside "one", whose start is 0. The anchor moves from 7 to 8, past the space,
    // so "two" stays selected while the drag goes left of it.
    EXPECT_EQ(editor->get_cursorIndex(), 0);
    EXPECT_EQ(editor->get_selectIndex(), 8);

    SendMouseAt(InputEvent::kMouseUp, PointOf(text, 1));
    EXPECT_EQ(GetGUIStateForDisplay(0)->GetHotControl(), 0);
    // The word mode ends with the release. Were it left on, the drag after the next plain click
    // would still snap to words.
    EXPECT_FALSE(editor->m_DragSelectsWholeWords);

    // A plain click moves the cursor; a later drag moves only the cursor, character by character.
    SendMouseAt(InputEvent::kMouseDown, PointOf(text, 9));
    SendMouseAt(InputEvent::kMouseDrag, PointOf(text, 11));
    EXPECT_EQ(editor->get_cursorIndex(), 11);
    EXPECT_EQ(editor->get_selectIndex(), 9);
    // Ends the last drag, so that the shared GUI state is not left with a hot control.
    SendMouseAt(InputEvent::kMouseUp, PointOf(text, 11));
}
}

namespace
{
TEST_F(GUITextField, TheInputMethodsCompositionIsDrawnAtTheCursorAndItsKeyReplacesTheSelection)
{
    // Glyphs for every character drawn, so that the text has a mesh.
    GiveSkinAFontWith(u"abcdkx");
    std::u16string value = u"abcd";
    int32_t id = 0;
    AddGUI([&](GUIState&, InputEvent&) {
        id = GUIUtility::GetControlID(0, int32_t(FocusType::Keyboard), kField);
        ZelkoEngine::GUIContent* content = ZelkoEngine::GUIContent::Temp(U16(value));
        GUI::DoTextField(kField, id, content, false, -1, FieldStyle(), nullptr, 0, false);
        value = Units(content->m_Text);
    });
    SendMouse(InputEvent::kMouseDown, kFieldArea);
    SendMouse(InputEvent::kMouseUp, kFieldArea);
    TextEditor* editor = EditorOf(id);
    // Both indexes are set to 2, so nothing is selected and the composition has a single place to
    // go: between "b" and "c".
    editor->set_cursorIndex(2);
    editor->set_selectIndex(2);
    m_Input->m_CompositionString = "ka";

    ClearDraws();
    Repaint();
    const std::vector<FieldDraw> draws = FieldDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texts, std::vector<std::string>{"abkacd"}) << "the composition sits at the cursor";
    // The composition "ka" (characters 2 to 4) is underlined, and the cursor stands after it.
    ASSERT_EQ(draws[0].bars.size(), 2u);
    // The points are measured in the combined text, because that is the text on the screen. In
    // "abcd" alone, index 4 would be a different place.
    const Vector2 from = PointOf(u"abkacd", 2), to = PointOf(u"abkacd", 4);
    const Rectf underline = draws[0].bars[0];
    EXPECT_FLOAT_EQ(underline.x, from.x);
    // The underline is one pixel wider than the distance between the two points.
    EXPECT_FLOAT_EQ(underline.width, to.x - from.x + 1);
    EXPECT_FLOAT_EQ(draws[0].bars[1].x, to.x);
    EXPECT_FLOAT_EQ(draws[0].bars[1].width, 1.0f) << "the cursor";
    EXPECT_EQ(Units(editor->get_text()), u"abcd") << "drawing changes no text";
    // The candidates go just below the cursor's line (the field's own point of it).
    const Vector2 cursor = PointOf(u"abkacd", 4);
    // The input manager receives the point after the composition, moved down by one line height,
    // so that the candidate window does not cover the text.
    EXPECT_EQ(m_Input->m_CompositionCursorPos[0], cursor.x);
    EXPECT_EQ(m_Input->m_CompositionCursorPos[1], cursor.y + FieldStyle()->get_lineHeight());

    // The key the input method sends while composing carries no character: the selection goes.
    editor->set_selectIndex(0);
    SendKey(0, 0, 0);
    EXPECT_EQ(value, u"cd");
    // The same empty key is sent again with no composition active. This shows that the deletion
    // depends on the composition and not on the key alone.
    m_Input->m_CompositionString = "";
    SendKey(0, 0, 0);
    EXPECT_EQ(value, u"cd") << "without a composition nothing happens";
}
}

namespace
{
TEST_F(GUITextField, ATripleClickSelectsALineAndADragSnapsToWholeLines)
{
    // The area is 60 high to make room for three lines, and PointOf is given the same rectangle,
    // since positions depend on it.
    const Rect area = {10, 10, 200, 60};
    const std::u16string text = u"ab\ncd\nef";
    int32_t id = 0;
    AddGUI([&](GUIState&, InputEvent&) {
        id = GUIUtility::GetControlID(0, int32_t(FocusType::Keyboard), area);
        GUI::DoTextField(area, id, ZelkoEngine::GUIContent::Temp(U16(text)), true, -1, FieldStyle(), nullptr, 0, false);
    });
    // The lines are "ab" at 0, "cd" at 3 and "ef" at 6, with line feeds at 2 and 5. A triple click
    // at 4 selects from 3 up to 6, the start of the next line.
    SendMouseAt(InputEvent::kMouseDown, PointOf(text, 4, area), 3);
    TextEditor* editor = EditorOf(id);
    EXPECT_EQ(editor->get_selectIndex(), 3);
    EXPECT_EQ(editor->get_cursorIndex(), 6) << "the middle line and its line feed";

    struct Case
    {
        const char* name;
        int32_t dragTo;
        int32_t cursorAfter, selectAfter;
    };
    // The rows run in order within one drag, without a new click. Dragging up puts the cursor at 0
    // and the anchor at 5, the end of the middle line before its line feed. Dragging down then
    // takes the cursor to the text's end at 8 and brings the anchor back to 3, so the middle line
    // stays selected both ways.
    const Case cases[] = {
        {"up to the first line", 1, 0, 5},
        {"down to the last line", 7, 8, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SendMouseAt(InputEvent::kMouseDrag, PointOf(text, c.dragTo, area));
        EXPECT_EQ(editor->get_cursorIndex(), c.cursorAfter);
        EXPECT_EQ(editor->get_selectIndex(), c.selectAfter);
    }
    // Releases the field as hot control before the test ends.
    SendMouseAt(InputEvent::kMouseUp, PointOf(text, 7, area));
}
}
