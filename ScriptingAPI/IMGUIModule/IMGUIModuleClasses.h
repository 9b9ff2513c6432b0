#pragma once
// The managed face of the immediate-mode GUI's events, contents, styles and skins. Event, GUIStyle
// and GUIStyleState hold one native record each (first field) and forward every read and write to
// it through internal calls; contents and skins are plain managed data. The statics (current and
// master event, the shared temporary contents, the "none" content and style, the current skin and
// the error style) are main-thread state. Finalizers release their record as the record's owner
// allows: events on the main thread (a display may still hold the record), styles in place.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct Font;

    enum class EventType : int32_t
    {
        MouseDown = 0, MouseUp = 1, MouseMove = 2, MouseDrag = 3, KeyDown = 4, KeyUp = 5, ScrollWheel = 6,
        Repaint = 7, Layout = 8, DragUpdated = 9, DragPerform = 10, Ignore = 11, Used = 12,
        ValidateCommand = 13, ExecuteCommand = 14, DragExited = 15, ContextClick = 16,
        MouseEnterWindow = 20, MouseLeaveWindow = 21
    };

    enum class EventModifiers : int32_t
    {
        None = 0, Shift = 1, Control = 2, Alt = 4, Command = 8, Numeric = 16, CapsLock = 32, FunctionKey = 64
    };

    // The engine's key numbering; the members are registered for name parsing.
    enum class KeyCode : int32_t {};

    struct KeyNameIndexDictionary : ManagedDictionary<ManagedString*, int32_t>
    {
        ZELKO_MANAGED_CLASS();
    };

    struct Event : ManagedObject
    {
        void* m_Handle;

        static Event* s_Current;
        static Event* s_MasterEvent;
        static KeyNameIndexDictionary* s_KeyNameIndices;

        void Ctor(int32_t displayIndex);
        void Finalize();

        int32_t get_rawType();
        // Inline: every control reads the type in every event, and this is the internal call alone.
        int32_t get_type() { return s_GetTypeCall(this); }
        static ManagedInternalCall<int32_t(ManagedObject*)> s_GetTypeCall;
        void set_type(int32_t value);
        Vector2 get_mousePosition();
        Vector2 get_delta();
        int32_t get_modifiers();
        void set_modifiers(int32_t value);
        int32_t get_clickCount();
        char16_t get_character();
        void set_character(char16_t value);
        int32_t get_keyCode();
        void set_keyCode(int32_t value);
        void set_displayIndex(int32_t value);
        ManagedString* get_commandName();
        bool get_isKey();
        bool get_isMouse();
        bool get_shift();
        bool get_alt();
        int32_t GetTypeForControl(int32_t controlID);
        // Warns during Repaint and Layout, and marks the event used in every case.
        void Use();

        static Event* get_current() { return s_Current; }
        // A key-down event from "modifiers then key name"; see the key-name table.
        static Event* KeyboardEvent(ManagedString* key);
        static void Internal_MakeMasterEventCurrent(int32_t displayIndex);

        bool Equals(ManagedObject* other);
        int32_t GetHashCode();
        ManagedString* ToString();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(Event, m_Handle) == 16, "the record address is the first field");

    struct GUIContent : ManagedObject
    {
        ManagedString* m_Text;
        Texture* m_Image;
        ManagedString* m_Tooltip;

        static GUIContent* s_Text;
        static GUIContent* s_Image;
        static GUIContent* s_TextImage;
        static GUIContent* none;
        static void StaticInitialize();
        static GUIContent* get_none();

        void Ctor();
        void Ctor(ManagedString* text);
        void Ctor(ManagedString* text, Texture* image, ManagedString* tooltip);
        void Ctor(GUIContent* source);
        ManagedString* get_text() { return m_Text; }
        void set_text(ManagedString* value) { m_Text = value; }
        void set_image(Texture* value) { m_Image = value; }
        ManagedString* get_tooltip() { return m_Tooltip; }
        void set_tooltip(ManagedString* value) { m_Tooltip = value; }

        static GUIContent* Temp(ManagedString* text);
        static ManagedArray* Temp(ManagedArray* texts);
        static void ClearTemps();
        ZELKO_MANAGED_CLASS();
    };

    struct GUIStyle;

    // A state record: owned (made by the constructor) or a view into its style's record.
    struct GUIStyleState : ManagedObject
    {
        void* m_NativeState;
        GUIStyle* m_OwnerStyle;

        void Ctor();
        void Ctor(GUIStyle* owner, void* state);
        static GUIStyleState* WrapStateOfStyle(GUIStyle* owner, void* state);
        void set_background(Texture* value);
        void set_textColor(Color value);
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(GUIStyleState, m_NativeState) == 16, "the record address is the first field");

    struct GUIStyle : ManagedObject
    {
        void* m_NativeStyle;
        GUIStyleState* m_Normal;
        RectOffset* m_Margin;
        RectOffset* m_Padding;

        static GUIStyle* s_None;
        static bool showKeyboardFocus;
        static void StaticInitialize();

        void Ctor();
        void Finalize();
        static GUIStyle* get_none();

        ManagedString* get_name();
        void set_name(ManagedString* value);
        ManagedObject* get_font();
        int32_t get_imagePosition();
        bool get_wordWrap();
        float get_fixedWidth();
        float get_fixedHeight();
        bool get_stretchWidth();
        void set_stretchWidth(bool value);
        bool get_stretchHeight();
        void set_stretchHeight(bool value);
        void set_fontSize(int32_t value);
        Vector2 get_contentOffset();
        void set_contentOffset(Vector2 value);
        void set_Internal_clipOffset(Vector2 value);
        GUIStyleState* get_normal();
        RectOffset* get_margin();
        RectOffset* get_padding();
        float get_lineHeight();
        bool get_heightDependsOnWidth();

        void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
        void Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
        void Draw(Rect position, GUIContent* content, int32_t controlID);
        void Draw(Rect position, GUIContent* content, int32_t controlID, bool on);
        void Internal_Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
        void Internal_Draw2(Rect position, GUIContent* content, int32_t controlID, bool on);
        void DrawCursor(Rect position, GUIContent* content, int32_t controlID, int32_t character);
        void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                   int32_t lastSelectedCharacter, bool drawSelectionAsComposition);
        void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                   int32_t lastSelectedCharacter);
        Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex);
        int32_t GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition);
        Vector2 CalcSize(GUIContent* content);
        Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 constraints);
        float CalcHeight(GUIContent* content, float width);
        void CalcMinMaxWidth(GUIContent* content, float* minWidth, float* maxWidth);
        static void SetMouseTooltip(ManagedString* tooltip, Rect screenRect);
        static float Internal_GetCursorFlashOffset();
        static void SetDefaultFont(ManagedObject* font);
        ManagedString* ToString();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(GUIStyle, m_NativeStyle) == 16, "the record address is the first field");

    struct GUISettings : ManagedObject
    {
        bool m_DoubleClickSelectsWord;
        bool m_TripleClickSelectsLine;
        Color m_CursorColor;
        float m_CursorFlashSpeed;
        Color m_SelectionColor;

        void Ctor();
        bool get_doubleClickSelectsWord() { return m_DoubleClickSelectsWord; }
        bool get_tripleClickSelectsLine() { return m_TripleClickSelectsLine; }
        Color get_cursorColor() { return m_CursorColor; }
        Color get_selectionColor() { return m_SelectionColor; }
        // The stored speed when it is 0 or more; otherwise (also NaN) the platform default.
        float get_cursorFlashSpeed();
        ZELKO_MANAGED_CLASS();
    };

    struct GUIStyleCache : ManagedDictionary<ManagedString*, GUIStyle*>
    {
        ZELKO_MANAGED_CLASS();
    };

    struct GUISkin : ScriptableObject
    {
        // An engine-object reference, stored as one like every script field of an engine class.
        Font* m_Font;
        GUIStyle* builtinStyle1;
        GUIStyle* button;
        GUIStyle* builtinStyle3;
        GUIStyle* label;
        GUIStyle* textField;
        GUIStyle* builtinStyle6;
        GUIStyle* window;
        GUIStyle* horizontalSlider;
        GUIStyle* horizontalSliderThumb;
        GUIStyle* verticalSlider;
        GUIStyle* verticalSliderThumb;
        GUIStyle* horizontalScrollbar;
        GUIStyle* builtinStyle13;
        GUIStyle* builtinStyle14;
        GUIStyle* builtinStyle15;
        GUIStyle* verticalScrollbar;
        GUIStyle* builtinStyle17;
        GUIStyle* builtinStyle18;
        GUIStyle* builtinStyle19;
        GUIStyle* scrollView;
        ManagedArrayOf<GUIStyle*>* m_CustomStyles;
        GUISettings* m_Settings;
        GUIStyleCache* m_StyleCache;

        // No arguments, no result; a chain calls its earlier entries first.
        struct SkinChangedCallback : System::MulticastDelegate
        {
            void Invoke() { System::InvokeManagedDelegate<void>(this); }
            ZELKO_MANAGED_CLASS();
        };

        static GUIStyle* s_ErrorStyle;
        static SkinChangedCallback* s_SkinChanged;
        static GUISkin* s_Current;

        void Ctor();
        void OnEnable() { Apply(); }
        Font* get_font() { return m_Font; }
        void set_font(Font* value);
        GUIStyle* get_box() { return builtinStyle1; }
        GUIStyle* get_button() { return button; }
        GUIStyle* get_label() { return label; }
        GUIStyle* get_textField() { return textField; }
        GUIStyle* get_window() { return window; }
        GUIStyle* get_horizontalSlider() { return horizontalSlider; }
        GUIStyle* get_horizontalSliderThumb() { return horizontalSliderThumb; }
        GUIStyle* get_verticalSlider() { return verticalSlider; }
        GUIStyle* get_verticalSliderThumb() { return verticalSliderThumb; }
        GUIStyle* get_horizontalScrollbar() { return horizontalScrollbar; }
        GUIStyle* get_verticalScrollbar() { return verticalScrollbar; }
        GUIStyle* get_scrollView() { return scrollView; }
        GUISettings* get_settings() { return m_Settings; }
        // Stores one of the twenty built-in slots (0-19, slot order) and applies.
        void SetBuiltinStyle(int32_t slot, GUIStyle* style);
        GUIStyle* GetBuiltinStyle(int32_t slot);
        ManagedArrayOf<GUIStyle*>* get_customStyles() { return m_CustomStyles; }
        void set_customStyles(ManagedArrayOf<GUIStyle*>* value);
        static GUIStyle* get_error();

        void Apply();
        void BuildStyleCache();
        GUIStyle* FindStyle(ManagedString* styleName);
        GUIStyle* GetStyle(ManagedString* styleName);
        void MakeCurrent();
        static void ResetStatics();
        ZELKO_MANAGED_CLASS();
    };

    // A line height rounded to the nearest whole number, halves to the even neighbour.
    float RoundGUILineHeight(float lineHeight);
    // The cursor's colour elapsed seconds after the blink reference: the settings' cursor colour
    // while the speed is 0 or in the first half of each period, transparent in the second half.
    // Without settings the defaults apply.
    Color GetGUICursorColor(GUISettings* settings, float elapsedSeconds);

    // The fixed name of built-in slot i (0-19, slot order) and the scroll-bar part suffixes.
    const char* GetBuiltinGUIStyleName(int slot);
    extern const char* const kGUIStyleThumbSuffix;
    extern const char* const kGUIStyleLeftButtonSuffix;
    extern const char* const kGUIStyleRightButtonSuffix;
    extern const char* const kGUIStyleUpButtonSuffix;
    extern const char* const kGUIStyleDownButtonSuffix;
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::EventType);
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::EventModifiers);
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::KeyCode);
