#pragma once
// The one four-wide float type of the engine's four-wide kernels, with an SSE2, a NEON and a
// scalar body of the same operations in the same order, so that a kernel written over Float4Ops
// gives the same bits on every body (the tree builds without fused multiply-add). A kernel is a
// template over the body; Float4Ops is the body of the build's architecture, and
// ScalarFloat4Ops is always there for the tests that hold the bodies equal. Plain values: any
// thread.
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

struct ScalarFloat4Ops
{
    struct Type
    {
        float lane[4];
    };

    static Type Load(const float* p)
    {
        Type r;
        std::memcpy(r.lane, p, sizeof(r.lane));
        return r;
    }
    static Type Splat(float value) { return Type{{value, value, value, value}}; }
    static Type Add(const Type& a, const Type& b) { return Type{{a.lane[0] + b.lane[0], a.lane[1] + b.lane[1], a.lane[2] + b.lane[2], a.lane[3] + b.lane[3]}}; }
    static Type Mul(const Type& a, const Type& b) { return Type{{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1], a.lane[2] * b.lane[2], a.lane[3] * b.lane[3]}}; }
    // Clears the sign bits, as the vector bodies do.
    static Type Abs(const Type& a)
    {
        Type r;
        for (int i = 0; i < 4; ++i)
        {
            uint32_t bits;
            std::memcpy(&bits, &a.lane[i], sizeof(bits));
            bits &= 0x7FFFFFFFu;
            std::memcpy(&r.lane[i], &bits, sizeof(bits));
        }
        return r;
    }
    // Whether some lane is below zero (NaN and -0 are not).
    static bool AnyLessThanZero(const Type& a) { return a.lane[0] < 0.0f || a.lane[1] < 0.0f || a.lane[2] < 0.0f || a.lane[3] < 0.0f; }
    // The larger lane of each pair; the second where either is NaN, as the SSE2 body gives it
    // (callers keep NaN out: the NEON body gives NaN).
    static Type Max(const Type& a, const Type& b)
    {
        Type r;
        for (int i = 0; i < 4; ++i)
            r.lane[i] = a.lane[i] > b.lane[i] ? a.lane[i] : b.lane[i];
        return r;
    }
    // Each lane below zero as it is; every other lane (zero, -0, above zero, NaN) minus infinity.
    static Type NegativeElseMinusInfinity(const Type& a)
    {
        Type r;
        for (int i = 0; i < 4; ++i)
            r.lane[i] = a.lane[i] < 0.0f ? a.lane[i] : -__builtin_inff();
        return r;
    }
    // The largest of the four lanes (none NaN).
    static float MaxLane(const Type& a)
    {
        const float low = a.lane[0] > a.lane[2] ? a.lane[0] : a.lane[2];
        const float high = a.lane[1] > a.lane[3] ? a.lane[1] : a.lane[3];
        return low > high ? low : high;
    }
};

#if defined(__SSE2__)
struct Sse2Float4Ops
{
    typedef __m128 Type;

    static Type Load(const float* p) { return _mm_loadu_ps(p); }
    static Type Splat(float value) { return _mm_set1_ps(value); }
    static Type Add(Type a, Type b) { return _mm_add_ps(a, b); }
    static Type Mul(Type a, Type b) { return _mm_mul_ps(a, b); }
    static Type Abs(Type a) { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }
    static bool AnyLessThanZero(Type a) { return _mm_movemask_ps(_mm_cmplt_ps(a, _mm_setzero_ps())) != 0; }
    static Type Max(Type a, Type b) { return _mm_max_ps(a, b); }
    static Type NegativeElseMinusInfinity(Type a)
    {
        const Type below = _mm_cmplt_ps(a, _mm_setzero_ps());
        return _mm_or_ps(_mm_and_ps(below, a), _mm_andnot_ps(below, _mm_set1_ps(-__builtin_inff())));
    }
    static float MaxLane(Type a)
    {
        const Type pairs = _mm_max_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtss_f32(_mm_max_ps(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(2, 3, 0, 1))));
    }
};
typedef Sse2Float4Ops Float4Ops;
#elif defined(__ARM_NEON)
struct NeonFloat4Ops
{
    typedef float32x4_t Type;

    static Type Load(const float* p) { return vld1q_f32(p); }
    static Type Splat(float value) { return vdupq_n_f32(value); }
    static Type Add(Type a, Type b) { return vaddq_f32(a, b); }
    static Type Mul(Type a, Type b) { return vmulq_f32(a, b); }
    static Type Abs(Type a) { return vabsq_f32(a); }
    static bool AnyLessThanZero(Type a) { return vmaxvq_u32(vcltq_f32(a, vdupq_n_f32(0.0f))) != 0; }
    static Type Max(Type a, Type b) { return vmaxq_f32(a, b); }
    static Type NegativeElseMinusInfinity(Type a) { return vbslq_f32(vcltq_f32(a, vdupq_n_f32(0.0f)), a, vdupq_n_f32(-__builtin_inff())); }
    static float MaxLane(Type a) { return vmaxvq_f32(a); }
};
typedef NeonFloat4Ops Float4Ops;
#else
typedef ScalarFloat4Ops Float4Ops;
#endif
