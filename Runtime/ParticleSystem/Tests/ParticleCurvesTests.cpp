/*
 * Pins down the arithmetic of MinMaxCurve and the polynomial curves behind it, mostly with tables
 * of hand-worked cases. Curves are built from keys, fitted with RebuildOptimized or
 * BuildFromCurve, then evaluated, integrated or ranged; a numeric integration gives an independent
 * answer for the closed forms. Further tests cover the module-to-simulation matrices, the stored
 * bytes with the upgrade from version 1, and the seeded random factor and clamps. Where a test
 * changes a curve directly, the fitted form has to be rebuilt before it is evaluated.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
AnimationCurve CurveOf(std::vector<Keyframe> keys)
{
    AnimationCurve curve = MakeEmptyStoredCurve();
    curve.Assign(keys.data(), keys.data() + keys.size());
    return curve;
}

// With both slopes left at 0 the span between two keys is a flat-ended Hermite, whose middle is
// the mean of its ends: 0 and 1 give 0.5 halfway.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// The range of the integral and double integral of the value at r over t in [0, 1], by the
// midpoint rule on a fine grid: an oracle that shares nothing with the closed forms.
void NumericIntegralRange(const MinMaxCurve& value, float r, float& iMin, float& iMax, float& dMin, float& dMax)
{
    const int steps = 20000;
    const double dt = 1.0 / steps;
    double integral = 0.0;
    double doubleIntegral = 0.0;
    // Both integrals are 0 at t = 0, so the extremes start there and the range always contains 0:
    // a constant -2 gives (-2, 0) for the first integral.
    iMin = iMax = dMin = dMax = 0.0f;
    for (int i = 0; i < steps; ++i)
    {
        // The second integral adds the mean of the first one's values before and after the step
        // (the trapezoid rule), so the old value is saved before the update.
        const double before = integral;
        integral += value.Evaluate(float((i + 0.5) * dt), r) * dt;
        doubleIntegral += 0.5 * (before + integral) * dt;
        iMin = std::fmin(iMin, float(integral));
        iMax = std::fmax(iMax, float(integral));
        dMin = std::fmin(dMin, float(doubleIntegral));
        dMax = std::fmax(dMax, float(doubleIntegral));
    }
}

double CubicAt(double a, double b, double c, double d, double x)
{
    return ((a * x + b) * x + c) * x + d;
}
}

TEST(ParticleCurves, MinMaxCurveStatesEvaluateFitAndIntegrateAsSpecified)
{
    // Each state at r = 0 and r = 1, reversed constants, optimised and not.
    struct Case
    {
        const char* name;
        uint16_t state;
        float scalar;
        float minScalar;
        std::vector<Keyframe> maxKeys;  // empty: the curves Reset made
        std::vector<Keyframe> minKeys;
        float t;
        bool optimized;
        float atR0;
        // A negative value is a marker: the loop then works out the expectation from the curve's
        // own Evaluate times scalar.
        float atR1;
    };
    const std::vector<Keyframe> fourKeys = {Key(0, 0), Key(0.3f, 1), Key(0.6f, 0.5f), Key(1, 2)};
    // Two constants blend from minScalar at r = 0 to scalar at r = 1 without sorting them, hence 5
    // then 1 in the reversed row. Curve rows multiply by the scalar: the split row is 3 * 2 = 6 at
    // its middle key. The row ending at 0.9 holds its last key, 2 * 3 = 6, but is not fitted
    // because that key is short of 1.
    const Case cases[] = {
        {"constant", 0, 4, 4, {}, {}, 0.3f, false, 4, 4},
        {"two constants", 3, 2, 1, {}, {}, 0.3f, false, 1, 2},
        {"reversed constants", 3, 1, 5, {}, {}, 0.3f, false, 5, 1},
        {"ramp times 5", 1, 5, 5, {}, {}, 0.5f, true, 2.5f, 2.5f},
        {"ramp at its end", 1, 5, 5, {}, {}, 1.0f, true, 5, 5},
        {"two curves", 2, 2, 2, {}, {Key(0, 0), Key(1, 0)}, 0.5f, true, 0, 1},
        {"three keys split", 1, 2, 2, {Key(0, 1), Key(0.5f, 3), Key(1, 1)}, {}, 0.5f, true, 6, 6},
        {"four keys max", 2, 2, 2, fourKeys, {Key(0, 0), Key(1, 0)}, 0.45f, false, 0, -1},
        {"ends at 0.9", 1, 3, 3, {Key(0, 1), Key(0.9f, 2)}, {}, 0.95f, false, 6, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MinMaxCurve value;
        value.Reset(c.state, c.scalar);
        value.minScalar = c.minScalar;
        if (!c.maxKeys.empty())
            value.EnsureMaxCurve().curve = CurveOf(c.maxKeys);
        if (!c.minKeys.empty())
            value.EnsureMinCurve().curve = CurveOf(c.minKeys);
        // The curves above were assigned straight into the member, which MinMaxCurve cannot
        // notice, so the fitted form must be rebuilt before it is queried.
        value.RebuildOptimized();
        EXPECT_EQ(value.IsOptimized(), c.optimized);
        float atR0 = c.atR0;
        float atR1 = c.atR1;
        if (c.atR1 < 0)
        {
            // Not optimised: the curve's own evaluation times scalar.
            AnimationCurve reference = CurveOf(c.maxKeys);
            atR1 = reference.Evaluate(c.t) * c.scalar;
        }
        EXPECT_FLOAT_EQ(value.Evaluate(c.t, 0.0f), atR0);
        EXPECT_FLOAT_EQ(value.Evaluate(c.t, 1.0f), atR1);
    }

    // A key with weighted tangents never fits, whatever else holds.
    MinMaxCurve weighted;
    weighted.Reset(1, 1);
    std::vector<Keyframe> weightedKeys = {Key(0, 0), Key(1, 1)};
    weightedKeys[1].weightedMode = kWeightedModeIn;
    weighted.EnsureMaxCurve().curve = CurveOf(weightedKeys);
    weighted.RebuildOptimized();
    EXPECT_FALSE(weighted.IsOptimized());

    // The two-segment fit rules.
    struct Fit
    {
        std::vector<Keyframe> keys;
        bool fits;
        float splitTime;
    };
    // The end keys may miss 0 and 1 slightly: 0.00005 passes and 0.001 does not. Three keys split
    // at the middle one, the single key at 0.4 fits as a constant, and every row but the first
    // expects splitTime 1, the refused ones included.
    const Fit fits[] = {
        {{Key(0, 0), Key(0.5f, 1), Key(1, 0)}, true, 0.5f},
        {{Key(0.00005f, 0), Key(0.99995f, 1)}, true, 1.0f},
        {{Key(0.001f, 0), Key(1, 1)}, false, 1.0f},
        {{Key(0, 0), Key(0.2f, 1), Key(0.6f, 1), Key(1, 0)}, false, 1.0f},
        {{Key(0.4f, 3)}, true, 1.0f},
    };
    for (const Fit& f : fits)
    {
        const AnimationCurve curve = CurveOf(f.keys);
        OptimizedPolynomialCurve polynomial;
        EXPECT_EQ(polynomial.BuildFromCurve(curve, 2.0f), f.fits);
        EXPECT_EQ(polynomial.splitTime, f.splitTime);
        if (f.keys.size() == 1)
        {
            EXPECT_EQ(polynomial.Evaluate(0.7f), 6.0f);
        }
    }

    // Closed-form extremes of the integrals against a numeric integration, for a fitted and an
    // unfitted curve, and the constants' pairs.
    struct Extremes
    {
        const char* name;
        uint16_t state;
        float scalar;
        float minScalar;
        std::vector<Keyframe> keys;
        bool optimized;
    };
    // The dip and the negative scalar put turning points inside the interval, where the value
    // crosses 0, so checking the ends alone could miss an extreme. The general row has four keys
    // and ends at 0.8, which rules out the two-segment fit.
    const Extremes extremes[] = {
        {"dipping curve", 1, 2, 2, {Key(0, 1), Key(0.5f, -2), Key(1, 1)}, true},
        {"negative scalar", 1, -1.5f, -1.5f, {Key(0, 1, 0, -3), Key(0.5f, -1), Key(1, 2)}, true},
        {"general form", 1, 1, 1, {Key(0, 1), Key(0.25f, -1), Key(0.5f, 0.5f), Key(0.8f, -2)}, false},
        {"constant", 0, -2, -2, {}, false},
        {"two constants", 3, 3, 1, {}, false},
    };
    for (const Extremes& e : extremes)
    {
        SCOPED_TRACE(e.name);
        MinMaxCurve value;
        value.Reset(e.state, e.scalar);
        value.minScalar = e.minScalar;
        if (!e.keys.empty())
            value.EnsureMaxCurve().curve = CurveOf(e.keys);
        value.RebuildOptimized();
        ASSERT_EQ(value.IsOptimized(), e.optimized);
        float iMin, iMax, dMin, dMax;
        value.FindIntegralMinMax(iMin, iMax);
        value.FindDoubleIntegralMinMax(dMin, dMax);
        if (e.state == 3)
        {
            // Two constants bound the integral's rate, not its value: (1, 3), not (0, 3).
            EXPECT_EQ(iMin, 1.0f);
            EXPECT_EQ(iMax, 3.0f);
            // A constant c integrates twice to c / 2 at t = 1, so 1 and 3 become 0.5 and 1.5.
            EXPECT_EQ(dMin, 0.5f);
            EXPECT_EQ(dMax, 1.5f);
            // The numeric range below starts from 0 and uses one r, so it cannot match a pair of
            // rates.
            continue;
        }
        float nMin, nMax, nDMin, nDMax;
        NumericIntegralRange(value, 0.0f, nMin, nMax, nDMin, nDMax);
        EXPECT_NEAR(iMin, nMin, 2e-3f);
        EXPECT_NEAR(iMax, nMax, 2e-3f);
        // The double integral is sampled every 0.05: it may miss a little of a turning point.
        EXPECT_NEAR(dMin, nDMin, 5e-3f);
        EXPECT_NEAR(dMax, nDMax, 5e-3f);
        if (e.state == 0)
        {
            EXPECT_EQ(iMin, -2.0f);
            EXPECT_EQ(iMax, 0.0f);
        }
    }
}

TEST(ParticleCurves, CubicRootsRangesAndGeneralFormsHoldTheirEdges)
{
    struct Roots
    {
        double a, b, c, d;
        // Compared by index, so the order in which SolveCubic returns its roots is part of the
        // expectation, and a repeated root is listed as often as it counts.
        std::vector<float> expected;
    };
    // Leading zeros turn the cubic into a quadratic, a line or a bare constant, which has no
    // roots: 0, 0, 2, -1 is 2x - 1, with the root 0.5.
    const Roots roots[] = {
        {0, 0, 0, 5, {}},
        {0, 0, 2, -1, {0.5f}},
        {0, 1, 0, -4, {2, -2}},
        {1, 0, -1, 0, {1, 0, -1}},
        {1, 0, 0, 1, {-1}},          // √D − d′ cancels to 0
        {1, -3, 3, -1, {1, 1, 1}},   // a triple root
        {2, 0, 0, 0, {0, 0, 0}},
        {1, -6, 11, -6, {3, 2, 1}},
    };
    for (const Roots& r : roots)
    {
        SCOPED_TRACE(testing::Message() << r.a << "x3 + " << r.b << "x2 + " << r.c << "x + " << r.d);
        float found[3];
        const int count = SolveCubic(r.a, r.b, r.c, r.d, found);
        ASSERT_EQ(count, int(r.expected.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(found[i], r.expected[i], 1e-4f);
    }
    // No finite input gives NaN, and every root of a well-conditioned cubic is a root (the float
    // deflation loses the small roots beside a huge one when the cubic term is tiny).
    const double grid[] = {-3, -1, -1e-3, 0, 1e-6, 0.5, 1, 7};
    for (double a : grid)
        for (double b : grid)
            for (double c : grid)
                for (double d : grid)
                {
                    float found[3];
                    const int count = SolveCubic(a, b, c, d, found);
                    for (int i = 0; i < count; ++i)
                    {
                        ASSERT_TRUE(std::isfinite(found[i])) << a << " " << b << " " << c << " " << d;
                        const double scale = std::fabs(a) + std::fabs(b) + std::fabs(c) + std::fabs(d);
                        if (std::fabs(a) >= 0.5)
                        {
                            EXPECT_LT(std::fabs(CubicAt(a, b, c, d, found[i])), 1e-2 * scale) << a << " " << b << " " << c << " " << d;
                        }
                    }
                }

    // The general form's segments and the reasons a curve does not fit it.
    AnimationCurve inner = CurveOf({Key(0.2f, 1), Key(0.8f, 3)});
    EXPECT_EQ(PolynomialCurve::IsCurveFittable(inner), PolynomialCurve::kFits);
    PolynomialCurve general;
    ASSERT_TRUE(general.BuildFromCurve(inner, 2.0f));
    // Keys at 0.2 and 0.8 leave gaps at both ends, which become flat segments holding the first
    // and last values: 1 * 2 and 3 * 2 in coefficient 3, the constant term. times holds where each
    // segment ends, and the last end lies past 1, so t = 1 is still inside.
    EXPECT_EQ(general.segmentCount, 3);
    EXPECT_EQ(general.times[0], 0.2f);
    EXPECT_EQ(general.times[1], 0.8f);
    EXPECT_EQ(general.times[2], 1.01f);
    EXPECT_EQ(general.segments[0][3], 2.0f);
    EXPECT_EQ(general.segments[2][3], 6.0f);
    general.Integrate();
    // 2 over [0, 0.2], a flat-ended Hermite from 2 to 6 over 0.6 (mean 4), 6 over [0.8, 1].
    EXPECT_NEAR(general.EvaluateIntegral(1.0f), 0.4f + 2.4f + 1.2f, 1e-5f);

    // Each copy changes one wrap mode of a curve that fits, so the reported reason can only come
    // from that mode.
    AnimationCurve repeatingBefore = inner;
    repeatingBefore.m_PreInfinity = kCurveWrapRepeat;
    AnimationCurve pingPongAfter = inner;
    pingPongAfter.m_PostInfinity = kCurveWrapPingPong;
    std::vector<Keyframe> tenKeys;
    for (int i = 0; i < 10; ++i)
        tenKeys.push_back(Key(float(i) / 9.0f, float(i % 3)));
    const AnimationCurve ten = CurveOf(tenKeys);
    EXPECT_EQ(PolynomialCurve::IsCurveFittable(AnimationCurve()), PolynomialCurve::kFits);
    EXPECT_EQ(PolynomialCurve::IsCurveFittable(repeatingBefore), PolynomialCurve::kRepeatingBefore);
    EXPECT_EQ(PolynomialCurve::IsCurveFittable(pingPongAfter), PolynomialCurve::kRepeatingAfter);
    EXPECT_EQ(PolynomialCurve::IsCurveFittable(ten), PolynomialCurve::kTooManySegments);
    // A curve that does not fit is refused and nothing is written.
    PolynomialCurve untouched;
    untouched.segments[7][0] = 42.0f;
    EXPECT_FALSE(untouched.BuildFromCurve(ten, 1.0f));
    EXPECT_EQ(untouched.segmentCount, 1);
    EXPECT_EQ(untouched.segments[7][0], 42.0f);

    float scale, offset;
    // x * scale + offset maps the range onto 0 to 1: 10 * 0.1 is 1. The empty range 3 to 3 has no
    // width to divide by; its result, 3 and -9, is finite and maps 3 to 0.
    CalculateInverseLerpScaleOffset(0, 10, scale, offset);
    EXPECT_FLOAT_EQ(scale, 0.1f);
    EXPECT_EQ(offset, 0.0f);
    CalculateInverseLerpScaleOffset(3, 3, scale, offset);
    EXPECT_EQ(scale, 3.0f);
    EXPECT_EQ(offset, -9.0f);

    // Value ranges: a curve's bump between keys counts, and a negative scalar still gives an
    // ordered pair.
    MinMaxCurve bump;
    bump.Reset(1, -2);
    // Slopes 4 and -4 between two zeros make 4t(1 - t), so reading the key values alone would give
    // a range of only 0.
    bump.EnsureMaxCurve().curve = CurveOf({Key(0, 0, 0, 4), Key(1, 0, -4, 0)});
    bump.RebuildOptimized();
    float low, high;
    bump.GetScalarRange(low, high);
    EXPECT_NEAR(low, -2.0f, 1e-5f);  // the Hermite bump peaks at 1 at t = 0.5
    EXPECT_EQ(high, 0.0f);
    MinMaxCurve constant;
    constant.Reset(0, -3);
    constant.GetScalarRange(low, high);
    EXPECT_EQ(low, -3.0f);
    EXPECT_EQ(high, 0.0f);
}

TEST(ParticleCurves, ModuleToSimulationMatricesFollowTheFourSpaceCases)
{
    Matrix4x4f a;
    Matrix4x4f b;
    for (int i = 0; i < 16; ++i)
    {
        // All 32 elements differ, so an expected number tells which matrix and element it came
        // from: 102 is b's element 2.
        a.m_Data[i] = float(i + 1);
        b.m_Data[i] = float(100 + i);
    }
    const Vector3f scale(2, 3, 4);
    // Row i of a column-major matrix is elements i, i + 4, i + 8.
    const ModuleMatrix3 worldFromLocal = GetModuleToSimulationMatrix(true, false, a, b, scale);
    // Differing flags pick a matrix: true, false takes a unscaled, and false, true takes b with
    // row i multiplied by component i of scale. Equal flags use neither: true, true leaves only
    // the scale on the diagonal, and false, false is the identity without scale.
    EXPECT_EQ(worldFromLocal.rows[1], Vector3f(2, 6, 10));
    const ModuleMatrix3 localFromWorld = GetModuleToSimulationMatrix(false, true, a, b, scale);
    EXPECT_EQ(localFromWorld.rows[2], Vector3f(102 * 4, 106 * 4, 110 * 4));
    const ModuleMatrix3 bothWorld = GetModuleToSimulationMatrix(true, true, a, b, scale);
    EXPECT_EQ(bothWorld.rows[0], Vector3f(2, 0, 0));
    EXPECT_EQ(bothWorld.rows[2], Vector3f(0, 0, 4));
    const ModuleMatrix3 bothLocal = GetModuleToSimulationMatrix(false, false, a, b, scale);
    EXPECT_EQ(bothLocal.rows[1], Vector3f(0, 1, 0));

    ModuleMatrix3 to, from;
    EXPECT_TRUE(GetModuleToSimulationMatrices(to, from, false, true, a, b));
    EXPECT_EQ(to.rows[0], Vector3f(100, 104, 108));
    EXPECT_EQ(from.rows[0], Vector3f(1, 5, 9));
    // Equal flags return false, yet the outputs are still written: to held b's rows and now holds
    // the identity, so a caller can apply it whatever the return value.
    EXPECT_FALSE(GetModuleToSimulationMatrices(to, from, true, true, a, b));
    EXPECT_EQ(to.rows[0], Vector3f(1, 0, 0));
    ModuleTransform3x4 toT, fromT;
    EXPECT_TRUE(GetModuleToSimulationTransforms(toT, fromT, true, false, a, b));
    EXPECT_EQ(toT.translation, Vector3f(13, 14, 15));
    EXPECT_EQ(fromT.translation, Vector3f(112, 113, 114));
    EXPECT_FALSE(GetModuleToSimulationTransforms(toT, fromT, false, false, a, b));
    EXPECT_EQ(toT.translation, Vector3f(0, 0, 0));
}

namespace
{
// The stored form of an older version: the same fields, version 1.
struct StoredCurveVersion1
{
    // The same type name as MinMaxCurve, so that the bytes and tree made from this struct read as
    // an older form of it.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(1);
        t.Transfer(minMaxState, "minMaxState");
        t.Align();
        t.Transfer(scalar, "scalar");
        t.Transfer(minScalar, "minScalar");
        t.Transfer(maxCurve, "maxCurve");
        t.Transfer(minCurve, "minCurve");
    }
    uint16_t minMaxState = 3;
    float scalar = 2;
    float minScalar = 0;
    AnimationCurve maxCurve = MakeEmptyStoredCurve();
    AnimationCurve minCurve = MakeEmptyStoredCurve();
};
}

TEST(ParticleCurves, MinMaxCurveTransfersKeepTheStoredForm)
{
    MinMaxCurve twoCurves;
    twoCurves.Reset(2, 3);
    twoCurves.EnsureMaxCurve().curve = CurveOf({Key(0, 1), Key(0.5f, 2), Key(1, 1)});
    twoCurves.RebuildOptimized();

    TypeTree tree;
    GenerateTestTypeTree(twoCurves, tree);
    EXPECT_EQ(tree.GetNode(0).m_Version, 2);
    EXPECT_STREQ(tree.Root().Type(), "MinMaxCurve");
    const char* const names[5][2] = {{"minMaxState", "UInt16"}, {"scalar", "float"}, {"minScalar", "float"}, {"maxCurve", "AnimationCurve"}, {"minCurve", "AnimationCurve"}};
    for (const auto& field : names)
    {
        TypeTreeCursor node = tree.Root().FindChildByPath(field[0]);
        ASSERT_FALSE(node.IsNull()) << field[0];
        EXPECT_STREQ(node.Type(), field[1]);
    }
    EXPECT_EQ(tree.Root().FindChildByPath("minMaxState").GetNode().m_ByteSize, 2);
    EXPECT_TRUE(tree.Root().FindChildByPath("minMaxState").GetNode().m_MetaFlag & kMetaAlignBytes);

    // Byte-exact round trips through both readers.
    const std::vector<uint8_t> bytes = WriteBinary(twoCurves);
    // 12 is the 2-byte state, 2 bytes of padding and two floats. Each curve is a 4-byte key count,
    // 28 bytes a key and 12 more: 100 for three keys and 72 for the min curve's two, 184 in all.
    EXPECT_EQ(bytes.size(), 12u + (4 + 3 * 28 + 12) + (4 + 2 * 28 + 12));
    MinMaxCurve read;
    BinaryReadBytes(read, bytes);
    EXPECT_EQ(WriteBinary(read), bytes);
    // The 184 bytes hold no fitted form, so a true flag shows that reading rebuilt it.
    EXPECT_TRUE(read.IsOptimized());
    EXPECT_FLOAT_EQ(read.Evaluate(0.5f, 1.0f), 6.0f);
    MinMaxCurve safeRead;
    SafeReadBytes(safeRead, bytes, tree);
    EXPECT_EQ(WriteBinary(safeRead), bytes);

    // Curves the state does not use are written empty and kept in memory.
    MinMaxCurve constant = twoCurves;
    constant.minMaxState = kMinMaxCurveConstant;
    const std::vector<uint8_t> constantBytes = WriteBinary(constant);
    EXPECT_EQ(constantBytes.size(), 12u + 2 * (4 + 12));
    // Writing leaves the object as it was; only the bytes omit the keys. Read back, an unused
    // curve is a null pointer, so maxCurve must be checked before use in this state.
    ASSERT_NE(constant.maxCurve, nullptr);
    EXPECT_EQ(constant.maxCurve->curve.GetKeyCount(), 3);
    MinMaxCurve constantBack;
    BinaryReadBytes(constantBack, constantBytes);
    EXPECT_EQ(constantBack.maxCurve, nullptr);
    EXPECT_EQ(constantBack.scalar, 3.0f);

    // Version-1 two constants were one-key curves under the scalar.
    StoredCurveVersion1 old;
    TypeTree oldTree;
    GenerateTestTypeTree(old, oldTree);
    MinMaxCurve fromEmpty;
    SafeReadBytes(fromEmpty, WriteBinary(old), oldTree);
    EXPECT_EQ(fromEmpty.minMaxState, kMinMaxCurveTwoConstants);
    // An empty curve counts as 0, so both constants become 0 although the stored scalar is 2.
    EXPECT_EQ(fromEmpty.minScalar, 0.0f);
    EXPECT_EQ(fromEmpty.scalar, 0.0f);
    old.minCurve = CurveOf({Key(0, 0.5f)});
    old.maxCurve = CurveOf({Key(0, 4)});
    MinMaxCurve fromKeys;
    // The tree describes fields, not contents, so it still suits old after its curves changed. The
    // key values are scaled on the way in, 0.5 * 2 = 1 and 4 * 2 = 8, and the one-key curves are
    // then dropped.
    SafeReadBytes(fromKeys, WriteBinary(old), oldTree);
    EXPECT_EQ(fromKeys.minScalar, 1.0f);
    EXPECT_EQ(fromKeys.scalar, 8.0f);
    EXPECT_EQ(fromKeys.maxCurve, nullptr);
    // The current version keeps its constants as stored.
    old.minScalar = 7;
    TypeTree currentTree;
    GenerateTestTypeTree(fromKeys, currentTree);
    MinMaxCurve current;
    current.Reset(3, 0);
    current.minScalar = 7;
    current.scalar = 9;
    MinMaxCurve currentBack;
    SafeReadBytes(currentBack, WriteBinary(current), currentTree);
    EXPECT_EQ(currentBack.minScalar, 7.0f);
    EXPECT_EQ(currentBack.scalar, 9.0f);
}

TEST(ParticleCurves, RandomFactorsAndClampHelpersFollowTheirRules)
{
    // One xorshift step of the seeded generator, masked to 23 bits.
    const uint32_t s = 5u + 0x96AA4DE3u;
    const uint32_t x = s;
    const uint32_t w = s * 1790253981u + 1900727103u;
    const uint32_t t = x ^ (x << 11);
    const uint32_t next = w ^ (w >> 19) ^ t ^ (t >> 8);
    // The factor is just above 2^-23: the largest masked word, 0x7FFFFF, times it rounds to
    // exactly 1, so the range includes both ends.
    EXPECT_EQ(Random01FromSeed(5u, 0x96AA4DE3u), float(next & 0x7FFFFFu) * BitsAsFloat(0x34000001u));
    for (uint32_t seed = 0; seed < 2000; seed += 7)
    {
        const float r = Random01FromSeed(seed, 3401255u);
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 1.0f);
    }

    struct Clamp
    {
        void (MinMaxCurve::*helper)();
        float in;
        float out;
    };
    // Each row but the last crosses one limit, upper for rotation and unit, lower for the other
    // two; -7 lies inside the signed range and passes unchanged.
    const Clamp clamps[] = {
        {&MinMaxCurve::ClampRotationScalars, 2000.0f, 1745.3292f},
        {&MinMaxCurve::ClampScalars, -3.0f, 0.0f},
        {&MinMaxCurve::ClampScalarsSigned, -250000.0f, -100000.0f},
        {&MinMaxCurve::ClampScalarsToUnit, 1.5f, 1.0f},
        {&MinMaxCurve::ClampScalarsSigned, -7.0f, -7.0f},
    };
    for (const Clamp& c : clamps)
    {
        MinMaxCurve value;
        value.Reset(1, 1);
        // Written after Reset, so the form fitted there still belongs to scalar 1 until the helper
        // runs.
        value.scalar = c.in;
        value.minScalar = c.in;
        (value.*c.helper)();
        EXPECT_EQ(value.scalar, c.out);
        EXPECT_EQ(value.minScalar, c.out);
        // The fitted form follows the clamped scalar.
        EXPECT_TRUE(value.IsOptimized());
        EXPECT_FLOAT_EQ(value.Evaluate(1.0f, 0.0f), c.out);
    }
}
