#pragma once
// The corner packer of dynamic-font textures, exposed for its tests. Main thread.
#include "Modules/TextRendering/Public/FontImpl.h"

namespace TextRendering
{
// Inside the block and clear of every used rectangle.
bool RectFits(const FontCore& core, const IntRect& rect);
// An empty block: one free position (0, 0), current.
void ResetPacking(FontCore& core);
// Doubles the narrower side (height first when square); the block size follows the largest glyph.
void GrowTexture(FontCore& core, int largestPixels);
// Rasterizes and places one glyph; false when no block has room.
bool PlaceGlyph(FontCore& core, uint32_t code, int size, int style, float scale, bool& wroteCPUImage);
}
