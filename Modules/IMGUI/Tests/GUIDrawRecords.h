#pragma once
// Reads a recording device's GUI draws back as "this texture was drawn at this rect": one record
// per dynamic-buffer draw in the GUI vertex format, with the pixel rect of its vertices through
// the projection and viewport it was drawn under (pixels from the top left; the vertex positions
// as they are when no viewport was set), its UV rect, its first vertex colour and the clip rect
// its clip-texture matrix stands for.
#include <string>
#include <vector>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class RecordingGfxDevice;

struct GUIDrawRecord
{
    int32_t textureInstanceID;
    Rectf pixelRect;
    Rectf uvRect;
    ColorRGBA32 color;
    Rectf clipRect;
    uint32_t vertexCount;
    uint32_t indexCount;
    std::string materialName;
    int passIndex;
};

std::vector<GUIDrawRecord> ReadGUIDrawRecords(const RecordingGfxDevice& device);
