#pragma once
// The native GUI style: a background texture and text colour for each of eight interaction
// states, four rectangle offsets, a font reference and the text and layout settings. Managed
// styles own one each (created and destroyed through their internal calls); a skin asset stores
// them through Transfer. Drawing renders through the device while the current event is Repaint
// (backgrounds and images as GUI texture quads cut at the clip area, text as the text-rendering
// module's cached meshes) and does nothing otherwise; measuring lays text out through the same
// module and never draws, and both ask for the same cached layout of normal-state text. State
// records and offsets are embedded: their addresses stay valid as long as the style. Main thread.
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
namespace TextRendering { class Font; class TextMeshGenerator; }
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
    // Inline, like Transfer below: the script-field tables below the GUI make, copy and transfer
    // styles in place without the GUI's code.
    GUIStyle()
        : m_Font(0), m_Alignment(0), m_WordWrap(0), m_RichText(1), m_TextClipping(1), m_ImagePosition(kImageLeft),
          m_ContentOffset(0, 0), m_ClipOffset(0, 0), m_FixedWidth(0), m_FixedHeight(0), m_FontSize(0), m_FontStyle(0),
          m_StretchWidth(1), m_StretchHeight(0)
    {
    }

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

    // The style's font, else the default font, else the built-in font; null (logged) when none
    // loads.
    TextRendering::Font* GetFont() const;
    // The cached text layout of content inside rect's padding in this colour (null without text
    // rendering, a font, or, for word-wrapped image-only styles, a width to wrap at).
    TextRendering::TextMeshGenerator* GetTextGenerator(const Rectf& rect, const GUIContent& content,
                                                       const ColorRGBAf& color) const;
    // The state record Draw takes its background and text colour from.
    const GUIStyleState& ChooseStateRecord(const GUIState& state, bool isHover, bool isActive, bool on,
                                           bool hasKeyboardFocus) const;

    // The font of styles that name none (0 for none); it stays until set again.
    static void SetDefaultFont(Object* font);
    static void SetDefaultFontInstanceID(int32_t instanceID);
    static int32_t GetDefaultFontInstanceID();

private:
    TextRendering::TextMeshGenerator* GetTextGeneratorInFont(TextRendering::Font* font, const Rectf& rect,
                                                             const GUIContent& content, const ColorRGBAf& color) const;
    void DrawBackground(const GUIState& state, const Rectf& rect, const GUIStyleState& chosen) const;
    void DrawContent(const GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleState& chosen) const;
    bool BeginTextBars(const GUIState& state, const Rectf& rect, bool compositionOrder, Rectf& content) const;
    void EndTextBars(const GUIState& state) const;
    void DrawSelectionBars(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                           const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawComposition(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                         const GUIStyleState& chosen) const;

public:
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

// Where a generator's text of height textHeight starts inside rect for a text anchor 0-8; (0, 0)
// for any other anchor.
Vector2f GetGUIStyleTextAnchorPoint(int anchor, const Rectf& rect, float textHeight);
// The image and text rects of a content inside contentRect: imageSize and textSize are the
// content's natural sizes; a zero-width rect means that part is not drawn. Returns the size both
// take together.
Vector2f PlaceGUIStyleContent(const Rectf& contentRect, Vector2f imageSize, const Vector2f& textSize, int imagePosition,
                              int alignment, const Vector2f& contentOffset, Rectf& imageRect, Rectf& textRect);
