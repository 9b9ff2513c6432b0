#pragma once
// FreeType faces of dynamic fonts: the process's library, the registry of system font files, each
// font's face cache, the search for a face that has a character and glyph rasterization.
// Main thread; nothing here is locked.
#include <cstdint>
#include <map>
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/CoreString.h"

namespace TextRendering
{
struct FontCore;
class Font;

// Family compared byte by byte (a shorter prefix first), then style bits.
struct FontFaceKey
{
    core::string family;
    int style;
    bool operator<(const FontFaceKey& o) const
    {
        const int c = family.compare(o.family);
        return c != 0 ? c < 0 : style < o.style;
    }
};

// Opened faces by key; a null face is a key that was tried and gave none. Closes its faces.
struct FontFaceCache
{
    std::map<FontFaceKey, void*> faces;
};
FontFaceCache* CreateFontFaceCache();
void DestroyFontFaceCache(FontFaceCache* cache);

void StartFreeType();
void StopFreeType();
bool IsFreeTypeStarted();

// One rasterized glyph; pixels (8-bit coverage, pitch bytes a row) stay valid until the next
// rasterization. Pixels are null for a glyph without an image.
struct RasterizedGlyph
{
    const uint8_t* pixels = nullptr;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    Rectf vert = {0, 0, 0, 0};
    float advance = 0.0f;
};
// False, outputs untouched, when no face has the code or FreeType fails.
bool RasterizeGlyph(FontCore& core, uint32_t code, int size, float scale, int style, RasterizedGlyph& out);
// The FreeType load flags of a rendering mode 0-3 (others log an error and use mode 0's).
int32_t GetFreeTypeLoadFlags(int renderingMode);

// Face lookups, exposed for the tests of the search order.
void* GetFace(FontCore& core, const FontFaceKey& key);
void* FindFaceForCharacter(FontCore& core, int style, uint32_t code);
// The transform FreeType is given last (xx, xy, yx, yy in 16.16) and the last character height
// asked for (26.6).
void GetLastFreeTypeTransform(long matrix[4], long& charHeight);
}
