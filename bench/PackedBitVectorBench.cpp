// Unpacking 1,000,000 floats of 10 bits from a packed bit vector against a plain bit-reader loop
// that reads the same bits (bit size taken from the vector) with a 64-bit accumulator refilled byte
// by byte and applies the same scale and start in double precision.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

namespace
{
constexpr int kValues = 1000000;
constexpr int kBits = 10;

PackedBitVectorFloat PackedValues()
{
    std::vector<float> values(kValues);
    uint32_t seed = 12345;
    for (float& v : values)
    {
        seed = seed * 1664525u + 1013904223u;
        v = float(seed >> 8) / float(1u << 24) * 20.0f - 5.0f;
    }
    PackedBitVectorFloat vector;
    vector.Pack(values.data(), 1, sizeof(float), kValues, kBits, false);
    return vector;
}
}

// ratio-target: PackedBitVectorUnpack <= 1.3
void BM_PackedBitVectorUnpack_Ours(benchmark::State& state)
{
    const PackedBitVectorFloat vector = PackedValues();
    std::vector<float> out(kValues);
    for (auto _ : state)
    {
        vector.Unpack(out.data(), 1, sizeof(float));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}
BENCHMARK(BM_PackedBitVectorUnpack_Ours)->Unit(benchmark::kMicrosecond);

void BM_PackedBitVectorUnpack_Anchor(benchmark::State& state)
{
    const PackedBitVectorFloat vector = PackedValues();
    std::vector<float> out(kValues);
    for (auto _ : state)
    {
        const uint8_t* data = vector.m_Data.data();
        const int bits = vector.m_BitSize;
        const double scale = double(vector.m_Range) / double((1u << bits) - 1u);
        const double start = vector.m_Start;
        uint64_t accumulator = 0;
        int held = 0;
        size_t next = 0;
        for (int i = 0; i < kValues; ++i)
        {
            while (held < bits)
            {
                accumulator |= uint64_t(data[next++]) << held;
                held += 8;
            }
            const uint32_t code = uint32_t(accumulator & ((1u << bits) - 1u));
            accumulator >>= bits;
            held -= bits;
            out[size_t(i)] = float(scale * double(code) + start);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}
BENCHMARK(BM_PackedBitVectorUnpack_Anchor)->Unit(benchmark::kMicrosecond);
