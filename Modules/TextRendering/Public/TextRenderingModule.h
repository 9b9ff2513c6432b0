#pragma once
// The text-rendering module: publishes the text-rendering interface from start to stop and wires
// the generator cache into the engine's frame, scene loads and device callbacks. Also the
// ordered list of system font families dynamic fonts fall back to. Main thread.
#include <vector>
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Utilities/CoreString.h"

namespace TextRendering
{
class TextRenderingModule : public ITextRendering
{
public:
    TextMeshGenerator* GetTextMeshGenerator(const UTF16String& text, Font* font, int anchor, int alignment, bool richText, bool pixelCorrect,
                                            ColorRGBA32 colour, int fontSize, int fontStyle, int lifetime, float wrapWidth, float tabSize,
                                            float lineSpacing, float pixelsPerPoint) override;
    Vector2f GetCursorPosition(TextMeshGenerator& generator, const Rectf& rect, int index) override;
    int GetCursorIndex(TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) override;
    void FlushTextMeshGenerators() override;
    int GetCharacterIndexAtWidth(Font& font, const UTF16String& text, int size, int style, float width) override;
};

// The module's start and stop, as the module registry runs them.
void StartTextRenderingModule();
void StopTextRenderingModule();

// "Arial" and the other cross-platform names, the platform's names, then "LastResort"; built on
// first use.
const std::vector<core::string>& GetOSFallbackFonts();
void CreateOSFallbackFontList();
void DestroyOSFallbackFontList();
}

void RegisterTextRenderingModule();
