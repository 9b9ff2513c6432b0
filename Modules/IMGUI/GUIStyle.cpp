#include "Modules/IMGUI/GUIStyle.h"
#include <algorithm>
#include <cmath>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/UnicodeConversion.h"

namespace
{
struct GUIDrawList
{
    dynamic_array<GUIDrawCommand> commands{kMemEditorGui};
};
LazyStaticObject<GUIDrawList> s_DrawList(kMemEditorGui, "IMGUI", "GUIDrawList", false);

struct GUIStyleGlobals
{
    int32_t defaultFont = 0;
};
LazyStaticObject<GUIStyleGlobals> s_Globals(kMemEditorGui, "IMGUI", "GUIStyleGlobals", false);

// The size the text measure gives a font without glyph data.
constexpr float kDefaultFontSize = 13.0f;
constexpr float kMaxFontSize = 500.0f;

float FontSizeOf(const GUIStyle& style)
{
    return style.m_FontSize > 0 ? std::min(float(style.m_FontSize), kMaxFontSize) : kDefaultFontSize;
}

float AdvanceOf(const GUIStyle& style)
{
    return FontSizeOf(style) * 0.5f;
}

// Calls line(start, end) for each line of the text: broken at line feeds and, when wrapWidth is
// above 0, before the word that would pass it (a word wider than the line is cut where it passes).
template<class LineFunction>
void ForEachTextLine(const UTF16String& text, float advance, float wrapWidth, LineFunction line)
{
    const int32_t length = text.length;
    const int32_t perLine = wrapWidth > 0.0f ? std::max<int32_t>(1, int32_t(std::floor(wrapWidth / advance))) : INT32_MAX;
    int32_t start = 0;
    while (true)
    {
        int32_t end = start;
        int32_t lastSpace = -1;
        while (end < length && text.data[end] != '\n' && end - start < perLine)
        {
            if (text.data[end] == ' ')
                lastSpace = end;
            ++end;
        }
        const bool full = end < length && text.data[end] != '\n';
        if (full && text.data[end] == ' ')
            ++end;
        else if (full && lastSpace > start)
            end = lastSpace + 1;
        line(start, end);
        if (end >= length)
            return;
        if (text.data[end] != '\n')
            start = end;
        else if ((start = end + 1) == length)
        {
            line(start, start);
            return;
        }
    }
}

Vector2f ImageSizeOf(const GUIContent& content)
{
    if (content.m_Image == 0)
        return Vector2f(0, 0);
    Texture* texture = dynamic_pptr_cast<Texture>(Object::IDToPointer(content.m_Image));
    return texture != nullptr ? Vector2f(float(texture->GetWidth()), float(texture->GetHeight())) : Vector2f(0, 0);
}

Rectf PaddedRect(const GUIStyle& style, const Rectf& rect)
{
    return Rectf{rect.x + float(style.m_Padding.m_Left), rect.y + float(style.m_Padding.m_Top),
                 rect.width - float(style.m_Padding.m_Left + style.m_Padding.m_Right),
                 rect.height - float(style.m_Padding.m_Top + style.m_Padding.m_Bottom)};
}

float PaddingWidth(const GUIStyle& style) { return float(style.m_Padding.m_Left + style.m_Padding.m_Right); }
float PaddingHeight(const GUIStyle& style) { return float(style.m_Padding.m_Top + style.m_Padding.m_Bottom); }

core::string ToUTF8(const UTF16String& text)
{
    core::string result;
    if (text.length <= 0)
        return result;
    result.resize(size_t(text.length) * 4);
    size_t written = 0;
    UTF16ToUTF8(text.data, size_t(text.length), &result[0], &written);
    result.resize(written);
    return result;
}

bool IsRepaint(const GUIState& state)
{
    return state.m_CurrentEvent != nullptr && state.m_CurrentEvent->type == InputEvent::kRepaint;
}

GUIDrawCommand& AppendCommand(GUIState& state, int32_t kind, const GUIStyle* style, const Rectf& rect,
                              const GUIContent& content, uint32_t flags)
{
    dynamic_array<GUIDrawCommand>& commands = s_DrawList.GetOrCreate().commands;
    commands.push_back(GUIDrawCommand());
    GUIDrawCommand& command = commands.back();
    command.kind = kind;
    command.style = style;
    command.rect = rect;
    command.text = ToUTF8(content.m_Text);
    command.image = content.m_Image;
    command.flags = flags;
    command.displayIndex = state.m_DisplayIndex;
    command.firstIndex = 0;
    command.lastIndex = 0;
    command.color = state.m_Color;
    command.backgroundColor = state.m_BackgroundColor;
    command.contentColor = state.m_ContentColor;
    command.cursorColor = ColorRGBAf(0, 0, 0, 0);
    command.selectionColor = ColorRGBAf(0, 0, 0, 0);
    command.sourceRect = Rectf{0, 0, 0, 0};
    command.material = 0;
    return command;
}

uint32_t StateFlags(bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    uint32_t flags = 0;
    if (isHover)
        flags |= GUIDrawCommand::kHover;
    if (isActive)
        flags |= GUIDrawCommand::kActive;
    if (on)
        flags |= GUIDrawCommand::kOn;
    if (hasKeyboardFocus)
        flags |= GUIDrawCommand::kKeyboardFocus;
    return flags;
}

Rectf FixedRect(const GUIStyle& style, const Rectf& rect)
{
    Rectf result = rect;
    if (style.m_FixedWidth != 0.0f)
        result.width = style.m_FixedWidth;
    if (style.m_FixedHeight != 0.0f)
        result.height = style.m_FixedHeight;
    return result;
}

bool Contains(const Rectf& rect, const Vector2f& point)
{
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}
}

// ---- the record --------------------------------------------------------------------------------

GUIStyle::GUIStyle()
    : m_Font(0), m_Alignment(0), m_WordWrap(0), m_RichText(1), m_TextClipping(1), m_ImagePosition(kImageLeft),
      m_ContentOffset(0, 0), m_ClipOffset(0, 0), m_FixedWidth(0), m_FixedHeight(0), m_FontSize(0), m_FontStyle(0),
      m_StretchWidth(1), m_StretchHeight(0)
{
}

GUIStyleState* GUIStyle::GetStyleState(int index)
{
    GUIStyleState* states[kGUIStyleStateCount] = {&m_Normal, &m_Hover, &m_Active, &m_Focused,
                                                   &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    return index >= 0 && index < kGUIStyleStateCount ? states[index] : nullptr;
}

RectOffset* GUIStyle::GetRectOffset(int index)
{
    RectOffset* offsets[kGUIStyleOffsetCount] = {&m_Border, &m_Margin, &m_Padding, &m_Overflow};
    return index >= 0 && index < kGUIStyleOffsetCount ? offsets[index] : nullptr;
}

void GUIStyle::SetDefaultFont(Object* font)
{
    SetDefaultFontInstanceID(font != nullptr ? font->GetInstanceID() : 0);
}

void GUIStyle::SetDefaultFontInstanceID(int32_t instanceID)
{
    s_Globals.GetOrCreate().defaultFont = instanceID;
}

int32_t GUIStyle::GetDefaultFontInstanceID()
{
    const GUIStyleGlobals* globals = s_Globals.Get();
    return globals != nullptr ? globals->defaultFont : 0;
}

// ---- the text measure --------------------------------------------------------------------------

float GetGUIStyleFontLineHeight(const GUIStyle& style)
{
    return FontSizeOf(style);
}

Vector2f MeasureGUIStyleText(const GUIStyle& style, const UTF16String& text, float wrapWidth)
{
    const float advance = AdvanceOf(style);
    int32_t widest = 0;
    int32_t lines = 0;
    ForEachTextLine(text, advance, wrapWidth, [&](int32_t start, int32_t end) {
        int32_t count = end - start;
        // A line broken at a space does not count the space.
        if (count > 0 && text.data[end - 1] == ' ' && end < text.length)
            --count;
        widest = std::max(widest, count);
        ++lines;
    });
    return Vector2f(float(widest) * advance, float(lines) * GetGUIStyleFontLineHeight(style));
}

// ---- measuring ---------------------------------------------------------------------------------

float GUIStyle::GetLineHeight() const
{
    return GetGUIStyleFontLineHeight(*this);
}

Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    return CalcSizeWithConstraints(content, Vector2f(0, 0));
}

Vector2f GUIStyle::CalcSizeWithConstraints(const GUIContent& content, const Vector2f& maximum) const
{
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    const bool hasText = content.m_Text.length > 0 && m_ImagePosition != kImageOnly;
    const Vector2f text = hasText ? MeasureGUIStyleText(*this, content.m_Text, 0.0f) : Vector2f(0, 0);
    Vector2f image = m_ImagePosition != kTextOnly ? ImageSizeOf(content) : Vector2f(0, 0);
    const float mw = maximum.x, mh = maximum.y;
    Vector2f size(0, 0);
    switch (m_ImagePosition)
    {
        case kImageLeft:
            if (image.x > 0.0f)
            {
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
    if (m_ImagePosition != kImageOnly && content.m_Image == 0 && content.m_Text.length == 0)
        size.y = GetLineHeight();
    size.x = m_FixedWidth != 0.0f ? m_FixedWidth : size.x + PaddingWidth(*this);
    size.y = m_FixedHeight != 0.0f ? m_FixedHeight : size.y + PaddingHeight(*this);
    return size;
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    const float wrapWidth = m_WordWrap != 0 ? std::max(0.0f, width - PaddingWidth(*this)) : 0.0f;
    const float th = m_ImagePosition != kImageOnly && content.m_Text.length > 0
                         ? MeasureGUIStyleText(*this, content.m_Text, wrapWidth).y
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

Vector2f GUIStyle::CalcMinMaxWidth(const GUIContent& content) const
{
    if (m_FixedWidth != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedWidth);
    float maxWidth = content.m_Text.length > 0 ? MeasureGUIStyleText(*this, content.m_Text, 0.0f).x : 0.0f;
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

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index) const
{
    const Rectf padded = PaddedRect(*this, rect);
    const float advance = AdvanceOf(*this);
    const float lineHeight = GetLineHeight();
    const int32_t target = std::clamp(index, 0, content.m_Text.length);
    Vector2f position(padded.x, padded.y);
    int32_t line = 0;
    bool found = false;
    ForEachTextLine(content.m_Text, advance, m_WordWrap != 0 ? padded.width : 0.0f, [&](int32_t start, int32_t end) {
        if (!found && target >= start && (target < end || end >= content.m_Text.length || target == end))
        {
            position = Vector2f(padded.x + float(target - start) * advance, padded.y + float(line) * lineHeight);
            found = target < end || end >= content.m_Text.length;
        }
        ++line;
    });
    return Vector2f(position.x + m_ContentOffset.x + m_ClipOffset.x, position.y + m_ContentOffset.y + m_ClipOffset.y);
}

int32_t GUIStyle::GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const
{
    const Rectf padded = PaddedRect(*this, rect);
    const float advance = AdvanceOf(*this);
    const float lineHeight = GetLineHeight();
    const float x = point.x - m_ContentOffset.x - m_ClipOffset.x - padded.x;
    const float y = point.y - m_ContentOffset.y - m_ClipOffset.y - padded.y;
    const int32_t wantedLine = y <= 0.0f ? 0 : int32_t(std::floor(y / lineHeight));
    int32_t line = 0;
    int32_t result = 0;
    bool done = false;
    ForEachTextLine(content.m_Text, advance, m_WordWrap != 0 ? padded.width : 0.0f, [&](int32_t start, int32_t end) {
        if (done)
            return;
        const int32_t column = x <= 0.0f ? 0 : int32_t(std::floor(x / advance + 0.5f));
        // A line wrapped inside the text hands its end to the next line; a line feed and the
        // text's end are positions of their own line.
        const bool wrapped = end < content.m_Text.length && content.m_Text.data[end] != '\n';
        const int32_t last = wrapped ? std::max(start, end - 1) : end;
        result = std::min(start + column, last);
        if (line == wantedLine)
            done = true;
        ++line;
    });
    return result;
}

// ---- drawing -----------------------------------------------------------------------------------

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive,
                    bool on, bool hasKeyboardFocus) const
{
    if (!IsRepaint(state))
        return;
    const bool hover = isHover && state.m_GlobalState->m_HoverAllowed != 0;
    AppendCommand(state, GUIDrawCommand::kStyle, this, FixedRect(*this, rect), content,
                  StateFlags(hover, isActive, on, hasKeyboardFocus));
}

void GUIStyle::DrawForControl(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID, bool on) const
{
    const InputEvent& event = state.GetCurrentEvent();
    const bool mouseInside = Contains(rect, Vector2f(event.mousePosition[0], event.mousePosition[1]));
    const int32_t hot = state.GetHotControl();
    bool hover = false;
    if (mouseInside && state.m_ClipState.m_MouseInVisibleArea != 0)
    {
        state.m_CanvasGUIState.m_IsMouseUsed = 1;
        hover = controlID == hot || hot == 0;
    }
    const bool enabled = state.m_Enabled != 0;
    const bool active = controlID == hot && mouseInside && enabled;
    const bool focus = controlID == state.GetKeyboardControl() && enabled && state.m_HasKeyboardFocus != 0;
    Draw(state, rect, content, hover, active, on, focus);
    if (content.m_Tooltip.length > 0)
    {
        if (controlID == hot || (mouseInside && state.m_ClipState.m_MouseInVisibleArea != 0))
            state.SetMouseTooltip(content.m_Tooltip, rect);
        if (focus)
        {
            ZELKO_DELETE(state.m_KeyboardTooltip, kMemEditorGui);
            state.m_KeyboardTooltip = ZELKO_NEW(UTF16String, kMemEditorGui)(content.m_Tooltip, kMemUTF16String);
        }
    }
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                          const ColorRGBAf& cursorColor) const
{
    if (!IsRepaint(state) || state.m_Enabled == 0)
        return;
    GUIDrawCommand& command = AppendCommand(state, GUIDrawCommand::kCursor, this, rect, content, 0);
    command.firstIndex = command.lastIndex = index;
    command.cursorColor = cursorColor;
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                     int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (!IsRepaint(state))
        return;
    uint32_t flags = StateFlags(isHover, isActive, on, hasKeyboardFocus);
    if (drawSelectionAsComposition)
        flags |= GUIDrawCommand::kComposition;
    GUIDrawCommand& command =
        AppendCommand(state, GUIDrawCommand::kTextSelection, this, FixedRect(*this, rect), content, flags);
    command.firstIndex = firstSelectedCharacter;
    command.lastIndex = lastSelectedCharacter;
    command.cursorColor = cursorColor;
    command.selectionColor = selectionColor;
}

// ---- the draw list -----------------------------------------------------------------------------

void AppendGUITextureCommand(GUIState& state, const Rectf& rect, int32_t texture, const Rectf& sourceRect,
                             const ColorRGBAf& color, int32_t material)
{
    GUIDrawCommand& command = AppendCommand(state, GUIDrawCommand::kTexture, nullptr, rect, GUIContent(), 0);
    command.image = texture;
    command.sourceRect = sourceRect;
    command.color = color;
    command.material = material;
}

const dynamic_array<GUIDrawCommand>& GetGUIDrawList()
{
    return s_DrawList.GetOrCreate().commands;
}

void ClearGUIDrawList()
{
    if (GUIDrawList* list = s_DrawList.Get())
        list->commands.clear();
}
