#pragma once
#include <cstdint>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Float4.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class MinMaxCurve;

// A curve over [0, 1] as two cubics, (c0, c1, c2, c3) meaning c0·u³ + c1·u² + c2·u + c3: segment0
// in t itself up to splitTime, segment1 in u = t − splitTime after it. Built only from curves of at
// most three keys spanning [0, 1] without weighted tangents, so that per-particle code evaluates
// it with a few multiply-adds. A plain value: any thread once built.
struct OptimizedPolynomialCurve
{
    float segment0[4];
    float segment1[4];
    float splitTime;

    OptimizedPolynomialCurve();

    static bool IsCurveFittable(const AnimationCurve& curve);
    // The fit of the curve times scale; false (coefficients zero, splitTime 1) when it does not fit.
    bool BuildFromCurve(const AnimationCurve& curve, float scale);

    float Evaluate(float t) const
    {
        if (t > splitTime)
        {
            const float u = t - splitTime;
            return segment1[3] + u * (segment1[2] + u * (segment1[1] + u * segment1[0]));
        }
        return segment0[3] + t * (segment0[2] + t * (segment0[1] + t * segment0[0]));
    }
    // Four times at once with the same formulas, so every lane equals Evaluate; Ops is a body of
    // the four-wide type (the build's own by default).
    template<class Ops = Float4Ops>
    void Evaluate4(const float t[4], float out[4]) const
    {
        typedef typename Ops::Type V;
        const V time = Ops::Load(t);
        const V split = Ops::Splat(splitTime);
        const V u = Ops::Sub(time, split);
        const V before = Ops::Add(Ops::Splat(segment0[3]), Ops::Mul(time, Ops::Add(Ops::Splat(segment0[2]),
            Ops::Mul(time, Ops::Add(Ops::Splat(segment0[1]), Ops::Mul(time, Ops::Splat(segment0[0])))))));
        const V after = Ops::Add(Ops::Splat(segment1[3]), Ops::Mul(u, Ops::Add(Ops::Splat(segment1[2]),
            Ops::Mul(u, Ops::Add(Ops::Splat(segment1[1]), Ops::Mul(u, Ops::Splat(segment1[0])))))));
        Ops::Store(out, Ops::Select(Ops::Greater(time, split), after, before));
    }

    // Turns the coefficients into those of the integral (× 1/4, 1/3, 1/2, 1).
    void Integrate();
    // Turns them into those of the double integral; returns the integral of segment 0 at the split.
    float DoubleIntegrate();
    // The integral form's value I(t) and the double-integral form's D(t).
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t, float integralAtSplit) const;
};

// The compact pair handed to closed-form code: the max half, then the min half (a copy of the max
// half unless the value blends two curves). integralAtSplit is filled by DoubleIntegrate only.
struct PolynomialCurvePair
{
    struct Half
    {
        OptimizedPolynomialCurve curve;
        float integralAtSplit;
    };
    Half max;
    Half min;

    // The value must hold valid fitted forms (its isOptimized flag set).
    void FromMinMaxCurve(const MinMaxCurve& value);
    void Integrate();
    void DoubleIntegrate();
};

// The (min, max) of I over [0, 1] from the roots of each segment's cubic, starting from I(0) = 0;
// the curve must be in integral form.
void FindIntegralMinMaxOptimized(const OptimizedPolynomialCurve& integral, float& outMin, float& outMax);
// The same for the double-integral form, sampled at t = 0.05, 0.10, ..., 1.
void FindDoubleIntegralMinMaxOptimized(const OptimizedPolynomialCurve& doubleIntegral, float integralAtSplit, float& outMin, float& outMax);

// A curve over [0, 1] as up to eight cubics; segment i covers [times[i − 1], times[i]] in its own
// local time, segment 0 starts at 0 and the last ends at 1.01. Built only from curves that
// IsCurveFittable accepts. A plain value.
struct PolynomialCurve
{
    static constexpr int kMaxSegments = 8;
    // The reasons a curve does not fit.
    enum FitResult
    {
        kFits = 0,
        kRepeatingBefore = 1,
        kRepeatingAfter = 2,
        kTooManySegments = 3
    };

    float segments[kMaxSegments][4];
    float integrationCache[kMaxSegments];
    float doubleIntegrationCache[kMaxSegments];
    float times[kMaxSegments];
    int32_t segmentCount;

    PolynomialCurve();

    static int IsCurveFittable(const AnimationCurve& curve);
    // False, writing nothing, for a curve that does not fit; callers then step the simulation.
    bool BuildFromCurve(const AnimationCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    void EvaluateIntegral4(const float t[4], float out[4]) const;
    void EvaluateDoubleIntegral4(const float t[4], float out[4]) const;
    // On the integral, respectively the double-integral, form.
    void FindIntegralMinMax(float& outMin, float& outMax) const;
    void FindDoubleIntegralMinMax(float& outMin, float& outMax) const;

private:
    int FindSegment(float t) const;
    float SegmentStart(int i) const { return i == 0 ? 0.0f : times[i - 1]; }
};

// The general forms of both curves of a value, built together with the value's scalar.
struct PolynomialCurvePairGeneral
{
    PolynomialCurve max;
    PolynomialCurve min;

    // False when a curve in use does not fit the general form.
    bool FromMinMaxCurve(const MinMaxCurve& value);
    void Integrate();
    void DoubleIntegrate();
};

// The real roots of a·x³ + b·x² + c·x + d = 0 into roots; returns their count (0 to 3). Finite
// input never gives NaN.
int SolveCubic(double a, double b, double c, double d, float roots[3]);

// Widens (min, max) by the values the curve takes between its first and last key.
void CalculateCurveRange(float& min, float& max, AnimationCurve& curve);

// The scale and offset that map a over b to 0 and b to 1 (a degenerate range keeps scale a).
void CalculateInverseLerpScaleOffset(float a, float b, float& scale, float& offset);

// Three rows of a 3×3 matrix, and a 3×4 transform: three rows and a translation.
struct ModuleMatrix3
{
    Vector3f rows[3];
};
struct ModuleTransform3x4
{
    Vector3f rows[3];
    Vector3f translation;
};

// From a module's space into the simulation's: A is the system's local-to-world matrix, B its
// world-to-local matrix, scale the system's scale.
ModuleMatrix3 GetModuleToSimulationMatrix(bool simulationInWorld, bool moduleInWorld, const Matrix4x4f& matrixA, const Matrix4x4f& matrixB,
    const Vector3f& scale);
// True when the spaces differ (both identity otherwise).
bool GetModuleToSimulationMatrices(ModuleMatrix3& toSimulation, ModuleMatrix3& fromSimulation, bool simulationInWorld, bool moduleInWorld,
    const Matrix4x4f& matrixA, const Matrix4x4f& matrixB);
bool GetModuleToSimulationTransforms(ModuleTransform3x4& toSimulation, ModuleTransform3x4& fromSimulation, bool simulationInWorld,
    bool moduleInWorld, const Matrix4x4f& matrixA, const Matrix4x4f& matrixB);
