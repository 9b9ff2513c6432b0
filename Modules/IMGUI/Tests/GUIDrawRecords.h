#pragma once
// Reads a recording device's GUI draws back as "this texture (or this text) was drawn at this
// rect": one record per dynamic-buffer draw in the GUI vertex format (textured quads, nine-slice
// grids, text meshes), with the pixel rect of its vertices through the world, view and projection
// matrices and the viewport it was drawn under (pixels from the top left; the vertex positions
// as they are when no viewport was set), its UV rect, its first vertex colour and the clip rect
// its clip-texture matrix stands for. A text draw is matched to the cached text layout whose mesh
// it drew: its record carries that text and the pixel position of the layout's origin.
//
// Which screen drew what: a GUIDrawTagLog set up before the frame notes the GUI's draw tags
// (Modules/IMGUI/GUIDrawTags.h) against the device's draw count, and ReadGUIDrawRecords given it
// tags each record with the behaviour whose GUI code drew it and each style text with the
// content rect it was laid out in.
//
// A screen test checks "this button with this content was drawn in this rect" with
// ReadGUIStyleDraws: each style draw with a background is one entry with the background's texture
// and rect (overflow included) and the text drawn over it; FindGUIStyleDraw finds one by text.
#include <string>
#include <vector>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Modules/IMGUI/GUIDrawTags.h"

class RecordingGfxDevice;

struct GUIDrawRecord
{
    int32_t textureID;
    Rectf pixelRect;
    Rectf uvRect;
    ColorRGBA32 color;
    Rectf clipRect;
    // That clip rect in pixels, as pixelRect is.
    Rectf pixelClipRect;
    uint32_t vertexCount;
    uint32_t indexCount;
    std::string materialName;
    int passIndex;
    // Text draws only: the laid-out text as UTF-8 (empty for other draws) and where its layout's
    // (0, 0) landed in pixels.
    bool isText;
    std::string text;
    Vector2f textOrigin;
    // With a tag log: the instance ID of the behaviour that drew it (0 outside any GUI code).
    int32_t drawerInstanceID = 0;
    // With a tag log, a style's text draws: the content rect the style laid the text out in, in
    // the units of the text's layout (its clip area's coordinates).
    bool hasStyleTextRect = false;
    Rectf styleTextRect = {0, 0, 0, 0};
    // Text draws: the layout's font (instance ID), size, style, pixels per point and wrap width.
    int32_t fontInstanceID = 0;
    int fontSize = 0;
    int fontStyle = 0;
    float pixelsPerPoint = 1.0f;
    float wrapWidth = 0.0f;
    // Text draws: the layout's own bounds (its lines' extent, in layout units).
    Rectf layoutBounds = {0, 0, 0, 0};
};

// Notes every change of the GUI's draw tag with the number of draws the device held then, from
// its construction to its end (one log at a time). Clear it with the device's records.
class GUIDrawTagLog
{
public:
    explicit GUIDrawTagLog(const RecordingGfxDevice& device);
    ~GUIDrawTagLog();
    GUIDrawTagLog(const GUIDrawTagLog&) = delete;
    GUIDrawTagLog& operator=(const GUIDrawTagLog&) = delete;

    void Clear() { m_Changes.clear(); }
    // The tag in force when the device's draw of that index was made.
    GUIDrawTag TagOfDraw(size_t drawIndex) const;

private:
    static void Observe(const GUIDrawTag& tag, void* log);
    const RecordingGfxDevice& m_Device;
    std::vector<std::pair<size_t, GUIDrawTag>> m_Changes;
};

std::vector<GUIDrawRecord> ReadGUIDrawRecords(const RecordingGfxDevice& device, const GUIDrawTagLog* tags = nullptr);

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
