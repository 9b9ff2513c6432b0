/*
 * Turns the raw vertices and matrices of recorded draws back into rects, texts and owners that a
 * test can compare. While the GUI draws, GUIDrawTagLog stores each tag change beside the current
 * draw count. Afterwards ReadGUIDrawRecords picks out the draws in the GUI vertex format, projects
 * them to pixels and recognises text by comparing vertices with the cached text layouts, so it has
 * to run while those layouts are still cached. The find and pairing functions work on its result
 * alone, and the pointers they return point into the vector they were given.
 */
#include "Modules/IMGUI/Tests/GUIDrawRecords.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/UnicodeConversion.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestGeometry.h"

namespace
{
Vector2f ToPixels(const RecordedDraw& draw, const Matrix4x4f& transform, float x, float y, float z)
{
    if (draw.viewport.width <= 0 || draw.viewport.height <= 0)
    {
        const Vector4f p = transform.MultiplyVector4(Vector4f(x, y, z, 1.0f));
        return Vector2f(p.x, p.y);
    }
    Matrix4x4f clipFromLocal;
    MultiplyMatrices4x4(draw.projection, transform, clipFromLocal);
    const Vector4f clip = clipFromLocal.MultiplyVector4(Vector4f(x, y, z, 1.0f));
    // A w of zero is replaced by 1 to keep the division defined.
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    return Vector2f(float(draw.viewport.x) + (clip.x / w + 1.0f) * 0.5f * float(draw.viewport.width),
                    (1.0f - clip.y / w) * 0.5f * float(draw.viewport.height));
}

// The cached layout whose mesh has exactly these vertex positions, or null.
const TextRendering::TextMeshGenerator* FindLayout(const std::vector<GUITextureVertex>& vertices)
{
    for (const TextRendering::TextMeshGenerator* generator : TextRendering::GetCachedTextMeshGenerators())
    {
        const Mesh* mesh = generator->GetMesh();
        // Equal counts are required before comparing, because the loop indexes the mesh arrays by
        // the draw's vertex number.
        if (mesh == nullptr || mesh->GetVertexCount() != vertices.size())
            continue;
        bool same = true;
        // Exact float comparison is meant here: a text draw carries the mesh's own numbers, still
        // untransformed. Only x, y and the UVs count, not z or colour, and the first layout that
        // matches is taken.
        for (size_t i = 0; i < vertices.size() && same; ++i)
            same = MeshPositions(*mesh)[i].x == vertices[i].x && MeshPositions(*mesh)[i].y == vertices[i].y &&
                   MeshUV0(*mesh)[i].x == vertices[i].u && MeshUV0(*mesh)[i].y == vertices[i].v;
        if (same)
            return generator;
    }
    return nullptr;
}

std::string ToUTF8(const std::vector<uint16_t>& text)
{
    // One UTF-16 unit needs at most three bytes in UTF-8, so four per unit is always enough. The
    // string is then cut to the bytes written: a single "é" reserves 4 and keeps 2.
    std::string result(text.size() * 4, '\0');
    size_t written = 0;
    if (!text.empty())
        UTF16ToUTF8(text.data(), text.size(), &result[0], &written);
    result.resize(written);
    return result;
}
}

GUIDrawTagLog::GUIDrawTagLog(const RecordingGfxDevice& device)
    : m_Device(device)
{
    // The observer gets this object's address, so the log must stay where it is for as long as it
    // is registered.
    SetGUIDrawTagObserver(&GUIDrawTagLog::Observe, this);
}

GUIDrawTagLog::~GUIDrawTagLog()
{
    // Unregistering stops later tag changes from calling into a destroyed log.
    SetGUIDrawTagObserver(nullptr, nullptr);
}

void GUIDrawTagLog::Observe(const GUIDrawTag& tag, void* log)
{
    GUIDrawTagLog& self = *static_cast<GUIDrawTagLog*>(log);
    // The number of draws so far is also the index of the next draw, so the tag applies from that
    // index on.
    self.m_Changes.emplace_back(self.m_Device.GetDraws().size(), tag);
}

// With changes noted at counts 0, 2 and 2, draw 1 gets the first tag and draw 2 the third, since
// the later of two changes at one count wins. A draw before any change gets a default tag.
GUIDrawTag GUIDrawTagLog::TagOfDraw(size_t drawIndex) const
{
    // The last change made while the device held no more than drawIndex draws.
    GUIDrawTag tag;
    for (const auto& [drawCount, changed] : m_Changes)
    {
        // Stopping early relies on counts that never decrease, which is why the log has to be
        // cleared whenever the device's draws are.
        if (drawCount > drawIndex)
            break;
        tag = changed;
    }
    return tag;
}

std::vector<GUIDrawRecord> ReadGUIDrawRecords(const RecordingGfxDevice& device, const GUIDrawTagLog* tags)
{
    std::vector<GUIDrawRecord> records;
    const std::vector<RecordedDraw>& draws = device.GetDraws();
    // The index counts skipped draws too, because the tag log counted every draw of the device.
    for (size_t drawIndex = 0; drawIndex < draws.size(); ++drawIndex)
    {
        const RecordedDraw& draw = draws[drawIndex];
        // The vertex size is what marks a draw as the GUI's. Empty draws are dropped because the
        // code below reads the first vertex and needs at least one to form a rect.
        if (draw.stride != sizeof(GUITextureVertex) || draw.vertexCount == 0)
            continue;
        std::vector<GUITextureVertex> vertices(draw.vertexCount);
        std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(GUITextureVertex));
        Matrix4x4f transform;
        MultiplyMatrices4x4(draw.view, draw.world, transform);
        // The extremes start inside out, so the first vertex sets all of them. The result is the
        // enclosing upright box, even for a rotated draw.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        float u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
        for (const GUITextureVertex& v : vertices)
        {
            const Vector2f p = ToPixels(draw, transform, v.x, v.y, v.z);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            u0 = std::min(u0, v.u), v0 = std::min(v0, v.v), u1 = std::max(u1, v.u), v1 = std::max(v1, v.v);
        }
        GUIDrawRecord record;
        record.textureID = draw.mainTexTextureID;
        record.pixelRect = Rectf{x0, y0, x1 - x0, y1 - y0};
        record.uvRect = Rectf{u0, v0, u1 - u0, v1 - v0};
        record.color = vertices[0].color;
        const Matrix4x4f& m = draw.guiClipMatrix;
        const float sx = m.Get(0, 0), sy = m.Get(1, 1);
        // The matrix maps the clip rect's edges to 0.0625 and 0.9375, and this solves for the
        // edges using its scale and offset. A scale of 0.00875 and an offset of -0.025 give x =
        // 0.0875 / 0.00875 = 10 and width = 0.875 / 0.00875 = 100.
        record.clipRect = Rectf{(0.0625f - m.Get(0, 3)) / sx, (0.0625f - m.Get(1, 3)) / sy, 0.875f / sx, 0.875f / sy};
        // The clip matrix reads positions after the world and view matrices: only the projection
        // and viewport are left between them and pixels.
        const Vector2f clip0 = ToPixels(draw, Matrix4x4f::identity, record.clipRect.x, record.clipRect.y, 0.0f);
        const Vector2f clip1 = ToPixels(draw, Matrix4x4f::identity, record.clipRect.x + record.clipRect.width,
                                        record.clipRect.y + record.clipRect.height, 0.0f);
        // Projection can swap the corners, y being flipped, so the smaller coordinate becomes the
        // origin and the size is taken as absolute.
        record.pixelClipRect = Rectf{std::min(clip0.x, clip1.x), std::min(clip0.y, clip1.y), std::fabs(clip1.x - clip0.x),
                                     std::fabs(clip1.y - clip0.y)};
        record.vertexCount = draw.vertexCount;
        record.indexCount = draw.indexCount;
        record.materialName = draw.materialName;
        record.passIndex = draw.passIndex;
        const TextRendering::TextMeshGenerator* layout = FindLayout(vertices);
        record.isText = layout != nullptr;
        record.text = layout != nullptr ? ToUTF8(layout->text) : std::string();
        record.textOrigin = layout != nullptr ? ToPixels(draw, transform, 0.0f, 0.0f, 0.0f) : Vector2f(0, 0);
        if (layout != nullptr)
        {
            record.fontInstanceID = layout->font;
            record.fontSize = layout->fontSize;
            record.fontStyle = layout->fontStyle;
            record.pixelsPerPoint = layout->pixelsPerPoint;
            record.wrapWidth = layout->wrapWidth;
            record.layoutBounds = layout->GetBounds();
        }
        if (tags != nullptr)
        {
            const GUIDrawTag tag = tags->TagOfDraw(drawIndex);
            record.drawerInstanceID = tag.drawerInstanceID;
            // The tag can also be in force for draws that are not text, so the content rect is
            // kept only for a draw recognised as text.
            record.hasStyleTextRect = record.isText && tag.styleText;
            record.styleTextRect = record.hasStyleTextRect ? tag.textRect : Rectf{0, 0, 0, 0};
        }
        records.push_back(record);
    }
    return records;
}

const GUIDrawRecord* FindGUITextDraw(const std::vector<GUIDrawRecord>& records, const std::string& text)
{
    for (const GUIDrawRecord& record : records)
        if (record.isText && record.text == text)
            return &record;
    return nullptr;
}

const GUIDrawRecord* FindGUITextureDraw(const std::vector<GUIDrawRecord>& records, int32_t textureID)
{
    for (const GUIDrawRecord& record : records)
        if (!record.isText && record.textureID == textureID)
            return &record;
    return nullptr;
}

std::vector<std::string> GUIDrawnTexts(const std::vector<GUIDrawRecord>& records)
{
    std::vector<std::string> texts;
    for (const GUIDrawRecord& record : records)
        if (record.isText)
            texts.push_back(record.text);
    return texts;
}

// Textures 5 and 7 around the texts "OK" and "Hi", drawn as 5, "OK", "Hi", 7, give three entries:
// 5 with "OK", no background with "Hi", and 7 without text.
std::vector<GUIStyleDrawRecord> ReadGUIStyleDraws(const std::vector<GUIDrawRecord>& records)
{
    std::vector<GUIStyleDrawRecord> draws;
    // True while the last entry is a background still waiting for its text.
    bool open = false;
    for (const GUIDrawRecord& record : records)
    {
        if (!record.isText)
        {
            draws.push_back(GUIStyleDrawRecord{record.textureID, record.pixelRect, "", Vector2f(0, 0), Rectf{0, 0, 0, 0}});
            open = true;
            continue;
        }
        if (!open)
            draws.push_back(GUIStyleDrawRecord{0, Rectf{0, 0, 0, 0}, "", Vector2f(0, 0), Rectf{0, 0, 0, 0}});
        draws.back().text = record.text;
        draws.back().textOrigin = record.textOrigin;
        draws.back().textRect = record.pixelRect;
        // The entry now has its text, so another text draw straight after it starts its own entry
        // instead of overwriting this one.
        open = false;
    }
    return draws;
}

// The match is on the whole text, and searching for "" finds the first entry drawn without any.
const GUIStyleDrawRecord* FindGUIStyleDraw(const std::vector<GUIStyleDrawRecord>& draws, const std::string& text)
{
    for (const GUIStyleDrawRecord& draw : draws)
        if (draw.text == text)
            return &draw;
    return nullptr;
}
