#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "Runtime/Utilities/CoreString.h"

// The engine's text input. One KeyboardDelegate owns a one-line and a multi-line input, opens one
// of them with the traits the engine asks for, checks every edit (range, character limit counted
// in UTF-16 units, emoji) before it changes the text, and reports text, selection, covered area
// and a completion status. There is no on-screen keyboard here: the shell's text input (SDL text
// events when windowed, the event file's "text" and "key" lines headless) types into the input
// that has focus, so no keyboard frame is ever reported and the area stays empty unless the
// frame handlers are called. Main thread only.

enum KeyboardStatus
{
    kKeyboardVisible = 0,
    kKeyboardDone = 1,
    kKeyboardCanceled = 2,
    kKeyboardLostFocus = 3
};

// The request as the engine made it (engine keyboard type and flags).
struct KeyboardParams
{
    int32_t type = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    int32_t characterLimit = 0;
    core::string placeholder;
};

// The parameters as the input takes them: the platform's trait values.
struct KeyboardShowParam
{
    core::string text;
    core::string placeholder;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t appearance = 0;
    bool multiline = false;
    bool secure = false;
    int32_t characterLimit = 0;
};

struct KeyboardRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// One input (the one-line field or the multi-line view): its text in UTF-16 units, the selection
// and the traits set on it.
struct KeyboardInput
{
    std::u16string text;
    size_t selectionStart = 0;
    size_t selectionLength = 0;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t appearance = 0;
    int64_t autocapitalizationType = 0;
    int64_t returnKeyType = 0;
    bool secure = false;
    bool hidden = true;
    bool firstResponder = false;
    core::string placeholder;
    KeyboardRect frame;
};

class KeyboardDelegate
{
public:
    // Creates the instance; asserts "[KeyboardDelegate Initialize] called after creating keyboard"
    // when one exists.
    static void Initialize();
    // The instance, created on first use.
    static KeyboardDelegate& Instance();
    // The instance, or null before it was created.
    static KeyboardDelegate* Existing();
    // Drops the instance (the run's clean-up, and tests).
    static void Destroy();
    // The view controllers call these around an interface rotation.
    static void StartReorientation();
    static void FinishReorientation();

    KeyboardDelegate();

    void SetKeyboardParams(const KeyboardShowParam& param);
    void Show();
    void Hide();
    void HideUIDelayed();
    void SystemHideKeyboard();
    void PositionInput(const KeyboardRect& keyboard, float x, float y);
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);

    // Keyboard frame notifications, the frame in the engine view's coordinates.
    void KeyboardDidShow(const KeyboardRect& frame);
    void KeyboardDidChangeFrame(const KeyboardRect& frame);
    void KeyboardWillHide();

    KeyboardRect QueryArea() const;
    void QuerySelection(size_t& location, size_t& length) const;
    void AssignSelection(size_t location, size_t length);
    core::string GetText() const;
    void SetText(const core::string& text);

    // Whether the edit of that range goes in as typed. A change that would pass the limit is cut
    // and applied here directly, and the typed edit refused.
    bool ShouldChangeText(size_t location, size_t length, const std::u16string& replacement);
    bool CurrentTextShouldChange(size_t location, size_t length, const std::u16string& replacement);

    // The shell's typing: UTF-8 text over the selection, and one unit (or pair) deleted before it.
    void InsertText(const core::string& utf8);
    void DeleteBackward();

    void TextInputDone();
    void TextInputCancel();
    void TextInputLostFocus();

    bool IsActive() const { return m_Active; }
    int GetStatus() const { return m_Status; }
    int GetCharacterLimit() const { return m_CharacterLimit; }
    void SetCharacterLimit(int limit) { m_CharacterLimit = limit; }
    bool IsMultiline() const { return m_Multiline; }
    bool CanGetSelection() const { return m_CanGetSelection; }
    const KeyboardShowParam& GetCachedParam() const { return m_CachedParam; }
    // The input in use, and the two inputs.
    const KeyboardInput& GetInputView() const { return m_Multiline ? m_TextView : m_TextField; }
    const KeyboardInput& GetTextField() const { return m_TextField; }
    const KeyboardInput& GetTextView() const { return m_TextView; }

private:
    KeyboardInput& InputView() { return m_Multiline ? m_TextView : m_TextField; }
    bool IsEditViewVisible() const;
    void ApplyEdit(size_t location, size_t length, const std::u16string& replacement);

    KeyboardInput m_TextView;
    KeyboardInput m_TextField;
    // The toolbar that holds the one-line field; the edit view of a one-line input.
    KeyboardRect m_FieldToolbarFrame;
    bool m_FieldToolbarHidden = true;
    KeyboardShowParam m_CachedParam;
    KeyboardRect m_Area;
    std::u16string m_InitialText;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    int m_Status = kKeyboardVisible;
    int m_CharacterLimit = 0;
    bool m_Rotating = false;
    bool m_CanGetSelection = false;
};

// Whether the text contains an emoji: any composed character sequence whose first unit (or code
// point) is in the emoji table, whose second unit is the enclosing keycap U+20E3, or that is a
// pair in U+1D000-U+1F9FF.
bool KeyboardTextContainsEmoji(const std::u16string& text);
// The platform keyboard type of an engine keyboard type (outside 0-10: the default, 0).
int64_t KeyboardTypeFromEngineType(int32_t engineType);

// Shell functions the engine calls.
void ZelkoKeyboardShow(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert,
                       const core::string& text, const core::string& placeholder, int32_t characterLimit);
void ZelkoKeyboardLostFocus();
core::string ZelkoKeyboardGetText();
// The instance's status; cancelled (2) while no instance exists.
int32_t ZelkoKeyboardStatus();

// The shell's typing (window text events, the event file's text and key lines): text goes in at
// the selection of the input that has focus, and a ShellTextKey (text null) ends, cancels or
// deletes. Nothing happens while no input has focus.
void ZelkoKeyboardTypeText(const char* text, int key);

// The engine's request as last made.
bool ZelkoKeyboardIsShown();
const KeyboardParams& ZelkoKeyboardGetParams();
// Sets the typed text of the input in use (the shell's or a test's typing without checks).
void ZelkoKeyboardSetText(const core::string& text);
// Forgets the instance and the engine's request.
void ZelkoKeyboardReset();
