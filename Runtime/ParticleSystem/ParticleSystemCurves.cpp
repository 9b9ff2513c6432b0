/*
 * Evaluates scalar particle parameters and finds the ranges of their values and integrals. A value
 * owns up to two curve slots, and scalar multiplies both curves. After a change of state, scalar
 * or curve, RebuildOptimized fits the curves in use with scalar already multiplied in and records
 * in flags whether that worked. Evaluate and the integral ranges follow that flag to either the
 * fitted polynomials or the general path, so a stale flag gives wrong results without any error.
 */
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include <cmath>
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Starting bound for range searches: the first real curve value replaces it from either side.
constexpr float kLargestFloat = 3.4028235e38f;

// Two keys at 0 and 1 of one value, flat, weights 1/3.
void SetFlat(AnimationCurve& curve, float value)
{
    Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
    curve.Assign(keys, keys + 2);
}

// The ramp from (0, 0) to (1, 1).
void SetRamp(AnimationCurve& curve)
{
    // The two-argument Keyframe is flat, so without the slopes set below the curve would ease in
    // and out instead of rising in a straight line.
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    keys[0].outSlope = 1.0f;
    keys[1].inSlope = 1.0f;
    curve.Assign(keys, keys + 2);
}

// A slot's curve is multiplied by scalar, so it holds 1 and leaves the size and sign to scalar: -5
// gives a flat 1, and 1 * -5 is -5 again. Values within 1e-6 of zero give a flat 0.
float FlatValueFor(float value)
{
    return std::fabs(value) > 1e-6f ? 1.0f : 0.0f;
}

void Order(float& a, float& b)
{
    if (b < a)
    {
        const float t = a;
        a = b;
        b = t;
    }
}
}

float Random01FromSeed(uint32_t seed, uint32_t salt)
{
    // The sum wraps around on overflow, which is harmless for a seed. The mask keeps 23 bits,
    // which a float holds exactly, and the largest, 8388607, comes out as 1.0, so the upper end is
    // included.
    Rand rand(seed + salt);
    return static_cast<float>(rand.Get() & 0x7FFFFFu) * BitsAsFloat(0x34000001u);
}

AnimationCurve MakeEmptyStoredCurve()
{
    AnimationCurve curve;
    curve.m_PreInfinity = kCurveWrapClamp;
    curve.m_PostInfinity = kCurveWrapClamp;
    curve.m_RotationOrder = 4;
    return curve;
}

MinMaxCurve::MinMaxCurve(MemLabelId memLabel)
    : label(memLabel), minMaxState(kMinMaxCurveConstant), flags(0), minScalar(1.0f), scalar(1.0f), minCurve(nullptr), maxCurve(nullptr)
{
}

// Delegating first makes both slot pointers null, which CopyFrom tests before it allocates.
MinMaxCurve::MinMaxCurve(const MinMaxCurve& other) : MinMaxCurve(other.label)
{
    CopyFrom(other);
}

MinMaxCurve& MinMaxCurve::operator=(const MinMaxCurve& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

MinMaxCurve::~MinMaxCurve()
{
    FreeCurves();
}

void MinMaxCurve::FreeCurves()
{
    if (minCurve != nullptr)
        ZELKO_DELETE(minCurve, label);
    if (maxCurve != nullptr)
        ZELKO_DELETE(maxCurve, label);
}

// Copies everything but the label, because slots already held here must be freed under the label
// they were allocated with. Slots that only this value has are kept.
void MinMaxCurve::CopyFrom(const MinMaxCurve& other)
{
    minMaxState = other.minMaxState;
    flags = other.flags;
    minScalar = other.minScalar;
    scalar = other.scalar;
    // An existing slot is reused and a missing one allocated. Curve and polynomial are copied
    // together, which keeps the copied isOptimized flag true.
    if (other.maxCurve != nullptr)
        *(maxCurve != nullptr ? maxCurve : (maxCurve = NewSlot(0.0f))) = *other.maxCurve;
    if (other.minCurve != nullptr)
        *(minCurve != nullptr ? minCurve : (minCurve = NewSlot(0.0f))) = *other.minCurve;
}

MinMaxCurveSlot* MinMaxCurve::NewSlot(float flatValue) const
{
    MinMaxCurveSlot* slot = ZELKO_NEW_ALIGNED(MinMaxCurveSlot, label, 16)();
    slot->curve = MakeEmptyStoredCurve();
    SetFlat(slot->curve, flatValue);
    return slot;
}

MinMaxCurveSlot& MinMaxCurve::EnsureMaxCurve()
{
    if (maxCurve == nullptr)
        maxCurve = NewSlot(FlatValueFor(scalar));
    return *maxCurve;
}

MinMaxCurveSlot& MinMaxCurve::EnsureMinCurve()
{
    if (minCurve == nullptr)
        minCurve = NewSlot(FlatValueFor(minScalar));
    return *minCurve;
}

// Sets both scalars to value, flattens the slots that exist, then gives the curves of a curve
// state the ramp. Reset to one curve with value 5 therefore runs from 0 at time 0 to 5 at time 1.
void MinMaxCurve::Reset(uint16_t state, float value)
{
    minMaxState = state;
    flags &= uint8_t(~kIsOptimized);
    minScalar = scalar = value;
    if (maxCurve != nullptr)
        SetFlat(maxCurve->curve, FlatValueFor(scalar));
    if (minCurve != nullptr)
        SetFlat(minCurve->curve, FlatValueFor(minScalar));
    if (state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves)
        SetRamp(EnsureMaxCurve().curve);
    if (state == kMinMaxCurveTwoCurves)
        SetRamp(EnsureMinCurve().curve);
    RebuildOptimized();
}

// Returns true only if each curve in use fits; the constant states return false, as they have
// nothing to fit. It creates missing slots but leaves the flag to the caller.
bool MinMaxCurve::BuildOptimizedCurves()
{
    if (minMaxState != kMinMaxCurveCurve && minMaxState != kMinMaxCurveTwoCurves)
        return false;
    MinMaxCurveSlot& max = EnsureMaxCurve();
    const bool maxFits = max.polynomial.BuildFromCurve(max.curve, scalar);
    if (minMaxState == kMinMaxCurveCurve)
        return maxFits;
    MinMaxCurveSlot& min = EnsureMinCurve();
    if (!maxFits)
        return false;
    // The minimum curve is fitted with scalar too, not with minScalar, matching the general path
    // in Evaluate.
    return min.polynomial.BuildFromCurve(min.curve, scalar);
}

void MinMaxCurve::RebuildOptimized()
{
    if (BuildOptimizedCurves())
        flags |= kIsOptimized;
    else
        flags &= uint8_t(~kIsOptimized);
}

float MinMaxCurve::Evaluate(float t, float r) const
{
    if (minMaxState == kMinMaxCurveTwoConstants)
        return minScalar + r * (scalar - minScalar);
    if (minMaxState == kMinMaxCurveConstant || maxCurve == nullptr)
        return scalar;
    const bool two = minMaxState == kMinMaxCurveTwoCurves && minCurve != nullptr;
    if (IsOptimized())
    {
        // The fitted form already contains scalar; multiplying here as the general path does would
        // apply it twice.
        const float high = maxCurve->polynomial.Evaluate(t);
        if (!two)
            return high;
        const float low = minCurve->polynomial.Evaluate(t);
        return low + r * (high - low);
    }
    AnimationCurve::Cache cache;
    const float high = maxCurve->curve.Evaluate(t, &cache) * scalar;
    if (!two)
        return high;
    AnimationCurve::Cache minCache;
    const float low = minCurve->curve.Evaluate(t, &minCache) * scalar;
    return low + r * (high - low);
}

bool MinMaxCurve::IsProceduralFriendly() const
{
    if (minMaxState == kMinMaxCurveConstant || minMaxState == kMinMaxCurveTwoConstants)
        return true;
    // A missing slot counts as fitting, since there is no curve to rule a closed form out.
    const auto fits = [](const MinMaxCurveSlot* slot) {
        return slot == nullptr || PolynomialCurve::IsCurveFittable(slot->curve) == PolynomialCurve::kFits;
    };
    if (minMaxState == kMinMaxCurveCurve)
        return fits(maxCurve);
    return minMaxState == kMinMaxCurveTwoCurves && fits(maxCurve) && fits(minCurve);
}

void MinMaxCurve::GetScalarRange(float& outMin, float& outMax) const
{
    if (minMaxState == kMinMaxCurveTwoConstants)
    {
        outMin = std::fmin(minScalar, scalar);
        outMax = std::fmax(minScalar, scalar);
        return;
    }
    if (minMaxState == kMinMaxCurveConstant || maxCurve == nullptr)
    {
        // A single constant gets a range that reaches to 0: 3 gives 0 to 3, and -3 gives -3 to 0.
        outMin = std::fmin(0.0f, scalar);
        outMax = std::fmax(0.0f, scalar);
        return;
    }
    float min = kLargestFloat;
    float max = -kLargestFloat;
    CalculateCurveRange(min, max, maxCurve->curve);
    if (minMaxState == kMinMaxCurveTwoCurves && minCurve != nullptr)
        CalculateCurveRange(min, max, minCurve->curve);
    // Curves spanning -1 to 2 under a scalar of -3 give 3 and -6 here, which Order turns into -6
    // and 3.
    outMin = min * scalar;
    outMax = max * scalar;
    // A negative scalar swaps the ends: callers get the pair ordered.
    Order(outMin, outMax);
}

void MinMaxCurve::FindIntegralMinMax(float& outMin, float& outMax) const
{
    FindIntegralRange(false, outMin, outMax);
}

void MinMaxCurve::FindDoubleIntegralMinMax(float& outMin, float& outMax) const
{
    FindIntegralRange(true, outMin, outMax);
}

// Shared by both public range methods, with twice choosing the double integral. Constants are
// answered directly: 2 and 6 give 2 to 6 once and 1 to 3 twice.
void MinMaxCurve::FindIntegralRange(bool twice, float& outMin, float& outMax) const
{
    // Constants: their rate bounds the integral; the double integral of c over [0, 1] is c / 2.
    const float factor = twice ? 0.5f : 1.0f;
    if (minMaxState == kMinMaxCurveTwoConstants)
    {
        outMin = std::fmin(minScalar, scalar) * factor;
        outMax = std::fmax(minScalar, scalar) * factor;
        return;
    }
    if (minMaxState == kMinMaxCurveConstant || maxCurve == nullptr)
    {
        outMin = scalar > 0.0f ? 0.0f : scalar * factor;
        outMax = scalar > 0.0f ? scalar * factor : 0.0f;
        return;
    }
    float lowMin, lowMax, highMin, highMax;
    if (IsOptimized())
    {
        // The pair is a local copy, so integrating it in place leaves this value's own polynomials
        // untouched.
        PolynomialCurvePair pair;
        pair.FromMinMaxCurve(*this);
        if (twice)
        {
            pair.DoubleIntegrate();
            FindDoubleIntegralMinMaxOptimized(pair.max.curve, pair.max.integralAtSplit, highMin, highMax);
            FindDoubleIntegralMinMaxOptimized(pair.min.curve, pair.min.integralAtSplit, lowMin, lowMax);
        }
        else
        {
            pair.Integrate();
            FindIntegralMinMaxOptimized(pair.max.curve, highMin, highMax);
            FindIntegralMinMaxOptimized(pair.min.curve, lowMin, lowMax);
        }
    }
    else
    {
        PolynomialCurvePairGeneral pair;
        pair.FromMinMaxCurve(*this);
        if (twice)
        {
            pair.DoubleIntegrate();
            pair.max.FindDoubleIntegralMinMax(highMin, highMax);
            pair.min.FindDoubleIntegralMinMax(lowMin, lowMax);
        }
        else
        {
            pair.Integrate();
            pair.max.FindIntegralMinMax(highMin, highMax);
            pair.min.FindIntegralMinMax(lowMin, lowMax);
        }
    }
    // A random blend lies between the two curves, so the outer ends of both ranges bound it.
    outMin = std::fmin(lowMin, highMin);
    outMax = std::fmax(lowMax, highMax);
}

// The fit has scalar multiplied in, so it is rebuilt after scalar is clamped. The fit does not use
// minScalar as a factor.
void MinMaxCurve::ClampScalarsTo(float low, float high)
{
    scalar = scalar < low ? low : (scalar > high ? high : scalar);
    RebuildOptimized();
    minScalar = minScalar < low ? low : (minScalar > high ? high : minScalar);
}
