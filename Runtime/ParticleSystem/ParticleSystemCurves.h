#pragma once
#include <cfloat>
#include <cstdint>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"
#include "Runtime/Serialization/TransferFlags.h"

// Forms of a MinMaxCurve.
enum MinMaxCurveState : uint16_t
{
    kMinMaxCurveConstant = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveTwoCurves = 2,
    kMinMaxCurveTwoConstants = 3
};

// One curve of a MinMaxCurve with its fitted two-segment form (valid only while the owner's
// isOptimized flag says so).
struct MinMaxCurveSlot
{
    AnimationCurve curve;
    OptimizedPolynomialCurve polynomial;
};

// The per-particle random factor in [0, 1] of one parameter: a Rand seeded from seed + salt, one
// step, (w & 0x7FFFFF) / 8388607. The same particle gets the same factor every frame.
float Random01FromSeed(uint32_t seed, uint32_t salt);

// A scalar particle parameter: a constant, a random pick between two constants, a curve over
// normalised time times scalar, or a random blend of two such curves. Curve slots exist only once a
// curve state needed them and then stay (ignored, stored empty) in other states. isOptimized (bit
// 0 of flags) holds only while the curves in use have valid fitted forms with scalar inside them:
// whoever changes the state, a scalar or a curve calls BuildOptimizedCurves and stores its result.
// Evaluation reads only (non-optimised curves are evaluated through caches of the caller's stack),
// so jobs may evaluate one value concurrently while nobody changes it.
class MinMaxCurve
{
public:
    static constexpr uint8_t kIsOptimized = 1;

    MemLabelId label;
    uint16_t minMaxState;
    uint8_t flags;
    float minScalar;
    float scalar;
    MinMaxCurveSlot* minCurve;
    MinMaxCurveSlot* maxCurve;

    explicit MinMaxCurve(MemLabelId memLabel = kMemParticles);
    MinMaxCurve(const MinMaxCurve& other);
    MinMaxCurve& operator=(const MinMaxCurve& other);
    ~MinMaxCurve();
    // Frees both slots.
    void FreeCurves();

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset(uint16_t state, float value);
    MinMaxCurveSlot& EnsureMaxCurve();
    MinMaxCurveSlot& EnsureMinCurve();
    bool BuildOptimizedCurves();
    // BuildOptimizedCurves with its result kept in flags.
    void RebuildOptimized();
    bool IsOptimized() const { return (flags & kIsOptimized) != 0; }

    float Evaluate(float t, float r) const;
    // The smallest and largest value over every t and r, always ordered.
    void GetScalarRange(float& outMin, float& outMax) const;
    // Ranges of the integral and the double integral over [0, t] for t in [0, 1]. Curve states
    // need curves that fit the general form.
    void FindIntegralMinMax(float& outMin, float& outMax) const;
    void FindDoubleIntegralMinMax(float& outMin, float& outMax) const;
    // Whether a closed form over the particle's life exists: constants always, a curve (or both
    // curves) only when it fits the general polynomial form.
    bool IsProceduralFriendly() const;

    // Clamp scalar, rebuild the fitted form, then clamp minScalar.
    void ClampScalars() { ClampScalarsTo(0.0f, 100000.0f); }
    void ClampScalarsSigned() { ClampScalarsTo(-100000.0f, 100000.0f); }
    void ClampRotationScalars() { ClampScalarsTo(-1745.3292f, 1745.3292f); }
    void ClampScalarsToUnit() { ClampScalarsTo(0.0f, 1.0f); }
    // Floors only: limits and other curves without an upper bound.
    void ClampScalarsNonNegative() { ClampScalarsTo(0.0f, FLT_MAX); }
    // Bounce factors.
    void ClampScalarsToTwo() { ClampScalarsTo(0.0f, 2.0f); }
    // Start lifetimes never reach 0: ages are divided by them.
    void ClampLifetimeScalars() { ClampScalarsTo(0.0001f, FLT_MAX); }
    // Texture-sheet frames stay below a whole sheet, so the last frame is never passed.
    void ClampFrameScalars() { ClampScalarsTo(0.0f, 0.9999f); }
    void ClampScalarsTo(float low, float high);

private:
    void FindIntegralRange(bool twice, float& outMin, float& outMax) const;
    MinMaxCurveSlot* NewSlot(float flatValue) const;
    void CopyFrom(const MinMaxCurve& other);
};

// A curve without keys, clamped at both ends, rotation order 4: what an unused slot stores as.
AnimationCurve MakeEmptyStoredCurve();

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(minScalar, "minScalar");
    const bool usesMax = minMaxState == kMinMaxCurveCurve || minMaxState == kMinMaxCurveTwoCurves;
    const bool usesMin = minMaxState == kMinMaxCurveTwoCurves;
    if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
    {
        if (usesMax)
            EnsureMaxCurve();
        if (usesMin)
            EnsureMinCurve();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        AnimationCurve storedMax = MakeEmptyStoredCurve();
        AnimationCurve storedMin = MakeEmptyStoredCurve();
        transfer.Transfer(storedMax, "maxCurve");
        transfer.Transfer(storedMin, "minCurve");
        if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
        {
            // Older data kept the two constants as one-key curves under the scalar.
            if (minMaxState == kMinMaxCurveTwoConstants && transfer.IsStoredVersionAtMost(1))
            {
                const float storedScalar = scalar;
                minScalar = (storedMin.GetKeyCount() > 0 ? storedMin.GetKey(0).value : 0.0f) * storedScalar;
                scalar = (storedMax.GetKeyCount() > 0 ? storedMax.GetKey(0).value : 0.0f) * storedScalar;
            }
        }
        if (usesMax)
            EnsureMaxCurve().curve = storedMax;
        if (usesMin)
            EnsureMinCurve().curve = storedMin;
        RebuildOptimized();
    }
    else
    {
        AnimationCurve empty = MakeEmptyStoredCurve();
        transfer.Transfer(usesMax && maxCurve != nullptr ? maxCurve->curve : empty, "maxCurve");
        transfer.Transfer(usesMin && minCurve != nullptr ? minCurve->curve : empty, "minCurve");
    }
}
