// The GUI's text field: one editor per control id as its state object, fed the field's text,
// rectangle and style in every event; the on-screen keyboard's path (a tap opens the keyboard,
// Repaint mirrors its text) and the mouse-and-key path (the editor's mouse operations and key
// bindings), and the masking of secure text. Registered with the rest of GUI.
#include <string>
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/GUIControlSupport.h"
#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "ScriptingAPI/IMGUIModule/TextEditor.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

namespace ZelkoEngine
{
    namespace
    {
        using namespace GUIControlSupport;

        constexpr int32_t kTabKeyCode = 9;

        bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

        // The text cut to maxLength units (below 0: as it is); a cut never keeps half a pair.
        ManagedString* CutToLength(ManagedString* text, int32_t maxLength)
        {
            if (text == nullptr || maxLength < 0 || text->length <= maxLength)
                return text;
            int32_t keep = maxLength;
            if (keep > 0 && IsHighSurrogate(text->chars[keep - 1]))
                --keep;
            return System::StringOperations::Substring(text, 0, keep);
        }

        TextEditor* EditorOf(int32_t id)
        {
            return static_cast<TextEditor*>(GUIUtility::GetStateObject(
                static_cast<System::Type*>(GetManagedSystemType(&TextEditor::s_ManagedClass)), id));
        }

        // Draws the content through the style, showing the mask for secure text; the content's
        // text is the same afterwards.
        void DrawContent(GUIStyle& style, Rect position, GUIContent* content, int32_t id, ManagedString* secureText,
                         char16_t maskChar)
        {
            ManagedString* text = content->m_Text;
            if (secureText != nullptr)
                content->m_Text = GUI::PasswordFieldGetStrToShow(text, maskChar);
            struct Restore
            {
                GUIContent* content;
                ManagedString* text;
                ~Restore() { content->m_Text = text; }
            } restore{content, text};
            style.Draw(position, content, id, false);
        }

        Font* FontForTyping(GUIStyle& style)
        {
            auto* font = static_cast<Font*>(style.get_font());
            if (Object::op_Implicit(font))
                return font;
            return Skin().get_font();
        }
    }

    ManagedString* GUI::TextField(Rect position, ManagedString* text, int32_t maxLength)
    {
        GUIContent* content = GUIContent::Temp(text);
        const int32_t id = GUIUtility::GetControlID(0, int32_t(FocusType::Keyboard), position);
        DoTextField(position, id, content, false, maxLength, Skin().get_textField(), nullptr, 0);
        return content->m_Text;
    }

    void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style)
    {
        DoTextField(position, id, content, multiline, maxLength, style, nullptr, 0);
    }

    void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                          ManagedString* secureText)
    {
        DoTextField(position, id, content, multiline, maxLength, style, secureText, 0);
    }

    void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                          ManagedString* secureText, char16_t maskChar)
    {
        DoTextField(position, id, content, multiline, maxLength, style, secureText, maskChar,
                    TouchScreenKeyboard::get_isSupported());
    }

    void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                          ManagedString* secureText, char16_t maskChar, bool touchScreenKeyboard)
    {
        GUIUtility::RequireGuiPass();
        EnsureManagedClassInitialized(&s_ManagedClass);
        if (content == nullptr)
            RaiseManagedNullReference();
        content->m_Text = CutToLength(content->m_Text, maxLength);

        TextEditor* editor = EditorOf(id);
        editor->set_text(content->m_Text);
        editor->SaveBackup();
        editor->set_position(position);
        editor->m_Style = style;
        editor->m_Multiline = multiline;
        editor->m_ControlID = id;
        // A masked field's secret never reaches the copy buffer.
        editor->m_IsPassword = secureText != nullptr;
        editor->DetectFocusChange();

        if (touchScreenKeyboard)
            HandleTextFieldEventForTouchscreen(position, id, content, multiline, maxLength, style, secureText, maskChar, editor);
        else
            HandleTextFieldEventForDesktop(position, id, content, multiline, maxLength, style, secureText, maskChar, editor);

        editor->UpdateScrollOffsetIfNeeded(&CurrentEvent());
    }

    void GUI::HandleTextFieldEventForTouchscreen(Rect position, int32_t id, GUIContent* content, bool multiline,
                                                 int32_t maxLength, GUIStyle* style, ManagedString* secureText,
                                                 char16_t maskChar, TextEditor* editor)
    {
        Event& event = CurrentEvent();
        switch (event.GetTypeForControl(id))
        {
            case int32_t(EventType::MouseDown):
                if (!Contains(position, event.get_mousePosition()))
                    return;
                GUIUtility::set_hotControl(id);
                // One field at a time holds the keyboard: the one tapped last.
                if (keyboardTextFieldId != -1 && keyboardTextFieldId != id)
                    EditorOf(keyboardTextFieldId)->m_TouchKeyboard = nullptr;
                keyboardTextFieldId = id;
                if (GUIUtility::get_keyboardControl() != id)
                    GUIUtility::set_keyboardControl(id);
                editor->m_TouchKeyboard = TouchScreenKeyboard::Open(secureText != nullptr ? secureText : content->m_Text,
                                                                    TouchScreenKeyboardType::Default, true, multiline,
                                                                    secureText != nullptr);
                event.Use();
                return;
            case int32_t(EventType::Repaint):
            {
                if (TouchScreenKeyboard* keyboard = editor->m_TouchKeyboard)
                {
                    content->m_Text = CutToLength(keyboard->get_text(), maxLength);
                    if (keyboard->get_status() != 0)
                    {
                        editor->m_TouchKeyboard = nullptr;
                        set_changed(true);
                    }
                }
                DrawContent(NonNull(style), position, content, id, secureText, maskChar);
                return;
            }
            default:
                return;
        }
    }

    void GUI::HandleTextFieldEventForDesktop(Rect position, int32_t id, GUIContent* content, bool multiline,
                                             int32_t maxLength, GUIStyle* style, ManagedString* secureText,
                                             char16_t maskChar, TextEditor* editor)
    {
        Event& event = CurrentEvent();
        bool change = false;
        switch (event.GetTypeForControl(id))
        {
            case int32_t(EventType::MouseDown):
            {
                if (!Contains(position, event.get_mousePosition()))
                    break;
                GUIUtility::set_hotControl(id);
                GUIUtility::set_keyboardControl(id);
                editor->m_HasFocus = true;
                editor->MoveCursorToPosition(event.get_mousePosition());
                GUISettings* settings = Skin().get_settings();
                const int32_t clicks = event.get_clickCount();
                if (clicks == 2 && settings != nullptr && settings->get_doubleClickSelectsWord())
                {
                    editor->SelectCurrentWord();
                    editor->DblClickSnap(DblClickSnapping::Words);
                    editor->MouseDragSelectsWholeWords(true);
                }
                if (clicks == 3 && settings != nullptr && settings->get_tripleClickSelectsLine())
                {
                    editor->SelectCurrentParagraph();
                    editor->MouseDragSelectsWholeWords(true);
                    editor->DblClickSnap(DblClickSnapping::Paragraphs);
                }
                event.Use();
                break;
            }
            case int32_t(EventType::MouseDrag):
                if (GUIUtility::get_hotControl() != id)
                    break;
                if (event.get_shift())
                    editor->MoveCursorToPosition(event.get_mousePosition());
                else
                    editor->SelectToPosition(event.get_mousePosition());
                event.Use();
                break;
            case int32_t(EventType::MouseUp):
                if (GUIUtility::get_hotControl() != id)
                    break;
                editor->MouseDragSelectsWholeWords(false);
                GUIUtility::set_hotControl(0);
                event.Use();
                break;
            case int32_t(EventType::KeyDown):
            {
                if (GUIUtility::get_keyboardControl() != id)
                    return;
                if (editor->HandleKeyEvent(&event))
                {
                    event.Use();
                    change = true;
                    content->m_Text = editor->get_text();
                    break;
                }
                const char16_t c = event.get_character();
                // Tab moves the focus elsewhere; a single-line field takes a line feed only with alt.
                if (event.get_keyCode() == kTabKeyCode || c == u'\t')
                    return;
                if (c == u'\n' && !multiline && !event.get_alt())
                    return;
                Font* font = FontForTyping(NonNull(style));
                if (font == nullptr)
                    RaiseManagedNullReference();
                if (font->HasCharacter(c) || c == u'\n')
                {
                    editor->Insert(c);
                    change = true;
                    break;
                }
                if (c == 0)
                {
                    // The input method is composing: what it shows stands in for the selection.
                    ManagedString* composition = Input::get_compositionString();
                    if (composition != nullptr && composition->length > 0)
                    {
                        editor->ReplaceSelection(NewManagedStringFromView(u""));
                        change = true;
                    }
                    event.Use();
                }
                break;
            }
            case int32_t(EventType::Repaint):
                if (GUIUtility::get_keyboardControl() == id)
                {
                    // The secret is masked here too; the editor keeps the text itself.
                    ManagedString* text = editor->get_text();
                    editor->DrawCursor(secureText != nullptr ? PasswordFieldGetStrToShow(text, maskChar) : text);
                }
                else
                    DrawContent(NonNull(style), position, content, id, secureText, maskChar);
                break;
            default:
                break;
        }

        if (GUIUtility::get_keyboardControl() == id)
            GUIUtility::set_textFieldInput(true);
        if (change)
        {
            set_changed(true);
            content->m_Text = CutToLength(editor->get_text(), maxLength);
            event.Use();
        }
    }

    ManagedString* GUI::PasswordFieldGetStrToShow(ManagedString* password, char16_t maskChar)
    {
        const int32_t type = CurrentEvent().get_type();
        if (type != int32_t(EventType::Repaint) && type != int32_t(EventType::MouseDown))
            return password;
        const size_t length = password != nullptr ? size_t(password->length) : 0;
        return NewManagedStringFromView(std::u16string(length, maskChar));
    }
}
