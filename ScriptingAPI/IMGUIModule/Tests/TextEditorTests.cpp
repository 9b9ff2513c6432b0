// The text editor on its own: indices kept off the inside of surrogate pairs, the deletions, the
// word, line and paragraph moves and selections, the pixel-based moves over a measured style, the
// copy buffer with password fields and single-line pastes, the scroll offset, the operation
// dispatch and the key bindings of both operating-system families.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/Tests/GUIDrawingScope.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/IMGUIModule/TextEditor.h"

using namespace ZelkoEngine;

namespace
{
typedef TextEditOperation Op;

// Takes UTF-16 units as they are, so that an index in a test counts the same units as the editor
// does. The helper below starts from UTF-8, for the copy buffer and the key names.
ManagedString* U16(std::u16string_view text) { return NewManagedStringFromView(text); }
ManagedString* Utf8Text(const char* text) { return NewManagedString(text, std::strlen(text)); }
// Copies the units into a native string, so the result compares by value and does not depend on
// the managed string staying alive.
std::u16string Units(ManagedString* text) { return std::u16string(ManagedStringView(text)); }

// "a", a pair (U+1F600), "b".
const std::u16string kPairText = u"a\U0001F600b";

// Gives each test one editor and one style, reached through Edit or Measured. Both helpers return
// the same editor object, so flags, style and rectangle set by one case stay in force for the next
// one in that test; only the text and the two indices are set anew.
class TextEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table is static and InitKeyActionsForFamily keeps one that exists, so a table from
        // an earlier test would decide the bindings of this one.
        TextEditor::s_KeyBindings = nullptr;
        // The copy buffer is shared beyond the fixture and several tests overwrite it. It is saved
        // as native UTF-8, which needs no handle to survive a collection.
        m_SavedCopyBuffer = ManagedStringToUtf8(GUIUtility::get_systemCopyBuffer());
        auto* editor = static_cast<TextEditor*>(AllocateManagedObject(&TextEditor::s_ManagedClass));
        editor->Ctor();
        // An id that is never the keyboard control: the focus checks leave the editor alone.
        editor->m_ControlID = 987654;
        m_Editor = editor;
        auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
        style->Ctor();
        // Small enough for one line to fit the 30 high field of the scroll test, while the five
        // lines there overflow a height of 20.
        static_cast<::GUIStyle*>(style->m_NativeStyle)->m_FontSize = 10;
        m_Style = style;
        // The fixture lives on the native heap, which the collector does not scan: without a
        // handle a collection in the test (any managed allocation may start one) would free the
        // editor and its style under the test.
        m_EditorHandle = NewManagedGCHandle(editor);
        m_StyleHandle = NewManagedGCHandle(style);
    }

    void TearDown() override
    {
        // From here the editor and the style may be collected at any managed allocation, including
        // the string made for the copy buffer below, so nothing after this may use them.
        FreeManagedGCHandle(m_EditorHandle);
        FreeManagedGCHandle(m_StyleHandle);
        TextEditor::s_KeyBindings = nullptr;
        GUIUtility::set_systemCopyBuffer(Utf8Text(m_SavedCopyBuffer.c_str()));
    }

    // Puts the editor into a known state through its setters, so the indices go through the same
    // clamping as in real use. An index given inside a surrogate pair or past the end is therefore
    // not kept as passed.
    TextEditor& Edit(std::u16string_view text, int32_t cursor, int32_t select)
    {
        // The text goes first because the index setters clamp against the current text: with "ab"
        // still in place, a cursor of 5 would end up at 2.
        m_Editor->set_text(U16(text));
        m_Editor->set_cursorIndex(cursor);
        m_Editor->set_selectIndex(select);
        return *m_Editor;
    }

    // The editor measured with the plain style inside a wide, tall rectangle.
    TextEditor& Measured(std::u16string_view text, int32_t cursor, int32_t select)
    {
        m_Editor->m_Style = m_Style;
        m_Editor->m_Multiline = true;
        // At 400 wide the short test lines do not wrap, so a visual line ends where a line feed or
        // the text ends.
        m_Editor->set_position(Rect{0, 0, 400, 200});
        return Edit(text, cursor, select);
    }

    std::u16string TextNow() { return Units(m_Editor->get_text()); }

    // The measuring font: the scope's static font is the styles' default font.
    GUIDrawingScope m_Drawing;
    TextEditor* m_Editor = nullptr;
    ZelkoEngine::GUIStyle* m_Style = nullptr;
    uint32_t m_EditorHandle = 0xFFFFFFFFu;
    uint32_t m_StyleHandle = 0xFFFFFFFFu;
    std::string m_SavedCopyBuffer;
};

// The setters, the code point steps, a text change and the cursor moves are checked on one text,
// since each of them could leave an index between the two halves of a pair.
TEST_F(TextEditorTest, IndicesAreClampedAndNeverLandInsideASurrogatePair)
{
    TextEditor& editor = Edit(kPairText, 0, 0);
    struct Case
    {
        int32_t set;
        int32_t expected;
    };
    // The units are a at 0, the pair at 1 and 2 and b at 3, so the length is 4. Index 2 lies
    // between the halves and moves forward to 3; -4 and 99 are clamped to 0 and 4.
    const Case cases[] = {{2, 3}, {1, 1}, {3, 3}, {-4, 0}, {99, 4}};
    for (const Case& c : cases)
    {
        editor.set_cursorIndex(c.set);
        editor.set_selectIndex(c.set);
        EXPECT_EQ(editor.get_cursorIndex(), c.expected) << c.set;
        EXPECT_EQ(editor.get_selectIndex(), c.expected) << c.set;
    }
    EXPECT_EQ(editor.NextCodePointIndex(1), 3);
    EXPECT_EQ(editor.PreviousCodePointIndex(3), 1);
    EXPECT_FALSE(editor.IsValidCodePointIndex(2));
    // 5 is past the length of 4; an index out of range is reported as invalid, like one inside a
    // pair.
    EXPECT_FALSE(editor.IsValidCodePointIndex(5));

    // A shorter text pulls both indices in; null is the empty text.
    editor.set_text(U16(u"ab"));
    // The last case above left both indices at 4, so 2 shows that set_text itself pulled the
    // cursor in.
    EXPECT_EQ(editor.get_cursorIndex(), 2);
    editor.set_text(nullptr);
    EXPECT_EQ(TextNow(), u"");
    EXPECT_EQ(editor.get_cursorIndex(), 0);
    EXPECT_EQ(editor.get_selectIndex(), 0);

    // Moving and extending over the pair steps over both halves.
    Edit(kPairText, 1, 1).MoveRight();
    EXPECT_EQ(editor.get_cursorIndex(), 3);
    editor.MoveLeft();
    EXPECT_EQ(editor.get_cursorIndex(), 1);
    editor.SelectRight();
    EXPECT_EQ(editor.get_cursorIndex(), 3);
    // The select index is the anchor: extending moves the cursor from 1 to 3 and leaves the anchor
    // where the selection began.
    EXPECT_EQ(editor.get_selectIndex(), 1);
}

TEST_F(TextEditorTest, DeletionsRemoveWholeCodePointsWordsAndLinesOrTheSelection)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        int32_t cursor, select;
        Op operation;
        // What PerformOperation must return: whether the text changed. A deletion with nothing to
        // remove gives false.
        bool changed;
        std::u16string expected;
        int32_t cursorAfter, selectAfter;
    };
    // With cursor 4 and select 1 in "abcdef", units 1 to 3 go and both indices land on 1; Delete
    // does not also take the "e" after them. Swapping the two ends gives the same result. In "one
    // two", deleting the word back from 7 removes units 4 to 6 and leaves the space.
    const Case cases[] = {
        {"backspace after a pair removes both halves", kPairText, 3, 3, Op::Backspace, true, u"ab", 1, 1},
        {"delete before a pair removes both halves", kPairText, 1, 1, Op::Delete, true, u"ab", 1, 1},
        {"backspace at the start changes nothing", u"ab", 0, 0, Op::Backspace, false, u"ab", 0, 0},
        {"delete at the end changes nothing", u"ab", 2, 2, Op::Delete, false, u"ab", 2, 2},
        {"a selection goes first, whichever end the cursor is", u"abcdef", 4, 1, Op::Delete, true, u"aef", 1, 1},
        {"backspace over a selection with the cursor first", u"abcdef", 1, 4, Op::Backspace, true, u"aef", 1, 1},
        {"delete word back goes to the previous word's start", u"one two", 7, 7, Op::DeleteWordBack, true, u"one ", 4, 4},
        {"delete word forward takes the word and its spaces", u"one two", 0, 0, Op::DeleteWordForward, true, u"two", 0, 0},
        {"delete word forward at the end changes nothing", u"one", 3, 3, Op::DeleteWordForward, false, u"one", 3, 3},
        {"delete line back goes to the line's start", u"ab\ncd", 5, 5, Op::DeleteLineBack, true, u"ab\n", 3, 3},
        {"delete line back right after a line feed changes nothing", u"ab\ncd", 3, 3, Op::DeleteLineBack, false,
         u"ab\ncd", 3, 3},
        {"delete line back on the first line", u"abc", 2, 2, Op::DeleteLineBack, true, u"c", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextEditor& editor = Edit(c.text, c.cursor, c.select);
        EXPECT_EQ(editor.PerformOperation(c.operation), c.changed);
        EXPECT_EQ(TextNow(), c.expected);
        EXPECT_EQ(editor.get_cursorIndex(), c.cursorAfter);
        EXPECT_EQ(editor.get_selectIndex(), c.selectAfter);
    }
}

TEST_F(TextEditorTest, WordBoundariesFollowTheCharacterClassesWithTheApostropheInsideWords)
{
    // The units are "ab" at 0 and 1, spaces at 2 and 3 and "cd" at 4 and 5. From 0 the next word
    // starts at 4, past both spaces, while the word's own end is 2: the two searches serve
    // different moves.
    TextEditor& editor = Edit(u"ab  cd", 0, 0);
    EXPECT_EQ(editor.StartOfNextWord(0), 4);
    EXPECT_EQ(editor.StartOfPreviousWord(4), 0);
    EXPECT_EQ(editor.FindWordEndForward(0), 2);
    EXPECT_EQ(editor.FindWordStartBackward(6), 4);
    // At the start of the text the backward search must stay at 0 instead of reading before the
    // first unit.
    EXPECT_EQ(editor.FindWordStartBackward(0), 0);
    // The argument is an index into the text, not a character: unit 2 is the first space.
    EXPECT_EQ(editor.ClassifyChar(2), int32_t(TextEditor::WhiteSpace));

    struct Case
    {
        const char* name;
        std::u16string text;
        int32_t cursor, select;
        Op operation;
        int32_t cursorAfter, selectAfter;
    };
    // MoveWordRight stops at the end of a word and MoveToNextWordStart at the start of the next
    // one, so in "one two" the matching selections reach 3 and 4. With a selection of 2 to 5, the
    // previous-word-start move only collapses to 2; a further word step would have given 0.
    const Case cases[] = {
        {"an apostrophe is part of the word", u"don't go", 0, 0, Op::MoveWordRight, 5, 5},
        {"a hyphen ends the word", u"up-to", 0, 0, Op::MoveWordRight, 2, 2},
        {"letters of any script are a word", u"\u00e9t\u00e9 x", 0, 0, Op::MoveWordRight, 3, 3},
        {"word left from a selection starts at its earlier end", u"one two", 6, 7, Op::MoveWordLeft, 4, 4},
        {"next word start skips the spaces", u"one  two", 0, 0, Op::MoveToNextWordStart, 5, 5},
        {"a tab is a word start of its own", u"a\tb", 1, 1, Op::MoveToNextWordStart, 2, 2},
        {"previous word start with a selection collapses it leftwards", u"one two", 5, 2, Op::MoveToPreviousWordStart,
         2, 2},
        {"select word right keeps the anchor", u"one two", 0, 0, Op::SelectWordRight, 3, 0},
        {"select word left from the right end", u"one two", 7, 7, Op::SelectWordLeft, 4, 7},
        {"select to the next word start", u"one two", 0, 0, Op::SelectToNextWordStart, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Edit(c.text, c.cursor, c.select).PerformOperation(c.operation);
        EXPECT_EQ(editor.get_cursorIndex(), c.cursorAfter);
        EXPECT_EQ(editor.get_selectIndex(), c.selectAfter);
    }

    // A double click's word is the character-class run around the cursor.
    Edit(u"say don't!", 6, 6).SelectCurrentWord();
    // "don't" fills units 4 to 8, so the selection runs from 4 to 9 and leaves out both the space
    // and the exclamation mark. The cursor takes the later end.
    EXPECT_EQ(editor.get_cursorIndex(), 9);
    EXPECT_EQ(editor.get_selectIndex(), 4);
    // Starting at the text's end, the run behind 10 is the exclamation mark alone, which begins at
    // 9. The forward run from 0 is "say" and ends at 3.
    EXPECT_EQ(editor.FindEndOfCharacterClassRun(10, TextEditor::Backward), 9);
    EXPECT_EQ(editor.FindEndOfCharacterClassRun(0, TextEditor::Forward), 3);
}

TEST_F(TextEditorTest, LineAndParagraphMovesAndSelectionsStopAtLineFeeds)
{
    // The line feeds are units 2 and 5, so the lines start at 0, 3 and 6 and the text ends at 10.
    // The expected indices below are read off these positions.
    const std::u16string text = u"ab\ncd\nefgh";
    struct Case
    {
        const char* name;
        int32_t cursor, select;
        Op operation;
        int32_t cursorAfter, selectAfter;
    };
    // Which end a move starts from decides its result: for the selection 3, 1 the line end is 5
    // from the later end, but would be 2 from the earlier one. The paragraph selections stop at an
    // anchor in their way: from 10 with anchor 8 the cursor halts at 8, although the line starts
    // at 6.
    const Case cases[] = {
        {"line start from the middle line", 4, 4, Op::MoveLineStart, 3, 3},
        {"line end from a selection's later end", 3, 1, Op::MoveLineEnd, 5, 5},
        {"text end", 4, 4, Op::MoveTextEnd, 10, 10},
        {"paragraph forward from the start stops at the first line feed", 0, 0, Op::MoveParagraphForward, 2, 2},
        {"paragraph forward from a line feed goes to the next one", 2, 2, Op::MoveParagraphForward, 5, 5},
        {"paragraph forward at the end stays", 10, 10, Op::MoveParagraphForward, 10, 10},
        {"paragraph backward goes to the line's start", 5, 5, Op::MoveParagraphBackward, 3, 3},
        {"paragraph backward from a line's start goes a line up", 3, 3, Op::MoveParagraphBackward, 0, 0},
        {"select paragraph backward at 1 collapses to 0", 1, 4, Op::SelectParagraphBackward, 0, 0},
        {"select paragraph backward at 0 collapses to 0", 0, 5, Op::SelectParagraphBackward, 0, 0},
        {"select paragraph backward stops at the anchor it passes", 10, 8, Op::SelectParagraphBackward, 8, 8},
        {"select paragraph forward extends to the line feed", 0, 0, Op::SelectParagraphForward, 2, 0},
        {"select paragraph forward stops at the anchor it passes", 0, 1, Op::SelectParagraphForward, 1, 1},
        {"select all", 4, 4, Op::SelectAll, 0, 10},
        {"select none keeps the cursor", 2, 6, Op::SelectNone, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextEditor& editor = Edit(text, c.cursor, c.select);
        // Moves and selections leave the text alone, so PerformOperation must report no change.
        EXPECT_FALSE(editor.PerformOperation(c.operation));
        EXPECT_EQ(editor.get_cursorIndex(), c.cursorAfter);
        EXPECT_EQ(editor.get_selectIndex(), c.selectAfter);
    }
}

TEST_F(TextEditorTest, PixelMovesStartFromTheSelectionsEndInTheirDirectionAndFindTheVisualLine)
{
    // Two lines of the same characters: a column above is a column below.
    const std::u16string text = u"xxx\nxxx";
    // The second line starts at 4, so column n is index n above and n + 4 below: up from 5 gives 1
    // and down from 2 gives 6.
    struct Case
    {
        const char* name;
        int32_t cursor, select;
        Op operation;
        int32_t cursorAfter, selectAfter;
    };
    // Plain moves collapse the selection: up starts from its later end and down from its earlier
    // one. The expanding operations re-anchor instead: 6, 5 becomes 4, 6, keeping the later end as
    // the anchor while the cursor goes to the line's start, and 1, 2 becomes 3, 1 in the other
    // direction.
    const Case cases[] = {
        {"up from the selection's later end", 1, 5, Op::MoveUp, 1, 1},
        {"up from the cursor when it is the later end", 5, 0, Op::MoveUp, 1, 1},
        {"down from the selection's earlier end", 5, 1, Op::MoveDown, 5, 5},
        {"down from the cursor when it is the earlier end", 2, 6, Op::MoveDown, 6, 6},
        {"select up moves only the cursor", 6, 7, Op::SelectUp, 2, 7},
        {"select down moves only the cursor", 1, 0, Op::SelectDown, 5, 0},
        {"visual line start of the second line", 6, 6, Op::MoveToVisualLineStart, 4, 4},
        {"visual line end of the first line", 1, 1, Op::MoveToVisualLineEnd, 3, 3},
        {"select to the visual line end", 5, 5, Op::SelectToVisualLineEnd, 7, 5},
        {"expand the selection to its line's start", 6, 5, Op::ExpandSelectLineStart, 4, 6},
        {"expand the selection to its line's end", 1, 2, Op::ExpandSelectLineEnd, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Moves between visual lines turn an index into a pixel position and back, which takes a
        // style and a rectangle.
        TextEditor& editor = Measured(text, c.cursor, c.select);
        editor.PerformOperation(c.operation);
        EXPECT_EQ(editor.get_cursorIndex(), c.cursorAfter);
        EXPECT_EQ(editor.get_selectIndex(), c.selectAfter);
    }

    // Clicks at a character's measured position put the cursor there; shift keeps the cursor.
    TextEditor& editor = Measured(text, 0, 0);
    // The click position is measured with the same style and local rectangle as the editor's, so
    // the test holds no pixel values that depend on the font.
    const Vector2 fifth = m_Style->GetCursorPixelPosition(editor.get_localPosition(), editor.m_Content, 5);
    editor.MoveCursorToPositionInternal(fifth, false);
    EXPECT_EQ(editor.get_cursorIndex(), 5);
    EXPECT_EQ(editor.get_selectIndex(), 5);
    const Vector2 first = m_Style->GetCursorPixelPosition(editor.get_localPosition(), editor.m_Content, 1);
    // With shift the select index goes to the clicked character, the opposite of the Select
    // operations above, where the cursor moves and the select index stays.
    editor.MoveCursorToPositionInternal(first, true);
    EXPECT_EQ(editor.get_cursorIndex(), 5);
    EXPECT_EQ(editor.get_selectIndex(), 1);
}

TEST_F(TextEditorTest, TheScrollOffsetRevealsTheCursorAndReturnsWhenTheTextFits)
{
    TextEditor& editor = *m_Editor;
    editor.m_Style = m_Style;
    editor.set_position(Rect{0, 0, 40, 30});
    const std::u16string text = u"a long line that is wider than its field";
    Edit(text, 0, 0);
    // Changing the cursor is what asks for a reveal; UpdateScrollOffset then acts on that request.
    editor.set_cursorIndex(int32_t(text.size()));
    editor.UpdateScrollOffset();
    // Measured from an origin of 0 without scrolling, this is the cursor's place in the text. If
    // it were 200, the 40 wide view would have to start at 160.
    const float cursorX =
        m_Style->GetCursorPixelPosition(Rect{0, 0, 40, 30}, editor.m_Content, int32_t(text.size())).x;
    EXPECT_EQ(editor.m_ScrollOffset.x, cursorX - 40) << "the cursor is at the view's right edge";
    EXPECT_EQ(editor.m_ScrollOffset.y, 0) << "one line fits";

    // Without a cursor change nothing needs revealing: the offset stays.
    editor.UpdateScrollOffset();
    EXPECT_EQ(editor.m_ScrollOffset.x, cursorX - 40);
    editor.set_cursorIndex(0);
    editor.UpdateScrollOffset();
    EXPECT_EQ(editor.m_ScrollOffset.x, 0);

    editor.set_text(U16(u"ab"));
    // Planted by hand, because a text this short would not produce an offset itself.
    editor.m_ScrollOffset = Vector2{25, 0};
    editor.UpdateScrollOffset();
    EXPECT_EQ(editor.m_ScrollOffset.x, 0) << "a text narrower than the field never scrolls";

    // Vertically: the cursor's line comes into view at the bottom, and a text that got shorter
    // scrolls back so that no space is left below it.
    editor.set_position(Rect{0, 0, 40, 20});
    // Five digits and four line feeds make 9 units, so index 9 is the end of the last line.
    Edit(u"1\n2\n3\n4\n5", 9, 9);
    // Requested directly, so that the check does not rest on Edit having changed the cursor.
    editor.m_RevealCursor = true;
    editor.UpdateScrollOffset();
    const float lineHeight = m_Style->get_lineHeight();
    const float lastLineY = m_Style->GetCursorPixelPosition(Rect{0, 0, 40, 20}, editor.m_Content, 9).y;
    // The cursor's line reaches the view's bottom, unless that would scroll past the text's end
    // (a last line lower than the line spacing).
    const float textHeight = m_Style->CalcHeight(editor.m_Content, 40);
    EXPECT_GT(editor.m_ScrollOffset.y, 0);
    EXPECT_EQ(editor.m_ScrollOffset.y, std::min(lastLineY - 20 + lineHeight, textHeight - 20));
    // The new text has 5 units, so the cursor is pulled in from 9 as well, and the old offset
    // would leave empty space below the third line.
    editor.set_text(U16(u"1\n2\n3"));
    editor.UpdateScrollOffset();
    EXPECT_EQ(editor.m_ScrollOffset.y, m_Style->CalcHeight(editor.m_Content, 40) - 20);

    // Comes last because the editor cannot be measured from here on.
    editor.m_Style = nullptr;
    EXPECT_THROW(editor.UpdateScrollOffset(), ManagedExceptionThrow) << "the offset needs a style";
}

TEST_F(TextEditorTest, TheCopyBufferTakesTheSelectionUnlessThePasswordFieldRefusesIt)
{
    // A known marker, so that a refused copy or cut can be told from one that wrote something.
    GUIUtility::set_systemCopyBuffer(Utf8Text("before"));
    TextEditor& editor = Edit(u"secret word", 0, 6);
    editor.m_IsPassword = true;
    editor.Copy();
    EXPECT_FALSE(editor.Cut());
    EXPECT_EQ(ManagedStringToUtf8(GUIUtility::get_systemCopyBuffer()), "before");
    EXPECT_EQ(TextNow(), u"secret word") << "a refused cut deletes nothing";

    // The refused cut left the text and the selection of 0 to 6 intact, so the same state serves
    // for the permitted cut.
    editor.m_IsPassword = false;
    EXPECT_TRUE(editor.PerformOperation(Op::Cut));
    EXPECT_EQ(ManagedStringToUtf8(GUIUtility::get_systemCopyBuffer()), "secret");
    EXPECT_EQ(TextNow(), u" word");
    Edit(u"a", 0, 0).Copy();
    EXPECT_EQ(ManagedStringToUtf8(GUIUtility::get_systemCopyBuffer()), "secret") << "nothing selected, nothing copied";

    struct Case
    {
        const char* name;
        bool multiline;
        const char* buffer;
        bool changed;
        std::u16string expected;
        int32_t cursorAfter;
    };
    // A carriage return with its line feed counts as one line end, so the first buffer becomes "1
    // 2 3 4", 7 units that replace the "x" at 1 and leave the cursor at 8. An empty buffer must
    // not delete the selected "x" either.
    const Case cases[] = {
        {"a single-line paste turns line ends into spaces", false, "1\r\n2\n3\r4", true, u"[1 2 3 4]", 8},
        {"a multi-line paste keeps them", true, "1\n2", true, u"[1\n2]", 4},
        {"an empty buffer changes nothing", false, "", false, u"[x]", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIUtility::set_systemCopyBuffer(Utf8Text(c.buffer));
        // "x" is selected and replaced by the paste.
        TextEditor& target = Edit(u"[x]", 1, 2);
        target.m_Multiline = c.multiline;
        EXPECT_EQ(target.PerformOperation(Op::Paste), c.changed);
        EXPECT_EQ(TextNow(), c.changed ? c.expected : u"[x]");
        EXPECT_EQ(target.get_cursorIndex(), c.cursorAfter);
    }
    // Read from the left this is a lone carriage return, a carriage return with line feed and a
    // lone line feed: three line ends, three spaces.
    EXPECT_EQ(Units(TextEditor::ReplaceNewlinesWithSpaces(U16(u"\r\r\n\n"))), u"   ");
}

TEST_F(TextEditorTest, AValueWithoutAnOperationLogsAndChangesNothing)
{
    for (int32_t value : {8, 9, 24, 25, 46, -1})
    {
        // Created anew for each value, so the count of one entry below belongs to this value
        // alone.
        LogCapture log;
        // One character is selected, so an operation run by mistake would show in the text or the
        // cursor.
        TextEditor& editor = Edit(u"abc", 1, 2);
        EXPECT_FALSE(editor.PerformOperation(TextEditOperation(value))) << value;
        EXPECT_EQ(TextNow(), u"abc");
        EXPECT_EQ(editor.get_cursorIndex(), 1);
        // Has to stop the test on failure, since the next line reads the first entry.
        ASSERT_EQ(log.Entries().size(), 1u) << value;
        EXPECT_NE(log.Entries()[0].message.find(std::to_string(value)), std::string::npos) << log.Text();
    }
}

TEST_F(TextEditorTest, KeyBindingsDependOnTheFamilyIgnoreCapsLockAndLeaveTheModifiersAsTheyWere)
{
    // The text that the shift-insert case pastes.
    GUIUtility::set_systemCopyBuffer(Utf8Text("P"));
    struct Case
    {
        const char* name;
        // Selects the set of bindings: 1 is the Mac family, 0 the others.
        int32_t family;
        // The key in KeyboardEvent's notation, where a leading ^ is control, % command, # shift
        // and & alt.
        const char* key;
        int32_t extraModifiers;
        bool bound;
        std::u16string textAfter;
        int32_t cursorAfter, selectAfter;
    };
    // The text is "ab cd" with the cursor at its end (index 5) and nothing selected.
    const Case cases[] = {
        {"control-left is the previous word start elsewhere", 0, "^left", 0, true, u"ab cd", 3, 3},
        {"control-left is the visual line start on the Mac family", 1, "^left", 0, true, u"ab cd", 0, 0},
        {"caps lock is ignored", 0, "^left", int32_t(EventModifiers::CapsLock), true, u"ab cd", 3, 3},
        {"control-a selects all elsewhere", 0, "^a", 0, true, u"ab cd", 0, 5},
        {"control-a is the line start on the Mac family", 1, "^a", 0, true, u"ab cd", 0, 0},
        {"command-a selects all on the Mac family", 1, "%a", 0, true, u"ab cd", 0, 5},
        {"command-a is not bound elsewhere", 0, "%a", 0, false, u"ab cd", 5, 5},
        {"shift-left extends the selection", 0, "#left", 0, true, u"ab cd", 4, 5},
        {"backspace deletes", 0, "backspace", 0, true, u"ab c", 4, 4},
        {"control-backspace deletes the word elsewhere", 0, "^backspace", 0, true, u"ab ", 3, 3},
        {"alt-backspace deletes the word on the Mac family", 1, "&backspace", 0, true, u"ab ", 3, 3},
        {"shift-insert pastes elsewhere", 0, "#insert", 0, true, u"ab cdP", 6, 6},
        {"a plain letter is no binding", 0, "q", 0, false, u"ab cd", 5, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this the table of the first case would stay, and the cases of the other family
        // would run with the wrong bindings.
        TextEditor::s_KeyBindings = nullptr;
        TextEditor::InitKeyActionsForFamily(c.family);
        // Measured, because control-left on the Mac family looks for the visual line's start and
        // needs a style for that.
        TextEditor& editor = Measured(u"ab cd", 5, 5);
        editor.m_Multiline = false;
        Event* key = Event::KeyboardEvent(Utf8Text(c.key));
        const int32_t modifiers = key->get_modifiers() | c.extraModifiers;
        key->set_modifiers(modifiers);
        // True means that the key has a binding, not that the text changed: control-left returns
        // true and leaves "ab cd" as it was.
        EXPECT_EQ(editor.HandleKeyEvent(key), c.bound);
        // Compared with caps lock included: the handler ignores it for the lookup, but the
        // caller's event must come back with it still set.
        EXPECT_EQ(key->get_modifiers(), modifiers) << "the modifiers are put back";
        EXPECT_EQ(TextNow(), c.textAfter);
        EXPECT_EQ(editor.get_cursorIndex(), c.cursorAfter);
        EXPECT_EQ(editor.get_selectIndex(), c.selectAfter);
    }

    // The table is built once: a later family does not rebuild it.
    TextEditor::s_KeyBindings = nullptr;
    TextEditor::InitKeyActionsForFamily(0);
    TextEditKeyBindings* built = TextEditor::s_KeyBindings;
    TextEditor::InitKeyActionsForFamily(1);
    EXPECT_EQ(TextEditor::s_KeyBindings, built);
    TextEditOperation bound{};
    // The lookup uses a newly made event, so the table has to match keys by their content and not
    // by object identity.
    ASSERT_TRUE(built->TryGetValue(Event::KeyboardEvent(Utf8Text("^left")), &bound));
    // On the Mac family this key means the visual line's start, so the result shows that the
    // bindings of family 0 are still in place.
    EXPECT_EQ(bound, TextEditOperation::MoveToPreviousWordStart);
}
}
