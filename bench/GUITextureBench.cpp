// DrawGUITexture of a quad and of a nine-slice grid into the null device's dynamic buffer,
// against a plain function that computes and writes the same 4 (16) vertices and 6 (54)
// indices into a buffer; and a clip Push plus Pop pair, whose counters show that it allocates
// nothing, beside a reserved std::vector push and pop of the same record.
#include "Modules/IMGUI/GUIClip.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Shaders/Shader.h"
#include "bench/AllocationReport.h"
#include "bench/EngineScope.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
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

// ratio-target: GUITextureQuad <= 3
void BM_GUITextureQuad_Ours(benchmark::State& state)
{
    AllocationReport counters;
    for (auto _ : state)
        DrawGUITexture(Rectf{10, 20, 100, 50}, s_Texture, kColor);
    counters.Report(state);
}
BENCHMARK(BM_GUITextureQuad_Ours);

void BM_GUITextureQuad_Anchor(benchmark::State& state)
{
    for (auto _ : state)
        WriteQuadPlain(Rectf{10, 20, 100, 50}, kColor);
}
BENCHMARK(BM_GUITextureQuad_Anchor);

// ratio-target: GUITextureNineSlice <= 3
void BM_GUITextureNineSlice_Ours(benchmark::State& state)
{
    AllocationReport counters;
    for (auto _ : state)
        DrawGUITexture(Rectf{10, 20, 100, 50}, s_Texture, 8, 8, 6, 6, kColor);
    counters.Report(state);
}
BENCHMARK(BM_GUITextureNineSlice_Ours);

void BM_GUITextureNineSlice_Anchor(benchmark::State& state)
{
    for (auto _ : state)
        WriteGridPlain(Rectf{10, 20, 100, 50}, 8, 8, 6, 6, kColor);
}
BENCHMARK(BM_GUITextureNineSlice_Anchor);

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
    Shader* shader = CreateObject<Shader>();
    shader->SetName("Hidden/Internal-GUITexture");
    shader->AddTextureProperty(FastPropertyName(FastPropertyName::Make("_MainTex")));
    s_Texture = CreateObject<Texture2D>();
    s_Texture->ValidateAndAllocate(64, 64, kTexFormatRGBA32, 0, 1, 1);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ResetGUITextureDrawing();
    SetGfxDevice(nullptr);
    return 0;
}
