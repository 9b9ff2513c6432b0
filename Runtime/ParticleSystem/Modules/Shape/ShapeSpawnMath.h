#pragma once
// The library-free maths of the shape routines: four-lane draws, and sine, cosine, square root,
// cube root and atan2 estimates within single precision. Included by the shape sources only.
#include <cmath>
#include <cstdint>
#include <cstring>
#include "Runtime/Math/ApproximateMath.h"
#include "Runtime/Math/Float4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rand.h"

// One draw of every lane in [0, 1].
inline void ShapeDraw(Random4& random, float out[4])
{
    Float4Ops::Store(out, random.GetFloatLanes());
}

// cos(2 pi t) for t in turns, by the quarter-turn polynomial.
inline float ShapeCosTurns(float t)
{
    const float u = 0.25f - std::fabs(t - std::nearbyint(t));
    const float u2 = u * u;
    const float u4 = u2 * u2;
    return u * ((6.283185f - 41.34166f * u2) + u4 * (81.60182f - 76.56862f * u2) + u4 * u4 * 39.657032f);
}

inline float ShapeCos(float radians)
{
    return ShapeCosTurns(radians * 0.15915494f);
}

inline float ShapeSin(float radians)
{
    return ShapeCosTurns(radians * 0.15915494f - 0.25f);
}

// The refined reciprocal square root times the argument; 0 for 0.
inline float ShapeSqrt(float x)
{
    return x == 0.0f ? 0.0f : ReciprocalSqrtRefined(x) * x;
}

// exp2(log2(q) / 3) with polynomial logarithm and power, refined; q is in (0, 1] here.
inline float ShapeCbrt(float q)
{
    uint32_t bits;
    std::memcpy(&bits, &q, sizeof(bits));
    const int exponent = int((bits >> 23) & 0xFFu);
    const uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, sizeof(m));
    m -= 1.0f;
    float y = (float(exponent - 127) + m * 1.4379071f + m * m * (m * 0.19438113f - 0.6322882f)) / 3.0f;
    if (y < -127.0f)
        y = -127.0f;
    const float n = std::floor(y);
    const float frac = y - n;
    const uint32_t powerBits = uint32_t(int(n) + 127) << 23;
    float power;
    std::memcpy(&power, &powerBits, sizeof(power));
    // The quadratic power is good to half a percent; two Newton steps bring it to single precision.
    float r = power * (frac * frac * 0.31772992f + frac * 0.6822701f + 1.0f);
    r = (2.0f * r + q / (r * r)) * (1.0f / 3.0f);
    r = (2.0f * r + q / (r * r)) * (1.0f / 3.0f);
    return r;
}

// atan of x >= 0: the odd polynomial on [0, 1], pi/2 - atan(1/x) above.
inline float ShapeAtanPositive(float x)
{
    const bool above = x > 1.0f;
    const float v = above ? 1.0f / x : x;
    const float v2 = v * v;
    const float poly = v * (0.99999946f + v2 * (-0.33326459f + v2 * (0.19881524f + v2 * (-0.13487266f + v2 * (0.083871357f +
        v2 * (-0.037013143f + v2 * 0.0078625083f))))));
    return above ? 1.5707964f - poly : poly;
}

inline float ShapeAtan2(float y, float x)
{
    if (x == 0.0f)
        return y > 0.0f ? 1.5707964f : (y < 0.0f ? -1.5707964f : 0.0f);
    const float base = ShapeAtanPositive(std::fabs(y / x));
    const float angle = x < 0.0f ? 3.1415927f - base : base;
    return y < 0.0f ? -angle : angle;
}

// The shape's own turn from Euler degrees: z after y after x (x turns first). Not normalised.
inline Quaternionf ShapeRotation(const Vector3f& degrees)
{
    const Vector3f half = degrees * (1.0f / 360.0f * 3.1415927f);
    const Quaternionf qx(std::sin(half.x), 0.0f, 0.0f, std::cos(half.x));
    const Quaternionf qy(0.0f, std::sin(half.y), 0.0f, std::cos(half.y));
    const Quaternionf qz(0.0f, 0.0f, std::sin(half.z), std::cos(half.z));
    Quaternionf q;
    MultiplyQuaternions3(qz, qy, qx, q);
    return q;
}
