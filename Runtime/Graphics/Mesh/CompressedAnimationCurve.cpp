/*
 * Packs a quaternion curve into three bit-packed vectors and rebuilds it from them. Both
 * directions go through temporary arrays: key times become differences between whole hundredths,
 * values are packed as they are, and slopes are laid out with all in-slopes ahead of any
 * out-slopes. The number of packed times is the key count against which decompression checks the
 * other two vectors.
 */
#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"
#include <cmath>

void CompressedAnimationCurve::CompressQuaternionCurve(const QuaternionCurve& source)
{
    const dynamic_array<KeyframeTpl<Quaternionf>>& keys = source.curve.m_Curve;
    const int count = int(keys.size());

    // Times as hundredths after the earliest of 0 and the first key, each the step from the last.
    float origin = 0.0f;
    for (const KeyframeTpl<Quaternionf>& key : keys)
        origin = key.time < origin ? key.time : origin;
    dynamic_array<uint32_t> steps(kMemTempAlloc);
    steps.resize_uninitialized(size_t(count));
    uint32_t previous = 0;
    for (int i = 0; i < count; ++i)
    {
        // Fractions of a hundredth are cut off, not rounded. Keys at -0.5, 0 and 0.25 have origin
        // -0.5, become 0, 50 and 75, and are stored as steps 0, 50 and 25.
        const float hundredths = (keys[i].time - origin) * 100.0f;
        const uint32_t step = hundredths > 0.0f ? uint32_t(hundredths) : 0u;
        steps[i] = step - previous;
        previous = step;
    }
    m_Times.Pack(steps.data(), count);

    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized(size_t(count));
    for (int i = 0; i < count; ++i)
        values[i] = keys[i].value;
    m_Values.Pack(values.data(), count);

    // In-slopes of every key, then out-slopes; the out half travels only when an in-slope is NaN.
    dynamic_array<Quaternionf> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(size_t(count) * 2u);
    bool anyNaN = false;
    for (int i = 0; i < count; ++i)
    {
        slopes[i] = keys[i].inSlope;
        slopes[size_t(count) + size_t(i)] = keys[i].outSlope;
        for (int c = 0; c < 4; ++c)
            anyNaN = anyNaN || std::isnan(keys[i].inSlope[c]);
    }
    m_Slopes.Pack(&slopes[0].x, 4, int(sizeof(Quaternionf)), anyNaN ? count * 2 : count, 6, false);

    m_PreInfinity = source.curve.m_PreInfinity;
    m_PostInfinity = source.curve.m_PostInfinity;
    m_Path = source.path;
}

bool CompressedAnimationCurve::DecompressQuaternionCurve(QuaternionCurve& destination) const
{
    const uint32_t count = m_Times.m_NumItems;
    // The slope count alone tells the two layouts apart: three keys have 12 floats with in-slopes
    // only and 24 with both halves. The products are taken in 64 bits so that a large count cannot
    // wrap into a match.
    const bool bothHalves = uint64_t(m_Slopes.m_NumItems) == uint64_t(count) * 8u;
    if (m_Values.m_NumItems != count || (!bothHalves && uint64_t(m_Slopes.m_NumItems) != uint64_t(count) * 4u))
        return false;
    dynamic_array<uint32_t> steps(kMemTempAlloc);
    steps.resize_uninitialized(count);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized(count);
    dynamic_array<Quaternionf> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(size_t(count) * (bothHalves ? 2u : 1u));
    // Everything is unpacked into temporaries before the destination is touched, so a failure here
    // leaves it as it was. The count test keeps slopes[0] from being formed on an empty array.
    if (!m_Times.Unpack(steps.data()) || !m_Values.Unpack(values.data()) ||
        (count > 0 && !m_Slopes.Unpack(&slopes[0].x, 4, int(sizeof(Quaternionf)))))
        return false;

    AnimationCurveQuat& curve = destination.curve;
    curve.m_Curve.resize_uninitialized(count);
    const float oneThird = 1.0f / 3.0f;
    const Quaternionf thirds(oneThird, oneThird, oneThird, oneThird);
    uint32_t hundredths = 0; // wraps as the stored steps do
    for (uint32_t i = 0; i < count; ++i)
    {
        KeyframeTpl<Quaternionf>& key = curve.m_Curve[i];
        hundredths += steps[i];
        key.time = float(double(hundredths) * 0.01);
        key.value = values[i];
        key.inSlope = slopes[i];
        // With one half stored, the in-slope serves both sides of the key.
        key.outSlope = bothHalves ? slopes[size_t(count) + i] : slopes[i];
        key.weightedMode = kWeightedModeNone;
        key.inWeight = thirds;
        key.outWeight = thirds;
    }
    curve.m_PreInfinity = m_PreInfinity;
    curve.ResetCache();
    curve.m_PostInfinity = m_PostInfinity;
    curve.ResetCache();
    destination.path = m_Path;
    return true;
}
