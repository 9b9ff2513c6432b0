#pragma once
// Reciprocal and reciprocal-square-root estimates refined by Newton-Raphson steps, the way the
// four-wide kernels compute divisions and square roots. Included by kernel sources only: keeps the
// intrinsics header out of the widely included math headers.
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define ZELKO_MATH_SSE 1
#endif
#include <cmath>

inline float ReciprocalEstimate(float x)
{
#if ZELKO_MATH_SSE
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
#else
    return 1.0f / x;
#endif
}

inline float ReciprocalSqrtEstimate(float x)
{
#if ZELKO_MATH_SSE
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    return 1.0f / std::sqrt(x);
#endif
}

// 1 / x: the estimate with two Newton-Raphson steps.
inline float ReciprocalRefined(float x)
{
    float r = ReciprocalEstimate(x);
    r = r * (2.0f - x * r);
    r = r * (2.0f - x * r);
    return r;
}

// 1 / sqrt(x): the estimate with two Newton-Raphson steps; the bare estimate for x = 0, where the
// refinement would turn the infinity into a NaN.
inline float ReciprocalSqrtRefined(float x)
{
    float r = ReciprocalSqrtEstimate(x);
    if (x == 0.0f)
        return r;
    r = r * (1.5f - 0.5f * x * r * r);
    r = r * (1.5f - 0.5f * x * r * r);
    return r;
}
