// ValueArrayBlend: one layer-mixer step, ValueArrayBlendLayer of three layers (override at weight 1,
// additive at 0.5, override at 0.3) over 100 positions, 100 quaternions, 100 scales and 50 floats
// with every mask flag set, against a plain scalar loop over the same arrays doing the same
// per-element arithmetic (the value below from the written flag, the hemisphere test, the
// quaternion product, normalisation by 1.0f / std::sqrt). Neither side allocates in the step.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

// ratio-target: ValueArrayBlend <= 1.0

namespace
{
namespace va = Morvane::animation;
using Morvane::math::float4;

constexpr uint32_t kVectors = 100;
constexpr uint32_t kFloats = 50;
struct Layer
{
    bool additive;
    float weight;
};
// Both benchmarks index this one table, so a changed weight or mode reaches both sides. In the
// anchor each row takes a different branch: the first returns the layer's value as it is, the
// second adds, the third interpolates.
constexpr Layer kLayers[3] = {{false, 1.0f}, {true, 0.5f}, {false, 0.3f}};

// Shared by both sides' fills, so that the two benchmarks blend identical quaternions; phase sets
// the layers and the base apart.
float4 Rotation(uint32_t i, float phase)
{
    const float a = 0.01f * float(i) + phase;
    const float s = std::sin(a), c = std::cos(a);
    const float n = 1.0f / std::sqrt(3 * s * s + c * c);
    return float4{s * n, s * n * 0.5f, -s * n, c * n};
}

// Must write the same numbers as the anchor's fill lambda, or the two sides no longer blend equal
// data. With phase 0.3, element 2 gets position (2.3, 0.3, -0.3), scale (1.3, 1, 0.85), and float
// 2 is 0.6.
void FillValues(va::ValueArray& v, float phase)
{
    for (uint32_t i = 0; i < kVectors; ++i)
    {
        v.m_PositionValues.Get()[i] = float4{float(i) + phase, phase, -phase, 0};
        v.m_QuaternionValues.Get()[i] = Rotation(i, phase);
        v.m_ScaleValues.Get()[i] = float4{1 + phase, 1, 1 - phase * 0.5f, 0};
    }
    for (uint32_t i = 0; i < kFloats; ++i)
        v.m_FloatValues.Get()[i] = float(i) * phase;
}

void BM_ValueArrayBlend_Ours(benchmark::State& state)
{
    Morvane::memory::ChainedAllocator allocator(1 << 16, kMemAnimation);
    std::vector<uint32_t> types;
    // The list ends up with 350 entries: three runs of 100, then 50 of the last type. These counts
    // have to cover the kVectors and kFloats elements that FillValues writes without a bounds
    // check.
    for (uint32_t t : {6u, 7u, 8u})
        types.insert(types.end(), kVectors, t);
    types.insert(types.end(), kFloats, 1u);
    va::ValueArrayConstant* constant = va::CreateValueArrayConstant(va::kLastType, uint32_t(types.size()), allocator);
    // One running counter per type id, so each entry gets its position among the entries of its
    // own type. Entry 100 is the first of type 7 and gets index 0; entry 349 is the last of type 1
    // and gets 49. The ids used must stay below 16.
    uint32_t next[16] = {};
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        constant->m_ValueArray.Get()[i] = va::ValueConstant{i, types[i], next[types[i]]++};
    // Base, output, layers and both masks are created from the same constant, so an index means
    // the same value in each of them.
    va::ValueArray* base = va::CreateValueArray(*constant, allocator);
    va::ValueArray* output = va::CreateValueArray(*constant, allocator);
    va::ValueArray* layers[3];
    for (int l = 0; l < 3; ++l)
    {
        layers[l] = va::CreateValueArray(*constant, allocator);
        FillValues(*layers[l], 0.3f * float(l + 1));
    }
    FillValues(*base, 0.1f);
    va::ValueArrayMask* mask = va::CreateValueArrayMask(*constant, allocator);
    va::ValueArrayMask* written = va::CreateValueArrayMask(*constant, allocator);
    va::ValueArrayMaskFill(*mask, true);
    for (auto _ : state)
    {
        // Written flags left from the previous iteration would make the first layer blend onto old
        // output instead of the base.
        va::ValueArrayMaskClear(*written);
        // The order matters: a later layer blends onto what the earlier ones left in the output.
        for (int l = 0; l < 3; ++l)
            va::ValueArrayBlendLayer(*base, *layers[l], *mask, kLayers[l].additive, *output, *written, kLayers[l].weight);
        benchmark::DoNotOptimize(output->m_QuaternionValues.Get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ValueArrayBlend_Ours);

// The anchor's arrays: plain structs of four floats and flag bytes.
struct Plain
{
    std::vector<float4> positions, quaternions, scales;
    std::vector<float> floats;
    // Indexed like the pointer tables in the anchor's loop: 0 positions, 1 quaternions, 2 scales,
    // 3 floats. They start at 1, which is what lets an untouched Plain serve as the full mask.
    std::vector<uint8_t> flags[4];
    Plain() : positions(kVectors), quaternions(kVectors), scales(kVectors), floats(kFloats)
    {
        for (int k = 0; k < 3; ++k)
            flags[k].assign(kVectors, 1);
        flags[3].assign(kFloats, 1);
    }
};

// Needs a quaternion of nonzero length; for all zeros r is infinite and the components become NaN.
float4 PlainNormalize(float4 q)
{
    const float r = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return float4{q.x * r, q.y * r, q.z * r, q.w * r};
}

// Vector part a.w * b + b.w * a + cross(a, b), scalar part a.w * b.w - dot(a, b). The cross
// product makes the order of the arguments matter.
float4 PlainProduct(const float4& a, const float4& b)
{
    return float4{a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z), a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x),
                  a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}

// For p = 2 and l = 4, additive at 0.5 gives 4 * 0.5 + 2 = 4, and override at 0.3 gives 2 + 0.3 *
// 2 = 2.6.
float4 PlainLinear(const float4& p, const float4& l, bool additive, float w)
{
    if (additive)
        return float4{l.x * w + p.x, l.y * w + p.y, l.z * w + p.z, l.w * w + p.w};
    if (w >= 1.0f)
        return l;
    return float4{p.x + w * (l.x - p.x), p.y + w * (l.y - p.y), p.z + w * (l.z - p.z), p.w + w * (l.w - p.w)};
}

float4 PlainRotation(const float4& p, const float4& l, bool additive, float w)
{
    // Scaling only x, y and z before normalising pulls the layer's rotation towards identity as w
    // falls. The value below stays the left factor.
    if (additive)
        return PlainProduct(p, PlainNormalize(float4{l.x * w, l.y * w, l.z * w, l.w}));
    if (w >= 1.0f)
        return l;
    // q and -q are the same rotation, so a negative dot product flips the layer's sign and the
    // interpolation takes the shorter way round.
    const float s = p.x * l.x + p.y * l.y + p.z * l.z + p.w * l.w < 0.0f ? -1.0f : 1.0f;
    return PlainNormalize(float4{p.x + w * (s * l.x - p.x), p.y + w * (s * l.y - p.y), p.z + w * (s * l.z - p.z), p.w + w * (s * l.w - p.w)});
}

void BM_ValueArrayBlend_Anchor(benchmark::State& state)
{
    // The mask is used only for its flags, which keep the ones set by the constructor.
    Plain base, output, written, mask, layers[3];
    auto fill = [](Plain& p, float phase) {
        for (uint32_t i = 0; i < kVectors; ++i)
        {
            p.positions[i] = float4{float(i) + phase, phase, -phase, 0};
            p.quaternions[i] = Rotation(i, phase);
            p.scales[i] = float4{1 + phase, 1, 1 - phase * 0.5f, 0};
        }
        for (uint32_t i = 0; i < kFloats; ++i)
            p.floats[i] = float(i) * phase;
    };
    fill(base, 0.1f);
    for (int l = 0; l < 3; ++l)
        fill(layers[l], 0.3f * float(l + 1));
    for (auto _ : state)
    {
        for (auto& f : written.flags)
            memset(f.data(), 0, f.size());
        for (int l = 0; l < 3; ++l)
        {
            const bool additive = kLayers[l].additive;
            const float w = kLayers[l].weight;
            // Entry k of these three tables matches flags[k], and k == 1 selects the quaternion
            // arithmetic below.
            std::vector<float4>* out[3] = {&output.positions, &output.quaternions, &output.scales};
            const std::vector<float4>* below[3] = {&base.positions, &base.quaternions, &base.scales};
            const std::vector<float4>* over[3] = {&layers[l].positions, &layers[l].quaternions, &layers[l].scales};
            for (int k = 0; k < 3; ++k)
                for (uint32_t i = 0; i < kVectors; ++i)
                {
                    if (!mask.flags[k][i])
                        continue;
                    // p may refer to the very element being replaced. The helpers return by value,
                    // so the result is complete before the assignment overwrites it.
                    const float4& p = written.flags[k][i] ? (*out[k])[i] : (*below[k])[i];
                    (*out[k])[i] = k == 1 ? PlainRotation(p, (*over[k])[i], additive, w) : PlainLinear(p, (*over[k])[i], additive, w);
                    written.flags[k][i] = 1;
                }
            for (uint32_t i = 0; i < kFloats; ++i)
            {
                if (!mask.flags[3][i])
                    continue;
                const float p = written.flags[3][i] ? output.floats[i] : base.floats[i];
                const float v = layers[l].floats[i];
                // Additive is tested first, so an additive layer at weight 1 still adds. Override
                // at 0.3 with v = 10 and p = 20 gives 3 + 14 = 17.
                output.floats[i] = additive ? v * w + p : w >= 1.0f ? v : v * w + (1.0f - w) * p;
                written.flags[3][i] = 1;
            }
        }
        // Together with the clobber, this keeps the compiler from dropping stores whose results
        // are not read again.
        benchmark::DoNotOptimize(output.quaternions.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ValueArrayBlend_Anchor);
} // namespace

BENCHMARK_MAIN();
