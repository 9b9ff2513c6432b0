// The CPU mip rebuild of a 64^3 RGBA32 volume texture against a plain loop that computes the same
// 2 x 2 x 2 averages level by level into the same kind of buffer; and the creation of the built-in
// textures over the null device (it runs once per graphics start; its own target is under 2 ms),
// beside a plain fill of the same texel tables into vectors, which shows what the texture objects
// and their uploads add.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "bench/EngineScope.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int kSide = 64;

void FillPattern(uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        data[i] = uint8_t(i * 2654435761u >> 24);
}

void BM_Texture3DMipRebuild_Ours(benchmark::State& state)
{
    Texture3D* volume = CreateObject<Texture3D>();
    volume->InitializeData(kSide, kSide, kSide, kTexFormatRGBA32, true);
    FillPattern(volume->GetData(), size_t(kSide) * kSide * kSide * 4);
    for (auto _ : state)
    {
        volume->RebuildMipLevels();
        benchmark::DoNotOptimize(volume->GetData());
        benchmark::ClobberMemory();
    }
    DeleteObject(volume);
}
BENCHMARK(BM_Texture3DMipRebuild_Ours);

// Each level from the one above: every texel the rounded average of its eight parents, channel by
// channel, sides halving down to 1 x 1 x 1.
__attribute__((noinline)) void RebuildPlain(uint8_t* data, int side)
{
    uint8_t* source = data;
    while (side > 1)
    {
        const int half = side / 2;
        uint8_t* destination = source + size_t(side) * side * side * 4;
        for (int z = 0; z < half; ++z)
            for (int y = 0; y < half; ++y)
                for (int x = 0; x < half; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        int sum = 0;
                        for (int dz = 0; dz < 2; ++dz)
                            for (int dy = 0; dy < 2; ++dy)
                                for (int dx = 0; dx < 2; ++dx)
                                    sum += source[((size_t(2 * z + dz) * side + size_t(2 * y + dy)) * side + size_t(2 * x + dx)) * 4 + size_t(c)];
                        destination[((size_t(z) * half + size_t(y)) * half + size_t(x)) * 4 + size_t(c)] = uint8_t((sum + 4) / 8);
                    }
        source = destination;
        side = half;
    }
}

void BM_Texture3DMipRebuild_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> data(size_t(Texture3D::ComputeVolumeByteSize(kSide, kSide, kSide, kTexFormatRGBA32, 7)) + 4);
    FillPattern(data.data(), size_t(kSide) * kSide * kSide * 4);
    for (auto _ : state)
    {
        RebuildPlain(data.data(), kSide);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Texture3DMipRebuild_Anchor);
// ratio-target: Texture3DMipRebuild <= 1.2

std::vector<InstanceID> TextureIDs()
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindObjectIDsOfType(Texture::GetTypeStatic(), ids, true);
    return std::vector<InstanceID>(ids.begin(), ids.end());
}

void BM_BuiltinTexturesCreate_Ours(benchmark::State& state)
{
    BuiltinTextures::Reset();
    const std::vector<InstanceID> before = TextureIDs();
    for (auto _ : state)
    {
        BuiltinTextures::Create();
        state.PauseTiming();
        BuiltinTextures::Reset();
        for (InstanceID id : TextureIDs())
            if (!std::binary_search(before.begin(), before.end(), id))
                DeleteObject(Object::FindObjectInMemory(id));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuiltinTexturesCreate_Ours)->Unit(benchmark::kMicrosecond);

// The texel tables alone: the two lookups (the 256 x 64 specular table and the 1024-texel curve)
// with the same arithmetic, the halo, the ramp and the constant colours.
void BM_BuiltinTexturesCreate_Anchor(benchmark::State& state)
{
    std::vector<uint16_t> nhx(256 * 64), attenuation(1024);
    std::vector<uint8_t> halo(64 * 64), ramp(256 * 2 * 4), constants(16 * 16 * 4 * 8);
    for (auto _ : state)
    {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 256; ++x)
            {
                const float nh = std::pow(float(x) / 255.0f, 0.25f);
                const float r = float(y) / 63.5f;
                const float e = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
                const float n = e * e * 0.25f;
                float v = std::min(1.0f, std::max(0.0f, std::pow(nh, n) * ((n + 2.0f) / 6.2831855f) / 445.72195f));
                v = v <= 0.0031308f ? 12.92f * v : (v < 1.0f ? 1.055f * std::pow(v, 0.4166667f) - 0.055f : 1.0f);
                if (x == 255 && r <= 0.05f)
                    v *= r / 0.05f;
                nhx[size_t(y) * 256 + size_t(x)] = uint16_t(v * 65535.0f + 0.5f);
            }
        for (int x = 0; x < 1024; ++x)
        {
            const float d = float(x) / 1024.0f;
            float a = 1.0f / (1.0f + 25.0f * d);
            if (d >= 0.64000005f)
                a *= 1.0f + (d - 0.64000005f) / -0.35999995f;
            attenuation[size_t(x)] = x == 1023 ? 0 : uint16_t(a * 65535.0f + 0.5f);
        }
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const float dx = (float(x - 32) + 0.5f) / 32.0f, dy = (float(y - 32) + 0.5f) / 32.0f;
                halo[size_t(y) * 64 + size_t(x)] = uint8_t((1.0f - std::min(1.0f, dx * dx + dy * dy)) * 255.0f + 0.5f);
            }
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = uint8_t((i / 4) % 256);
        std::memset(constants.data(), 128, constants.size());
        benchmark::DoNotOptimize(nhx.data());
        benchmark::DoNotOptimize(attenuation.data());
        benchmark::DoNotOptimize(halo.data());
        benchmark::DoNotOptimize(ramp.data());
        benchmark::DoNotOptimize(constants.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuiltinTexturesCreate_Anchor)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    EngineScope engine;
    NullGfxDevice device;
    SetGfxDevice(&device);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BuiltinTextures::Reset();
    SetGfxDevice(nullptr);
    return 0;
}
