#pragma once
// Fonts for the text-rendering tests: a static font with a known character table and the dynamic
// font over the fonts package's sans-serif face, plus UTF-16 helpers.
#include <string>
#include <vector>
#include "Modules/TextRendering/Public/Font.h"

class Texture2D;

namespace TextRenderingTests
{
std::vector<uint16_t> U16(const std::string& ascii);

// m_FontSize 10, ascent 8, descent -2, line spacing 12. Codes 33-126: quad (0, 8, 5, -10),
// advance 6, uv (code / 128, 0.5, 0.25, 0.25); 'W' advances 8; space advances 4.
TextRendering::Font* MakeStaticFont();
// The bytes of LiberationSans-Regular, empty when the fonts package is missing.
const std::vector<uint8_t>& SansFaceBytes();
// A dynamic font over those bytes at size 16 named "Arial" with its own Alpha8 texture, after load.
TextRendering::Font* MakeDynamicFont(Texture2D*& texture, int fontSize = 16);
void DestroyFont(TextRendering::Font* font);
}
