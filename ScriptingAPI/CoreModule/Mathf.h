#pragma once
// The scripts' single-precision math library and their random numbers. Mathf is inline managed
// arithmetic with exact rules (transcendentals in double, rounded to float; rounding half to
// even); only the smoothing overloads without a time step read the frame clock. Random draws from
// the engine's generator through internal calls, main thread only. Mathf: any thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include <cmath>
#include <cstdint>
#include <limits>

namespace ZelkoEngine
{
    struct Mathf : ManagedObject
    {
        // The smallest positive float the comparisons use, from the float limits.
        static float Epsilon;
        static void StaticInitialize();
        static float GetEpsilon();

        static float Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
        static float Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
        static float Asin(float f) { return static_cast<float>(std::asin(static_cast<double>(f))); }
        static float Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
        static float Atan2(float y, float x) { return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))); }
        static float Pow(float f, float p) { return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p))); }
        static float Sqrt(float f) { return std::sqrt(f); }
        static float Abs(float f) { return std::fabs(f); }
        static float Min(float a, float b) { return a < b ? a : b; }
        static float Max(float a, float b) { return a > b ? a : b; }
        static int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
        static int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
        static float Ceil(float f) { return static_cast<float>(std::ceil(static_cast<double>(f))); }
        static float Floor(float f) { return static_cast<float>(std::floor(static_cast<double>(f))); }
        // Out-of-range values saturate; NaN has no side to saturate to and gives 0.
        static int32_t FloorToInt(float f) { return SaturateToInt(std::floor(static_cast<double>(f))); }
        static double RoundHalfToEven(float f);
        static float Round(float f) { return static_cast<float>(RoundHalfToEven(f)); }
        static int32_t RoundToInt(float f) { return SaturateToInt(RoundHalfToEven(f)); }
        static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
        static float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
        static int32_t ClampInt(int32_t value, int32_t min, int32_t max) { return value < min ? min : (value > max ? max : value); }
        static float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
        static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
        static bool Approximately(float a, float b)
        {
            return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), GetEpsilon() * 8.0f);
        }
        static float Repeat(float t, float length) { return Clamp(t - Floor(t / length) * length, 0.0f, length); }
        static float PingPong(float t, float length) { return length - Abs(Repeat(t, length * 2.0f) - length); }
        static float DeltaAngle(float current, float target)
        {
            const float d = Repeat(target - current, 360.0f);
            return d > 180.0f ? d - 360.0f : d;
        }

        // A critically damped spring toward the target that never passes it. A zero time step
        // leaves the velocity 0 instead of dividing zero by zero.
        static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                                float deltaTime)
        {
            smoothTime = Max(0.0001f, smoothTime);
            const float omega = 2.0f / smoothTime;
            const float x = omega * deltaTime;
            const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
            float change = current - target;
            const float targetBefore = target;
            const float maxChange = maxSpeed * smoothTime;
            change = Clamp(change, -maxChange, maxChange);
            target = current - change;
            const float temp = (velocity + omega * change) * deltaTime;
            float output = target + (change + temp) * decay;
            if ((targetBefore - current > 0.0f) == (output > targetBefore))
            {
                output = targetBefore;
                velocity = deltaTime != 0.0f ? (output - targetBefore) / deltaTime : 0.0f;
            }
            else
                velocity = (velocity - omega * temp) * decay;
            return output;
        }
        static float SmoothDamp(float current, float target, float& velocity, float smoothTime);
        static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                                     float deltaTime)
        {
            return SmoothDamp(current, current + DeltaAngle(current, target), velocity, smoothTime, maxSpeed, deltaTime);
        }
        static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime);

        static int32_t SaturateToInt(double value)
        {
            if (value != value)
                return 0;
            if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
                return std::numeric_limits<int32_t>::min();
            if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
                return std::numeric_limits<int32_t>::max();
            return static_cast<int32_t>(value);
        }
        ZELKO_MANAGED_CLASS();
    };

    struct Random : ManagedObject
    {
        // f * min + (1 - f) * max for a draw f in [0, 1].
        static float Range(float min, float max);
        static int32_t Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
        // [min, max), or (max, min] when max < min; min itself without a draw when equal.
        static int32_t RandomRangeInt(int32_t min, int32_t max);
        // In [0, 1], both ends included.
        static float get_value();
        ZELKO_MANAGED_CLASS();
    };
}
