#pragma once
// Reads a recording device's GUI draws back as "this texture (or this text) was drawn at this
// rect": one record per dynamic-buffer draw in the GUI vertex format (textured quads, nine-slice
// grids, text meshes), with the pixel rect of its vertices through the world, view and projection
// matrices and the viewport it was drawn under (pixels from the top left; the vertex positions
// as they are when no viewport was set), its UV rect, its first vertex colour and the clip rect
// its clip-texture matrix stands for. A text draw is matched to the cached text layout whose mesh
// it drew: its record carries that text and the pixel position of the layout's origin.
//
// A screen test checks "this button with this content was drawn in this rect" with
// ReadGUIStyleDraws: each style draw with a background is one entry with the background's texture
// and rect (overflow included) and the text drawn over it; FindGUIStyleDraw finds one by text.
#include <string>
#include <vector>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class RecordingGfxDevice;

struct GUIDrawRecord
{
    int32_t textureID;
    Rectf pixelRect;
    Rectf uvRect;
    ColorRGBA32 color;
    Rectf clipRect;
    uint32_t vertexCount;
    uint32_t indexCount;
    std::string materialName;
    int passIndex;
    // Text draws only: the laid-out text as UTF-8 (empty for other draws) and where its layout's
    // (0, 0) landed in pixels.
    bool isText;
    std::string text;
    Vector2f textOrigin;
};

std::vector<GUIDrawRecord> ReadGUIDrawRecords(const RecordingGfxDevice& device);

// The first text draw of that text, or null.
const GUIDrawRecord* FindGUITextDraw(const std::vector<GUIDrawRecord>& records, const std::string& text);
// The first draw of that texture (by instance ID), or null.
const GUIDrawRecord* FindGUITextureDraw(const std::vector<GUIDrawRecord>& records, int32_t textureID);
// The texts drawn, in draw order (one entry per pass drawn).
std::vector<std::string> GUIDrawnTexts(const std::vector<GUIDrawRecord>& records);

// One style draw as the device saw it: its background (texture 0 and an empty rect when the
// chosen state had none) and the text drawn with it ("" when none).
struct GUIStyleDrawRecord
{
    int32_t backgroundTexture;
    Rectf rect;
    std::string text;
    Vector2f textOrigin;
    // The text mesh's pixel rect (the glyph quads' extent).
    Rectf textRect;
};
// Pairs each non-text draw with the text draw that follows it; a text draw without a preceding
// background is an entry of its own.
std::vector<GUIStyleDrawRecord> ReadGUIStyleDraws(const std::vector<GUIDrawRecord>& records);
// The first style draw showing that text, or null.
const GUIStyleDrawRecord* FindGUIStyleDraw(const std::vector<GUIStyleDrawRecord>& draws, const std::string& text);
