/*
 * Pins how animation curves evaluate, wrap, cache and edit their keys. Key and Ramp build small
 * curves whose values can be worked out by hand, and the tests compare the cached path with a
 * fresh cache, with EvaluateWithoutCache or with the closed form. Several tests read the cache
 * fields directly, so a change in what Evaluate stores there shows up here even when the returned
 * value stays the same.
 */
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/Math/AnimationCurve.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// One slope serves both sides, so the curve passes through the key without a corner.
Keyframe Key(float time, float value, float slope)
{
    Keyframe k(time, value);
    k.inSlope = k.outSlope = slope;
    return k;
}

// The line y = t from (0, 0) to (1, 1).
AnimationCurve Ramp(int pre, int post)
{
    AnimationCurve curve;
    const Keyframe keys[2] = {Key(0, 0, 1), Key(1, 1, 1)};
    curve.Assign(keys, keys + 2);
    curve.m_PreInfinity = pre;
    curve.m_PostInfinity = post;
    return curve;
}
}

TEST(AnimationCurve, EmptyAndSingleKeyCurves)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(3.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamp(3.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateWithoutCache(3.0f), 0.0f);
    EXPECT_EQ(empty.WrapTime(3.0f), 3.0f);
    // The range of an empty curve is inverted, so a min/max fold that starts from it takes on the
    // first time it meets.
    EXPECT_EQ(empty.GetRange().first, kInf);
    EXPECT_EQ(empty.GetRange().second, -kInf);

    AnimationCurve single;
    const Keyframe key = Key(2, 7, 1);
    single.Assign(&key, &key + 1);
    // With one key there is no span to wrap in, so the key's value comes back for each mode and
    // time, and its slope of 1 plays no part.
    for (int mode : {0, 1, 2, 5})
    {
        single.m_PreInfinity = single.m_PostInfinity = mode;
        for (float t : {-100.0f, 2.0f, 50.0f})
        {
            EXPECT_EQ(single.Evaluate(t), 7.0f);
            EXPECT_EQ(single.EvaluateClamp(t), 7.0f);
        }
    }
}

TEST(AnimationCurve, WrapModes)
{
    struct Case
    {
        int mode;
        float t, expected;
    };
    // On the line y = t the expected value is the wrapped time itself. Repeat takes −0.25 to 0.75
    // and the end time 1 to 0, where clamp keeps 1; ping-pong reflects 1.25 to 2 − 1.25 = 0.75.
    // The unnamed mode 5 acts as repeat.
    const Case cases[] = {
        {kCurveWrapClamp, -0.25f, 0.0f}, {kCurveWrapClamp, 1.25f, 1.0f}, {kCurveWrapClamp, 1.0f, 1.0f},
        {kCurveWrapRepeat, -0.25f, 0.75f}, {kCurveWrapRepeat, 1.25f, 0.25f}, {kCurveWrapRepeat, 1.0f, 0.0f}, {kCurveWrapRepeat, 7.5f, 0.5f},
        {kCurveWrapPingPong, 1.25f, 0.75f}, {kCurveWrapPingPong, -0.25f, 0.25f}, {kCurveWrapPingPong, 2.5f, 0.5f},
        {5, 1.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = Ramp(c.mode, c.mode);
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << c.mode << " at " << c.t;
        // Again, through whatever the first evaluation cached.
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << c.mode << " at " << c.t;
        // A caller's own cache must give the same answer as the one inside the curve.
        AnimationCurve::Cache fresh;
        EXPECT_NEAR(curve.Evaluate(c.t, &fresh), c.expected, 1e-5f);
        // EvaluateClamp holds the end values whatever the wrap modes say.
        EXPECT_NEAR(curve.EvaluateClamp(c.t), Clamp01(c.t), 1e-5f);
    }
    // The getters return a translated code, not the stored field: 0 reads as 4, 1 as 2 and 3 as 0,
    // while 7 and −1 both read as 8.
    EXPECT_EQ(Ramp(0, 0).GetPostInfinity(), 4);
    EXPECT_EQ(Ramp(1, 1).GetPreInfinity(), 2);
    EXPECT_EQ(Ramp(2, 7).GetPostInfinity(), 8);
    EXPECT_EQ(Ramp(3, 3).GetPostInfinity(), 0);
    EXPECT_EQ(Ramp(-1, -1).GetPreInfinity(), 8);
}

TEST(AnimationCurve, ZeroKeySpanWrapsToTheKeyTime)
{
    // Both keys sit at time 1, so the span is 0 and a plain modulus by it would give NaN; wrapping
    // has to return the shared time instead.
    AnimationCurve curve;
    const Keyframe keys[2] = {Key(1, 3, 0), Key(1, 5, 0)};
    curve.Assign(keys, keys + 2);
    for (int mode : {0, 1, 4})
    {
        curve.m_PreInfinity = curve.m_PostInfinity = mode;
        // The modes are written straight into the fields, so what was cached under the last mode
        // is dropped by hand.
        curve.ResetCache();
        EXPECT_EQ(curve.WrapTime(0.0f), 1.0f);
        EXPECT_EQ(curve.WrapTime(9.0f), 1.0f);
        for (float t : {-2.0f, 1.0f, 4.0f})
        {
            const float v = curve.Evaluate(t);
            // Which of the two stacked keys wins is left open; the result just has to be one of
            // their values.
            EXPECT_TRUE(v == 3.0f || v == 5.0f) << mode << " " << t << " " << v;
            EXPECT_TRUE(IsFinite(curve.EvaluateWithoutCache(t)));
        }
    }
}

TEST(AnimationCurve, NonFiniteEndTimesEvaluateToZero)
{
    // Both keys hold 4, so a result of 0 can come only from the end time, first infinite and then
    // NaN.
    Keyframe keys[2] = {Key(0, 4, 0), Key(kInf, 4, 0)};
    AnimationCurve curve;
    curve.AssignExternalKeys(keys, 2);
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
    keys[1].time = kNaN;
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
}

TEST(AnimationCurve, ClampCachesAndStaleHints)
{
    AnimationCurve curve = Ramp(kCurveWrapClamp, kCurveWrapClamp);
    EXPECT_EQ(curve.Evaluate(-10.0f), 0.0f);
    // Before the first key the cache covers from 1000 units below the asked time up to that key:
    // −10 gives [−1010, 0]. The query at −900 falls inside and leaves it alone; −1510 falls
    // outside and moves the start to −2510.
    EXPECT_EQ(curve.cache.time, -1010.0f);
    EXPECT_EQ(curve.cache.timeEnd, 0.0f);
    EXPECT_EQ(curve.Evaluate(-900.0f), 0.0f);
    EXPECT_EQ(curve.cache.time, -1010.0f);
    curve.Evaluate(-1510.0f);
    EXPECT_EQ(curve.cache.time, -2510.0f);

    // A cache index from a longer key array is ignored rather than read.
    Keyframe keys[3] = {Key(0, 0, 0), Key(1, 1, 0), Key(2, 0, 0)};
    AnimationCurve::Cache hint;
    hint.index = 40;
    int lhs = -1, rhs = -1;
    curve.AssignExternalKeys(keys, 3);
    curve.FindIndexForSampling(hint, 1.5f, lhs, rhs);
    EXPECT_EQ(lhs, 1);
    EXPECT_EQ(rhs, 2);
    // Past the last key both indices name that key, so there is no segment to interpolate.
    curve.FindIndexForSampling(hint, 5.0f, lhs, rhs);
    EXPECT_EQ(lhs, 2);
    EXPECT_EQ(rhs, 2);
    curve.FindIndexForSampling(hint, -5.0f, lhs, rhs);
    EXPECT_EQ(lhs, 0);
}

TEST(AnimationCurve, StepsAndTinySegments)
{
    AnimationCurve curve;
    Keyframe keys[2] = {Key(0, 2, 0), Key(1, 6, 0)};
    // A slope of positive infinity marks a step: the left key's value holds until the next key.
    // Negative infinity, tried below, does not hold it.
    keys[0].outSlope = kInf;
    curve.Assign(keys, keys + 2);
    EXPECT_EQ(curve.Evaluate(0.5f), 2.0f);
    EXPECT_EQ(curve.EvaluateWithoutCache(0.5f), 2.0f);
    keys[0].outSlope = -kInf;
    curve.Assign(keys, keys + 2);
    EXPECT_NE(curve.Evaluate(0.5f), 2.0f);

    const Keyframe close[2] = {Key(0, 0, 0), Key(0.00005f, 1, 0)};
    curve.Assign(close, close + 2);
    curve.Evaluate(0.00001f);
    // The cached end keeps the keys' real spacing even though the coefficients are built over the
    // longer 0.0001.
    EXPECT_EQ(curve.cache.timeEnd - curve.cache.time, 0.00005f);
    // c0 of the cubic built over 0.0001: −2·dy / dx³.
    EXPECT_FLOAT_EQ(curve.cache.coeff[0], -2.0f / (0.0001f * 0.0001f * 0.0001f));
}

TEST(AnimationCurve, KeyEditing)
{
    AnimationCurve curve = Ramp(kCurveWrapClamp, kCurveWrapClamp);
    curve.Evaluate(0.5f);
    // A key at a time already in use is refused with −1 and the old key keeps its value.
    EXPECT_EQ(curve.AddKey(Key(1, 9, 0)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).value, 1.0f);
    // An infinite start time is the empty state of the cache, so the segment stored by the
    // Evaluate above is gone.
    EXPECT_EQ(curve.cache.time, kInf);
    EXPECT_EQ(curve.AddKey(Key(0.5f, 9, 0)), 1);
    // The argument refers to a key inside the curve's own array, and its time is taken, so this is
    // refused as well.
    EXPECT_EQ(curve.AddKey(curve.GetKey(0)), -1);
    EXPECT_EQ(curve.AddKey(Key(-1, 9, 0)), 0);
    // The range is half-open: of the times −1, 0, 0.5 and 1, the first two go.
    curve.EraseKeys(0, 2);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0).time, 0.5f);

    // Stretching time by 2 halves the slopes, which keeps the shape: time 1 becomes 2 and slope 1
    // becomes 0.5.
    curve.ScaleTime(2.0f);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 0.5f);

    // Keys with a non-finite time or value are dropped and the rest sorted, which leaves times 2
    // and 3.
    const Keyframe raw[4] = {Key(3, 1, 0), Key(kNaN, 1, 0), Key(1, kInf, 0), Key(2, 5, 0)};
    AnimationCurve* created = AnimationCurve::CreateFromKeys(raw, 4);
    ASSERT_EQ(created->GetKeyCount(), 2);
    EXPECT_EQ(created->GetKey(0).time, 2.0f);
    EXPECT_EQ(created->GetKey(1).time, 3.0f);
    EXPECT_EQ(created->m_PostInfinity, kCurveWrapClamp);
    EXPECT_EQ(created->m_RotationOrder, 4);
    // A curve made by CreateFromKeys is given back through Delete, which also accepts null.
    AnimationCurve::Delete(created);
    AnimationCurve::Delete(nullptr);
}

TEST(AnimationCurve, TangentEditing)
{
    AnimationCurve curve;
    const Keyframe keys[3] = {Key(0, 0, 0), Key(1, 2, 0), Key(3, 0, 0)};
    curve.Assign(keys, keys + 3);
    // The segments have slopes 2 and −1. End keys take the slope of their one segment, and the
    // middle key the average, 0.5.
    curve.SmoothAllTangents();
    EXPECT_EQ(curve.GetKey(0).outSlope, 2.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 0.5f);
    EXPECT_EQ(curve.GetKey(2).inSlope, -1.0f);
    // A weight of 1 takes the slope of the segment before the key, here 2.
    curve.SmoothTangent(1, 1.0f);
    EXPECT_EQ(curve.GetKey(1).outSlope, 2.0f);

    curve.MakeAllSegmentsLinear();
    EXPECT_EQ(curve.GetKey(0).outSlope, 2.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 2.0f);
    EXPECT_EQ(curve.GetKey(1).outSlope, -1.0f);

    // End keys whose neighbour shares their time get a flat tangent, never an infinite one.
    const Keyframe stacked[3] = {Key(0, 0, 0), Key(0, 1, 0), Key(0, 3, 0)};
    curve.Assign(stacked, stacked + 3);
    curve.SmoothAllTangents();
    curve.MakeAllSegmentsLinear();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(IsFinite(curve.GetKey(i).inSlope)) << i;
        EXPECT_TRUE(IsFinite(curve.GetKey(i).outSlope)) << i;
    }
}

TEST(AnimationCurve, WeightedSegments)
{
    AnimationCurve hermite;
    const Keyframe keys[2] = {Key(0, 0, 3), Key(2, 1, -1)};
    hermite.Assign(keys, keys + 2);
    // The handle weights stay as the keyframe constructor set them; with those the weighted form
    // has to trace the same cubic as the Hermite one.
    AnimationCurve weighted = hermite;
    weighted.GetKey(0).weightedMode = kWeightedModeOut;
    weighted.GetKey(1).weightedMode = kWeightedModeIn;
    EXPECT_TRUE(weighted.HasWeightedKeys());
    EXPECT_FALSE(hermite.HasWeightedKeys());
    for (float t : {0.1f, 0.5f, 1.0f, 1.7f})
        EXPECT_NEAR(weighted.Evaluate(t), hermite.Evaluate(t), 1e-4f) << t;
    // Weighted segments are evaluated without filling the cache.
    EXPECT_EQ(weighted.cache.time, kInf);

    // Long handles bend the segment away from the Hermite form.
    weighted.GetKey(0).outWeight = 0.9f;
    EXPECT_GT(Abs(weighted.Evaluate(0.5f) - hermite.Evaluate(0.5f)), 0.01f);

    AnimationCurve resampled;
    // Without a weighted key there is nothing to resample: the call returns false and the output
    // stays empty.
    EXPECT_FALSE(hermite.ResampleWeightedSegments(resampled, 10.0f));
    EXPECT_EQ(resampled.GetKeyCount(), 0);
    ASSERT_TRUE(weighted.ResampleWeightedSegments(resampled, 10.0f));
    // Ten samples per unit over a span of 2 make 20 steps, hence 21 keys.
    ASSERT_EQ(resampled.GetKeyCount(), 21);
    EXPECT_FALSE(resampled.HasWeightedKeys());
    for (int i = 1; i < 20; ++i)
        EXPECT_NEAR(resampled.GetKey(i).value, weighted.Evaluate(i / 10.0f), 1e-5f);
    // Time 1.05 lies halfway between samples 10 and 11, and their plain average shows that the
    // resampled segments are straight.
    EXPECT_NEAR(resampled.Evaluate(1.05f), (resampled.GetKey(10).value + resampled.GetKey(11).value) * 0.5f, 1e-5f);
}

TEST(AnimationCurve, VectorAndQuaternionCurves)
{
    KeyframeTpl<Vector3f> vk[2] = {KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)), KeyframeTpl<Vector3f>(1, Vector3f(2, 4, 6))};
    // For vectors a step applies per component: x holds its left value 0 while y and z reach their
    // midpoints 2 and 3.
    vk[0].outSlope = Vector3f(kInf, 0, 0);
    AnimationCurveVec3 vec;
    vec.Assign(vk, vk + 2);
    const Vector3f v = vec.Evaluate(0.5f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    AnimationCurveVec3 emptyVec;
    EXPECT_EQ(emptyVec.Evaluate(1.0f), Vector3f(0, 0, 0));

    const Quaternionf a(0, 0, 0, 1), b(0, 1, 0, 0);
    KeyframeTpl<Quaternionf> qk[2] = {KeyframeTpl<Quaternionf>(0, a), KeyframeTpl<Quaternionf>(1, b)};
    AnimationCurveQuat quat;
    quat.Assign(qk, qk + 2);
    // Quaternions are interpolated component by component and not normalised: the midpoint (0,
    // 0.5, 0, 0.5) has length 0.71.
    const Quaternionf mid = quat.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.y, 0.5f);
    EXPECT_FLOAT_EQ(mid.w, 0.5f);
    EXPECT_LT(Magnitude(mid), 0.99f);

    // One infinite component holds all four.
    qk[1].inSlope = Quaternionf(0, 0, kInf, 0);
    quat.Assign(qk, qk + 2);
    // The infinity sits on the right key's in slope, which makes a step just as the left key's out
    // slope does.
    EXPECT_EQ(quat.Evaluate(0.5f), a);
    EXPECT_EQ(quat.EvaluateWithoutCache(0.5f), a);
    AnimationCurveQuat emptyQuat;
    EXPECT_EQ(emptyQuat.Evaluate(0.0f), Quaternionf(0, 0, 0, 0));
}
