#include "Modules/IMGUI/Tests/GUIDrawRecords.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

std::vector<GUIDrawRecord> ReadGUIDrawRecords(const RecordingGfxDevice& device)
{
    std::vector<GUIDrawRecord> records;
    for (const RecordedDraw& draw : device.GetDraws())
    {
        if (draw.stride != sizeof(GUITextureVertex) || draw.vertexCount == 0)
            continue;
        std::vector<GUITextureVertex> vertices(draw.vertexCount);
        std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(GUITextureVertex));
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        float u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
        for (const GUITextureVertex& v : vertices)
        {
            float px = v.x, py = v.y;
            if (draw.viewport.width > 0 && draw.viewport.height > 0)
            {
                const Vector4f clip = draw.projection.MultiplyVector4(Vector4f(v.x, v.y, v.z, 1.0f));
                const float w = clip.w != 0.0f ? clip.w : 1.0f;
                px = float(draw.viewport.x) + (clip.x / w + 1.0f) * 0.5f * float(draw.viewport.width);
                py = (1.0f - clip.y / w) * 0.5f * float(draw.viewport.height);
            }
            x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
            u0 = std::min(u0, v.u), v0 = std::min(v0, v.v), u1 = std::max(u1, v.u), v1 = std::max(v1, v.v);
        }
        GUIDrawRecord record;
        record.textureInstanceID = draw.mainTexInstanceID;
        record.pixelRect = Rectf{x0, y0, x1 - x0, y1 - y0};
        record.uvRect = Rectf{u0, v0, u1 - u0, v1 - v0};
        record.color = vertices[0].color;
        const Matrix4x4f& m = draw.guiClipMatrix;
        const float sx = m.Get(0, 0), sy = m.Get(1, 1);
        record.clipRect = Rectf{(0.0625f - m.Get(0, 3)) / sx, (0.0625f - m.Get(1, 3)) / sy, 0.875f / sx, 0.875f / sy};
        record.vertexCount = draw.vertexCount;
        record.indexCount = draw.indexCount;
        record.materialName = draw.materialName;
        record.passIndex = draw.passIndex;
        records.push_back(record);
    }
    return records;
}
