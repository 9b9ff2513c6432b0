/*
 * Measures and draws GUI content in a style: background, image, text, caret, selection bars and
 * composition underline. Draw and DrawWithTextSelection first pick a state record, then draw its
 * background, which also sets the clip rect that later steps rely on and put back after narrowing
 * it. Measuring, cursor queries and drawing all get their text layout through RequestText, and a
 * missing layout counts as zero size. Fonts and images are held as instance IDs and resolved to
 * pointers at each use. The default font, the cached built-in font and the shader property names
 * sit in one lazily created global record.
 */
#include "Modules/IMGUI/GUIStyle.h"
#include <algorithm>
#include <cmath>
#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIDrawTags.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GfxRenderStateInterface.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/MeshDrawing.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/UTF16String.h"

using TextRendering::Font;
using TextRendering::TextMeshGenerator;

namespace
{
// State shared by all styles, created on the first GetOrCreate. Fonts are kept as instance IDs, so
// one that no longer resolves makes GetFont move on to its next choice instead of using a stale
// pointer.
struct GUIStyleGlobals
{
    // 0 means no default was set; Resolve turns it into null.
    int32_t defaultFont = 0;
    // The built-in font once it loaded.
    int32_t builtinFont = 0;
    // Looked up by name once, in the constructor, so text draws can reuse them without another
    // string lookup.
    FastPropertyName color, mainTex;
    // Where the text draws last found "_Color" on the clip-text material's sheet.
    int colorHint = -1;

    GUIStyleGlobals()
    {
        FastPropertyName::InitByName(color, "_Color");
        FastPropertyName::InitByName(mainTex, "_MainTex");
    }
};
LazyStaticObject<GUIStyleGlobals> s_StyleGlobals(kMemEditorGui, "IMGUI", "GUIStyleGlobals", false);

constexpr int kMaxFontSize = 500;
constexpr int kTextLifetimeFrames = 5;
constexpr float kTabSize = 16.0f;

// Gives null for ID 0, for an ID that no longer maps to an object and for an object of another
// type. Callers test the pointer and need no separate check of the ID.
template<class T>
T* Resolve(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_pptr_cast<T>(Object::IDToPointer(instanceID)) : nullptr;
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// A disabled GUI draws at half alpha.
ColorRGBAf EnabledAlpha(const GUIState& state, ColorRGBAf color)
{
    // Only alpha is scaled: (1, 0.5, 0, 0.8) becomes (1, 0.5, 0, 0.4) while the GUI is disabled.
    if (state.m_Enabled == 0)
        color.a *= 0.5f;
    return color;
}

Texture* ImageOf(const GUIContent& content)
{
    return Resolve<Texture>(content.m_Image);
}

// Returns (0, 0) when there is no image. Layout code then uses a width above 0 as its test for
// having one, which also keeps it from dividing by a zero size.
Vector2f ImageSizeOf(const GUIContent& content)
{
    const Texture* texture = ImageOf(content);
    return texture != nullptr ? Vector2f(float(texture->GetWidth()), float(texture->GetHeight())) : Vector2f(0, 0);
}

// The result is not clamped: a width of 10 with paddings of 8 and 8 gives -6. Code that receives
// this rect has to cope with a negative size.
Rectf PaddedRect(const GUIStyle& style, const Rectf& rect)
{
    return Rectf{rect.x + float(style.m_Padding.m_Left), rect.y + float(style.m_Padding.m_Top),
                 rect.width - float(style.m_Padding.m_Left + style.m_Padding.m_Right),
                 rect.height - float(style.m_Padding.m_Top + style.m_Padding.m_Bottom)};
}

float PaddingWidth(const GUIStyle& style) { return float(style.m_Padding.m_Left + style.m_Padding.m_Right); }
float PaddingHeight(const GUIStyle& style) { return float(style.m_Padding.m_Top + style.m_Padding.m_Bottom); }

// Having no current event counts as not repainting, so the drawing entry points that ask this can
// be called without one.
bool IsRepaint(const GUIState& state)
{
    return state.m_CurrentEvent != nullptr && state.m_CurrentEvent->type == InputEvent::kRepaint;
}

// A fixed size of 0 means "not fixed" and keeps the caller's size. The position stays as given, so
// the rect grows or shrinks from its top-left corner.
Rectf FixedRect(const GUIStyle& style, const Rectf& rect)
{
    Rectf result = rect;
    if (style.m_FixedWidth != 0.0f)
        result.width = style.m_FixedWidth;
    if (style.m_FixedHeight != 0.0f)
        result.height = style.m_FixedHeight;
    return result;
}

// The left and top edges belong to the rect, the right and bottom edges do not. With x 10 and
// width 20, 10 is inside and 30 is outside, so two rects that touch never both contain a point on
// their shared edge.
bool StyleRectContains(const Rectf& rect, const Vector2f& point)
{
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

// A state counts as usable only if its background resolves to a texture. ChooseStateRecord builds
// on this, so a state with nothing but a text colour set is passed over in favour of a fallback.
bool HasBackground(const GUIStyleState* state)
{
    return state != nullptr && Resolve<Texture>(state->m_Background) != nullptr;
}

// The text colour measuring asks with: the normal state's under the current GUI colours, so that
// measuring and drawing normal text share one cached layout.
ColorRGBAf MeasuringColor(const GUIStyle& style)
{
    // Without a GUI state there are no tints to apply, so the plain style colour is used and
    // measuring still works.
    const GUIState* state = GetGUIState();
    if (state == nullptr)
        return style.m_Normal.m_TextColor;
    return EnabledAlpha(*state, Multiply(Multiply(state->m_Color, state->m_ContentColor), style.m_Normal.m_TextColor));
}

// Layouts that must match what is drawn ask with the clip scale, as GetTextGeneratorInFont does.
// CalcMinMaxWidth asks without it. With no GUI state the ratio is 1.
float PixelsPerPoint(bool withClipScale)
{
    const GUIState* state = GetGUIState();
    if (state == nullptr)
        return 1.0f;
    return withClipScale ? state->m_PixelsPerPoint * GUIClip::GetScale(state->m_ClipState) : state->m_PixelsPerPoint;
}

// The one place where text layouts are requested. Alignment, rich text, font size and font style
// come from the style; the caller supplies colour, wrap width and pixel density. A wrap width of 0
// is what non-wrapping requests pass. Null comes back when the text module or the font is missing,
// and callers must handle it.
TextMeshGenerator* RequestText(const GUIStyle& style, Font* font, const UTF16String& text, const ColorRGBAf& color,
                               float wrapWidth, float pixelsPerPoint)
{
    TextRendering::ITextRendering* rendering = GetTextRenderingInterface();
    if (rendering == nullptr || font == nullptr)
        return nullptr;
    return rendering->GetTextMeshGenerator(text, font, style.m_Alignment, 3, style.m_RichText != 0, true,
                                           ConvertToColorRGBA(color), style.m_FontSize, style.m_FontStyle,
                                           kTextLifetimeFrames, wrapWidth, kTabSize, 1.0f, pixelsPerPoint);
}

Vector2f TextSizeOf(const TextMeshGenerator* generator)
{
    // A null layout measures as (0, 0), so callers can pass the result of a failed request
    // straight in.
    return generator != nullptr ? Vector2f(generator->GetBounds().width, generator->GetBounds().height) : Vector2f(0, 0);
}

// Whether the visible part of the content rect, moved by the text scroll, leaves anything to
// draw; clip is that part.
bool ClippedContentRect(const GUIStyle& style, const GUIState& state, Rectf rect, Rectf& clip)
{
    // rect is this function's own copy, which lets BeginTextBars pass one variable as both input
    // and output. The offsets are applied before clipping, so scrolled content is cut against the
    // visible area at its moved position.
    rect.x += style.m_ContentOffset.x + style.m_ClipOffset.x;
    rect.y += style.m_ContentOffset.y + style.m_ClipOffset.y;
    ClipRect(rect, state.m_ClipState.m_VisibleRect);
    clip = rect;
    return rect.width > 0.0f && rect.height > 0.0f;
}

void DrawBar(const Rectf& rect, const ColorRGBAf& color)
{
    DrawGUITexture(rect, BuiltinTextures::White(), ConvertToColorRGBA(color), GetGUIClipMaterial());
}

// Draws an already laid out text mesh with the clip-text material. Anchor must be the alignment
// the layout was requested with, because it decides which point of textRect the mesh is placed at.
// Nothing is changed if the material, mesh or graphics device is missing.
void DrawGeneratorText(const TextMeshGenerator& generator, const Font& font, int anchor, const Rectf& textRect)
{
    Material* material = GetGUIClipTextMaterial();
    Mesh* mesh = generator.GetMesh();
    if (material == nullptr || mesh == nullptr || !IsGfxDevice())
        return;
    GUIStyleGlobals& globals = s_StyleGlobals.GetOrCreate();
    ShaderPropertySheet& sheet = material->EnsurePropertySheet();
    // The text colour was already given to the layout request, so the material's own colour is set
    // to white. The returned hint is stored and handed in again at the next draw.
    globals.colorHint = sheet.SetVectorHinted(globals.color, Vector4f(1, 1, 1, 1), globals.colorHint);
    // The font's texture reference is tried first; ResolveTextureID is asked only if that does not
    // resolve to a live texture.
    Texture* texture = Resolve<Texture>(font.m_Texture.GetInstanceID());
    sheet.SetTexture(globals.mainTex, texture != nullptr ? texture : Resolve<Texture>(font.ResolveTextureID()));
    // The sheet was edited directly, so the material is marked as changed before its passes are
    // set below.
    material->SetChanged();
    // Snapped to pixels after anchoring, since centring can produce half units.
    const Vector2f at = AlignGUIPointToPixels(GetGUIStyleTextAnchorPoint(anchor, textRect, generator.GetBounds().height));
    // The text is placed by the view matrix; the world matrix is left as it is.
    GfxRenderStateInterface& device = GetGfxRenderStateInterface();
    // Kept as a copy because the device's matrix is overwritten below and has to be put back after
    // the last pass. An early return added between the two SetViewMatrix calls would leave later
    // draws shifted.
    const Matrix4x4f view = device.GetViewMatrix();
    // This replaces the view matrix instead of multiplying into it, so the mesh is moved by the
    // anchor point alone.
    Matrix4x4f translation = Matrix4x4f::identity;
    translation.Get(0, 3) = at.x;
    translation.Get(1, 3) = at.y;
    device.SetViewMatrix(translation);
    // Every pass of the active subshader, with the shader looked up once for all of them.
    const Shader* shader = material->GetShader();
    // With no shader the pass count is 0, so the loop is skipped and the view matrix is still
    // restored.
    const int passes = shader != nullptr ? shader->GetActivePassCount() : 0;
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    for (int pass = 0; pass < passes; ++pass)
    {
        material->SetPassWithShader(pass, GetGlobalShaderContext(), subShader);
        DrawMeshWithPass(*mesh);
    }
    device.SetViewMatrix(view);
}
}

// Gives the left, centre or right x of the rect, and the y at which a text block of this height
// has its top. For the rect {10, 20, 100, 40} and height 16, anchor 4 gives (60, 32) and anchor 8
// gives (110, 44). An anchor outside 0 to 8 gives (0, 0).
Vector2f GetGUIStyleTextAnchorPoint(int anchor, const Rectf& rect, float textHeight)
{
    if (anchor < 0 || anchor > 8)
        return Vector2f(0, 0);
    // Anchors count row by row from the top left: anchor 5 is column 2, row 1, the right end of
    // the middle row.
    const int column = anchor % 3, row = anchor / 3;
    const float x = column == 0 ? rect.x : (column == 1 ? rect.x + rect.width * 0.5f : rect.x + rect.width);
    const float y = row == 0 ? rect.y : (row == 1 ? rect.y + (rect.height - textHeight) * 0.5f : rect.y + rect.height - textHeight);
    return Vector2f(x, y);
}

// Fits the image into c, then aligns image and text as one block. The text is never resized.
// Example: c is 100 by 20 at the origin, the image 40 by 40 on the left, the text 30 by 16,
// alignment 4. The scale is min(20/40, 70/40) = 0.5, so the image is 20 by 20 and the total 50 by
// 20. The block starts at x 25, the image rect is {25, 0, 20, 20} and the text rect {46, 2, 30,
// 16}.
Vector2f PlaceGUIStyleContent(const Rectf& c, Vector2f image, const Vector2f& text, int imagePosition, int alignment,
                              const Vector2f& offset, Rectf& imageRect, Rectf& textRect)
{
    // Both outputs are cleared first, so a part that is not placed keeps width 0. DrawContent
    // reads that as "nothing to draw".
    imageRect = textRect = Rectf{0, 0, 0, 0};
    // Changes the by-value image parameter, not the caller's size, and rounds to whole units: 33
    // scaled by 0.5 becomes 17.
    auto scale = [&image](float k) {
        image.x = std::floor(image.x * k + 0.5f);
        image.y = std::floor(image.y * k + 0.5f);
    };
    Vector2f total;
    switch (imagePosition)
    {
        // The image gets the width the text leaves over. If the text is wider than c the ratio is
        // negative and clamps to 0, so the image disappears and the text keeps its size. The upper
        // limit of 1 means an image is never enlarged.
        case kImageLeft:
            if (image.x > 0.0f)
                scale(std::clamp(std::min(c.height / image.y, (c.width - text.x) / image.x), 0.0f, 1.0f));
            total = Vector2f(image.x + text.x, std::max(image.y, text.y));
            break;
        // Mirrors the case above: the full width is available, but only the height left under the
        // text's share.
        case kImageAbove:
            if (image.x > 0.0f)
                scale(std::clamp(std::min(c.width / image.x, (c.height - text.y) / image.y), 0.0f, 1.0f));
            total = Vector2f(std::max(image.x, text.x), image.y + text.y);
            break;
        case kImageOnly:
            if (image.x > 0.0f)
                scale(std::min({c.height / image.y, c.width / image.x, 1.0f}));
            total = image;
            break;
        case kTextOnly: total = text; break;
        default: return Vector2f(0, 0);
    }
    static const float kVertical[9] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1};
    static const float kHorizontal[9] = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
    // An alignment outside 0 to 8 would index past the tables, so it is treated as top left.
    const bool known = alignment >= 0 && alignment <= 8;
    // The factor shares out the spare width: 0 puts it all on the right, 0.5 splits it, 1 puts it
    // all on the left. If the block is wider than c the spare width is negative, and a centred
    // block sticks out equally on both sides.
    const float x0 = c.x + (known ? kHorizontal[alignment] : 0.0f) * (c.width - total.x) + offset.x;
    const float y0 = c.y + (known ? kVertical[alignment] : 0.0f) * (c.height - total.y) + offset.y;
    switch (imagePosition)
    {
        case kImageLeft:
            if (image.x > 0.0f)
                imageRect = Rectf{x0, y0 + (total.y - image.y) / 2.0f, image.x, image.y};
            // Text beside a visible image starts one unit after it; total does not include that
            // unit. Without an image the text begins at the block's left edge.
            if (text.x > 0.0f)
                textRect = Rectf{image.x > 0.0f ? x0 + image.x + 1.0f : x0, y0 + (total.y - text.y) / 2.0f, text.x, text.y};
            break;
        case kImageAbove:
        case kImageOnly:
            // The image is centred across the block and its x rounded to a whole unit, while y
            // stays at the block's top. For an image alone, total equals the image, so the
            // centring adds nothing.
            if (image.x > 0.0f)
                imageRect = Rectf{std::floor(x0 + (total.x - image.x) / 2.0f + 0.5f), y0, image.x, image.y};
            if (imagePosition == kImageAbove && text.x > 0.0f)
                textRect = Rectf{x0 + (total.x - text.x) / 2.0f, y0 + image.y, text.x, text.y};
            break;
        default:
            if (text.x > 0.0f)
                textRect = Rectf{x0, y0, text.x, text.y};
            break;
    }
    return total;
}

// ---- the record --------------------------------------------------------------------------------

GUIStyleState* GUIStyle::GetStyleState(int index)
{
    // The order here is what the index means to callers: the four plain states, then the same four
    // in their "on" form. The pointer refers into this style and is valid only as long as the
    // style is. An index out of range gives null.
    GUIStyleState* states[kGUIStyleStateCount] = {&m_Normal, &m_Hover, &m_Active, &m_Focused,
                                                   &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    return index >= 0 && index < kGUIStyleStateCount ? states[index] : nullptr;
}

RectOffset* GUIStyle::GetRectOffset(int index)
{
    // The index order is border, margin, padding, overflow. As with the states, the pointer refers
    // to a member of this style, and an index out of range gives null.
    RectOffset* offsets[kGUIStyleOffsetCount] = {&m_Border, &m_Margin, &m_Padding, &m_Overflow};
    return index >= 0 && index < kGUIStyleOffsetCount ? offsets[index] : nullptr;
}

void GUIStyle::SetDefaultFont(Object* font)
{
    SetDefaultFontInstanceID(font != nullptr ? font->GetInstanceID() : 0);
}

void GUIStyle::SetDefaultFontInstanceID(int32_t instanceID)
{
    s_StyleGlobals.GetOrCreate().defaultFont = instanceID;
}

int32_t GUIStyle::GetDefaultFontInstanceID()
{
    // Uses Get, not GetOrCreate, so merely asking does not create the globals. If nothing has
    // created them yet, no default was set and the answer is 0.
    const GUIStyleGlobals* globals = s_StyleGlobals.Get();
    return globals != nullptr ? globals->defaultFont : 0;
}


// ---- fonts and text layouts --------------------------------------------------------------------

Font* GUIStyle::GetFont() const
{
    if (Font* font = Resolve<Font>(m_Font))
        return font;
    GUIStyleGlobals& globals = s_StyleGlobals.GetOrCreate();
    if (Font* font = Resolve<Font>(globals.defaultFont))
        return font;
    if (Font* font = Resolve<Font>(globals.builtinFont))
        return font;
    Font* builtin = TextRendering::GetDefaultFont();
    ZELKO_FAIL_IF(builtin == nullptr, nullptr, "Couldn't load default font or font material!");
    // Only the ID is remembered. If the font goes away later, the lookup above fails and it is
    // loaded again.
    globals.builtinFont = builtin->GetInstanceID();
    return builtin;
}

float GUIStyle::GetLineHeight() const
{
    const Font* font = GetFont();
    if (font == nullptr)
        return 0.0f;
    // Line spacing belongs to the font's own size and is scaled to the style's. With spacing 20 at
    // font size 16, a style size of 24 gives 24 * 20 / 16 = 30. The style size is capped at
    // kMaxFontSize. If either size is 0 the spacing is used unscaled, which also avoids a division
    // by zero.
    if (m_FontSize != 0 && font->m_FontSize != 0)
        return float(std::min(m_FontSize, kMaxFontSize)) * font->m_LineSpacing / float(font->m_FontSize);
    return font->m_LineSpacing;
}

TextMeshGenerator* GUIStyle::GetTextGenerator(const Rectf& rect, const GUIContent& content, const ColorRGBAf& color) const
{
    return GetTextGeneratorInFont(GetFont(), rect, content, color);
}

// Takes the font as an argument so that DrawContent, which needs it again for the font texture,
// looks it up once. Without word wrap the rect plays no part and the wrap width stays 0.
TextMeshGenerator* GUIStyle::GetTextGeneratorInFont(Font* font, const Rectf& rect, const GUIContent& content,
                                                    const ColorRGBAf& color) const
{
    float wrapWidth = 0.0f;
    // Only wrapping reads the padded rectangle's whole-pixel edges.
    if (m_WordWrap != 0)
    {
        if (m_ImagePosition == kImageOnly)
            return nullptr;
        // The edges are rounded, not the width, so the wrap width is a difference of whole units
        // and does not depend on where a fractional rect starts.
        const float x0 = std::floor(rect.x + float(m_Padding.m_Left) + 0.5f);
        const float y0 = std::floor(rect.y + float(m_Padding.m_Top) + 0.5f);
        const float x1 = std::floor(rect.x + rect.width - float(m_Padding.m_Right) + 0.5f);
        const float y1 = std::floor(rect.y + rect.height - float(m_Padding.m_Bottom) + 0.5f);
        wrapWidth = x1 - x0;
        const Vector2f image = ImageSizeOf(content);
        if (m_ImagePosition == kImageLeft && image.x > 0.0f && image.y > 0.0f)
        {
            // The image is taken at the size that fits the padded rect, and its width is lost to
            // the text. In a rect of 200 by 50 with padding 5 on each side, 190 by 40 remains; an
            // 80 by 80 image scales by 0.5 to 40, so the text wraps at 150.
            const float k = std::clamp(std::min((x1 - x0) / image.x, (y1 - y0) / image.y), 0.0f, 1.0f);
            wrapWidth -= std::floor(k * image.x + 0.5f);
        }
    }
    return RequestText(*this, font, content.m_Text, color, wrapWidth, PixelsPerPoint(true));
}

// ---- measuring ---------------------------------------------------------------------------------

Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    // A maximum of (0, 0) means no limit in either direction.
    return CalcSizeWithConstraints(content, Vector2f(0, 0));
}

// Returns the size with padding. Only the image shrinks to meet maximum; the text keeps its
// measured size. A limit of 0 or less is ignored, and limits apply to the content before padding
// is added. Fixed dimensions replace the result, and when both are fixed no text is laid out at
// all.
Vector2f GUIStyle::CalcSizeWithConstraints(const GUIContent& content, const Vector2f& maximum) const
{
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    const bool hasText = content.m_Text.length > 0 && m_ImagePosition != kImageOnly;
    const Vector2f text =
        hasText ? TextSizeOf(GetTextGenerator(Rectf(0, 0, 0, 0), content, MeasuringColor(*this))) : Vector2f(0, 0);
    Vector2f image = m_ImagePosition != kTextOnly ? ImageSizeOf(content) : Vector2f(0, 0);
    const float mw = maximum.x, mh = maximum.y;
    Vector2f size(0, 0);
    switch (m_ImagePosition)
    {
        case kImageLeft:
            if (image.x > 0.0f)
            {
                // If both limits are exceeded, the one with the smaller ratio to the image
                // decides, and the other side follows to keep the proportions. With 30 wide text,
                // a 100 by 50 image and a maximum of (80, 0), the image gets 50 of width and
                // becomes 50 by 25.
                const bool widthBound = mw > 0.0f && text.x + image.x > mw;
                if (mh > 0.0f && image.y > mh && !(widthBound && mw / image.x <= mh / image.y))
                {
                    image.x = image.x * mh / image.y;
                    image.y = mh;
                }
                else if (widthBound && (image.y <= mh || mh <= 0.0f || mw / image.x <= mh / image.y))
                {
                    const float width = mw - text.x;
                    image.y = image.y * width / image.x;
                    image.x = width;
                }
            }
            size = Vector2f(text.x + image.x, std::max(image.y, text.y));
            break;
        case kImageAbove:
            if (image.y > 0.0f)
            {
                // Stacked content turns the roles round: the text takes its share of the height
                // limit, while the image may use the full width limit.
                const bool widthBound = mw > 0.0f && image.x > mw;
                if (mh > 0.0f && text.y + image.y > mh && !(widthBound && mw / image.x <= mh / image.y))
                {
                    image.x = image.x * (mh - text.y) / image.y;
                    image.y = mh - text.y;
                }
                else if (widthBound && (text.y + image.y <= mh || mh <= 0.0f || mw / image.x <= mh / image.y))
                {
                    image.y = image.y * mw / image.x;
                    image.x = mw;
                }
            }
            size = Vector2f(std::max(image.x, text.x), text.y + image.y);
            break;
        case kImageOnly: size = image; break;
        case kTextOnly: size = text; break;
        default: break;
    }
    // Content with neither text nor image still gets one line of height, so an empty text field
    // does not collapse to its padding.
    if (m_ImagePosition != kImageOnly && ImageOf(content) == nullptr && content.m_Text.length == 0)
        size.y = GetLineHeight();
    size.x = m_FixedWidth != 0.0f ? m_FixedWidth : size.x + PaddingWidth(*this);
    size.y = m_FixedHeight != 0.0f ? m_FixedHeight : size.y + PaddingHeight(*this);
    return size;
}

// The width includes padding, because GetTextGenerator takes the padding off before wrapping. The
// image counts at its full height here, without being scaled to the width.
float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    // The height of 1000 is room for the layout, not a limit on the result. It matters only for
    // wrapped text beside an image, where it keeps the image's scale from normally being bound by
    // height.
    const float th = content.m_Text.length > 0
                         ? TextSizeOf(GetTextGenerator(Rectf(0, 0, width, 1000), content, MeasuringColor(*this))).y
                         : 0.0f;
    const float ih = ImageSizeOf(content).y;
    float height = 0.0f;
    switch (m_ImagePosition)
    {
        case kImageLeft: height = std::max(ih, th); break;
        case kImageAbove: height = ih + th; break;
        case kImageOnly: height = ih; break;
        case kTextOnly: height = th; break;
        default: break;
    }
    return height + PaddingHeight(*this);
}

// x is the minimum and y the maximum width, both with padding. With wrapping, 120 wide text, a 20
// wide image on its left and 8 of padding in total, the minimum is 32 + 20 + 8 = 60 and the
// maximum 120 + 20 + 8 = 148.
Vector2f GUIStyle::CalcMinMaxWidth(const GUIContent& content) const
{
    if (m_FixedWidth != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedWidth);
    float maxWidth = 0.0f;
    if (content.m_Text.length > 0)
        maxWidth = TextSizeOf(RequestText(*this, GetFont(), content.m_Text, ColorRGBAf(1, 1, 1, 1), 0.0f, PixelsPerPoint(false))).x;
    // Wrapping text may be squeezed to 32, or to its full width if that is less. Text that does
    // not wrap has to keep its full width.
    float minWidth = m_WordWrap != 0 ? std::min(maxWidth, 32.0f) : maxWidth;
    const float iw = ImageSizeOf(content).x;
    if (iw > 0.0f)
    {
        switch (m_ImagePosition)
        {
            case kImageOnly: minWidth = maxWidth = iw; break;
            case kImageAbove: minWidth = std::max(minWidth, iw); maxWidth = std::max(maxWidth, iw); break;
            case kImageLeft: minWidth += iw; maxWidth += iw; break;
            default: break;
        }
    }
    return Vector2f(minWidth + PaddingWidth(*this), maxWidth + PaddingWidth(*this));
}

// Returns where the given character index sits, with both the content offset and the clip offset
// added. The bar-drawing methods subtract the clip offset again. The rect must be the one the text
// is drawn with, since wrapping and padding depend on it. Without a layout the result is (0, 0).
Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index) const
{
    TextMeshGenerator* generator = GetTextGenerator(rect, content, MeasuringColor(*this));
    TextRendering::ITextRendering* rendering = GetTextRenderingInterface();
    if (generator == nullptr || rendering == nullptr)
        return Vector2f(0, 0);
    const Vector2f p = rendering->GetCursorPosition(*generator, PaddedRect(*this, rect), index);
    return Vector2f(p.x + m_ContentOffset.x + m_ClipOffset.x, p.y + m_ContentOffset.y + m_ClipOffset.y);
}

int32_t GUIStyle::GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const
{
    TextMeshGenerator* generator = GetTextGenerator(rect, content, MeasuringColor(*this));
    TextRendering::ITextRendering* rendering = GetTextRenderingInterface();
    if (generator == nullptr || rendering == nullptr)
        return 0;
    // Takes off the offsets that GetCursorPixelPosition adds, so the two methods are inverses in
    // how they treat scrolling.
    const Vector2f local(point.x - m_ContentOffset.x - m_ClipOffset.x, point.y - m_ContentOffset.y - m_ClipOffset.y);
    return rendering->GetCursorIndex(*generator, PaddedRect(*this, rect), local);
}

// ---- drawing -----------------------------------------------------------------------------------

const GUIStyleState& GUIStyle::ChooseStateRecord(const GUIState& state, bool hover, bool active, bool on, bool focus) const
{
    const GUIStyleState* group = on ? &m_OnNormal : &m_Normal;
    const GUIStyleState* normal = &group[0];
    const GUIStyleState* hoverState = on ? &m_OnHover : &m_Hover;
    const GUIStyleState* activeState = on ? &m_OnActive : &m_Active;
    const GUIStyleState* focusedState = on ? &m_OnFocused : &m_Focused;
    const GUIStyleState* chosen = hover && HasBackground(hoverState) ? hoverState : nullptr;
    // A focused control without a focused background borrows the hover look, even if the pointer
    // is elsewhere.
    if (focus)
        chosen = HasBackground(focusedState) ? focusedState : (HasBackground(hoverState) ? hoverState : chosen);
    if (hover && active && HasBackground(activeState))
        chosen = activeState;
    const bool disabled = state.m_Enabled == 0;
    if (disabled)
        chosen = normal;
    if (!on)
        return chosen != nullptr && HasBackground(chosen) ? *chosen : m_Normal;
    // A disabled "on" control ends here with m_OnNormal, whatever was chosen before.
    if (chosen == nullptr || !HasBackground(chosen) || disabled)
        chosen = &m_OnNormal;
    return HasBackground(chosen) ? *chosen : m_Normal;
}

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive,
                    bool on, bool hasKeyboardFocus) const
{
    if (!IsRepaint(state))
        return;
    // The fixed size is applied before pixel alignment, so background and content both work from
    // the same final rect.
    const Rectf r = AlignGUIRectToPixels(FixedRect(*this, rect));
    const bool hover = isHover && state.m_GlobalState->m_HoverAllowed != 0;
    const GUIStyleState& chosen = ChooseStateRecord(state, hover, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, chosen);
    DrawContent(state, r, content, chosen);
}

void GUIStyle::DrawBackground(const GUIState& state, const Rectf& rect, const GUIStyleState& chosen) const
{
    // Must come before the early return: the content drawn next relies on this clip rect even when
    // the style has no background.
    SetGUIClipRect(state.m_ClipState.m_VisibleRect);
    Texture* background = Resolve<Texture>(chosen.m_Background);
    if (background == nullptr)
        return;
    const ColorRGBAf color = EnabledAlpha(state, Multiply(state.m_Color, state.m_BackgroundColor));
    // Overflow enlarges only the background, not the content. With 2 on each side, {10, 10, 100,
    // 20} is drawn as {8, 8, 104, 24}.
    const Rectf grown{rect.x - float(m_Overflow.m_Left), rect.y - float(m_Overflow.m_Top),
                      rect.width + float(m_Overflow.m_Left + m_Overflow.m_Right),
                      rect.height + float(m_Overflow.m_Top + m_Overflow.m_Bottom)};
    DrawGUITexture(grown, background, m_Border.m_Left, m_Border.m_Right, m_Border.m_Top, m_Border.m_Bottom,
                   ConvertToColorRGBA(color), GetGUIClipMaterial());
}

void GUIStyle::DrawContent(const GUIState& state, const Rectf& rect, const GUIContent& content,
                           const GUIStyleState& chosen) const
{
    const ColorRGBAf contentColor = Multiply(state.m_Color, state.m_ContentColor);
    const ColorRGBAf textColor = EnabledAlpha(state, Multiply(chosen.m_TextColor, contentColor));
    const ColorRGBAf imageColor = EnabledAlpha(state, contentColor);
    Font* font = m_ImagePosition != kImageOnly && content.m_Text.length > 0 ? GetFont() : nullptr;
    // The layout is needed before anything can be placed, since its size decides how far the image
    // shrinks and where the block starts.
    TextMeshGenerator* generator = font != nullptr ? GetTextGeneratorInFont(font, rect, content, textColor) : nullptr;
    Texture* image = m_ImagePosition != kTextOnly ? ImageOf(content) : nullptr;
    const Vector2f imageSize = image != nullptr ? Vector2f(float(image->GetWidth()), float(image->GetHeight())) : Vector2f(0, 0);
    const Vector2f textSize = TextSizeOf(generator);
    const Rectf contentRect = AlignGUIRectToPixels(PaddedRect(*this, rect));
    Rectf imageRect, textRect;
    const Vector2f total = PlaceGUIStyleContent(contentRect, imageSize, textSize, m_ImagePosition, m_Alignment,
                                                m_ContentOffset, imageRect, textRect);
    textRect = AlignGUIRectToPixels(textRect);

    bool clipped = false;
    if (m_TextClipping == 1)
    {
        // Content that fits keeps the clip rect set by DrawBackground, so the narrower one is set
        // only when it has something to cut off.
        if (total.x > contentRect.width || total.y > contentRect.height)
        {
            Rectf clip;
            // Returning here is possible because the clip rect has not been touched yet.
            if (!ClippedContentRect(*this, state, contentRect, clip))
                return;
            SetGUIClipRect(clip);
            clipped = true;
        }
    }
    if (generator != nullptr && textRect.width != 0.0f)
    {
        BeginGUIStyleTextTag(contentRect);
        DrawGeneratorText(*generator, *font, m_Alignment, textRect);
        EndGUIStyleTextTag();
    }
    if (image != nullptr && imageRect.width != 0.0f)
        DrawGUITexture(imageRect, image, ConvertToColorRGBA(imageColor), GetGUIClipMaterial());
    // Put back so that whatever is drawn next is not cut to this control's content.
    if (clipped)
        SetGUIClipRect(state.m_ClipState.m_VisibleRect);
}

// Works out hover, active and focus from the control's ID and the current event, then draws. Draw
// does nothing outside repaint, but the mouse flag and the tooltips below are handled for
// whichever event is current.
void GUIStyle::DrawForControl(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID, bool on) const
{
    const InputEvent& event = state.GetCurrentEvent();
    const bool mouseInside = StyleRectContains(rect, Vector2f(event.mousePosition[0], event.mousePosition[1]));
    const int32_t hot = state.GetHotControl();
    bool hover = false;
    if (mouseInside && state.m_ClipState.m_MouseInVisibleArea != 0)
    {
        state.m_CanvasGUIState.m_IsMouseUsed = 1;
        // While one control is held, others do not light up: with control 7 hot, moving over
        // control 9 gives 9 no hover. A hot control of 0 means none is held.
        hover = controlID == hot || hot == 0;
    }
    const bool enabled = state.m_Enabled != 0;
    const bool active = controlID == hot && mouseInside && enabled;
    const bool focus = controlID == state.GetKeyboardControl() && enabled && state.m_HasKeyboardFocus != 0;
    Draw(state, rect, content, hover, active, on, focus);
    if (content.m_Tooltip.length > 0)
    {
        // The held control keeps its tooltip even after the pointer has left its rect.
        if (controlID == hot || (mouseInside && state.m_ClipState.m_MouseInVisibleArea != 0))
            state.SetMouseTooltip(content.m_Tooltip, rect);
        if (focus)
        {
            // The state holds a single heap-allocated copy of the text, so the old one is deleted
            // before the pointer is overwritten.
            ZELKO_DELETE(state.m_KeyboardTooltip, kMemEditorGui);
            state.m_KeyboardTooltip = ZELKO_NEW(UTF16String, kMemEditorGui)(content.m_Tooltip, kMemUTF16String);
        }
    }
}

// ---- cursor, selection and composition ---------------------------------------------------------

// The content rect the cursor and selection bars are placed in; with clipping it is also made the
// shader clip rect (restored by the caller). False when clipping leaves nothing visible.
bool GUIStyle::BeginTextBars(const GUIState& state, const Rectf& rect, bool compositionOrder, Rectf& content) const
{
    content = PaddedRect(*this, rect);
    // With no clipping the shader clip rect stays as it was, and EndTextBars makes the same test
    // so that it restores nothing.
    if (m_TextClipping != 1)
        return true;
    // For composition the rect is clipped first and shifted afterwards, and is not tested for
    // being empty. The other branch shifts first and then clips, so scrolled content can give a
    // different rect in each.
    if (compositionOrder)
    {
        ClipRect(content, state.m_ClipState.m_VisibleRect);
        content.x += m_ContentOffset.x + m_ClipOffset.x;
        content.y += m_ContentOffset.y + m_ClipOffset.y;
    }
    else if (!ClippedContentRect(*this, state, content, content))
        return false;
    SetGUIClipRect(content);
    return true;
}

// Call once after a BeginTextBars that returned true. After false there is nothing to restore,
// which is why callers simply return.
void GUIStyle::EndTextBars(const GUIState& state) const
{
    if (m_TextClipping == 1)
        SetGUIClipRect(state.m_ClipState.m_VisibleRect);
}

// Draws a one unit wide caret if first equals last, otherwise the selection. The two indices may
// come in either order. It does not check for a repaint itself; DrawWithTextSelection has done so
// before calling.
void GUIStyle::DrawSelectionBars(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first,
                                 int32_t last, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (state.m_Enabled == 0)
        return;
    Rectf area;
    if (!BeginTextBars(state, rect, false, area))
        return;
    const float lineHeight = GetLineHeight();
    // Removes the clip offset that GetCursorPixelPosition adds, leaving only the content offset.
    auto position = [&](int32_t index) {
        const Vector2f p = GetCursorPixelPosition(rect, content, index);
        return Vector2f(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y);
    };
    if (first == last)
    {
        // A caret after the last character can land on the right edge, just outside the rect. It
        // is moved back one unit: with the edge at 200, 200 becomes 199.
        Vector2f p = position(first);
        if (first == content.m_Text.length && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        DrawBar(Rectf{p.x, p.y, 1.0f, lineHeight}, Multiply(cursorColor, state.m_Color));
    }
    else
    {
        const ColorRGBAf color = Multiply(selectionColor, state.m_Color);
        const Vector2f a = position(std::min(first, last));
        const Vector2f b = position(std::max(first, last));
        // Both ends on one line need a single bar. The extra unit covers the end position too:
        // from 10 to 40 the bar is 31 wide.
        if (a.y == b.y)
            DrawBar(Rectf{a.x, a.y, b.x - a.x + 1.0f, lineHeight}, color);
        else
        {
            // A selection over several lines takes three bars: the rest of the first line, a
            // full-width block and the start of the last line. With a line height of 16, a.y 0 and
            // b.y 48, they cover 0 to 16, 16 to 48 and 48 to 64. For neighbouring lines the middle
            // block has height 0.
            DrawBar(Rectf{a.x, a.y, area.x + area.width - a.x, lineHeight}, color);
            DrawBar(Rectf{area.x, a.y + lineHeight, area.width, b.y - a.y - lineHeight}, color);
            // An end at the left edge means nothing on that last line is selected, so no sliver is
            // drawn there.
            if (b.x != area.x)
                DrawBar(Rectf{area.x, b.y, b.x - area.x + 1.0f, lineHeight}, color);
        }
    }
    EndTextBars(state);
}

// Underlines the text between the two indices, in either order, in the colour of the chosen state.
// The half-alpha rule is not needed, since a disabled GUI has already returned.
void GUIStyle::DrawComposition(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first,
                               int32_t last, const GUIStyleState& chosen) const
{
    if (state.m_Enabled == 0)
        return;
    Rectf area;
    if (!BeginTextBars(state, rect, true, area))
        return;
    const float lineHeight = GetLineHeight();
    const ColorRGBAf color = Multiply(Multiply(chosen.m_TextColor, state.m_Color), state.m_ContentColor);
    // The line is 3 percent of the line height but at least 1 thick, and its lower edge sits at 95
    // percent. A line height of 16 gives thickness 1 at offset 14.2; 100 gives 3 at 92.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    const float offset = 0.95f * lineHeight - thickness;
    Vector2f a = GetCursorPixelPosition(rect, content, std::min(first, last));
    Vector2f b = GetCursorPixelPosition(rect, content, std::max(first, last));
    a = Vector2f(a.x - m_ClipOffset.x, a.y - m_ClipOffset.y);
    b = Vector2f(b.x - m_ClipOffset.x, b.y - m_ClipOffset.y);
    float x = a.x;
    // Each wrapped line is underlined to the content's right edge; a line height of 0 would never
    // reach the last line.
    const float step = std::ceil(lineHeight);
    // The 0.01 tolerance keeps a tiny rounding difference from counting as another line. With a
    // step of 16, a.y 0 and b.y 32, two lines are underlined to the right edge here, and the last
    // one up to b.x below the loop.
    while (step > 0.0f && a.y < b.y - 0.01f)
    {
        DrawBar(Rectf{x, a.y + offset, area.x + area.width - x + 1.0f, thickness}, color);
        // Only the first line starts at the composition's beginning; later ones start at the
        // content's left edge.
        x = area.x;
        a.y += step;
    }
    DrawBar(Rectf{x, a.y + offset, b.x - x + 1.0f, thickness}, color);
    EndTextBars(state);
}

// Draws just the caret, at the clip rect currently in force. It uses the rect as given, without
// applying the fixed size or pixel alignment.
void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                          const ColorRGBAf& cursorColor) const
{
    if (!IsRepaint(state) || state.m_Enabled == 0)
        return;
    const Vector2f p = GetCursorPixelPosition(rect, content, index);
    DrawBar(Rectf{p.x - m_ClipOffset.x, p.y - m_ClipOffset.y, 1.0f, GetLineHeight()}, Multiply(cursorColor, state.m_Color));
}

// Draws a text field in layers: background, then bars, then content, so the text lies on top of
// the selection. Bars appear only with keyboard focus.
void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                     int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (!IsRepaint(state))
        return;
    const Rectf r = AlignGUIRectToPixels(FixedRect(*this, rect));
    const GUIStyleState& chosen = ChooseStateRecord(state, isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, chosen);
    if (hasKeyboardFocus)
    {
        int32_t cursor = firstSelectedCharacter;
        if (drawSelectionAsComposition)
        {
            DrawComposition(state, r, content, firstSelectedCharacter, lastSelectedCharacter, chosen);
            // Setting both ends to the last index makes DrawSelectionBars draw a caret there, so a
            // composition gets its underline and no selection block.
            cursor = lastSelectedCharacter;
        }
        DrawSelectionBars(state, r, content, cursor, lastSelectedCharacter, cursorColor, selectionColor);
    }
    DrawContent(state, r, content, chosen);
}
