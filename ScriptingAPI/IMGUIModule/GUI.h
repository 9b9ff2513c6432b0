#pragma once
// The immediate-mode GUI as script code draws it inside OnGUI: the pass's skin, the global GUI
// properties and the controls (label, box, button, repeat button, textures, groups, windows,
// scroll views, scrollbars, sliders, the selection grid and the text field), and GUILayout, the same controls
// placed by the layout engine. A control is called once per event, claims its control id, reacts
// to the event or draws on Repaint and returns its value. The statics are shared by every GUI owner and display; main thread only.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/SmallCoreClasses.h"

namespace ZelkoEngine
{
    struct GUIContent;
    struct GUISkin;
    struct GUIStyle;
    struct Material;
    struct Texture;
    struct TextEditor;

    // The record Graphics.Internal_DrawTexture reads and writes back, field for field.
    struct Internal_DrawTextureArguments
    {
        Rect screenRect;
        Rect sourceRect;
        int32_t leftBorder;
        int32_t rightBorder;
        int32_t topBorder;
        int32_t bottomBorder;
        Color color;
        Vector4 borderWidths;
        Vector4 cornerRadiuses;
        int32_t pass;
        int32_t padding;
        Texture* texture;
        Material* mat;
        ZELKO_MANAGED_CLASS();
    };

    enum class ScaleMode : int32_t { StretchToFill = 0, ScaleAndCrop = 1, ScaleToFit = 2 };

    struct GUI : ManagedObject
    {
        // A window's contents: called with the window id.
        struct WindowFunction : System::MulticastDelegate
        {
            void Invoke(int32_t id) { System::InvokeManagedDelegate<void>(this, id); }
            ZELKO_MANAGED_CLASS();
        };

        static int32_t heldScrollerId;
        static int32_t keyboardTextFieldId;
        static int32_t boxHint;
        static int32_t repeatButtonHint;
        static int32_t buttonGridHint;
        static int32_t sliderHint;
        static int32_t groupHint;
        static int32_t scrollViewHint;
        static int32_t troughSide;
        static System::DateTime nextRepeatTime;
        static GUISkin* currentSkin;
        static ZelkoEngineInternal::ObjectStack* scrollViewStack;
        static void StaticInitialize();

        static Color get_color();
        static void set_changed(bool value);
        static bool get_enabled();
        static void set_depth(int32_t value);
        static bool get_usePageScrollbars();
        static Material* get_blendMaterial();
        static Material* get_blitMaterial();
        static Material* get_roundedRectMaterial();
        static void SetNextControlName(ManagedString* name);
        static void InternalRepaintEditorWindow();

        static GUISkin* get_skin();
        static void set_skin(GUISkin* value);
        // A null or destroyed skin selects the default skin.
        static void ApplySkin(GUISkin* skin);

        static void Label(Rect position, ManagedString* text);
        static void Label(Rect position, ManagedString* text, GUIStyle* style);
        static void Label(Rect position, GUIContent* content, GUIStyle* style);
        static void Box(Rect position, ManagedString* text);
        static void Box(Rect position, ManagedString* text, GUIStyle* style);
        static void Box(Rect position, GUIContent* content, GUIStyle* style);
        static bool Button(Rect position, ManagedString* text);
        static bool Button(Rect position, ManagedString* text, GUIStyle* style);
        static bool Button(Rect position, GUIContent* content, GUIStyle* style);

        static void DrawTexture(Rect position, Texture* image);
        static void DrawTexture(Rect position, Texture* image, int32_t scaleMode);
        static void DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend);
        static void DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect);
        static void DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect,
                                Color color, float borderWidth, float borderRadius);
        static void DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect,
                                Color color, Vector4 borderWidths, Vector4 borderRadiuses);
        // The screen and source rectangles of a scaled texture; false (both zero) for an unknown mode.
        static bool CalculateScaledTextureRects(Rect position, int32_t scaleMode, float imageAspect, Rect* screenRect,
                                                Rect* sourceRect);

        static bool DoRepeatButton(GUIContent* content, GUIStyle* style, int32_t focusType, Rect position);
        static void PushGroup(Rect position);
        static void PushGroup(Rect position, GUIContent* content, GUIStyle* style);
        static void PushGroup(Rect position, GUIContent* content, GUIStyle* style, Vector2 scrollOffset);
        static void PopGroup();

        static Rect Window(int32_t id, Rect clientRect, WindowFunction* function, ManagedString* text);
        static Rect DoWindow(int32_t id, Rect clientRect, WindowFunction* function, GUIContent* title, GUIStyle* style,
                             GUISkin* skin, bool forceRectOnLayout);
        // Run by the engine for each window after its owner's GUI code.
        static void CallWindowDelegate(WindowFunction* function, int32_t id, int32_t instanceID, GUISkin* skin,
                                       int32_t forceRect, float width, float height, GUIStyle* style);

        // The slider of the handler (id 0 takes one with the slider hint).
        static float Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider,
                            GUIStyle* thumb, bool horizontal, int32_t id);
        static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue);
        static float VerticalSlider(Rect position, float value, float topValue, float bottomValue);

        // Scroll views: every Begin is matched by an End in the same pass (the clip and scroll-view
        // stacks stay balanced); an End without a Begin raises the stack's invalid-operation exception.
        static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                       bool alwaysShowVertical);
        static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                       bool alwaysShowVertical, GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar,
                                       GUIStyle* background);
        static void EndScrollView();
        static void EndScrollView(bool handleScrollWheel);
        // Scrollbars over left..right (or right..left) whose result stays within the range less size.
        static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                         GUIStyle* style);
        static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                       GUIStyle* style);
        static float Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider,
                              GUIStyle* thumb, GUIStyle* leftButton, GUIStyle* rightButton, bool horizontal);
        // True once at the press of a scroller's end button, then after 250 ms and every 30 ms.
        static bool ScrollerRepeatButton(int32_t scrollerID, Rect rect, GUIStyle* style);

        // A grid of buttons: the index of the button released over, else the selected index.
        static int32_t SelectionGrid(Rect position, int32_t selected, ManagedArray* contents, int32_t xCount,
                                     GUIStyle* style);
        static int32_t DoButtonGrid(Rect position, int32_t selected, ManagedArray* contents, ManagedArray* controlNames,
                                    int32_t xCount, GUIStyle* style, GUIStyle* firstStyle, GUIStyle* midStyle,
                                    GUIStyle* lastStyle, int32_t buttonSize);
        static float CalcTotalHorizSpacing(int32_t xCount, GUIStyle* firstStyle, GUIStyle* midStyle, GUIStyle* lastStyle);
        // The buttons' rectangles (contents->Length of them, in order).
        static ManagedArray* CalcGridRects(Rect position, ManagedArray* contents, int32_t xCount, float elementWidth,
                                           float elementHeight, GUIStyle* style, GUIStyle* firstStyle, GUIStyle* midStyle,
                                           GUIStyle* lastStyle, bool addBorders, int32_t buttonSize);

        // A one-line text field: returns the text as edited, cut to maxLength (below 0: no limit).
        static ManagedString* TextField(Rect position, ManagedString* text, int32_t maxLength);
        // Edits the content's text in place; secure text (when given) is what the on-screen
        // keyboard edits, and the field shows a row of mask characters for it.
        static void DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                                GUIStyle* style);
        static void DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                                GUIStyle* style, ManagedString* secureText);
        static void DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                                GUIStyle* style, ManagedString* secureText, char16_t maskChar);
        // The same on the given path: the on-screen keyboard's, or the mouse-and-key one.
        static void DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                                GUIStyle* style, ManagedString* secureText, char16_t maskChar, bool touchScreenKeyboard);
        static void HandleTextFieldEventForTouchscreen(Rect position, int32_t id, GUIContent* content, bool multiline,
                                                       int32_t maxLength, GUIStyle* style, ManagedString* secureText,
                                                       char16_t maskChar, TextEditor* editor);
        static void HandleTextFieldEventForDesktop(Rect position, int32_t id, GUIContent* content, bool multiline,
                                                   int32_t maxLength, GUIStyle* style, ManagedString* secureText,
                                                   char16_t maskChar, TextEditor* editor);
        // On Repaint and MouseDown a row of mask characters as long as the text; else the text.
        static ManagedString* PasswordFieldGetStrToShow(ManagedString* password, char16_t maskChar);
        ZELKO_MANAGED_CLASS();
    };

    struct GUILayoutOption;

    struct GUILayout : ManagedObject
    {
        static void Label(ManagedString* text, ManagedArray* options);
        static bool Button(ManagedString* text, ManagedArray* options);
        static void BeginHorizontal(ManagedArray* options);
        static void BeginHorizontal(GUIContent* content, GUIStyle* style, ManagedArray* options);
        static void EndHorizontal();
        static int32_t SelectionGrid(int32_t selected, ManagedArray* texts, int32_t xCount, GUIStyle* style,
                                     ManagedArray* options);
        static GUILayoutOption* Width(float width);
        static GUILayoutOption* Height(float height);
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::ScaleMode);
