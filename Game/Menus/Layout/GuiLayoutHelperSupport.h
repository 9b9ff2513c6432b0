#pragma once
// The custom styles every skin of the game lists, and the lookup of one in the current skin.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct GUIStyle;
}

// The custom styles every skin of the game lists, in the skins' order (Assets/Content/Skins).
enum class SkinStyle : int32_t
{
    Backdrop = 0,
    Panel = 1,
    Value = 2,
    Message = 3,
    Cost = 4,
    Score = 5,
    HudButton = 6,
    Notice = 7,
    Small = 8,
    Status = 9,
    DisabledButton = 10,
    Title = 11,
    CardTitle = 12,
    Caption = 13,
    NewRecord = 14,
    Choice = 15,
    MenuEntry = 16,
    MenuHighlight = 17,
    Name = 18,
};

// The characters a number can show: its digits and sign.
constexpr const char* kNumberGlyphs = "-0123456789";

// Lays the characters out once in the style, so that a dynamic font holds their glyphs before a
// value first shows one of them. A glyph rasterized mid-level is written into the font's texture
// while the frames in flight still read it, and the device waits for them: one long frame each
// time. Call it where the style is drawn from (inside OnGUI, after the screen set its skin): a
// style without a font of its own takes the skin's. Texts already in the font cost one lookup.
void RequestStyleGlyphs(ZelkoEngine::GUIStyle* style, const char* characters);

// Custom style i of the current GUI skin; an index past the skin's list raises
// IndexOutOfRangeException, no skin or list NullReferenceException.
ZelkoEngine::GUIStyle* CustomStyleOf(int32_t index);
inline ZelkoEngine::GUIStyle* CustomStyleOf(SkinStyle style) { return CustomStyleOf(static_cast<int32_t>(style)); }
