#pragma once
// The text-rendering module's published interface: text meshes for the GUI, cursor placement and
// the cache flush. Reached through GetTextRenderingInterface, null while the module is stopped.
// Main thread.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class UTF16String;

namespace TextRendering
{
class Font;
class TextMeshGenerator;

class ITextRendering
{
public:
    virtual TextMeshGenerator* GetTextMeshGenerator(const UTF16String& text, Font* font, int anchor, int alignment, bool richText, bool pixelCorrect,
                                                    ColorRGBA32 colour, int fontSize, int fontStyle, int lifetime, float wrapWidth,
                                                    float tabSize, float lineSpacing, float pixelsPerPoint) = 0;
    virtual Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int index) = 0;
    virtual int GetCursorIndex(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) = 0;
    virtual void FlushTextMeshGenerators() = 0;
    virtual int GetCharacterIndexAtWidth(Font& font, const UTF16String& text, int size, int style, float width) = 0;

protected:
    ~ITextRendering() = default;
};
}
