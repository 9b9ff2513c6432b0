/*
 * Turns animation curves into piecewise cubics whose integrals and double integrals are evaluated
 * directly, in a compact form of two segments and a general form of up to eight. A build stores
 * value coefficients; then either Integrate or DoubleIntegrate rewrites them in place, and only
 * after that do the matching evaluators and range finders apply. Both rewrites start from value
 * coefficients, so a second rewrite needs a fresh build first. The remaining functions solve the
 * polynomials behind the range searches and choose the matrices that carry vectors between a
 * module's space and the simulation's.
 */
#include "Runtime/ParticleSystem/PolynomialCurve.h"
#include <cmath>
#include <cstring>
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

namespace
{
// Tolerance of a two-segment fit's end keys around 0 and 1.
constexpr float kFitTimeTolerance = 1e-4f;
constexpr float kLastSegmentEnd = 1.01f;
constexpr int kDoubleIntegralSamples = 20;

// Widens the range in place, so the caller must seed both ends. A NaN fails both comparisons and
// leaves the range as it was.
void Fold(float value, float& min, float& max)
{
    min = value < min ? value : min;
    max = value > max ? value : max;
}

void Scale4(float c[4], float s0, float s1, float s2, float s3)
{
    c[0] *= s0;
    c[1] *= s1;
    c[2] *= s2;
    c[3] *= s3;
}

// Horner evaluation with the constant term in c[3]. On integrated coefficients this is only the
// inner factor: the caller multiplies by u for an integral and by u² for a double integral.
float Cubic(const float c[4], float u)
{
    return c[3] + u * (c[2] + u * (c[1] + u * c[0]));
}

// The integral of the cubic c over [0, length].
float IntegralOver(const float c[4], float length)
{
    // Expects value coefficients. Once Scale4 has divided them, the fractions here would be
    // applied a second time.
    return length * (c[3] + length * (c[2] * 0.5f + length * (c[1] * (1.0f / 3.0f) + length * c[0] * 0.25f)));
}

// The Hermite (or stepped) cubic of keys lhs..rhs in time since lhs, times scale.
void SegmentOf(const AnimationCurve& curve, int lhs, int rhs, float scale, float out[4])
{
    AnimationCurve::Cache cache;
    curve.BuildSegmentCache(cache, lhs, rhs, 0.0f);
    for (int i = 0; i < 4; ++i)
        out[i] = cache.coeff[i] * scale;
}

// The real roots of a·x² + b·x + c = 0 (linear below |a| = 1e-5, none when that too vanishes).
int SolveQuadratic(float a, float b, float c, float* roots)
{
    // Near-zero leading terms take the linear path because the formula below divides by 2a.
    if (std::fabs(a) < 1e-5f)
    {
        if (std::fabs(b) > 1e-5f)
        {
            roots[0] = -c / b;
            return 1;
        }
        return 0;
    }
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0;
    const float root = std::sqrt(discriminant);
    // A zero discriminant yields the same root twice, which does no harm to callers that only fold
    // values into a range. For x² − 3x + 2 the discriminant is 1 and the roots come out as 2, then
    // 1.
    roots[0] = (root - b) / (2.0f * a);
    roots[1] = (-root - b) / (2.0f * a);
    return 2;
}

// Tells the wraps that replay the curve outside its keys from the rest. A replayed stretch cannot
// be replaced by the constant lead-in or tail that the general build adds.
bool Repeats(int32_t wrapMode)
{
    return wrapMode == kCurveWrapPingPong || wrapMode == kCurveWrapRepeat;
}

// The roots of a cubic's derivative (the integral form's own cubic times 4, 3, 2, 1) that lie in
// [start, end), with the form's value there, and the value at the end, into (min, max).
template<class Integral>
void FoldSegmentExtremes(const float integralCoefficients[4], float start, float end, const Integral& integralAt, float& min, float& max)
{
    float roots[3];
    // Multiplying by 4, 3, 2, 1 undoes Integrate's division and gives back the value curve, whose
    // zeros are where the integral can turn. For 1 − 2t the stored form is (0, 0, −1, 1), the root
    // is 0.5 and the integral there is 0.25.
    const int count = SolveCubic(double(integralCoefficients[0]) * 4.0, double(integralCoefficients[1]) * 3.0,
        double(integralCoefficients[2]) * 2.0, double(integralCoefficients[3]), roots);
    for (int i = 0; i < count; ++i)
    {
        // Roots are in the segment's local time, while integralAt takes curve time. The end is
        // left out of the test because it is folded separately below.
        const float time = roots[i] + start;
        if (time >= start && time < end)
            Fold(integralAt(time), min, max);
    }
    Fold(integralAt(end), min, max);
}
}

// All coefficients zero with the split at 1 is a usable constant 0: every t in [0, 1] falls in
// segment 0.
OptimizedPolynomialCurve::OptimizedPolynomialCurve() : segment0(), segment1(), splitTime(1.0f)
{
}

// Curves with no key or one key are constants and fit wherever the key lies. With two or three
// keys the outer ones must sit at 0 and 1, since this form has no room for a constant lead-in or
// tail; a middle key may lie anywhere between.
bool OptimizedPolynomialCurve::IsCurveFittable(const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys > 3)
        return false;
    if (keys < 2)
        return true;
    if (curve.HasWeightedKeys())
        return false;
    return std::fabs(curve.GetKey(0).time) <= kFitTimeTolerance && std::fabs(curve.GetKey(keys - 1).time - 1.0f) <= kFitTimeTolerance;
}

bool OptimizedPolynomialCurve::BuildFromCurve(const AnimationCurve& curve, float scale)
{
    *this = OptimizedPolynomialCurve();
    if (!IsCurveFittable(curve))
        return false;
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return true;
    if (keys == 1)
    {
        // Both segments get the constant, so the result does not depend on the split.
        segment0[3] = segment1[3] = curve.GetKey(0).value * scale;
        return true;
    }
    SegmentOf(curve, 0, 1, scale, segment0);
    if (keys == 3)
    {
        SegmentOf(curve, 1, 2, scale, segment1);
        splitTime = curve.GetKey(1).time;
    }
    else
        std::memcpy(segment1, segment0, sizeof(segment1));
    return true;
}

// Since c0·u³ integrates to u · (c0/4 · u³), and likewise for the other terms, the coefficients
// keep their places and one factor u is left to EvaluateIntegral. A second call would divide
// again.
void OptimizedPolynomialCurve::Integrate()
{
    Scale4(segment0, 1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f);
    Scale4(segment1, 1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f);
}

float OptimizedPolynomialCurve::DoubleIntegrate()
{
    // The integral at the split is taken from a scaled copy, because segment0 itself must go
    // straight from value form to the double-integral divisors: c0·u³ becomes c0/20 · u⁵, stored
    // without its u².
    float integral[4] = {segment0[0], segment0[1], segment0[2], segment0[3]};
    Scale4(integral, 1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f);
    const float integralAtSplit = splitTime * Cubic(integral, splitTime);
    Scale4(segment0, 1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f);
    Scale4(segment1, 1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f);
    return integralAtSplit;
}

float OptimizedPolynomialCurve::EvaluateIntegral(float t) const
{
    // Splits t into the time spent in segment 0 and the time spent in segment 1. Before the split
    // f is 0 and the second term vanishes.
    const float g = t < splitTime ? t : splitTime;
    const float f = t - splitTime > 0.0f ? t - splitTime : 0.0f;
    return g * Cubic(segment0, g) + f * Cubic(segment1, f);
}

float OptimizedPolynomialCurve::EvaluateDoubleIntegral(float t, float integralAtSplit) const
{
    const float g = t < splitTime ? t : splitTime;
    const float f = t - splitTime > 0.0f ? t - splitTime : 0.0f;
    // Past the split, the integral already reached keeps adding up linearly, which is the middle
    // term. For a constant 2 split at 0.5, t = 1 gives 0.25 + 0.5 · 1 + 0.25 = 1, the same as 2 ·
    // t²/2.
    return g * g * Cubic(segment0, g) + f * integralAtSplit + f * f * Cubic(segment1, f);
}

// Copies the fitted curves in value form, so one of the integration calls must follow. A missing
// max curve counts as the constant 0, and the min half repeats the max half unless two curves are
// blended and the min curve exists.
void PolynomialCurvePair::FromMinMaxCurve(const MinMaxCurve& value)
{
    max.curve = value.maxCurve != nullptr ? value.maxCurve->polynomial : OptimizedPolynomialCurve();
    max.integralAtSplit = 0.0f;
    if (value.minMaxState == kMinMaxCurveTwoCurves && value.minCurve != nullptr)
        min.curve = value.minCurve->polynomial;
    else
        min.curve = max.curve;
    min.integralAtSplit = 0.0f;
}

void PolynomialCurvePair::Integrate()
{
    max.curve.Integrate();
    min.curve.Integrate();
}

void PolynomialCurvePair::DoubleIntegrate()
{
    max.integralAtSplit = max.curve.DoubleIntegrate();
    min.integralAtSplit = min.curve.DoubleIntegrate();
}

void FindIntegralMinMaxOptimized(const OptimizedPolynomialCurve& integral, float& outMin, float& outMax)
{
    // Starting both ends at 0 accounts for the integral at t = 0, so the range always contains 0.
    float min = 0.0f;
    float max = 0.0f;
    const auto at = [&integral](float t) { return integral.EvaluateIntegral(t); };
    FoldSegmentExtremes(integral.segment0, 0.0f, integral.splitTime, at, min, max);
    FoldSegmentExtremes(integral.segment1, integral.splitTime, 1.0f, at, min, max);
    outMin = min;
    outMax = max;
}

void FindDoubleIntegralMinMaxOptimized(const OptimizedPolynomialCurve& doubleIntegral, float integralAtSplit, float& outMin, float& outMax)
{
    float min = 0.0f;
    float max = 0.0f;
    // Samples at twenty even steps instead of solving for the turning points, so a peak between
    // two samples is only approximated.
    for (int k = 1; k <= kDoubleIntegralSamples; ++k)
        Fold(doubleIntegral.EvaluateDoubleIntegral(float(k) * 0.05f, integralAtSplit), min, max);
    outMin = min;
    outMax = max;
}

// One zero segment reaching past 1 is a valid constant 0, which the builds for no key and one key
// rely on.
PolynomialCurve::PolynomialCurve() : segments(), integrationCache(), doubleIntegrationCache(), times(), segmentCount(1)
{
    times[0] = kLastSegmentEnd;
}

// Counts the segments the build will need: one between each pair of keys, plus a constant one
// before a first key not at 0 and after a last key not at 1. Keys at 0.25 and 0.75 need 1 + 1 + 1
// = 3. The comparisons are exact, so the build must make the same ones to stay within the arrays.
int PolynomialCurve::IsCurveFittable(const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return kFits;
    int count = keys - 1;
    if (curve.GetKey(0).time != 0.0f)
    {
        ++count;
        if (Repeats(curve.m_PreInfinity))
            return kRepeatingBefore;
    }
    if (curve.GetKey(keys - 1).time != 1.0f)
    {
        ++count;
        if (Repeats(curve.m_PostInfinity))
            return kRepeatingAfter;
    }
    return count > kMaxSegments ? kTooManySegments : kFits;
}

bool PolynomialCurve::BuildFromCurve(const AnimationCurve& curve, float scale)
{
    // Tested before the reset so that a refused curve leaves the old contents alone.
    if (IsCurveFittable(curve) != kFits)
        return false;
    *this = PolynomialCurve();
    const int keys = curve.GetKeyCount();
    // A curve without keys is the constant 0, as the curve itself and the two-segment form give it.
    if (keys == 0)
        return true;
    if (keys == 1)
    {
        segments[0][3] = curve.GetKey(0).value * scale;
        return true;
    }
    int n = 0;
    const Keyframe& first = curve.GetKey(0);
    // Holds the first key's value from 0 up to that key; only the constant term is set, the others
    // being zero from the reset.
    if (first.time != 0.0f)
    {
        segments[n][3] = first.value * scale;
        times[n++] = first.time;
    }
    for (int i = 0; i + 1 < keys; ++i)
    {
        SegmentOf(curve, i, i + 1, scale, segments[n]);
        times[n++] = curve.GetKey(i + 1).time;
    }
    const Keyframe& last = curve.GetKey(keys - 1);
    if (last.time != 1.0f)
    {
        segments[n][3] = last.value * scale;
        times[n++] = 1.0f;
    }
    // Replaces the end just stored for the last segment, whether it came from a key or from the
    // constant tail.
    times[n - 1] = kLastSegmentEnd;
    segmentCount = n;
    return true;
}

void PolynomialCurve::Integrate()
{
    integrationCache[0] = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        float* c = segments[i];
        const float length = std::fmax(times[i] - SegmentStart(i), 0.0f);
        // Slot i + 1 holds the integral up to the start of segment i + 1, so an eighth segment has
        // no slot to fill. It must be computed before Scale4 changes c.
        if (i + 1 < kMaxSegments)
            integrationCache[i + 1] = integrationCache[i] + IntegralOver(c, length);
        Scale4(c, 1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f);
    }
}

void PolynomialCurve::DoubleIntegrate()
{
    integrationCache[0] = 0.0f;
    doubleIntegrationCache[0] = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        float* c = segments[i];
        const float length = std::fmax(times[i] - SegmentStart(i), 0.0f);
        // Taken while c still holds value coefficients; the double-integral term below needs them
        // already scaled.
        const float integralOverLength = IntegralOver(c, length);
        Scale4(c, 1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f);
        if (i + 1 < kMaxSegments)
        {
            integrationCache[i + 1] = integrationCache[i] + integralOverLength;
            // Carries the total to the next segment's start: what was reached before, the earlier
            // integral running on over this length, and this segment's own double integral.
            doubleIntegrationCache[i + 1] = doubleIntegrationCache[i] + integrationCache[i] * length + length * length * Cubic(c, length);
        }
    }
}

// Returns the first segment whose end is not before t, so a time on a shared boundary belongs to
// the earlier segment.
int PolynomialCurve::FindSegment(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
        if (times[i] >= t)
            return i;
    // Times past the last end (never in use) keep to the last segment.
    return segmentCount - 1;
}

float PolynomialCurve::EvaluateIntegral(float t) const
{
    const int i = FindSegment(t);
    const float u = t - SegmentStart(i);
    // The cached total up to the segment's start plus the part inside it. With 2 up to 0.5 and 4
    // after it, t = 0.75 gives 1 + 0.25 · 4 = 2.
    return integrationCache[i] + u * Cubic(segments[i], u);
}

float PolynomialCurve::EvaluateDoubleIntegral(float t) const
{
    const int i = FindSegment(t);
    const float u = t - SegmentStart(i);
    // For the same curve, t = 0.75 gives 0.25 + 0.25 · 1 + 0.0625 · 2 = 0.625.
    return doubleIntegrationCache[i] + u * integrationCache[i] + u * u * Cubic(segments[i], u);
}

void PolynomialCurve::EvaluateIntegral4(const float t[4], float out[4]) const
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = EvaluateIntegral(t[lane]);
}

void PolynomialCurve::EvaluateDoubleIntegral4(const float t[4], float out[4]) const
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = EvaluateDoubleIntegral(t[lane]);
}

void PolynomialCurve::FindIntegralMinMax(float& outMin, float& outMax) const
{
    float min = 0.0f;
    float max = 0.0f;
    const auto at = [this](float t) { return EvaluateIntegral(t); };
    for (int i = 0; i < segmentCount; ++i)
    {
        // The last segment ends past 1 so that t = 1 lands in it; the range is over [0, 1].
        const float end = times[i] < 1.0f ? times[i] : 1.0f;
        FoldSegmentExtremes(segments[i], SegmentStart(i), end, at, min, max);
    }
    outMin = min;
    outMax = max;
}

void PolynomialCurve::FindDoubleIntegralMinMax(float& outMin, float& outMax) const
{
    float min = 0.0f;
    float max = 0.0f;
    for (int k = 1; k <= kDoubleIntegralSamples; ++k)
        Fold(EvaluateDoubleIntegral(float(k) * 0.05f), min, max);
    outMin = min;
    outMax = max;
}

// Builds from the source curves, each multiplied by the value's scalar. On false the pair may be
// half built, with max filled and min still zero, so it must not be used.
bool PolynomialCurvePairGeneral::FromMinMaxCurve(const MinMaxCurve& value)
{
    max = PolynomialCurve();
    min = PolynomialCurve();
    if (value.maxCurve != nullptr && !max.BuildFromCurve(value.maxCurve->curve, value.scalar))
        return false;
    if (value.minMaxState != kMinMaxCurveTwoCurves)
    {
        // Without a second curve both halves are equal, and copying saves a second fit.
        min = max;
        return true;
    }
    return value.minCurve == nullptr || min.BuildFromCurve(value.minCurve->curve, value.scalar);
}

void PolynomialCurvePairGeneral::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void PolynomialCurvePairGeneral::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

int SolveCubic(double a, double b, double c, double d, float roots[3])
{
    // The reduction below divides by a, so a very small cubic term is dropped and the rest solved
    // as a quadratic.
    if (std::fabs(a) < 1e-4)
        return SolveQuadratic(float(b), float(c), float(d), roots);

    // Substituting x = y − f removes the square term and leaves y³ + 3g·y + 2·dp = 0. The sign of
    // g³ + dp² then tells one real root (positive) from three, counting repeats.
    const double f = b / (3.0 * a);
    const double g = c / (3.0 * a) - f * f;
    const double h = g * g * g;
    const double dp = d / (2.0 * a) + f * f * f - (c / a) * f / 2.0;
    const double discriminant = h + dp * dp;
    float x;
    if (discriminant > 0.0)
    {
        const double root = std::sqrt(discriminant);
        double s = root - dp;
        // The other cube root when this one cancels (x³ + 1 = 0): the division below needs k ≠ 0.
        if (s == 0.0)
            s = -root - dp;
        const double k = std::cbrt(s);
        x = float(k - f - g / k);
    }
    else
    {
        // The discriminant is not positive here, so h is at most 0 and the square root is real. A
        // zero hp also forces dp to 0.
        const double hp = std::sqrt(-h);
        if (hp == 0.0)
            x = float(-f);  // a triple root
        else
        {
            double cosine = -dp / hp;
            // Rounding can step just outside acos's domain.
            cosine = cosine < -1.0 ? -1.0 : (cosine > 1.0 ? 1.0 : cosine);
            const double theta = std::acos(cosine);
            const double m = std::cbrt(hp);
            // m is √−g, so mp is 2√−g, the amplitude of the cosine form of the three roots.
            const double mp = m - g / m;
            const float x0 = float(mp * std::cos(theta / 3.0) - f);
            const float x1 = float(mp * std::cos((theta + 6.2831855) / 3.0) - f);
            const float x2 = float(mp * std::cos((theta + 12.566371) / 3.0) - f);
            // Keeps the largest root. For x³ − 6x² + 11x − 6, f is −2 and dp is 0, the candidates
            // are 3, 1 and 2, and x becomes 3.
            x = x0 > x1 ? x0 : x1;
            x = x > x2 ? x : x2;
        }
    }
    roots[0] = x;

    const float fa = float(a);
    const float fb = float(b);
    const float fc = float(c);
    // The other two roots from the quadratic left after dividing out (x − root).
    const float r = fa * x + fb;
    const float t = x * fb + fc + x * (x * fa);
    // In that example r = −3 and t = 2, so the quadratic adds 2 and 1. Since |a| is at least 1e-4
    // here, the quadratic solver does not fall into its linear case. Repeated roots can appear
    // more than once in the count.
    return 1 + SolveQuadratic(fa, r, t, roots + 1);
}

// A curve without keys leaves the range untouched. Otherwise key values alone are not enough,
// because a segment can overshoot them: one with the cubic −4u² + 4u over length 1 is 0 at both
// keys but reaches 1 at u = 0.5.
void CalculateCurveRange(float& min, float& max, AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return;
    Fold(curve.GetKey(0).value, min, max);
    for (int i = 0; i + 1 < keys; ++i)
    {
        float c[4];
        SegmentOf(curve, i, i + 1, 1.0f, c);
        const float start = curve.GetKey(i).time;
        const float next = curve.GetKey(i + 1).time;
        // The roots of the derivative 3a·u² + 2b·u + c of the segment's cubic.
        float roots[2];
        const int count = SolveQuadratic(3.0f * c[0], 2.0f * c[1], c[2], roots);
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && start + roots[r] < next)
                Fold(Cubic(c, roots[r]), min, max);
        Fold(curve.GetKey(i + 1).value, min, max);
    }
}

// For a = 2 and b = 6 the scale is 0.25 and the offset −0.5, so 2 maps to 0 and 6 to 1.
void CalculateInverseLerpScaleOffset(float a, float b, float& scale, float& offset)
{
    const float d = b - a;
    scale = std::fabs(d) > 1e-9f ? 1.0f / d : a;
    offset = -a * scale;
}

namespace
{
// Takes the upper 3×3 part only, so the result suits directions and not positions; TranslationOf
// reads the fourth column for callers that need it.
ModuleMatrix3 RowsOf(const Matrix4x4f& m)
{
    ModuleMatrix3 r;
    for (int i = 0; i < 3; ++i)
        r.rows[i] = Vector3f(m.Get(i, 0), m.Get(i, 1), m.Get(i, 2));
    return r;
}

ModuleMatrix3 IdentityRows()
{
    ModuleMatrix3 r;
    r.rows[0] = Vector3f(1.0f, 0.0f, 0.0f);
    r.rows[1] = Vector3f(0.0f, 1.0f, 0.0f);
    r.rows[2] = Vector3f(0.0f, 0.0f, 1.0f);
    return r;
}

ModuleTransform3x4 TransformOf(const ModuleMatrix3& rows, const Vector3f& translation)
{
    ModuleTransform3x4 r;
    for (int i = 0; i < 3; ++i)
        r.rows[i] = rows.rows[i];
    r.translation = translation;
    return r;
}

Vector3f TranslationOf(const Matrix4x4f& m)
{
    return Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
}
}

// Scale enters only in two cases. A world module in a local simulation gets B with row i
// multiplied by scale component i, which scales the vector after B has turned it; world to world
// gets the scale alone. Local to world uses A as it is, and local to local is the identity.
ModuleMatrix3 GetModuleToSimulationMatrix(bool simulationInWorld, bool moduleInWorld, const Matrix4x4f& matrixA, const Matrix4x4f& matrixB,
    const Vector3f& scale)
{
    if (simulationInWorld != moduleInWorld)
    {
        if (simulationInWorld)
            return RowsOf(matrixA);
        ModuleMatrix3 r = RowsOf(matrixB);
        r.rows[0] = r.rows[0] * scale.x;
        r.rows[1] = r.rows[1] * scale.y;
        r.rows[2] = r.rows[2] * scale.z;
        return r;
    }
    if (simulationInWorld)
    {
        ModuleMatrix3 r;
        r.rows[0] = Vector3f(scale.x, 0.0f, 0.0f);
        r.rows[1] = Vector3f(0.0f, scale.y, 0.0f);
        r.rows[2] = Vector3f(0.0f, 0.0f, scale.z);
        return r;
    }
    return IdentityRows();
}

// The second matrix is the other input, not a computed inverse, so the two undo each other only if
// the caller passes matrices that are inverses.
bool GetModuleToSimulationMatrices(ModuleMatrix3& toSimulation, ModuleMatrix3& fromSimulation, bool simulationInWorld, bool moduleInWorld,
    const Matrix4x4f& matrixA, const Matrix4x4f& matrixB)
{
    if (simulationInWorld == moduleInWorld)
    {
        toSimulation = fromSimulation = IdentityRows();
        return false;
    }
    toSimulation = RowsOf(simulationInWorld ? matrixA : matrixB);
    fromSimulation = RowsOf(simulationInWorld ? matrixB : matrixA);
    return true;
}

// The same choice with translation kept, for positions as well as directions. Both outputs are
// written even when the result is false.
bool GetModuleToSimulationTransforms(ModuleTransform3x4& toSimulation, ModuleTransform3x4& fromSimulation, bool simulationInWorld,
    bool moduleInWorld, const Matrix4x4f& matrixA, const Matrix4x4f& matrixB)
{
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    if (simulationInWorld == moduleInWorld)
    {
        toSimulation = fromSimulation = TransformOf(IdentityRows(), zero);
        return false;
    }
    const Matrix4x4f& to = simulationInWorld ? matrixA : matrixB;
    const Matrix4x4f& from = simulationInWorld ? matrixB : matrixA;
    toSimulation = TransformOf(RowsOf(to), TranslationOf(to));
    fromSimulation = TransformOf(RowsOf(from), TranslationOf(from));
    return true;
}
