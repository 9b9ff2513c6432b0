#pragma once
// The native GUI style: a background texture and text colour for each of eight interaction
// states, four rectangle offsets, a font reference and the text and layout settings. Managed
// styles own one each (created and destroyed through their internal calls); a skin asset stores
// them through Transfer. Drawing appends one command per call to the frame's GUI draw list while
// the current event is Repaint and does nothing otherwise; measuring never draws. State records
// and offsets are embedded: their addresses stay valid as long as the style. Main thread only.
#include <cstdint>
#include "Modules/IMGUI/RectOffset.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class GUIState;
struct GUIContent;
class UTF16String;
class Object;

// Stored-reference tags: the serialized type names of the referenced classes.
struct GUIStyleTextureTag { static const char* GetTypeString() { return "Texture2D"; } };
struct GUIStyleFontTag { static const char* GetTypeString() { return "Font"; } };

struct GUIStyleState
{
    // Texture instance ID, 0 for none.
    int32_t m_Background = 0;
    ColorRGBAf m_TextColor = ColorRGBAf(0, 0, 0, 1);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        PPtr<GUIStyleTextureTag> background(m_Background);
        transfer.Transfer(background, "m_Background");
        m_Background = background.GetInstanceID();
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
    static const char* GetTypeString() { return "GUIStyleState"; }
};

enum { kGUIStyleStateCount = 8, kGUIStyleOffsetCount = 4 };
enum GUIImagePosition { kImageLeft = 0, kImageAbove = 1, kImageOnly = 2, kTextOnly = 3 };

class GUIStyle
{
public:
    GUIStyle();

    core::string m_Name;
    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    // Font instance ID; 0 uses the default font.
    int32_t m_Font;
    int32_t m_Alignment;
    uint8_t m_WordWrap;
    uint8_t m_RichText;
    int32_t m_TextClipping;
    int32_t m_ImagePosition;
    Vector2f m_ContentOffset;
    Vector2f m_ClipOffset;
    float m_FixedWidth;
    float m_FixedHeight;
    int32_t m_FontSize;
    int32_t m_FontStyle;
    uint8_t m_StretchWidth;
    uint8_t m_StretchHeight;

    // Null for an index outside 0-7 / 0-3.
    GUIStyleState* GetStyleState(int index);
    RectOffset* GetRectOffset(int index);

    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    void DrawForControl(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID, bool on) const;
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                    const ColorRGBAf& cursorColor) const;
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                               int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;

    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index) const;
    int32_t GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const;
    Vector2f CalcSize(const GUIContent& content) const;
    Vector2f CalcSizeWithConstraints(const GUIContent& content, const Vector2f& maximum) const;
    float CalcHeight(const GUIContent& content, float width) const;
    // x: the least width, y: the widest.
    Vector2f CalcMinMaxWidth(const GUIContent& content) const;
    float GetLineHeight() const;

    // The font of styles that name none (0 for none); it stays until set again.
    static void SetDefaultFont(Object* font);
    static void SetDefaultFontInstanceID(int32_t instanceID);
    static int32_t GetDefaultFontInstanceID();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.Transfer(m_Normal, "m_Normal");
        transfer.Transfer(m_Hover, "m_Hover");
        transfer.Transfer(m_Active, "m_Active");
        transfer.Transfer(m_Focused, "m_Focused");
        transfer.Transfer(m_OnNormal, "m_OnNormal");
        transfer.Transfer(m_OnHover, "m_OnHover");
        transfer.Transfer(m_OnActive, "m_OnActive");
        transfer.Transfer(m_OnFocused, "m_OnFocused");
        transfer.Transfer(m_Border, "m_Border");
        transfer.Transfer(m_Margin, "m_Margin");
        transfer.Transfer(m_Padding, "m_Padding");
        transfer.Transfer(m_Overflow, "m_Overflow");
        PPtr<GUIStyleFontTag> font(m_Font);
        transfer.Transfer(font, "m_Font");
        m_Font = font.GetInstanceID();
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(m_TextClipping, "m_TextClipping");
        transfer.Transfer(m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }
    static const char* GetTypeString() { return "GUIStyle"; }
};

// The size of a text in a style as the text measure gives it: its widest line and its line count
// times the line height, broken at spaces to fit wrapWidth when that is above 0. The one place
// that knows how wide characters are.
Vector2f MeasureGUIStyleText(const GUIStyle& style, const UTF16String& text, float wrapWidth);
// The line height and character advance of the text measure.
float GetGUIStyleFontLineHeight(const GUIStyle& style);

// One drawing call on Repaint, as the renderer of the frame's GUI reads it.
struct GUIDrawCommand
{
    enum Kind { kStyle, kCursor, kTextSelection, kTexture };
    enum Flags { kHover = 1, kActive = 2, kOn = 4, kKeyboardFocus = 8, kComposition = 16 };

    int32_t kind;
    const GUIStyle* style;
    Rectf rect;
    // The content's text as UTF-8 and its image (texture instance ID).
    core::string text;
    int32_t image;
    uint32_t flags;
    int32_t displayIndex;
    int32_t firstIndex;
    int32_t lastIndex;
    ColorRGBAf color;
    ColorRGBAf backgroundColor;
    ColorRGBAf contentColor;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
    // Textured quads: the texture is image; the source rect in texture coordinates, the
    // material's instance ID (0 for the default) and the colour in color.
    Rectf sourceRect;
    int32_t material;
};

// Records a textured quad drawn on Repaint (rect in the current clip area's coordinates).
void AppendGUITextureCommand(GUIState& state, const Rectf& rect, int32_t texture, const Rectf& sourceRect,
                             const ColorRGBAf& color, int32_t material);

// The commands recorded since the last clear, in call order; the renderer clears it each frame.
const dynamic_array<GUIDrawCommand>& GetGUIDrawList();
void ClearGUIDrawList();
