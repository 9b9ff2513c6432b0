#pragma once
// One weighted source accumulated into a mix entry by entry, by ValueArrayAccumulate's rules: the
// first contribution to an entry (its written flag clear) resets the entry and its weight sum, a
// rotation after the first is brought into the hemisphere of the sum, an integer keeps the value
// of the largest weight. For producers that make each source value on the fly and need no source
// array (a clip's curves added straight into its mixer's output). A plain record of the mix's
// arrays resolved once, since the written flags are bytes whose stores may alias anything: keep a
// copy in a local for a walk. One mix, one thread.
#include <cstdint>
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace Morvane::animation
{
// b with its sign flipped when a.b is negative (the sign bit of the dot product set).
inline math::vec IntoHemisphereOf(math::vec a, math::vec b)
{
    return Float4Ops::ChangeSign(b, Float4Ops::Dot4(a, b));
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
        math::float4& out = m_Vectors[Kind][i];
        float& sum = m_VectorSums[Kind][i];
        uint8_t& written = m_VectorWritten[Kind][i];
        const math::vec weighted = Float4Ops::Mul(m_WeightSplat, source);
        if constexpr (Kind == 1)
        {
            if (!written)
            {
                // The first contribution is never flipped.
                sum = m_Weight;
                written = 1;
                math::Store(out, Float4Ops::Add(Float4Ops::Splat(0.0f), weighted));
                return;
            }
            const math::vec previous = math::Load(out);
            sum += m_Weight;
            math::Store(out, Float4Ops::Add(previous, IntoHemisphereOf(previous, weighted)));
        }
        else
        {
            const math::vec previous = written ? math::Load(out) : Float4Ops::Splat(0.0f);
            sum = (written ? sum : 0.0f) + m_Weight;
            written = 1;
            math::Store(out, Float4Ops::Add(previous, weighted));
        }
    }

    void AddFloat(uint32_t i, float source) const
    {
        uint8_t& written = m_FloatWritten[i];
        const float previous = written ? m_Floats[i] : 0.0f;
        m_FloatSums[i] = (written ? m_FloatSums[i] : 0.0f) + m_Weight;
        written = 1;
        m_Floats[i] = previous + m_Weight * source;
    }

    void AddInt(uint32_t i, int32_t source) const
    {
        uint8_t& written = m_IntWritten[i];
        float& weight = m_IntWeights[i];
        if (!written)
        {
            weight = -1.0f;
            m_Ints[i] = 0;
            written = 1;
        }
        if (m_Weight > weight)
        {
            weight = m_Weight;
            m_Ints[i] = source;
        }
    }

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
