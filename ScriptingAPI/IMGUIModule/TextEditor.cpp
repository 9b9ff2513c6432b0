/*
 * Keeps an immediate-mode text field's string together with a cursor index and a select index,
 * both counted in UTF-16 units, with the selection lying between them. Keys enter through
 * HandleKeyEvent, which looks them up in a binding table shared by every editor and hands the
 * result to PerformOperation; mouse points enter through MoveCursorToPosition and
 * SelectToPosition. The index setters clamp against the current text, so an edit stores the new
 * string first and moves the indices afterwards. UpdateScrollOffset derives the scroll that
 * DrawCursor applies. The macros at the end describe the types to the managed runtime.
 */
#include "ScriptingAPI/IMGUIModule/TextEditor.h"
#include <algorithm>
#include <string>
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUIControlSupport.h"
#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

// Assembly name under which the editor and its enums are registered at the end.
#define IMGUI_MODULE "ZelkoEngine.IMGUIModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        using namespace GUIControlSupport;

        // The modifier bit HandleKeyEvent masks out, so that a binding matches whether or not caps
        // lock is on.
        constexpr int32_t kCapsLock = int32_t(EventModifiers::CapsLock);
        // InitKeyActionsForFamily compares its argument with this; any other family value gets
        // kOtherFamiliesBound.
        constexpr int32_t kMacFamily = 1;
        // How far right of a point the end of its visual line is looked for.
        constexpr float kVisualLineEndReach = 5000.0f;
        // Moving down steps below the cursor's line by this much more than the line height.
        constexpr float kMoveDownExtra = 5.0f;

        // True for the second half of a surrogate pair. U+1F600 is stored as D83D DE00, and an
        // index pointing at DE00 would split the character.
        bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

        ManagedString* Text(std::u16string_view text) { return NewManagedStringFromView(text); }
        // Widens byte by byte without decoding, which is right only for 7-bit text such as the key
        // descriptions and the log message passed in here.
        ManagedString* Ascii(const char* text)
        {
            std::u16string units;
            for (; *text != 0; ++text)
                units.push_back(char16_t(*text));
            return Text(units);
        }

        // The last line feed at or before index (clamped into the text), -1 when none.
        int32_t LastLineFeedAtOrBefore(std::u16string_view text, int32_t index)
        {
            // Callers pass cursor - 1 or cursor - 2, so a negative index is normal near the text
            // start. Returning -1 lets them add 1 and get 0, the start of the first line. The
            // empty test also keeps size() - 1 below from wrapping around.
            if (text.empty() || index < 0)
                return -1;
            const size_t found = text.rfind(u'\n', std::min(size_t(index), text.size() - 1));
            return found == std::u16string_view::npos ? -1 : int32_t(found);
        }

        int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
        int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

        // Looks a method up by name and parameter count so that a call can go through managed
        // dispatch and reach a subclass override. The names used with it have to match those
        // registered as virtual methods at the end.
        const ManagedMethod* EditorMethod(const char* name, int parameterCount)
        {
            return FindManagedMethod(&TextEditor::s_ManagedClass, name, parameterCount);
        }
    }

    // One table for all editors, null until InitKeyActionsForFamily builds it on the first key
    // event.
    TextEditKeyBindings* TextEditor::s_KeyBindings = nullptr;

    // Gives the editor a style and a content object of its own. m_AltCursorPos needs an explicit
    // -1 for "no second cursor", because 0 is a valid text index.
    void TextEditor::Ctor()
    {
        m_Style = GUIStyle::get_none();
        auto* content = static_cast<GUIContent*>(AllocateManagedObject(&GUIContent::s_ManagedClass));
        content->Ctor();
        m_Content = content;
        m_AltCursorPos = -1;
    }

    // ---- text, indices and position -------------------------------------------------------------

    ManagedString* TextEditor::get_text() { return m_Content->m_Text; }

    // Null is stored as an empty string, so the rest of the class can read the length without a
    // check. The indices are corrected in place rather than through their setters, so replacing
    // the text neither calls the change methods nor requests a scroll to the cursor.
    void TextEditor::set_text(ManagedString* value)
    {
        m_Content->m_Text = value != nullptr ? value : Text(u"");
        EnsureValidCodePointIndex(&m_CursorIndex);
        EnsureValidCodePointIndex(&m_SelectIndex);
    }

    // Stores the value first and corrects it afterwards, then compares the corrected result with
    // the old one. With a text of length 5 and the cursor at 5, setting 9 ends at 5 again and
    // counts as no change.
    void TextEditor::set_cursorIndex(int32_t value)
    {
        const int32_t old = m_CursorIndex;
        m_CursorIndex = value;
        EnsureValidCodePointIndex(&m_CursorIndex);
        if (m_CursorIndex != old)
        {
            // Makes the next UpdateScrollOffset bring the cursor into view; that call clears the
            // flag again.
            m_RevealCursor = true;
            CallManagedVirtual<void>(this, EditorMethod("OnCursorIndexChange", 0));
        }
    }

    // Works like the cursor setter but does not request scrolling, since the view follows only the
    // cursor end of the selection.
    void TextEditor::set_selectIndex(int32_t value)
    {
        const int32_t old = m_SelectIndex;
        m_SelectIndex = value;
        EnsureValidCodePointIndex(&m_SelectIndex);
        if (m_SelectIndex != old)
            CallManagedVirtual<void>(this, EditorMethod("OnSelectIndexChange", 0));
    }

    // The scroll limits depend on the field's size, so a real change recomputes them at once,
    // while setting the same rectangle again costs nothing.
    void TextEditor::set_position(Rect value)
    {
        if (Rect::op_Equality(m_Position, value))
            return;
        m_Position = value;
        UpdateScrollOffset();
    }

    // Goes through managed dispatch so that a subclass can supply the rectangle used for measuring
    // text and for hit tests.
    Rect TextEditor::LocalPosition() { return CallManagedVirtual<Rect>(this, EditorMethod("get_localPosition", 0)); }

    // Keeping the string pointer is enough for a backup: the edits in this class build a new
    // string and swap it in, leaving the old characters as they were.
    void TextEditor::SaveBackup()
    {
        m_BackupText = get_text();
        m_BackupCursor = m_CursorIndex;
        m_BackupSelect = m_SelectIndex;
    }

    // The upper bound is the length itself, not length - 1, because the cursor may stand after the
    // last character.
    void TextEditor::ClampTextIndex(int32_t* index) { *index = std::clamp(*index, 0, get_text()->length); }

    // Clamps first, then pushes an index that splits a surrogate pair forward past it. For 'a', a
    // pair and 'b' (length 4), index 2 is the low half and becomes 3.
    void TextEditor::EnsureValidCodePointIndex(int32_t* index)
    {
        ClampTextIndex(index);
        if (!IsValidCodePointIndex(*index))
            *index = NextCodePointIndex(*index);
    }

    bool TextEditor::IsValidCodePointIndex(int32_t index)
    {
        ManagedString* text = get_text();
        if (index < 0 || index > text->length)
            return false;
        // Both ends of the text are valid positions, and returning here means the character at
        // index length is not read below.
        if (index == 0 || index == text->length)
            return true;
        return !IsLowSurrogate(text->chars[index]);
    }

    // Steps back one unit and goes on while it stands on a low surrogate. With 'a' followed by a
    // pair, 3 goes to 2, a low half, and then to 1. At 0 it stays at 0, so callers looping
    // backwards must test for 0 themselves.
    int32_t TextEditor::PreviousCodePointIndex(int32_t index)
    {
        ManagedString* text = get_text();
        if (index > 0)
            --index;
        while (index > 0 && index < text->length && IsLowSurrogate(text->chars[index]))
            --index;
        return index;
    }

    // Mirror of PreviousCodePointIndex: with 'a' followed by a pair, 1 goes to 2 and then on to 3.
    // At the end of the text the index stays at the length.
    int32_t TextEditor::NextCodePointIndex(int32_t index)
    {
        ManagedString* text = get_text();
        if (index < text->length)
            ++index;
        while (index < text->length && IsLowSurrogate(text->chars[index]))
            ++index;
        return index;
    }

    // ---- focus ----------------------------------------------------------------------------------

    void TextEditor::OnFocus()
    {
        // A multi-line field starts with the cursor at the top and nothing selected, while a
        // single-line field selects its whole text so that typing replaces it.
        if (m_Multiline)
        {
            set_selectIndex(0);
            set_cursorIndex(0);
        }
        else
            SelectAll();
        m_HasFocus = true;
    }

    // Dropping the scroll makes an unfocused field show its text from the beginning again.
    void TextEditor::OnLostFocus()
    {
        m_HasFocus = false;
        m_ScrollOffset = Vector2{0, 0};
    }

    // Callers inside the class use this wrapper, so an override of OnDetectFocusChange is
    // honoured.
    void TextEditor::DetectFocusChange() { CallManagedVirtual<void>(this, EditorMethod("OnDetectFocusChange", 0)); }

    // Compares the remembered focus state with the control that holds keyboard focus now and runs
    // the matching handler. When both agree nothing happens, so it can be called repeatedly.
    void TextEditor::OnDetectFocusChange()
    {
        if (m_HasFocus && m_ControlID != GUIUtility::get_keyboardControl())
            OnLostFocus();
        if (!m_HasFocus && m_ControlID == GUIUtility::get_keyboardControl())
            OnFocus();
    }

    // ---- selection and deletion -----------------------------------------------------------------

    void TextEditor::ClearCursorPos()
    {
        // Makes the next vertical step measure the cursor afresh, and removes the second cursor
        // that DrawCursor would otherwise paint.
        m_KeepGraphicalPos = false;
        m_AltCursorPos = -1;
    }

    // Measures the pixel positions of both selection ends. While m_KeepGraphicalPos is set the
    // stored positions stand, so a series of vertical steps carries on from the earlier point.
    void TextEditor::GrabGraphicalCursorPos()
    {
        if (m_KeepGraphicalPos)
            return;
        GUIStyle& style = NonNull(m_Style);
        m_GraphicalCursorPos = style.GetCursorPixelPosition(LocalPosition(), m_Content, m_CursorIndex);
        m_GraphicalSelectPos = style.GetCursorPixelPosition(LocalPosition(), m_Content, m_SelectIndex);
    }

    // Leaves the cursor at the start and the select index at the end, so the view is drawn towards
    // the start of the text, not its end.
    void TextEditor::SelectAll()
    {
        set_cursorIndex(0);
        set_selectIndex(get_text()->length);
        ClearCursorPos();
    }

    // Collapses onto the cursor, whichever end of the selection it is.
    void TextEditor::SelectNone()
    {
        set_selectIndex(m_CursorIndex);
        ClearCursorPos();
    }

    namespace
    {
        // The text without [start, end).
        ManagedString* Removed(ManagedString* text, int32_t start, int32_t end)
        {
            // Works on a copy and returns a new managed string, leaving the argument unchanged. It
            // needs 0 <= start <= end <= length; the results of Min and Max or of the boundary
            // searches satisfy that.
            std::u16string units(ManagedStringView(text));
            units.erase(size_t(start), size_t(end - start));
            return Text(units);
        }
    }

    // Returns whether anything was removed. The other delete methods call it first, so with a
    // selection they all remove just that.
    bool TextEditor::DeleteSelection()
    {
        if (!get_hasSelection())
            return false;
        const int32_t start = Min(m_CursorIndex, m_SelectIndex);
        const int32_t end = Max(m_CursorIndex, m_SelectIndex);
        m_Content->m_Text = Removed(get_text(), start, end);
        // The smaller index is still right after the cut, so only the larger one moves onto it.
        // Cursor 2 and select 5 remove units 2 to 4, and select becomes 2.
        if (m_CursorIndex < m_SelectIndex)
            set_selectIndex(m_CursorIndex);
        else
            set_cursorIndex(m_SelectIndex);
        ClearCursorPos();
        return true;
    }

    // Removes the whole code point after the cursor. The indices stay where they are, because the
    // following text moves up to them.
    bool TextEditor::Delete()
    {
        if (get_hasSelection())
            return DeleteSelection();
        if (m_CursorIndex >= get_text()->length)
            return false;
        m_Content->m_Text = Removed(get_text(), m_CursorIndex, NextCodePointIndex(m_CursorIndex));
        return true;
    }

    bool TextEditor::Backspace()
    {
        if (get_hasSelection())
            return DeleteSelection();
        if (m_CursorIndex <= 0)
            return false;
        // Found before the text changes, because the search reads the characters about to be
        // removed. A surrogate pair goes as one character.
        const int32_t previous = PreviousCodePointIndex(m_CursorIndex);
        m_Content->m_Text = Removed(get_text(), previous, m_CursorIndex);
        set_cursorIndex(previous);
        set_selectIndex(previous);
        ClearCursorPos();
        return true;
    }

    // Removes back to the same boundary that MoveToPreviousWordStart jumps to, so any spaces
    // between that word and the cursor go with it.
    bool TextEditor::DeleteWordBack()
    {
        if (get_hasSelection())
            return DeleteSelection();
        const int32_t start = StartOfPreviousWord(m_CursorIndex);
        if (start == m_CursorIndex)
            return false;
        m_Content->m_Text = Removed(get_text(), start, m_CursorIndex);
        set_cursorIndex(start);
        set_selectIndex(start);
        return true;
    }

    // At the end of the text StartOfNextWord simply returns the length, so calling it ahead of the
    // range test is harmless. As in Delete, the indices need no change.
    bool TextEditor::DeleteWordForward()
    {
        if (get_hasSelection())
            return DeleteSelection();
        const int32_t end = StartOfNextWord(m_CursorIndex);
        if (m_CursorIndex >= get_text()->length)
            return false;
        m_Content->m_Text = Removed(get_text(), m_CursorIndex, end);
        return true;
    }

    // Deletes back to the last line feed, not to a wrapped line's start. In "ab\ncd" with the
    // cursor at 5 the feed is at 2, so units 3 and 4 go. At 3 the start equals the cursor and the
    // method returns false, so it does not join lines.
    bool TextEditor::DeleteLineBack()
    {
        if (get_hasSelection())
            return DeleteSelection();
        const int32_t start = LastLineFeedAtOrBefore(ManagedStringView(get_text()), m_CursorIndex - 1) + 1;
        if (start == m_CursorIndex)
            return false;
        m_Content->m_Text = Removed(get_text(), start, m_CursorIndex);
        set_cursorIndex(start);
        set_selectIndex(start);
        return true;
    }

    void TextEditor::ReplaceSelection(ManagedString* replace)
    {
        // Raised before the selection is deleted, so a null argument leaves the text untouched.
        if (replace == nullptr)
            RaiseManagedException(CreateManagedException(&System::ArgumentNullException::s_ManagedClass, "value"));
        // Leaves both indices at the insertion point, whether or not there was a selection.
        DeleteSelection();
        std::u16string units(ManagedStringView(get_text()));
        units.insert(size_t(m_CursorIndex), ManagedStringView(replace));
        m_Content->m_Text = Text(units);
        // The longer text must already be stored, or the setter would clamp to the old length.
        // Replacing the "b" of "abc" with "xyz" gives "axyzc" and moves the cursor from 1 to 4,
        // with the selection collapsed there.
        set_cursorIndex(m_CursorIndex + replace->length);
        set_selectIndex(m_CursorIndex);
        ClearCursorPos();
    }

    void TextEditor::Insert(char16_t c) { ReplaceSelection(Text(std::u16string_view(&c, 1))); }

    // ---- moves ----------------------------------------------------------------------------------

    void TextEditor::MoveLeft()
    {
        // Without a selection this steps one code point. With one it only collapses to the left
        // end: 2 and 5 become 2 and 2, whichever of them was the cursor.
        if (!get_hasSelection())
        {
            set_cursorIndex(PreviousCodePointIndex(m_SelectIndex));
            set_selectIndex(m_CursorIndex);
        }
        else if (m_CursorIndex < m_SelectIndex)
            set_selectIndex(m_CursorIndex);
        else
            set_cursorIndex(m_SelectIndex);
        ClearCursorPos();
    }

    // Mirror of MoveLeft: a selection collapses to its right end without a further step.
    void TextEditor::MoveRight()
    {
        ClearCursorPos();
        if (!get_hasSelection())
        {
            set_cursorIndex(NextCodePointIndex(m_CursorIndex));
            // A focus change can move both indices through OnFocus, so the next line reads the
            // cursor again instead of reusing the value computed above.
            DetectFocusChange();
            set_selectIndex(m_CursorIndex);
        }
        else if (m_CursorIndex < m_SelectIndex)
            set_cursorIndex(m_SelectIndex);
        else
            set_selectIndex(m_CursorIndex);
    }

    // Goes to the start of the line as divided by line feeds, measured from the earlier end of the
    // selection. The - 1 skips a feed standing right at the index, which ends this line rather
    // than starting it.
    void TextEditor::MoveLineStart()
    {
        const int32_t start =
            LastLineFeedAtOrBefore(ManagedStringView(get_text()), Min(m_CursorIndex, m_SelectIndex) - 1) + 1;
        set_selectIndex(start);
        set_cursorIndex(start);
    }

    // Measured from the later end of the selection; the result stands before the line feed, not
    // after it.
    void TextEditor::MoveLineEnd()
    {
        const int32_t end = IndexOfEndOfLine(Max(m_CursorIndex, m_SelectIndex));
        set_selectIndex(end);
        set_cursorIndex(end);
    }

    void TextEditor::MoveTextStart()
    {
        set_cursorIndex(0);
        set_selectIndex(0);
    }

    void TextEditor::MoveTextEnd()
    {
        set_selectIndex(get_text()->length);
        set_cursorIndex(m_SelectIndex);
    }

    // Unlike MoveLineStart, this follows the lines as laid out on screen, so in wrapped text it
    // stops at the start of the wrapped row.
    void TextEditor::MoveToVisualLineStart()
    {
        const int32_t start = GetVisualLineStart(Min(m_CursorIndex, m_SelectIndex));
        set_cursorIndex(start);
        set_selectIndex(start);
    }

    void TextEditor::MoveToVisualLineEnd()
    {
        const int32_t end = GetVisualLineEnd(Max(m_CursorIndex, m_SelectIndex));
        set_cursorIndex(end);
        set_selectIndex(end);
    }

    // Finds the row through the layout: measures where the index is drawn, slides that point to
    // the left edge and asks the style which index lies there.
    int32_t TextEditor::GetVisualLineStart(int32_t index)
    {
        GUIStyle& style = NonNull(m_Style);
        Vector2 point = style.GetCursorPixelPosition(LocalPosition(), m_Content, index);
        point.x = 0;
        return style.GetCursorStringIndex(LocalPosition(), m_Content, point);
    }

    // Uses the same measuring trick with a point far to the right, relying on the hit test to
    // answer with the row's last position.
    int32_t TextEditor::GetVisualLineEnd(int32_t index)
    {
        GUIStyle& style = NonNull(m_Style);
        Vector2 point = style.GetCursorPixelPosition(LocalPosition(), m_Content, index);
        point.x += kVisualLineEndReach;
        return style.GetCursorStringIndex(LocalPosition(), m_Content, point);
    }

    // Returns the index of the next line feed, or the text length when there is none. An index
    // already on a feed comes back unchanged, so callers wanting the following line pass index +
    // 1.
    int32_t TextEditor::IndexOfEndOfLine(int32_t index)
    {
        const std::u16string_view text = ManagedStringView(get_text());
        if (index < 0)
            index = 0;
        const size_t found = size_t(index) < text.size() ? text.find(u'\n', size_t(index)) : std::u16string_view::npos;
        return found == std::u16string_view::npos ? int32_t(text.size()) : int32_t(found);
    }

    // The + 1 steps over a line feed the cursor may stand on. In "ab\ncd" it goes from 0 to 2 and
    // then to 5; without the step it would stay at 2.
    void TextEditor::MoveParagraphForward()
    {
        set_cursorIndex(Max(m_CursorIndex, m_SelectIndex));
        if (m_CursorIndex < get_text()->length)
        {
            set_selectIndex(IndexOfEndOfLine(m_CursorIndex + 1));
            set_cursorIndex(m_SelectIndex);
        }
    }

    void TextEditor::MoveParagraphBackward()
    {
        set_cursorIndex(Min(m_CursorIndex, m_SelectIndex));
        // Looks from cursor - 2 so that a cursor already at a line start passes the feed just
        // before it. In "ab\ncd", 5 goes to 3 and 3 goes to 0; with - 1 it would stay at 3.
        const int32_t start =
            m_CursorIndex > 1 ? LastLineFeedAtOrBefore(ManagedStringView(get_text()), m_CursorIndex - 2) + 1 : 0;
        set_selectIndex(start);
        set_cursorIndex(start);
    }

    // Stops at the end of the next word, where MoveToNextWordStart stops at a start. It sets off
    // from the later end of a selection.
    void TextEditor::MoveWordRight()
    {
        set_cursorIndex(Max(m_CursorIndex, m_SelectIndex));
        const int32_t end = FindWordEndForward(m_CursorIndex);
        set_cursorIndex(end);
        set_selectIndex(end);
        ClearCursorPos();
    }

    // Sets off from the earlier end of a selection. The second call reads the cursor that the
    // first one has just stored.
    void TextEditor::MoveWordLeft()
    {
        set_cursorIndex(Min(m_CursorIndex, m_SelectIndex));
        set_cursorIndex(FindWordStartBackward(m_CursorIndex));
        set_selectIndex(m_CursorIndex);
    }

    void TextEditor::MoveToNextWordStart()
    {
        ClearCursorPos();
        // With a selection the key only collapses it to the right end and does not travel on to
        // the next word.
        if (get_hasSelection())
        {
            MoveRight();
            return;
        }
        const int32_t next = StartOfNextWord(m_CursorIndex);
        set_cursorIndex(next);
        set_selectIndex(next);
    }

    void TextEditor::MoveToPreviousWordStart()
    {
        ClearCursorPos();
        // Collapses a selection to its left end, as MoveLeft does, instead of moving by a word.
        if (get_hasSelection())
        {
            MoveLeft();
            return;
        }
        const int32_t previous = StartOfPreviousWord(m_CursorIndex);
        set_cursorIndex(previous);
        set_selectIndex(previous);
    }

    namespace
    {
        // The string index one pixel step above or below the cursor's measured position.
        int32_t IndexAtVerticalStep(TextEditor& editor, bool down)
        {
            // The measured point is the top of the cursor's line, so one pixel up already lies in
            // the line above, while going down has to cross the full line height. The stored
            // position is changed as well, so under m_KeepGraphicalPos repeated steps add up.
            GUIStyle& style = NonNull(editor.m_Style);
            editor.GrabGraphicalCursorPos();
            if (down)
                editor.m_GraphicalCursorPos.y += style.get_lineHeight() + kMoveDownExtra;
            else
                editor.m_GraphicalCursorPos.y -= 1;
            return style.GetCursorStringIndex(editor.LocalPosition(), editor.m_Content, editor.m_GraphicalCursorPos);
        }
    }

    void TextEditor::MoveUp()
    {
        // Collapses a selection onto its later end before measuring, so the step upwards starts
        // from there.
        if (m_SelectIndex < m_CursorIndex)
            set_selectIndex(m_CursorIndex);
        else
            set_cursorIndex(m_SelectIndex);
        const int32_t above = IndexAtVerticalStep(*this, false);
        set_selectIndex(above);
        set_cursorIndex(above);
        // At the very start there is no line above, so the kept pixel position is dropped and the
        // next vertical move measures again.
        if (m_CursorIndex <= 0)
            ClearCursorPos();
    }

    void TextEditor::MoveDown()
    {
        // Collapses onto the earlier end, the opposite choice to MoveUp.
        if (m_CursorIndex < m_SelectIndex)
            set_selectIndex(m_CursorIndex);
        else
            set_cursorIndex(m_SelectIndex);
        const int32_t below = IndexAtVerticalStep(*this, true);
        set_selectIndex(below);
        set_cursorIndex(below);
        if (m_CursorIndex == get_text()->length)
            ClearCursorPos();
    }

    // ---- selections -----------------------------------------------------------------------------

    void TextEditor::SelectLeft()
    {
        // A word picked by SelectCurrentWord has no lasting direction, so the first step turns it
        // to grow leftwards. With select 4 and cursor 7 the two swap and the cursor goes on to 3,
        // adding a character instead of giving one up.
        if (m_JustSelectedWord && m_SelectIndex < m_CursorIndex)
        {
            const int32_t cursor = m_CursorIndex;
            set_cursorIndex(m_SelectIndex);
            set_selectIndex(cursor);
        }
        m_JustSelectedWord = false;
        set_cursorIndex(PreviousCodePointIndex(m_CursorIndex));
    }

    void TextEditor::SelectRight()
    {
        // The mirror of SelectLeft: only a word just selected by a double click turns around.
        if (m_JustSelectedWord && m_CursorIndex < m_SelectIndex)
        {
            const int32_t cursor = m_CursorIndex;
            set_cursorIndex(m_SelectIndex);
            set_selectIndex(cursor);
        }
        // Cleared on the first step, so later steps move the cursor end without turning the
        // selection around again.
        m_JustSelectedWord = false;
        set_cursorIndex(NextCodePointIndex(m_CursorIndex));
    }

    // The vertical selections move only the cursor; the select index stays behind as the anchor.
    void TextEditor::SelectUp() { set_cursorIndex(IndexAtVerticalStep(*this, false)); }
    void TextEditor::SelectDown() { set_cursorIndex(IndexAtVerticalStep(*this, true)); }
    void TextEditor::SelectTextStart() { set_cursorIndex(0); }
    void TextEditor::SelectTextEnd() { set_cursorIndex(get_text()->length); }

    void TextEditor::SelectToVisualLineStart()
    {
        ClearCursorPos();
        set_cursorIndex(GetVisualLineStart(m_CursorIndex));
    }

    void TextEditor::SelectToVisualLineEnd()
    {
        ClearCursorPos();
        set_cursorIndex(GetVisualLineEnd(m_CursorIndex));
    }

    // Always extends the left end, even when the cursor is at the right. With select 3 and cursor
    // 8 on a row starting at 0, the cursor becomes 0 and the select index 8.
    void TextEditor::ExpandSelectLineStart()
    {
        ClearCursorPos();
        if (m_CursorIndex < m_SelectIndex)
        {
            set_cursorIndex(GetVisualLineStart(m_CursorIndex));
            return;
        }
        // Saved because the next line overwrites the cursor, whose old position becomes the new
        // anchor.
        const int32_t cursor = m_CursorIndex;
        set_cursorIndex(GetVisualLineStart(m_SelectIndex));
        set_selectIndex(cursor);
    }

    // Mirror of ExpandSelectLineStart: the right end grows to the end of its row and the cursor
    // finishes there.
    void TextEditor::ExpandSelectLineEnd()
    {
        if (m_CursorIndex > m_SelectIndex)
        {
            set_cursorIndex(GetVisualLineEnd(m_CursorIndex));
            return;
        }
        const int32_t cursor = m_CursorIndex;
        set_cursorIndex(GetVisualLineEnd(m_SelectIndex));
        set_selectIndex(cursor);
    }

    void TextEditor::SelectToNextWordStart()
    {
        ClearCursorPos();
        set_cursorIndex(StartOfNextWord(m_CursorIndex));
    }

    void TextEditor::SelectToPreviousWordStart()
    {
        ClearCursorPos();
        set_cursorIndex(StartOfPreviousWord(m_CursorIndex));
    }

    // Borrows MoveWordRight by collapsing onto the cursor first, since that method starts from the
    // later end and moves both indices. The anchor is put back afterwards.
    void TextEditor::SelectWordRight()
    {
        ClearCursorPos();
        const int32_t select = m_SelectIndex;
        const int32_t cursor = m_CursorIndex;
        set_selectIndex(cursor);
        MoveWordRight();
        set_selectIndex(select);
        // A selection shrinking towards its anchor stops there instead of flipping over. In "one
        // two" with cursor 1 and select 2 the word ends at 3, but the cursor is held at 2.
        if (cursor < select)
            set_cursorIndex(Min(m_CursorIndex, m_SelectIndex));
    }

    // Mirror of SelectWordRight; a cursor that started to the right of the anchor is not carried
    // past it.
    void TextEditor::SelectWordLeft()
    {
        ClearCursorPos();
        const int32_t select = m_SelectIndex;
        const int32_t cursor = m_CursorIndex;
        set_selectIndex(cursor);
        MoveWordLeft();
        set_selectIndex(select);
        if (select < cursor)
            set_cursorIndex(Max(m_CursorIndex, m_SelectIndex));
    }

    void TextEditor::SelectParagraphForward()
    {
        ClearCursorPos();
        // Noted before the cursor moves, because the test below must know on which side of the
        // anchor it started.
        const bool wasBehind = m_CursorIndex < m_SelectIndex;
        if (m_CursorIndex >= get_text()->length)
            return;
        set_cursorIndex(IndexOfEndOfLine(m_CursorIndex + 1));
        if (wasBehind && m_CursorIndex > m_SelectIndex)
            set_cursorIndex(m_SelectIndex);
    }

    void TextEditor::SelectParagraphBackward()
    {
        ClearCursorPos();
        const bool wasInFront = m_CursorIndex > m_SelectIndex;
        if (m_CursorIndex < 2)
        {
            set_selectIndex(0);
            set_cursorIndex(0);
            return;
        }
        // Uses the same - 2 search as MoveParagraphBackward. The check after it halts the cursor
        // at the anchor if it started to the right and jumped over it.
        set_cursorIndex(LastLineFeedAtOrBefore(ManagedStringView(get_text()), m_CursorIndex - 2) + 1);
        if (wasInFront && m_CursorIndex < m_SelectIndex)
            set_cursorIndex(m_SelectIndex);
    }

    // ---- word boundaries ------------------------------------------------------------------------

    int32_t TextEditor::ClassifyChar(int32_t index)
    {
        ManagedString* text = get_text();
        // Raises the managed index error instead of reading past the text. The position at the end
        // of the text has no class, so the scanning loops test p < length first.
        if (index < 0 || index >= text->length)
            RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
        const char16_t c = text->chars[index];
        if (System::CharOperations::IsWhiteSpace(c))
            return WhiteSpace;
        // The apostrophe counts as a letter so that "don't" is one word. Anything neither white
        // space nor letter-like falls through to Symbol.
        if (System::CharOperations::IsLetterOrDigit(c) || c == u'\'')
            return LetterLike;
        return Symbol;
    }

    // Skips whatever is not letter-like, then the letters. In "ab, cd" a start at 2 passes the
    // comma and the space and ends at 6.
    int32_t TextEditor::FindWordEndForward(int32_t p)
    {
        const int32_t length = get_text()->length;
        while (p < length && ClassifyChar(p) != LetterLike)
            p = NextCodePointIndex(p);
        while (p < length && ClassifyChar(p) == LetterLike)
            p = NextCodePointIndex(p);
        return p;
    }

    // Finds the start of the word before p. In "ab cd", 5 walks back to the space at 2 and returns
    // 3.
    int32_t TextEditor::FindWordStartBackward(int32_t p)
    {
        if (p <= 0)
            return 0;
        p = PreviousCodePointIndex(p);
        while (p > 0 && ClassifyChar(p) != LetterLike)
            p = PreviousCodePointIndex(p);
        while (p > 0 && ClassifyChar(p) == LetterLike)
            p = PreviousCodePointIndex(p);
        // The loops stop either on the separator before the word, where the answer is one further
        // on, or at index 0, which may itself be the word's first letter. In "ab cd" a start at 2
        // ends on the "a" and returns 0.
        return ClassifyChar(p) == LetterLike ? p : NextCodePointIndex(p);
    }

    // Passes the run of same-class characters at p and then any white space that begins with a
    // space. In "foo  bar", 0 goes to 3 and then to 5, whereas FindWordEndForward would stop at 3.
    int32_t TextEditor::StartOfNextWord(int32_t p)
    {
        ManagedString* text = get_text();
        const int32_t length = text->length;
        if (p >= length)
            return length;
        const int32_t type = ClassifyChar(p);
        if (type == WhiteSpace)
        {
            const char16_t c = text->chars[p];
            // A tab or line feed is a stop of its own, so the move covers just that character. In
            // "foo\nbar", 0 goes to 3 and 3 goes to 4.
            if (c == u'\t' || c == u'\n')
                return NextCodePointIndex(p);
        }
        else
        {
            do
                p = NextCodePointIndex(p);
            while (p < length && ClassifyChar(p) == type);
            if (p >= length)
                return length;
        }
        // Only a plain space starts the skip, but once started it takes in tabs and line feeds
        // too: in "a \nb" it runs from 1 to 3.
        if (text->chars[p] == u' ')
        {
            while (p < length && ClassifyChar(p) == WhiteSpace)
                p = NextCodePointIndex(p);
            return p;
        }
        return p;
    }

    // Steps back over spaces and then to the start of the run before them. In "foo  bar", 5 goes
    // back to 2 and on to 0.
    int32_t TextEditor::StartOfPreviousWord(int32_t p)
    {
        if (p <= 0)
            return 0;
        ManagedString* text = get_text();
        p = PreviousCodePointIndex(p);
        while (p > 0 && text->chars[p] == u' ')
            p = PreviousCodePointIndex(p);
        const int32_t type = ClassifyChar(p);
        // Only spaces were skipped above, so another white space character, such as a tab or line
        // feed, ends the move where it stands.
        if (type != WhiteSpace)
            while (p > 0 && ClassifyChar(PreviousCodePointIndex(p)) == type)
                p = PreviousCodePointIndex(p);
        return p;
    }

    // Returns the edge of the run of same-class characters around p: one past its last character
    // going forward, its first character going backward. In "foo bar" with p at 5 that is 7 and 4.
    int32_t TextEditor::FindEndOfCharacterClassRun(int32_t p, int32_t direction)
    {
        const int32_t length = get_text()->length;
        if (length == 0)
            return 0;
        // A position after the last character has no class of its own, so the last character's run
        // is used. The empty text was handled above, so there is one to step back to.
        if (p >= length)
            p = PreviousCodePointIndex(length);
        const int32_t type = ClassifyChar(p);
        if (direction == Forward)
        {
            do
            {
                p = NextCodePointIndex(p);
                if (p >= length)
                    return length;
            } while (ClassifyChar(p) == type);
            return p;
        }
        do
        {
            p = PreviousCodePointIndex(p);
            // Index 0 ends the walk because PreviousCodePointIndex cannot go lower. If the first
            // character belongs to the run, the run starts at 0, otherwise just after that
            // character.
            if (p <= 0)
                return ClassifyChar(0) == type ? 0 : NextCodePointIndex(0);
        } while (ClassifyChar(p) == type);
        return NextCodePointIndex(p);
    }

    // ---- the mouse ------------------------------------------------------------------------------

    void TextEditor::MoveCursorToPosition(Vector2 cursorPosition)
    {
        // Takes the shift state from the current event, which decides whether the click starts
        // afresh or extends.
        MoveCursorToPositionInternal(cursorPosition, CurrentEvent().get_shift());
    }

    // The point is relative to the visible field, so the scroll is added to find the character in
    // the full text. The click moves the select index; the cursor joins it unless shift is held,
    // and then the span between the two is the selection.
    void TextEditor::MoveCursorToPositionInternal(Vector2 cursorPosition, bool shift)
    {
        GUIStyle& style = NonNull(m_Style);
        set_selectIndex(style.GetCursorStringIndex(LocalPosition(), m_Content,
                                                   Vector2{cursorPosition.x + m_ScrollOffset.x, cursorPosition.y + m_ScrollOffset.y}));
        if (!shift)
            set_cursorIndex(m_SelectIndex);
        DetectFocusChange();
    }

    void TextEditor::SelectToPosition(Vector2 cursorPosition)
    {
        GUIStyle& style = NonNull(m_Style);
        int32_t p = style.GetCursorStringIndex(LocalPosition(), m_Content,
                                               Vector2{cursorPosition.x + m_ScrollOffset.x, cursorPosition.y + m_ScrollOffset.y});
        // A plain drag moves only the cursor and leaves the select index as the anchor.
        if (!m_DragSelectsWholeWords)
        {
            set_cursorIndex(p);
            return;
        }
        // Both positions are corrected here because they are about to index the text: the
        // remembered anchor may date from before the text last changed.
        EnsureValidCodePointIndex(&p);
        EnsureValidCodePointIndex(&m_DblClickInitPos);
        const int32_t anchor = m_DblClickInitPos;
        if (m_DblClickSnap == DblClickSnapping::Words)
        {
            // The anchor's whole word stays selected whichever way the drag goes. In "foo bar",
            // anchor 1 and p 5 select 0 to 7 with the cursor at 7; anchor 5 and p 1 select the
            // same span with the cursor at 0.
            if (p < anchor)
            {
                set_cursorIndex(FindEndOfCharacterClassRun(p, Backward));
                set_selectIndex(FindEndOfCharacterClassRun(anchor, Forward));
            }
            else
            {
                set_cursorIndex(FindEndOfCharacterClassRun(p, Forward));
                set_selectIndex(FindEndOfCharacterClassRun(anchor, Backward));
            }
            return;
        }
        // Dragging by paragraphs suits an anchor just past a line feed, where
        // SelectCurrentParagraph leaves the cursor. In "ab\ncd" with anchor 3, searching from 1
        // gives 0, the start of the first paragraph, and searching from 3 gives 2, its end.
        const std::u16string_view text = ManagedStringView(get_text());
        if (p >= anchor)
        {
            set_cursorIndex(p < int32_t(text.size()) ? IndexOfEndOfLine(p) : int32_t(text.size()));
            set_selectIndex(Max(LastLineFeedAtOrBefore(text, anchor - 2) + 1, 0));
        }
        else
        {
            set_cursorIndex(p > 0 ? Max(LastLineFeedAtOrBefore(text, p - 2) + 1, 0) : 0);
            set_selectIndex(LastLineFeedAtOrBefore(text, anchor));
        }
    }

    void TextEditor::SelectCurrentWord()
    {
        // Copied first, because both searches must start from the same place and the setters
        // change m_CursorIndex in between. The branches keep the cursor on the side of the
        // selection it was on.
        const int32_t index = m_CursorIndex;
        if (m_CursorIndex < m_SelectIndex)
        {
            set_cursorIndex(FindEndOfCharacterClassRun(index, Backward));
            set_selectIndex(FindEndOfCharacterClassRun(index, Forward));
        }
        else
        {
            set_cursorIndex(FindEndOfCharacterClassRun(index, Forward));
            set_selectIndex(FindEndOfCharacterClassRun(index, Backward));
        }
        ClearCursorPos();
        // Lets the next SelectLeft or SelectRight choose which end of the word to extend.
        m_JustSelectedWord = true;
    }

    void TextEditor::SelectCurrentParagraph()
    {
        // Steps past the line feed so that it is part of the selection. On a last line without
        // one, the end + 1 exceeds the length and the setter clamps it back.
        if (m_CursorIndex < get_text()->length)
            set_cursorIndex(IndexOfEndOfLine(m_CursorIndex) + 1);
        if (m_SelectIndex != 0)
            set_selectIndex(LastLineFeedAtOrBefore(ManagedStringView(get_text()), m_SelectIndex - 1) + 1);
    }

    // The cursor at the moment of the call becomes the anchor for later drags, so set the
    // selection before calling this.
    void TextEditor::MouseDragSelectsWholeWords(bool on)
    {
        m_DragSelectsWholeWords = on;
        m_DblClickInitPos = m_CursorIndex;
    }

    // ---- scrolling and drawing ------------------------------------------------------------------

    void TextEditor::UpdateScrollOffset()
    {
        // Recomputes the scroll from the layout: text smaller than the field is pinned to 0, and
        // larger text moves only as far as is needed to show the cursor.
        GUIStyle& style = NonNull(m_Style);
        m_GraphicalCursorPos =
            style.GetCursorPixelPosition(Rect{0, 0, m_Position.m_Width, m_Position.m_Height}, m_Content, m_CursorIndex);
        RectOffset* padding = style.get_padding();
        // The field without its padding; its width and height are the room the text really has.
        const Rect view = padding->Remove(m_Position);
        const float left = float(padding->get_left());
        const float top = float(padding->get_top());
        const float bottom = float(padding->get_bottom());
        const float textWidth = style.CalcSize(m_Content).x;
        const float textHeight = style.CalcHeight(m_Content, m_Position.m_Width);
        const Vector2 cursor = m_GraphicalCursorPos;
        Vector2& scroll = m_ScrollOffset;

        if (textWidth < m_Position.m_Width)
            scroll.x = 0;
        else if (m_RevealCursor)
        {
            // Moves just enough to bring the cursor to the right edge; the extra pixel leaves room
            // for the caret itself. The next test does the same on the left, allowing for the
            // padding.
            if (cursor.x + 1 > scroll.x + view.m_Width)
                scroll.x = cursor.x - view.m_Width;
            if (cursor.x < scroll.x + left)
                scroll.x = cursor.x - left;
        }

        if (textHeight < view.m_Height)
            scroll.y = 0;
        else
        {
            if (m_RevealCursor)
            {
                const float lineHeight = style.get_lineHeight();
                // Tests the bottom of the cursor's line. With cursor.y 180, line height 20, view
                // height 100, top padding 4 and no scroll, 200 exceeds 104 and the scroll becomes
                // 96, which puts the line exactly at the lower edge.
                if (cursor.y + lineHeight > scroll.y + view.m_Height + top)
                    scroll.y = cursor.y - view.m_Height - top + lineHeight;
                if (cursor.y < scroll.y + top)
                    scroll.y = cursor.y - top;
            }
            // Pulls the view back when text was removed and empty room would show below it. With
            // text height 250, view height 100 and no padding, a scroll of 200 becomes 150.
            if (scroll.y > 0 && textHeight - scroll.y < view.m_Height + top + bottom)
                scroll.y = textHeight - view.m_Height - top - bottom;
        }
        // The line above can go below zero when the text fits the field but not the view plus
        // padding: 102 - 100 - 4 - 4 gives -6.
        if (scroll.y < 0)
            scroll.y = 0;
        // Revealing happens once per request, so later calls leave the view where it is until the
        // cursor moves or an operation runs.
        m_RevealCursor = false;
    }

    // Layout and repaint events leave the scroll alone, so only the other events, such as keys and
    // mouse input, can shift the view. A null event raises the managed null reference error.
    void TextEditor::UpdateScrollOffsetIfNeeded(Event* event)
    {
        if (event == nullptr)
            RaiseManagedNullReference();
        const int32_t type = event->get_type();
        if (type != int32_t(EventType::Repaint) && type != int32_t(EventType::Layout))
            UpdateScrollOffset();
    }

    namespace
    {
        // Puts the editor's text and its style's offsets back however the drawing ends.
        struct DrawingState
        {
            TextEditor& editor;
            GUIStyle& style;
            ManagedString* text;
            Vector2 contentOffset;

            ~DrawingState()
            {
                style.set_contentOffset(contentOffset);
                style.set_Internal_clipOffset(Vector2{0, 0});
                editor.m_Content->m_Text = text;
            }
        };
    }

    // Draws newText in place of the stored text, together with any unfinished input method
    // composition. Both exist in m_Content only during the call and do not become part of the
    // edited text.
    void TextEditor::DrawCursor(ManagedString* newText)
    {
        GUIStyle& style = NonNull(m_Style);
        // Must come before the first change to m_Content or the style, since it captures the
        // values its destructor puts back.
        DrawingState restore{*this, style, get_text(), style.get_contentOffset()};
        ManagedString* composition = Input::get_compositionString();
        const int32_t compositionLength = composition != nullptr ? composition->length : 0;
        int32_t cursor = m_CursorIndex;
        if (compositionLength > 0)
        {
            std::u16string shown(ManagedStringView(newText));
            // newText need not be as long as the editor's own text, which is what the cursor was
            // checked against, so the insertion point is limited to what is really there.
            const size_t at = std::min(size_t(m_CursorIndex), shown.size());
            shown.insert(at, ManagedStringView(composition));
            m_Content->m_Text = Text(shown);
            // Places the measured caret after the composed characters; m_CursorIndex itself stays
            // at their start.
            cursor += compositionLength;
        }
        else
            m_Content->m_Text = newText;

        m_GraphicalCursorPos =
            style.GetCursorPixelPosition(Rect{0, 0, m_Position.m_Width, m_Position.m_Height}, m_Content, cursor);
        // Shifts the drawn text against the scroll: with no content offset and a scroll of 30 to
        // the right, the text is drawn 30 further left.
        style.set_contentOffset(Vector2{restore.contentOffset.x - m_ScrollOffset.x, restore.contentOffset.y - m_ScrollOffset.y});
        style.set_Internal_clipOffset(m_ScrollOffset);
        // The input method shows its candidates just below the cursor's line.
        Input::set_compositionCursorPos(Vector2{m_Position.m_XMin + m_GraphicalCursorPos.x - m_ScrollOffset.x,
                                                m_Position.m_YMin + m_GraphicalCursorPos.y + style.get_lineHeight() - m_ScrollOffset.y});
        // While composing, the composed span takes the place of the real selection: cursor 3 with
        // two composed units marks 3 to 5.
        if (compositionLength > 0)
            style.DrawWithTextSelection(m_Position, m_Content, m_ControlID, m_CursorIndex, m_CursorIndex + compositionLength, true);
        else
            style.DrawWithTextSelection(m_Position, m_Content, m_ControlID, m_CursorIndex, m_SelectIndex);
        if (m_AltCursorPos != -1)
            style.DrawCursor(m_Position, m_Content, m_ControlID, m_AltCursorPos);
    }

    // ---- operations and key bindings ------------------------------------------------------------

    bool TextEditor::PerformOperation(TextEditOperation operation)
    {
        // Set for every operation, so the view returns to the cursor even if it does not move, for
        // example on a left key at the text start.
        m_RevealCursor = true;
        switch (operation)
        {
            case TextEditOperation::MoveLeft: MoveLeft(); break;
            case TextEditOperation::MoveRight: MoveRight(); break;
            case TextEditOperation::MoveUp: MoveUp(); break;
            case TextEditOperation::MoveDown: MoveDown(); break;
            case TextEditOperation::MoveLineStart: MoveLineStart(); break;
            case TextEditOperation::MoveLineEnd: MoveLineEnd(); break;
            case TextEditOperation::MoveTextStart: MoveTextStart(); break;
            case TextEditOperation::MoveTextEnd: MoveTextEnd(); break;
            case TextEditOperation::MoveToVisualLineStart: MoveToVisualLineStart(); break;
            case TextEditOperation::MoveToVisualLineEnd: MoveToVisualLineEnd(); break;
            case TextEditOperation::MoveWordLeft: MoveWordLeft(); break;
            case TextEditOperation::MoveWordRight: MoveWordRight(); break;
            case TextEditOperation::MoveParagraphForward: MoveParagraphForward(); break;
            case TextEditOperation::MoveParagraphBackward: MoveParagraphBackward(); break;
            case TextEditOperation::MoveToNextWordStart: MoveToNextWordStart(); break;
            case TextEditOperation::MoveToPreviousWordStart: MoveToPreviousWordStart(); break;
            case TextEditOperation::SelectLeft: SelectLeft(); break;
            case TextEditOperation::SelectRight: SelectRight(); break;
            case TextEditOperation::SelectUp: SelectUp(); break;
            case TextEditOperation::SelectDown: SelectDown(); break;
            case TextEditOperation::SelectTextStart: SelectTextStart(); break;
            case TextEditOperation::SelectTextEnd: SelectTextEnd(); break;
            case TextEditOperation::ExpandSelectLineStart: ExpandSelectLineStart(); break;
            case TextEditOperation::ExpandSelectLineEnd: ExpandSelectLineEnd(); break;
            case TextEditOperation::SelectToVisualLineStart: SelectToVisualLineStart(); break;
            case TextEditOperation::SelectToVisualLineEnd: SelectToVisualLineEnd(); break;
            case TextEditOperation::SelectWordLeft: SelectWordLeft(); break;
            case TextEditOperation::SelectWordRight: SelectWordRight(); break;
            case TextEditOperation::SelectToPreviousWordStart: SelectToPreviousWordStart(); break;
            case TextEditOperation::SelectToNextWordStart: SelectToNextWordStart(); break;
            case TextEditOperation::SelectParagraphBackward: SelectParagraphBackward(); break;
            case TextEditOperation::SelectParagraphForward: SelectParagraphForward(); break;
            case TextEditOperation::Delete: return Delete();
            case TextEditOperation::Backspace: return Backspace();
            case TextEditOperation::DeleteWordBack: return DeleteWordBack();
            case TextEditOperation::DeleteWordForward: return DeleteWordForward();
            case TextEditOperation::DeleteLineBack: return DeleteLineBack();
            case TextEditOperation::Cut: return Cut();
            case TextEditOperation::Copy: Copy(); break;
            case TextEditOperation::Paste: return Paste();
            case TextEditOperation::SelectAll: SelectAll(); break;
            case TextEditOperation::SelectNone: SelectNone(); break;
            default:
            {
                // An unknown value is logged and otherwise ignored, so a bad binding does not stop
                // the editor.
                const std::string message =
                    "The text editor has no operation for the value " + std::to_string(int32_t(operation));
                Debug::Log(Ascii(message.c_str()));
                break;
            }
        }
        // Moves, selections and copying end here. Only the editing operations return earlier, with
        // their own report of whether the text changed.
        return false;
    }

    // Without a selection, or in a password field, the clipboard keeps what it had.
    void TextEditor::Copy()
    {
        if (!get_hasSelection() || m_IsPassword)
            return;
        const int32_t start = Min(m_CursorIndex, m_SelectIndex);
        const int32_t end = Max(m_CursorIndex, m_SelectIndex);
        GUIUtility::set_systemCopyBuffer(System::StringOperations::Substring(get_text(), start, end - start));
    }

    bool TextEditor::Cut()
    {
        // Tested here as well as in Copy: otherwise a cut in a password field would delete the
        // selection without having copied it.
        if (m_IsPassword)
            return false;
        Copy();
        return DeleteSelection();
    }

    bool TextEditor::Paste()
    {
        ManagedString* pasted = GUIUtility::get_systemCopyBuffer();
        // An empty clipboard returns before ReplaceSelection, so pasting nothing does not delete
        // the selection.
        if (pasted == nullptr || pasted->length == 0)
            return false;
        // A single-line field must not receive line breaks, so they become spaces before the text
        // goes in.
        if (!m_Multiline)
            pasted = ReplaceNewlinesWithSpaces(pasted);
        ReplaceSelection(pasted);
        return true;
    }

    ManagedString* TextEditor::ReplaceNewlinesWithSpaces(ManagedString* value)
    {
        // A Windows line end becomes one space, not two.
        value = System::StringOperations::Replace(value, Text(u"\r\n"), Text(u" "));
        value = System::StringOperations::Replace(value, Text(u"\n"), Text(u" "));
        return System::StringOperations::Replace(value, Text(u"\r"), Text(u" "));
    }

    // Writes straight into the shared table, which must exist already. Mapping the same key twice
    // keeps the later action.
    void TextEditor::MapKey(ManagedString* key, TextEditOperation action)
    {
        s_KeyBindings->set_Item(Event::KeyboardEvent(key), action);
    }

    // Runs the managed class initialization before the static table is touched, then chooses the
    // bindings for the current system.
    void TextEditor::InitKeyActions()
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        InitKeyActionsForFamily(SystemInfo::get_operatingSystemFamily());
    }

    namespace
    {
        // One row of a binding table: a key description for Event::KeyboardEvent and the operation
        // it starts.
        struct KeyAction
        {
            const char* key;
            TextEditOperation operation;
        };
        using Op = TextEditOperation;

        // Key descriptions: # shift, ^ control, & alt, % command, then the key.
        const KeyAction kAlwaysBound[] = {
            {"left", Op::MoveLeft}, {"right", Op::MoveRight}, {"up", Op::MoveUp}, {"down", Op::MoveDown},
            {"#left", Op::SelectLeft}, {"#right", Op::SelectRight}, {"#up", Op::SelectUp}, {"#down", Op::SelectDown},
            {"delete", Op::Delete}, {"backspace", Op::Backspace}, {"#backspace", Op::Backspace}};

        // Control and command with left or right both go to the ends of the visual line, while alt
        // moves by words. Shifted home and end reach the ends of the whole text here, but only
        // those of the visual line in the other table.
        const KeyAction kMacFamilyBound[] = {
            {"^left", Op::MoveToVisualLineStart}, {"^right", Op::MoveToVisualLineEnd}, {"&left", Op::MoveWordLeft},
            {"&right", Op::MoveWordRight}, {"&up", Op::MoveParagraphBackward}, {"&down", Op::MoveParagraphForward},
            {"%left", Op::MoveToVisualLineStart}, {"%right", Op::MoveToVisualLineEnd}, {"%up", Op::MoveTextStart},
            {"%down", Op::MoveTextEnd}, {"#home", Op::SelectTextStart}, {"#end", Op::SelectTextEnd},
            {"#^left", Op::ExpandSelectLineStart}, {"#^right", Op::ExpandSelectLineEnd},
            {"#^up", Op::SelectParagraphBackward}, {"#^down", Op::SelectParagraphForward},
            {"#&left", Op::SelectWordLeft}, {"#&right", Op::SelectWordRight}, {"#&up", Op::SelectParagraphBackward},
            {"#&down", Op::SelectParagraphForward}, {"#%left", Op::ExpandSelectLineStart},
            {"#%right", Op::ExpandSelectLineEnd}, {"#%up", Op::SelectTextStart}, {"#%down", Op::SelectTextEnd},
            {"%a", Op::SelectAll}, {"%x", Op::Cut}, {"%c", Op::Copy}, {"%v", Op::Paste}, {"^d", Op::Delete},
            {"^h", Op::Backspace}, {"^b", Op::MoveLeft}, {"^f", Op::MoveRight}, {"^a", Op::MoveLineStart},
            {"^e", Op::MoveLineEnd}, {"&delete", Op::DeleteWordForward}, {"&backspace", Op::DeleteWordBack},
            {"%backspace", Op::DeleteLineBack}};

        // Control with left or right stops at word starts and alone covers the clipboard keys.
        // Shift+delete, control+insert and shift+insert are second ways to cut, copy and paste.
        const KeyAction kOtherFamiliesBound[] = {
            {"home", Op::MoveToVisualLineStart}, {"end", Op::MoveToVisualLineEnd}, {"%left", Op::MoveWordLeft},
            {"%right", Op::MoveWordRight}, {"%up", Op::MoveParagraphBackward}, {"%down", Op::MoveParagraphForward},
            {"^left", Op::MoveToPreviousWordStart}, {"^right", Op::MoveToNextWordStart},
            {"^up", Op::MoveParagraphBackward}, {"^down", Op::MoveParagraphForward},
            {"#^left", Op::SelectToPreviousWordStart}, {"#^right", Op::SelectToNextWordStart},
            {"#^up", Op::SelectParagraphBackward}, {"#^down", Op::SelectParagraphForward},
            {"#home", Op::SelectToVisualLineStart}, {"#end", Op::SelectToVisualLineEnd},
            {"^delete", Op::DeleteWordForward}, {"^backspace", Op::DeleteWordBack}, {"%backspace", Op::DeleteLineBack},
            {"^a", Op::SelectAll}, {"^x", Op::Cut}, {"^c", Op::Copy}, {"^v", Op::Paste}, {"#delete", Op::Cut},
            {"^insert", Op::Copy}, {"#insert", Op::Paste}};

        // The array length is deduced, so rows can be added to a table without keeping a count.
        template<size_t N>
        void MapAll(const KeyAction (&actions)[N])
        {
            for (const KeyAction& action : actions)
                TextEditor::MapKey(Ascii(action.key), action.operation);
        }
    }

    void TextEditor::InitKeyActionsForFamily(int32_t family)
    {
        // The table is built once; a later call returns here, even with a different family.
        if (s_KeyBindings != nullptr)
            return;
        auto* bindings = static_cast<TextEditKeyBindings*>(AllocateManagedObject(&TextEditKeyBindings::s_ManagedClass));
        bindings->Ctor();
        // Published before it is filled, because MapKey adds entries through s_KeyBindings.
        s_KeyBindings = bindings;
        MapAll(kAlwaysBound);
        if (family == kMacFamily)
            MapAll(kMacFamilyBound);
        else
            MapAll(kOtherFamiliesBound);
    }

    // Returns true for any bound key, even when the operation changed nothing, and false when no
    // binding matches. The result of PerformOperation is not passed on.
    bool TextEditor::HandleKeyEvent(Event* event)
    {
        if (event == nullptr)
            RaiseManagedNullReference();
        InitKeyActions();
        // Puts the caller's modifiers back on either return, since the event object is altered for
        // the lookup.
        struct RestoreModifiers
        {
            Event* event;
            int32_t modifiers;
            ~RestoreModifiers() { event->set_modifiers(modifiers); }
        } restore{event, event->get_modifiers()};
        // Bindings are looked up by the whole event, modifiers included. Shift+left with caps lock
        // on is therefore searched as plain shift+left.
        event->set_modifiers(restore.modifiers & ~kCapsLock);
        TextEditOperation operation{};
        if (!s_KeyBindings->TryGetValue(event, &operation))
            return false;
        PerformOperation(operation);
        return true;
    }
}

// ---- registration -----------------------------------------------------------------------------

using namespace ZelkoEngine;

// Short names for the flags in the tables below; both are undefined again at the end.
#define PUBLIC kManagedMethodPublic
// Property getters and setters and the constructor also carry the special-name flag.
#define ACCESSOR (kManagedMethodPublic | kManagedMethodSpecialName)

// Gives managed code the names of the operations. A new operation needs an entry here and a case
// in PerformOperation, or it will only be logged.
ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::TextEditOperation, IMGUI_MODULE, "ZelkoEngine", "TextEditOperation")
    ZELKO_ENUM_VALUE("MoveLeft", Op::MoveLeft) ZELKO_ENUM_VALUE("MoveRight", Op::MoveRight)
    ZELKO_ENUM_VALUE("MoveUp", Op::MoveUp) ZELKO_ENUM_VALUE("MoveDown", Op::MoveDown)
    ZELKO_ENUM_VALUE("MoveLineStart", Op::MoveLineStart) ZELKO_ENUM_VALUE("MoveLineEnd", Op::MoveLineEnd)
    ZELKO_ENUM_VALUE("MoveTextStart", Op::MoveTextStart) ZELKO_ENUM_VALUE("MoveTextEnd", Op::MoveTextEnd)
    ZELKO_ENUM_VALUE("MoveToVisualLineStart", Op::MoveToVisualLineStart)
    ZELKO_ENUM_VALUE("MoveToVisualLineEnd", Op::MoveToVisualLineEnd)
    ZELKO_ENUM_VALUE("MoveWordLeft", Op::MoveWordLeft) ZELKO_ENUM_VALUE("MoveWordRight", Op::MoveWordRight)
    ZELKO_ENUM_VALUE("MoveParagraphForward", Op::MoveParagraphForward)
    ZELKO_ENUM_VALUE("MoveParagraphBackward", Op::MoveParagraphBackward)
    ZELKO_ENUM_VALUE("MoveToNextWordStart", Op::MoveToNextWordStart)
    ZELKO_ENUM_VALUE("MoveToPreviousWordStart", Op::MoveToPreviousWordStart)
    ZELKO_ENUM_VALUE("SelectLeft", Op::SelectLeft) ZELKO_ENUM_VALUE("SelectRight", Op::SelectRight)
    ZELKO_ENUM_VALUE("SelectUp", Op::SelectUp) ZELKO_ENUM_VALUE("SelectDown", Op::SelectDown)
    ZELKO_ENUM_VALUE("SelectTextStart", Op::SelectTextStart) ZELKO_ENUM_VALUE("SelectTextEnd", Op::SelectTextEnd)
    ZELKO_ENUM_VALUE("ExpandSelectLineStart", Op::ExpandSelectLineStart)
    ZELKO_ENUM_VALUE("ExpandSelectLineEnd", Op::ExpandSelectLineEnd)
    ZELKO_ENUM_VALUE("SelectToVisualLineStart", Op::SelectToVisualLineStart)
    ZELKO_ENUM_VALUE("SelectToVisualLineEnd", Op::SelectToVisualLineEnd)
    ZELKO_ENUM_VALUE("SelectWordLeft", Op::SelectWordLeft) ZELKO_ENUM_VALUE("SelectWordRight", Op::SelectWordRight)
    ZELKO_ENUM_VALUE("SelectToPreviousWordStart", Op::SelectToPreviousWordStart)
    ZELKO_ENUM_VALUE("SelectToNextWordStart", Op::SelectToNextWordStart)
    ZELKO_ENUM_VALUE("SelectParagraphBackward", Op::SelectParagraphBackward)
    ZELKO_ENUM_VALUE("SelectParagraphForward", Op::SelectParagraphForward)
    ZELKO_ENUM_VALUE("Delete", Op::Delete) ZELKO_ENUM_VALUE("Backspace", Op::Backspace)
    ZELKO_ENUM_VALUE("DeleteWordBack", Op::DeleteWordBack) ZELKO_ENUM_VALUE("DeleteWordForward", Op::DeleteWordForward)
    ZELKO_ENUM_VALUE("DeleteLineBack", Op::DeleteLineBack) ZELKO_ENUM_VALUE("Cut", Op::Cut)
    ZELKO_ENUM_VALUE("Copy", Op::Copy) ZELKO_ENUM_VALUE("Paste", Op::Paste) ZELKO_ENUM_VALUE("SelectAll", Op::SelectAll)
    ZELKO_ENUM_VALUE("SelectNone", Op::SelectNone)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::DblClickSnapping, IMGUI_MODULE, "ZelkoEngine", "DblClickSnapping")
    ZELKO_ENUM_VALUE("WORDS", DblClickSnapping::Words) ZELKO_ENUM_VALUE("PARAGRAPHS", DblClickSnapping::Paragraphs)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::TextEditKeyBindings, "mscorlib.dll", "System.Collections.Generic", "Dictionary`2",
                          ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_DICTIONARY_MEMBERS(&ZelkoEngine::Event::s_ManagedClass,
                                     &ManagedEnumClassStorage<ZelkoEngine::TextEditOperation>::s_Class)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::TextEditor, IMGUI_MODULE, "ZelkoEngine", "TextEditor", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_TouchKeyboard, kManagedFieldPublic) ZELKO_FIELD(m_ControlID, kManagedFieldPublic)
    ZELKO_FIELD(m_Style, kManagedFieldPublic) ZELKO_FIELD(m_Multiline, kManagedFieldPublic)
    ZELKO_FIELD(m_KeepGraphicalPos, kManagedFieldPublic) ZELKO_FIELD(m_IsPassword, kManagedFieldPublic)
    ZELKO_FIELD(m_HasFocus, kManagedFieldPrivate) ZELKO_FIELD(m_ScrollOffset, kManagedFieldPublic)
    ZELKO_FIELD(m_Content, kManagedFieldPrivate) ZELKO_FIELD(m_Position, kManagedFieldPrivate)
    ZELKO_FIELD(m_CursorIndex, kManagedFieldPrivate) ZELKO_FIELD(m_SelectIndex, kManagedFieldPrivate)
    ZELKO_FIELD(m_RevealCursor, kManagedFieldPrivate) ZELKO_FIELD(m_GraphicalCursorPos, kManagedFieldPublic)
    ZELKO_FIELD(m_GraphicalSelectPos, kManagedFieldPublic) ZELKO_FIELD(m_DragSelectsWholeWords, kManagedFieldPrivate)
    ZELKO_FIELD(m_DblClickInitPos, kManagedFieldPrivate) ZELKO_FIELD(m_DblClickSnap, kManagedFieldPrivate)
    ZELKO_FIELD(m_JustSelectedWord, kManagedFieldPrivate) ZELKO_FIELD(m_AltCursorPos, kManagedFieldPrivate)
    ZELKO_FIELD(m_BackupText, kManagedFieldPrivate) ZELKO_FIELD(m_BackupCursor, kManagedFieldPrivate)
    ZELKO_FIELD(m_BackupSelect, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::s_KeyBindings, "s_KeyBindings", kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", ACCESSOR)
    // The overridable operations, in slot order.
    ZELKO_VIRTUAL_METHOD(get_localPosition, ACCESSOR)
    ZELKO_VIRTUAL_METHOD(OnDetectFocusChange, kManagedMethodFamily)
    ZELKO_VIRTUAL_METHOD(OnCursorIndexChange, kManagedMethodFamily)
    ZELKO_VIRTUAL_METHOD(OnSelectIndexChange, kManagedMethodFamily)
    ZELKO_METHOD(get_text, ACCESSOR) ZELKO_METHOD(set_text, ACCESSOR)
    ZELKO_METHOD(get_cursorIndex, ACCESSOR) ZELKO_METHOD(set_cursorIndex, ACCESSOR)
    ZELKO_METHOD(get_selectIndex, ACCESSOR) ZELKO_METHOD(set_selectIndex, ACCESSOR)
    ZELKO_METHOD(get_hasSelection, ACCESSOR) ZELKO_METHOD(get_position, ACCESSOR) ZELKO_METHOD(set_position, ACCESSOR)
    ZELKO_METHOD(SaveBackup, PUBLIC)
    ZELKO_METHOD(ClampTextIndex, kManagedMethodPrivate) ZELKO_METHOD(EnsureValidCodePointIndex, kManagedMethodPrivate)
    ZELKO_METHOD(IsValidCodePointIndex, kManagedMethodPrivate)
    ZELKO_METHOD(PreviousCodePointIndex, kManagedMethodPrivate) ZELKO_METHOD(NextCodePointIndex, kManagedMethodPrivate)
    ZELKO_METHOD(OnFocus, PUBLIC) ZELKO_METHOD(OnLostFocus, PUBLIC) ZELKO_METHOD(DetectFocusChange, kManagedMethodPrivate)
    ZELKO_METHOD(ClearCursorPos, kManagedMethodPrivate) ZELKO_METHOD(GrabGraphicalCursorPos, kManagedMethodPrivate)
    ZELKO_METHOD(SelectAll, PUBLIC) ZELKO_METHOD(SelectNone, PUBLIC) ZELKO_METHOD(DeleteSelection, PUBLIC)
    ZELKO_METHOD(Delete, PUBLIC) ZELKO_METHOD(Backspace, PUBLIC) ZELKO_METHOD(DeleteWordBack, PUBLIC)
    ZELKO_METHOD(DeleteWordForward, PUBLIC) ZELKO_METHOD(DeleteLineBack, PUBLIC)
    ZELKO_METHOD(ReplaceSelection, PUBLIC) ZELKO_METHOD(Insert, PUBLIC)
    ZELKO_METHOD(MoveLeft, PUBLIC) ZELKO_METHOD(MoveRight, PUBLIC) ZELKO_METHOD(MoveUp, PUBLIC) ZELKO_METHOD(MoveDown, PUBLIC)
    ZELKO_METHOD(MoveLineStart, PUBLIC) ZELKO_METHOD(MoveLineEnd, PUBLIC) ZELKO_METHOD(MoveTextStart, PUBLIC)
    ZELKO_METHOD(MoveTextEnd, PUBLIC) ZELKO_METHOD(MoveToVisualLineStart, PUBLIC) ZELKO_METHOD(MoveToVisualLineEnd, PUBLIC)
    ZELKO_METHOD(MoveParagraphForward, PUBLIC) ZELKO_METHOD(MoveParagraphBackward, PUBLIC)
    ZELKO_METHOD(MoveWordRight, PUBLIC) ZELKO_METHOD(MoveWordLeft, PUBLIC)
    ZELKO_METHOD(MoveToNextWordStart, PUBLIC) ZELKO_METHOD(MoveToPreviousWordStart, PUBLIC)
    ZELKO_METHOD(GetVisualLineStart, kManagedMethodPrivate) ZELKO_METHOD(GetVisualLineEnd, kManagedMethodPrivate)
    ZELKO_METHOD(IndexOfEndOfLine, kManagedMethodPrivate)
    ZELKO_METHOD(SelectLeft, PUBLIC) ZELKO_METHOD(SelectRight, PUBLIC) ZELKO_METHOD(SelectUp, PUBLIC)
    ZELKO_METHOD(SelectDown, PUBLIC) ZELKO_METHOD(SelectTextStart, PUBLIC) ZELKO_METHOD(SelectTextEnd, PUBLIC)
    ZELKO_METHOD(SelectToVisualLineStart, PUBLIC) ZELKO_METHOD(SelectToVisualLineEnd, PUBLIC)
    ZELKO_METHOD(ExpandSelectLineStart, PUBLIC) ZELKO_METHOD(ExpandSelectLineEnd, PUBLIC)
    ZELKO_METHOD(SelectToNextWordStart, PUBLIC) ZELKO_METHOD(SelectToPreviousWordStart, PUBLIC)
    ZELKO_METHOD(SelectWordRight, PUBLIC) ZELKO_METHOD(SelectWordLeft, PUBLIC)
    ZELKO_METHOD(SelectParagraphForward, PUBLIC) ZELKO_METHOD(SelectParagraphBackward, PUBLIC)
    ZELKO_METHOD(FindWordEndForward, kManagedMethodPrivate) ZELKO_METHOD(FindWordStartBackward, kManagedMethodPrivate)
    ZELKO_METHOD(StartOfNextWord, kManagedMethodPrivate) ZELKO_METHOD(StartOfPreviousWord, kManagedMethodPrivate)
    ZELKO_METHOD(FindEndOfCharacterClassRun, kManagedMethodPrivate) ZELKO_METHOD(ClassifyChar, kManagedMethodPrivate)
    ZELKO_METHOD(MoveCursorToPosition, PUBLIC) ZELKO_METHOD(MoveCursorToPositionInternal, kManagedMethodFamily)
    ZELKO_METHOD(SelectToPosition, PUBLIC) ZELKO_METHOD(SelectCurrentWord, PUBLIC)
    ZELKO_METHOD(SelectCurrentParagraph, PUBLIC) ZELKO_METHOD(DblClickSnap, PUBLIC)
    ZELKO_METHOD(MouseDragSelectsWholeWords, PUBLIC)
    ZELKO_METHOD(UpdateScrollOffset, kManagedMethodPrivate) ZELKO_METHOD(UpdateScrollOffsetIfNeeded, PUBLIC)
    ZELKO_METHOD(DrawCursor, PUBLIC)
    ZELKO_METHOD(PerformOperation, kManagedMethodPrivate) ZELKO_METHOD(Cut, PUBLIC) ZELKO_METHOD(Copy, PUBLIC)
    ZELKO_METHOD(Paste, PUBLIC) ZELKO_METHOD(ReplaceNewlinesWithSpaces, kManagedMethodPrivate)
    ZELKO_METHOD(MapKey, kManagedMethodPrivate) ZELKO_METHOD(InitKeyActions, kManagedMethodPrivate)
    ZELKO_METHOD(InitKeyActionsForFamily, kManagedMethodPrivate) ZELKO_METHOD(HandleKeyEvent, PUBLIC)
ZELKO_END_MANAGED_CLASS()

#undef PUBLIC
#undef ACCESSOR
