// DrawGUITexture of a quad and of a nine-slice grid into the null device's dynamic buffer,
// against plain code that takes the same steps: it sets the material's texture and vector
// properties in standard maps, sets the material's pass up for the draw, and writes the same 4
// (16) vertices and 6 (54) indices into the device's dynamic buffer and draws them. Setting the
// pass up is the material's own call on both sides (the shader runtime picks the keyword variant,
// applies the render state and writes the parameters, then binds the pass on the device): every
// draw of a material does it and no plain code stands in for it. The anchor that only bound the
// pass on the device, skipping that work, stays as the GUITextureQuadDeviceBindOnly and
// GUITextureNineSliceDeviceBindOnly rows without a target. The vertex and index arithmetic alone
// is kept as a reference row. A clip Push plus Pop pair, whose counters
// show that it allocates nothing, sits beside a reserved std::vector push and pop of the record.
#include "Modules/IMGUI/GUIClip.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Pass.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"
#include "bench/AllocationReport.h"
#include "bench/EngineScope.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{
Texture2D* s_Texture = nullptr;
const ColorRGBA32 kColor(255, 255, 255, 255);

// The anchor: the same vertices and indices, computed the plain way.
alignas(16) GUITextureVertex s_Vertices[16];
uint16_t s_Indices[54];

__attribute__((noinline)) void WriteQuadPlain(const Rectf& r, ColorRGBA32 color)
{
    const float x = std::floor(r.x), y = std::floor(r.y), w = r.width, h = r.height;
    s_Vertices[0] = {x, y + h, 0, color, 0, 0};
    s_Vertices[1] = {x + w, y + h, 0, color, 1, 0};
    s_Vertices[2] = {x, y, 0, color, 0, 1};
    s_Vertices[3] = {x + w, y, 0, color, 1, 1};
    const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
    std::memcpy(s_Indices, quad, sizeof(quad));
    benchmark::ClobberMemory();
}

__attribute__((noinline)) void WriteGridPlain(const Rectf& r, int l, int rt, int t, int b, ColorRGBA32 color)
{
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
    const float ys[4] = {r.y + r.height, r.y + r.height - b, r.y + t, r.y};
    const float us[4] = {0, l / 64.0f, 1 - rt / 64.0f, 1};
    const float vs[4] = {0, b / 64.0f, 1 - t / 64.0f, 1};
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            s_Vertices[row * 4 + c] = {xs[c], ys[row], 0, color, us[c], vs[row]};
    int i = 0;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
        {
            const uint16_t v = uint16_t(4 * row + c);
            const uint16_t cell[6] = {v, uint16_t(v + 4), uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 4), uint16_t(v + 5)};
            std::memcpy(s_Indices + i, cell, sizeof(cell));
            i += 6;
        }
    benchmark::ClobberMemory();
}

// The material's properties as a plain program would keep them: standard maps by property id.
struct PlainProperties
{
    enum { kMainTex, kManualSRGB, kMainTexST, kMainTexTexelSize, kRect, kCornerRadiuses, kBorderWidths };
    std::unordered_map<int, Texture*> textures;
    std::unordered_map<int, float> floats;
    std::unordered_map<int, Vector4f> vectors;
};
PlainProperties s_Plain;

void SetPlainProperties(const Rectf& r)
{
    const float w = r.width > 0.0f ? r.width : 0.0f;
    const float h = r.height > 0.0f ? r.height : 0.0f;
    s_Plain.textures[PlainProperties::kMainTex] = s_Texture;
    s_Plain.floats[PlainProperties::kManualSRGB] = 0.0f;
    s_Plain.vectors[PlainProperties::kMainTexST] = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    s_Plain.vectors[PlainProperties::kMainTexTexelSize] = Vector4f(1.0f / 64.0f, 1.0f / 64.0f, 64.0f, 64.0f);
    s_Plain.vectors[PlainProperties::kRect] = Vector4f(r.x, r.y, w, h);
    s_Plain.vectors[PlainProperties::kCornerRadiuses] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    s_Plain.vectors[PlainProperties::kBorderWidths] = Vector4f(w, h, w, h);
}

// The anchor's chunk between its acquire and its submit.
DynamicVBOChunkHandle s_Chunk;

// Both sides end a frame every 64 draws, as the player loop does: the frame's chunk records
// start again, so neither side draws millions of chunks into one frame's growing table.
constexpr int kDrawsPerFrame = 64;
void EndFrameEvery(int& draws)
{
    if (++draws < kDrawsPerFrame)
        return;
    draws = 0;
    GetGfxDevice().NewDynamicVBOFrame(GetMeshFrameIndex());
    AdvanceMeshFrameIndex();
}

// Sets the GUI texture material's pass up (or, deviceBindOnly, only binds it on the device) and
// hands out the dynamic buffer's room.
bool BindAndGetChunk(int vertices, int indices, GUITextureVertex*& vertexData, uint16_t*& indexData, bool deviceBindOnly)
{
    Material* material = GetGUITextureMaterial();
    GfxDevice& device = GetGfxDevice();
    // A fresh handle per draw, as every producer takes: each draw is a chunk of its own.
    s_Chunk = DynamicVBOChunkHandle();
    Shader* shader = material->GetShader();
    if (deviceBindOnly)
        device.BindPassForDraw(GfxBoundPass{material, shader, 0, &material->EnsurePropertySheet()});
    else
        material->SetPass(*shader->GetRuntimeShader()->GetActiveSubShader()->GetPass(0), GetGlobalShaderContext(), shader, 0);
    if (!device.GetDynamicVBO().AcquireChunk16(sizeof(GUITextureVertex), uint32_t(vertices), uint32_t(indices), kDynamicVBOTriangles, s_Chunk))
        return false;
    vertexData = static_cast<GUITextureVertex*>(s_Chunk.vertexPointer);
    indexData = static_cast<uint16_t*>(s_Chunk.indexPointer);
    return true;
}

void DrawChunk(int vertices, int indices)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    vbo.CommitChunk(s_Chunk, uint32_t(vertices), uint32_t(indices));
    vbo.SubmitChunk(s_Chunk, PositionColorUV0VertexFormat.GetVertexDeclaration(device), nullptr, 0);
}

__attribute__((noinline)) void DrawQuadPlain(const Rectf& r, ColorRGBA32 color, bool deviceBindOnly)
{
    SetPlainProperties(r);
    GUITextureVertex* v;
    uint16_t* indices;
    if (!BindAndGetChunk(4, 6, v, indices, deviceBindOnly))
        return;
    WriteQuadPlain(r, color);
    std::memcpy(v, s_Vertices, 4 * sizeof(GUITextureVertex));
    std::memcpy(indices, s_Indices, 6 * sizeof(uint16_t));
    DrawChunk(4, 6);
}

__attribute__((noinline)) void DrawGridPlain(const Rectf& r, int l, int rt, int t, int b, ColorRGBA32 color, bool deviceBindOnly)
{
    SetPlainProperties(r);
    GUITextureVertex* v;
    uint16_t* indices;
    if (!BindAndGetChunk(16, 54, v, indices, deviceBindOnly))
        return;
    WriteGridPlain(r, l, rt, t, b, color);
    std::memcpy(v, s_Vertices, 16 * sizeof(GUITextureVertex));
    std::memcpy(indices, s_Indices, 54 * sizeof(uint16_t));
    DrawChunk(16, 54);
}

// ratio-target: GUITextureQuad <= 1.5
void BM_GUITextureQuad_Ours(benchmark::State& state)
{
    AllocationReport counters;
    int draws = 0;
    for (auto _ : state)
    {
        DrawGUITexture(Rectf{10, 20, 100, 50}, s_Texture, kColor);
        EndFrameEvery(draws);
    }
    counters.Report(state);
}
BENCHMARK(BM_GUITextureQuad_Ours);

void QuadPlain(benchmark::State& state, bool deviceBindOnly)
{
    int draws = 0;
    for (auto _ : state)
    {
        DrawQuadPlain(Rectf{10, 20, 100, 50}, kColor, deviceBindOnly);
        EndFrameEvery(draws);
    }
}

void BM_GUITextureQuad_Anchor(benchmark::State& state)
{
    QuadPlain(state, false);
}
BENCHMARK(BM_GUITextureQuad_Anchor);

void BM_GUITextureQuadDeviceBindOnly(benchmark::State& state)
{
    QuadPlain(state, true);
}
BENCHMARK(BM_GUITextureQuadDeviceBindOnly);

void BM_GUITextureQuadVerticesOnly(benchmark::State& state)
{
    for (auto _ : state)
        WriteQuadPlain(Rectf{10, 20, 100, 50}, kColor);
}
BENCHMARK(BM_GUITextureQuadVerticesOnly);

// ratio-target: GUITextureNineSlice <= 1.5
void BM_GUITextureNineSlice_Ours(benchmark::State& state)
{
    AllocationReport counters;
    int draws = 0;
    for (auto _ : state)
    {
        DrawGUITexture(Rectf{10, 20, 100, 50}, s_Texture, 8, 8, 6, 6, kColor);
        EndFrameEvery(draws);
    }
    counters.Report(state);
}
BENCHMARK(BM_GUITextureNineSlice_Ours);

void GridPlain(benchmark::State& state, bool deviceBindOnly)
{
    int draws = 0;
    for (auto _ : state)
    {
        DrawGridPlain(Rectf{10, 20, 100, 50}, 8, 8, 6, 6, kColor, deviceBindOnly);
        EndFrameEvery(draws);
    }
}

void BM_GUITextureNineSlice_Anchor(benchmark::State& state)
{
    GridPlain(state, false);
}
BENCHMARK(BM_GUITextureNineSlice_Anchor);

void BM_GUITextureNineSliceDeviceBindOnly(benchmark::State& state)
{
    GridPlain(state, true);
}
BENCHMARK(BM_GUITextureNineSliceDeviceBindOnly);

void BM_GUITextureNineSliceVerticesOnly(benchmark::State& state)
{
    for (auto _ : state)
        WriteGridPlain(Rectf{10, 20, 100, 50}, 8, 8, 6, 6, kColor);
}
BENCHMARK(BM_GUITextureNineSliceVerticesOnly);

void BM_GUIClipPushPop_Ours(benchmark::State& state)
{
    GUIClipState clip;
    InputEvent event(0);
    event.type = InputEvent::kMouseDown;
    GUIClip::Begin(clip, event);
    GUIClip::Push(clip, event, Rectf{0, 0, 200, 100}, Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClip::Pop(clip, event);
    AllocationReport counters;
    for (auto _ : state)
    {
        GUIClip::Push(clip, event, Rectf{10, 10, 100, 50}, Vector2f(0, -5), Vector2f(0, 0), false);
        GUIClip::Pop(clip, event);
    }
    counters.Report(state);
}
BENCHMARK(BM_GUIClipPushPop_Ours);

void BM_GUIClipPushPop_Anchor(benchmark::State& state)
{
    std::vector<GUIClipRecord> records;
    records.reserve(4);
    AllocationReport counters;
    for (auto _ : state)
    {
        records.push_back(GUIClipRecord{{10, 10, 100, 50}, {10, 10, 100, 50}, {0, -5}, {0, -5}, {0, 0}});
        benchmark::DoNotOptimize(records.data());
        records.pop_back();
    }
    counters.Report(state);
}
BENCHMARK(BM_GUIClipPushPop_Anchor);
}

int main(int argc, char** argv)
{
    EngineScope engine;
    NullGfxDevice device;
    SetGfxDevice(&device);
    CreateShaderWithPasses("Hidden/Internal-GUITexture", 1, {"_MainTex"});
    s_Texture = CreateObject<Texture2D>();
    s_Texture->ValidateAndAllocate(64, 64, kTexFormatRGBA32, 0, 1, 1);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ResetGUITextureDrawing();
    SetGfxDevice(nullptr);
    return 0;
}
