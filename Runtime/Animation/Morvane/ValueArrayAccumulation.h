#pragma once
// ValueArrayAccumulate's rules, one entry at a time: the first contribution to an entry (its
// written flag clear) resets the entry and its weight sum, a rotation after the first is brought
// into the hemisphere of the sum, an integer keeps the value of the largest weight. The rules for
// the walks that resolve their arrays themselves; ValueArrayAccumulation, a plain record of one
// mix's arrays resolved once (the written flags are bytes whose stores may alias anything: keep a
// copy in a local for a walk), for producers that make each source value on the fly and need no
// source array (a clip's curves added straight into its mixer's output). One mix, one thread.
#include <cstdint>
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace Morvane::animation
{
// b with its sign flipped when a.b is negative (the sign bit of the dot product set).
inline math::vec IntoHemisphereOf(math::vec a, math::vec b)
{
    return Float4Ops::ChangeSign(b, Float4Ops::Dot4(a, b));
}

// The rules for one entry: out, its weight sum and its written flag take the weighted source.
inline void AccumulateLinear(math::float4& out, float& sum, uint8_t& written, math::vec weighted, float w)
{
    const math::vec previous = written ? math::Load(out) : Float4Ops::Splat(0.0f);
    sum = (written ? sum : 0.0f) + w;
    written = 1;
    math::Store(out, Float4Ops::Add(previous, weighted));
}

inline void AccumulateRotation(math::float4& out, float& sum, uint8_t& written, math::vec weighted, float w)
{
    if (!written)
    {
        // The first contribution is never flipped.
        sum = w;
        written = 1;
        math::Store(out, Float4Ops::Add(Float4Ops::Splat(0.0f), weighted));
        return;
    }
    const math::vec previous = math::Load(out);
    sum += w;
    math::Store(out, Float4Ops::Add(previous, IntoHemisphereOf(previous, weighted)));
}

inline void AccumulateFloat(float& out, float& sum, uint8_t& written, float source, float w)
{
    const float previous = written ? out : 0.0f;
    sum = (written ? sum : 0.0f) + w;
    written = 1;
    out = previous + w * source;
}

inline void AccumulateInt(int32_t& out, float& weight, uint8_t& written, int32_t source, float w)
{
    if (!written)
    {
        weight = -1.0f;
        out = 0;
        written = 1;
    }
    if (w > weight)
    {
        weight = w;
        out = source;
    }
}

class ValueArrayAccumulation
{
public:
    // The records come from one constant; w is the source's weight.
    ValueArrayAccumulation(ValueArray& output, ValueArrayMask& written, ValueArrayWeight& weights, float w)
        : m_Vectors{output.m_PositionValues.Get(), output.m_QuaternionValues.Get(), output.m_ScaleValues.Get()}
        , m_VectorSums{weights.m_PositionValues.Get(), weights.m_QuaternionValues.Get(), weights.m_ScaleValues.Get()}
        , m_VectorWritten{written.m_PositionValues.Get(), written.m_QuaternionValues.Get(), written.m_ScaleValues.Get()}
        , m_VectorCounts{output.m_PositionCount, output.m_QuaternionCount, output.m_ScaleCount}
        , m_Floats(output.m_FloatValues.Get())
        , m_FloatSums(weights.m_FloatValues.Get())
        , m_FloatWritten(written.m_FloatValues.Get())
        , m_FloatCount(output.m_FloatCount)
        , m_Ints(output.m_IntValues.Get())
        , m_IntWeights(weights.m_IntValues.Get())
        , m_IntWritten(written.m_IntValues.Get())
        , m_IntCount(output.m_IntCount)
        , m_Weight(w)
        , m_WeightSplat(Float4Ops::Splat(w))
    {
    }

    // The output's entries of vector kind 0 (positions), 1 (quaternions) or 2 (scales), floats
    // and integers.
    uint32_t VectorCount(int kind) const { return m_VectorCounts[kind]; }
    uint32_t FloatCount() const { return m_FloatCount; }
    uint32_t IntCount() const { return m_IntCount; }

    template<int Kind>
    void AddVector(uint32_t i, math::vec source) const
    {
        static_assert(Kind >= 0 && Kind < 3, "positions, quaternions or scales");
        const math::vec weighted = Float4Ops::Mul(m_WeightSplat, source);
        if constexpr (Kind == 1)
            AccumulateRotation(m_Vectors[Kind][i], m_VectorSums[Kind][i], m_VectorWritten[Kind][i], weighted, m_Weight);
        else
            AccumulateLinear(m_Vectors[Kind][i], m_VectorSums[Kind][i], m_VectorWritten[Kind][i], weighted, m_Weight);
    }
    void AddFloat(uint32_t i, float source) const { AccumulateFloat(m_Floats[i], m_FloatSums[i], m_FloatWritten[i], source, m_Weight); }
    void AddInt(uint32_t i, int32_t source) const { AccumulateInt(m_Ints[i], m_IntWeights[i], m_IntWritten[i], source, m_Weight); }

private:
    math::float4* m_Vectors[3];
    float* m_VectorSums[3];
    uint8_t* m_VectorWritten[3];
    uint32_t m_VectorCounts[3];
    float* m_Floats;
    float* m_FloatSums;
    uint8_t* m_FloatWritten;
    uint32_t m_FloatCount;
    int32_t* m_Ints;
    float* m_IntWeights;
    uint8_t* m_IntWritten;
    uint32_t m_IntCount;
    float m_Weight;
    math::vec m_WeightSplat;
};
} // namespace Morvane::animation
