// Text meshes over the dynamic sans-serif font at 16 pixels, against the baked-atlas library a
// user would otherwise pick:
// - the first request of the 95 printable ASCII glyphs (rasterizing, packing and copying into
//   the texture's CPU image) against packing the same range of the same file at the same size;
// - laying out a 1,000-character paragraph wrapped at 300 pixels with every glyph already placed
//   against looking up the packed quad of each of its characters (no wrapping, no markup);
// - finding that paragraph's generator among 64 cached ones, measured against one generation.
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "bench/EngineScope.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The library's own code is compiled here as it ships, warnings and all.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace
{
const char kFacePath[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
constexpr int kSize = 16;
constexpr int kFirst = 32, kCount = 95;
constexpr int kAtlas = 256;

std::vector<uint8_t> s_FaceBytes;
TextRendering::Font* s_Font = nullptr;
std::vector<uint16_t> s_Printable;
std::vector<uint16_t> s_Paragraph;

// Words of the printable range, spaces between them, 1,000 characters in all.
std::vector<uint16_t> MakeParagraph()
{
    std::vector<uint16_t> text;
    int code = 33;
    while (text.size() < 1000)
    {
        const int word = 3 + int(text.size() % 7);
        for (int i = 0; i < word && text.size() < 999; ++i)
        {
            text.push_back(uint16_t(code));
            code = code == 126 ? 33 : code + 1;
        }
        text.push_back(' ');
    }
    text.resize(1000);
    return text;
}

TextRendering::Font* MakeDynamicFont()
{
    TextRendering::Font* font = CreateObject<TextRendering::Font>();
    font->Reset();
    font->m_FontSize = kSize;
    TextRendering::FontCore& core = font->GetCore();
    core.m_ConvertCase = TextRendering::FontCore::kDynamicFont;
    core.m_FontData.resize_uninitialized(s_FaceBytes.size());
    std::copy(s_FaceBytes.begin(), s_FaceBytes.end(), core.m_FontData.begin());
    core.m_FontNames.push_back(core::string("Arial"));
    Texture2D* texture = CreateObject<Texture2D>();
    font->m_Texture = PPtr<Texture>(texture->GetInstanceID());
    font->OnAfterLoad(kDidLoadFromDisk);
    return font;
}

TextRendering::TextMeshGenerator* Paragraph(const std::vector<uint16_t>& text)
{
    return TextRendering::GetTextMeshGenerator(text.data(), int(text.size()), s_Font, 0, 0, false, false, ColorRGBA32(255, 255, 255, 255),
                                               kSize, 0, 5, 300.0f, 4.0f, 1.0f, 1.0f);
}

// ---- the first request of the printable range ---------------------------------------------------

// ratio-target: FirstRequest <= 2
void BM_FirstRequest_Ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        s_Font->ResetGlyphTexture();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s_Font->RequestGlyphs(s_Printable.data(), int(s_Printable.size()), kSize, 0, nullptr, 0, 1.0f));
    }
}
BENCHMARK(BM_FirstRequest_Ours)->Unit(benchmark::kMicrosecond);

void BM_FirstRequest_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t(kAtlas) * kAtlas);
    stbtt_packedchar packed[kCount];
    for (auto _ : state)
    {
        stbtt_pack_context context;
        stbtt_PackBegin(&context, pixels.data(), kAtlas, kAtlas, 0, 1, nullptr);
        benchmark::DoNotOptimize(stbtt_PackFontRange(&context, s_FaceBytes.data(), 0, STBTT_POINT_SIZE(float(kSize)), kFirst, kCount, packed));
        stbtt_PackEnd(&context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FirstRequest_Anchor)->Unit(benchmark::kMicrosecond);

// ---- a wrapped paragraph over placed glyphs -----------------------------------------------------

// ratio-target: Paragraph <= 4
void BM_Paragraph_Ours(benchmark::State& state)
{
    TextRendering::TextMeshGenerator* generator = Paragraph(s_Paragraph);
    for (auto _ : state)
    {
        generator->Generate();
        benchmark::DoNotOptimize(generator->GetBounds());
    }
}
BENCHMARK(BM_Paragraph_Ours)->Unit(benchmark::kMicrosecond);

void BM_Paragraph_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t(kAtlas) * kAtlas);
    stbtt_packedchar packed[kCount];
    stbtt_pack_context context;
    stbtt_PackBegin(&context, pixels.data(), kAtlas, kAtlas, 0, 1, nullptr);
    stbtt_PackFontRange(&context, s_FaceBytes.data(), 0, STBTT_POINT_SIZE(float(kSize)), kFirst, kCount, packed);
    stbtt_PackEnd(&context);
    std::vector<stbtt_aligned_quad> quads(s_Paragraph.size());
    for (auto _ : state)
    {
        float x = 0, y = 0;
        for (size_t i = 0; i < s_Paragraph.size(); ++i)
            stbtt_GetPackedQuad(packed, kAtlas, kAtlas, s_Paragraph[i] - kFirst, &x, &y, &quads[i], 0);
        benchmark::DoNotOptimize(quads.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Paragraph_Anchor)->Unit(benchmark::kMicrosecond);

// ---- a cache hit among 64 generators ------------------------------------------------------------

// The request found last: the scan passes the 63 others first.
// ratio-target: CacheHit <= 0.02
void BM_CacheHit_Ours(benchmark::State& state)
{
    TextRendering::FlushTextMeshGenerators();
    std::vector<std::vector<uint16_t> > texts;
    for (int i = 0; i < 63; ++i)
    {
        texts.push_back(s_Paragraph);
        texts.back()[0] = uint16_t(34 + i);
        Paragraph(texts.back());
    }
    Paragraph(s_Paragraph);
    if (TextRendering::GetTextMeshGeneratorCount() != 64)
        state.SkipWithError("the cache does not hold 64 generators");
    for (auto _ : state)
        benchmark::DoNotOptimize(Paragraph(s_Paragraph));
    TextRendering::FlushTextMeshGenerators();
}
BENCHMARK(BM_CacheHit_Ours)->Unit(benchmark::kMicrosecond);

void BM_CacheHit_Anchor(benchmark::State& state)
{
    TextRendering::TextMeshGenerator* generator = Paragraph(s_Paragraph);
    for (auto _ : state)
    {
        generator->Generate();
        benchmark::DoNotOptimize(generator->GetBounds());
    }
    TextRendering::FlushTextMeshGenerators();
}
BENCHMARK(BM_CacheHit_Anchor)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    {
        std::ifstream file(kFacePath, std::ios::binary);
        s_FaceBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (s_FaceBytes.empty())
    {
        fprintf(stderr, "%s is missing (the fonts-liberation package)\n", kFacePath);
        return 1;
    }
    EngineScope engine;
    NullGfxDevice device;
    SetGfxDevice(&device);
    GraphicsCaps::Instance().updateTexturesThroughCPUImage = true;
    s_Font = MakeDynamicFont();
    for (int c = kFirst; c < kFirst + kCount; ++c)
        s_Printable.push_back(uint16_t(c));
    s_Paragraph = MakeParagraph();
    // The layouts measured run over glyphs already in the texture.
    s_Font->RequestGlyphs(s_Printable.data(), int(s_Printable.size()), kSize, 0, nullptr, 0, 1.0f);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    TextRendering::FlushTextMeshGenerators();
    if (Object* texture = Object::IDToPointer(s_Font->m_Texture.GetInstanceID()))
        DeleteObject(texture);
    DeleteObject(s_Font);
    SetGfxDevice(nullptr);
    return 0;
}
