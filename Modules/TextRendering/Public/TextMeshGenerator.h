#pragma once
// Turns one string in one font with one set of layout settings into a mesh of glyph quads (four
// vertices per character position, up to eight submeshes), the text's bounds and the cursor
// position of every character. Generators are cached by their full request and owned by the
// cache; callers draw and read them but never free them. Main thread, no locks.
#include <cstdint>
#include <vector>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Mesh;
class MeshVertexFormat;

namespace TextRendering
{
class Font;

class TextMeshGenerator
{
public:
    ~TextMeshGenerator();

    // Where layout-space (0, 0) goes inside a caller's rectangle, by anchor.
    Vector2f GetRawTextOffset(const Rectf& rect) const;
    // The same, rounded to whole pixels when pixelCorrect.
    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndex(const Rectf& rect, const Vector2f& point) const;

    Mesh* GetMesh() const { return mesh; }
    const Rectf& GetBounds() const { return bounds; }
    const std::vector<Vector2f>& GetCursorPositions() const { return cursorPositions; }

    // Lays the text out into the mesh.
    void Generate();

    Mesh* mesh = nullptr;
    int32_t meshID = 0;
    int32_t font = 0;
    Rectf bounds = {0, 0, 0, 0};
    int anchor = 0;
    bool pixelCorrect = false;
    float wrapWidth = 0.0f;
    int alignment = 0;
    float lineSpacing = 1.0f;
    float tabSize = 0.0f;
    bool richText = false;
    int fontSize = 0;
    float pixelsPerPoint = 1.0f;
    int fontStyle = 0;
    ColorRGBA32 colour;
    std::vector<uint16_t> text;
    std::vector<Vector2f> cursorPositions;
    int lastUsedFrame = 0;
    int lifetime = 0;
};

// The cached generator of this request, or a new one. A null font means the default font; null
// when there is none.
TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int length, Font* font, int anchor, int alignment, bool richText, bool pixelCorrect,
                                        ColorRGBA32 colour, int fontSize, int fontStyle, int lifetime, float wrapWidth, float tabSize,
                                        float lineSpacing, float pixelsPerPoint);
// Destroys the generators unused for more than their lifetime in frames.
void CollectUnusedTextMeshGenerators();
// Destroys every generator.
void FlushTextMeshGenerators();
size_t GetTextMeshGeneratorCount();
// The cached generators, oldest first.
const std::vector<TextMeshGenerator*>& GetCachedTextMeshGenerators();
// The shared vertex format of generator meshes (position, colour, UV0).
MeshVertexFormat* GetTextMeshVertexFormat();
}
