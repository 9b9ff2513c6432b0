#pragma once
// The editing model behind the GUI's text fields: the edited text (in a content), a cursor and a
// selection index, the field's rectangle and scroll offset, every cursor movement, selection,
// deletion and copy-buffer operation and the key bindings. Indices are UTF-16 code-unit indices
// that never fall between the two halves of a surrogate pair: every assignment clamps them to
// the text and moves them past a low surrogate. The pixel-based operations and the scroll offset
// measure with the editor's style, which must be set. One editor lives as the state object of
// its field's control id; the key-binding table is built on the first key event and shared.
// Main thread only.
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Event;
    struct GUIContent;
    struct GUIStyle;
    struct TouchScreenKeyboard;

    // What a bound key does; the values 8, 9, 24 and 25 have no operation.
    enum class TextEditOperation : int32_t
    {
        MoveLeft = 0, MoveRight = 1, MoveUp = 2, MoveDown = 3, MoveLineStart = 4, MoveLineEnd = 5,
        MoveTextStart = 6, MoveTextEnd = 7, MoveToVisualLineStart = 10, MoveToVisualLineEnd = 11,
        MoveWordLeft = 12, MoveWordRight = 13, MoveParagraphForward = 14, MoveParagraphBackward = 15,
        MoveToNextWordStart = 16, MoveToPreviousWordStart = 17, SelectLeft = 18, SelectRight = 19, SelectUp = 20,
        SelectDown = 21, SelectTextStart = 22, SelectTextEnd = 23, ExpandSelectLineStart = 26,
        ExpandSelectLineEnd = 27, SelectToVisualLineStart = 28, SelectToVisualLineEnd = 29, SelectWordLeft = 30,
        SelectWordRight = 31, SelectToPreviousWordStart = 32, SelectToNextWordStart = 33,
        SelectParagraphBackward = 34, SelectParagraphForward = 35, Delete = 36, Backspace = 37, DeleteWordBack = 38,
        DeleteWordForward = 39, DeleteLineBack = 40, Cut = 41, Copy = 42, Paste = 43, SelectAll = 44, SelectNone = 45
    };

    // How a drag after a double or triple click extends the selection.
    enum class DblClickSnapping : uint8_t { Words = 0, Paragraphs = 1 };

    // The shared key bindings: keyboard events compare by type, key and modifiers.
    struct TextEditKeyBindings : ManagedDictionary<Event*, TextEditOperation>
    {
        ZELKO_MANAGED_CLASS();
    };

    struct TextEditor : ManagedObject
    {
        enum CharacterType : int32_t { LetterLike = 0, Symbol = 1, WhiteSpace = 3 };
        enum Direction : int32_t { Forward = 0, Backward = 1 };

        TouchScreenKeyboard* m_TouchKeyboard;
        int32_t m_ControlID;
        GUIStyle* m_Style;
        bool m_Multiline;
        bool m_KeepGraphicalPos;
        bool m_IsPassword;
        bool m_HasFocus;
        Vector2 m_ScrollOffset;
        GUIContent* m_Content;
        Rect m_Position;
        int32_t m_CursorIndex;
        int32_t m_SelectIndex;
        bool m_RevealCursor;
        Vector2 m_GraphicalCursorPos;
        Vector2 m_GraphicalSelectPos;
        bool m_DragSelectsWholeWords;
        int32_t m_DblClickInitPos;
        DblClickSnapping m_DblClickSnap;
        bool m_JustSelectedWord;
        int32_t m_AltCursorPos;
        ManagedString* m_BackupText;
        int32_t m_BackupCursor;
        int32_t m_BackupSelect;

        static TextEditKeyBindings* s_KeyBindings;

        void Ctor();

        // ---- text, indices and position ----
        ManagedString* get_text();
        // Null becomes the empty string; both indices are made valid for the new text.
        void set_text(ManagedString* value);
        int32_t get_cursorIndex() { return m_CursorIndex; }
        void set_cursorIndex(int32_t value);
        int32_t get_selectIndex() { return m_SelectIndex; }
        void set_selectIndex(int32_t value);
        bool get_hasSelection() { return m_CursorIndex != m_SelectIndex; }
        Rect get_position() { return m_Position; }
        // An equal rectangle does nothing; another one is stored and the scroll offset updated.
        void set_position(Rect value);
        // The rectangle the style measures in (overridable).
        Rect get_localPosition() { return m_Position; }
        Rect LocalPosition();
        void SaveBackup();

        void ClampTextIndex(int32_t* index);
        void EnsureValidCodePointIndex(int32_t* index);
        bool IsValidCodePointIndex(int32_t index);
        int32_t PreviousCodePointIndex(int32_t index);
        int32_t NextCodePointIndex(int32_t index);

        // ---- focus ----
        void OnFocus();
        void OnLostFocus();
        void DetectFocusChange();
        void OnDetectFocusChange();
        void OnCursorIndexChange() {}
        void OnSelectIndexChange() {}

        // ---- selection and deletion ----
        void ClearCursorPos();
        void GrabGraphicalCursorPos();
        void SelectAll();
        void SelectNone();
        bool DeleteSelection();
        bool Delete();
        bool Backspace();
        bool DeleteWordBack();
        bool DeleteWordForward();
        bool DeleteLineBack();
        void ReplaceSelection(ManagedString* replace);
        void Insert(char16_t c);

        // ---- moves ----
        void MoveLeft();
        void MoveRight();
        void MoveUp();
        void MoveDown();
        void MoveLineStart();
        void MoveLineEnd();
        void MoveTextStart();
        void MoveTextEnd();
        void MoveToVisualLineStart();
        void MoveToVisualLineEnd();
        void MoveParagraphForward();
        void MoveParagraphBackward();
        void MoveWordRight();
        void MoveWordLeft();
        void MoveToNextWordStart();
        void MoveToPreviousWordStart();
        int32_t GetVisualLineStart(int32_t index);
        int32_t GetVisualLineEnd(int32_t index);
        int32_t IndexOfEndOfLine(int32_t index);

        // ---- selections ----
        void SelectLeft();
        void SelectRight();
        void SelectUp();
        void SelectDown();
        void SelectTextStart();
        void SelectTextEnd();
        void SelectToVisualLineStart();
        void SelectToVisualLineEnd();
        void ExpandSelectLineStart();
        void ExpandSelectLineEnd();
        void SelectToNextWordStart();
        void SelectToPreviousWordStart();
        void SelectWordRight();
        void SelectWordLeft();
        void SelectParagraphForward();
        void SelectParagraphBackward();

        // ---- word boundaries ----
        int32_t FindWordEndForward(int32_t p);
        int32_t FindWordStartBackward(int32_t p);
        int32_t StartOfNextWord(int32_t p);
        int32_t StartOfPreviousWord(int32_t p);
        int32_t FindEndOfCharacterClassRun(int32_t p, int32_t direction);
        // IndexOutOfRangeException outside the text.
        int32_t ClassifyChar(int32_t index);

        // ---- the mouse ----
        void MoveCursorToPosition(Vector2 cursorPosition);
        void MoveCursorToPositionInternal(Vector2 cursorPosition, bool shift);
        void SelectToPosition(Vector2 cursorPosition);
        void SelectCurrentWord();
        void SelectCurrentParagraph();
        void DblClickSnap(DblClickSnapping snapping) { m_DblClickSnap = snapping; }
        void MouseDragSelectsWholeWords(bool on);

        // ---- scrolling and drawing ----
        void UpdateScrollOffset();
        void UpdateScrollOffsetIfNeeded(Event* event);
        // Draws newText (the text or what stands for it) with the cursor, the selection and the
        // composition string at the cursor; the editor's text is the same afterwards.
        void DrawCursor(ManagedString* newText);

        // ---- operations and key bindings ----
        // True when the text changed; a value without an operation only logs.
        bool PerformOperation(TextEditOperation operation);
        bool Cut();
        void Copy();
        bool Paste();
        static ManagedString* ReplaceNewlinesWithSpaces(ManagedString* value);
        static void MapKey(ManagedString* key, TextEditOperation action);
        void InitKeyActions();
        // The table of one operating-system family (1 is the Mac family); kept when it exists.
        static void InitKeyActionsForFamily(int32_t family);
        // The bound operation of the event (caps lock ignored) is performed: true. The event's
        // modifiers are the same afterwards.
        bool HandleKeyEvent(Event* event);
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::TextEditOperation);
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::DblClickSnapping);
