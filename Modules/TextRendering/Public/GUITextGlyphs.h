#pragma once
// Asks the font a GUI text draws with for glyphs ahead of the text that shows them, for code that
// holds only the text's native object and keeps the engine's headers out (the game's scripts). A
// dynamic font then rasterizes them now rather than in the frame where they first show. Main thread.
#include <cstdint>

namespace TextRendering
{
// True when the font holds every glyph of the codes at the text's size and style; false without a
// text or a font.
bool RequestGUITextGlyphs(void* nativeGUIText, const uint16_t* codes, int count);
}
