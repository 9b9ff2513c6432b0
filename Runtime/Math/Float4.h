#pragma once
// The one four-wide float type of the engine's four-wide kernels, with an SSE2, a NEON and a
// scalar body of the same operations in the same order, so that a kernel written over Float4Ops
// gives the same bits on every body (the tree builds without fused multiply-add). A kernel is a
// template over the body; Float4Ops is the body of the build's architecture, and
// ScalarFloat4Ops is always there for the tests that hold the bodies equal. Plain values: any
// thread.
#include <cstdint>
#include <cstring>
#include "Runtime/Math/ApproximateMath.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

// The operations built from a body's primitives, once for every body, so that each body takes the
// same steps in the same order. Ops is the body (it derives from this).
template<class Ops>
struct Float4Compound
{
    // (a.x b.x + a.y b.y) + a.z b.z in every lane.
    template<class T>
    static T Dot3(const T& a, const T& b)
    {
        const T m = Ops::Mul(a, b);
        return Ops::Add(Ops::Add(Ops::template Shuffle<0, 0, 0, 0>(m), Ops::template Shuffle<1, 1, 1, 1>(m)), Ops::template Shuffle<2, 2, 2, 2>(m));
    }
    // ((a.x b.x + a.y b.y) + a.z b.z) + a.w b.w in every lane.
    template<class T>
    static T Dot4(const T& a, const T& b)
    {
        const T m = Ops::Mul(a, b);
        return Ops::Add(Dot3(a, b), Ops::template Shuffle<3, 3, 3, 3>(m));
    }
    // The cross product of x, y and z; w is a.w b.w - a.w b.w (0 for finite lanes).
    template<class T>
    static T Cross3(const T& a, const T& b)
    {
        const T first = Ops::Mul(Ops::template Shuffle<1, 2, 0, 3>(a), Ops::template Shuffle<2, 0, 1, 3>(b));
        const T second = Ops::Mul(Ops::template Shuffle<2, 0, 1, 3>(a), Ops::template Shuffle<1, 2, 0, 3>(b));
        return Ops::Sub(first, second);
    }
    // The Hamilton product of quaternions (x, y, z, w): vector a.w b + b.w a + a × b, scalar
    // a.w b.w - a·b (x, y and z).
    template<class T>
    static T QuatMul(const T& a, const T& b)
    {
        const T aw = Ops::template Shuffle<3, 3, 3, 3>(a);
        const T bw = Ops::template Shuffle<3, 3, 3, 3>(b);
        const T vector = Ops::Add(Ops::Add(Ops::Mul(aw, b), Ops::Mul(bw, a)), Cross3(a, b));
        const T scalar = Ops::Sub(Ops::Mul(aw, bw), Dot3(a, b));
        return Ops::Select(Ops::Less(Ops::Set(0.0f, 0.0f, 0.0f, -1.0f), Ops::Splat(0.0f)), scalar, vector);
    }
    // (-x, -y, -z, w).
    template<class T>
    static T QuatConj(const T& q)
    {
        return Ops::Xor(q, Ops::Set(-0.0f, -0.0f, -0.0f, 0.0f));
    }
    // a with its sign flipped in each lane where signs has its sign bit set.
    template<class T>
    static T ChangeSign(const T& a, const T& signs)
    {
        return Ops::Xor(a, Ops::And(signs, Ops::Splat(-0.0f)));
    }
    // The nearest integer of each lane: adding and subtracting 2^23 with the lane's sign.
    template<class T>
    static T RoundNearest(const T& a)
    {
        const T big = Ops::Xor(Ops::Splat(8388608.0f), Ops::And(a, Ops::Splat(-0.0f)));
        return Ops::Sub(Ops::Add(a, big), big);
    }
    // cos(2 pi t) for t in turns: the odd polynomial over the quarter turn 0.25 - |t - nearest(t)|.
    template<class T>
    static T CosTurns(const T& t)
    {
        const T u = Ops::Sub(Ops::Splat(0.25f), Ops::Abs(Ops::Sub(t, RoundNearest(t))));
        const T u2 = Ops::Mul(u, u);
        const T u4 = Ops::Mul(u2, u2);
        const T low = Ops::Add(Ops::Splat(6.283185f), Ops::Mul(Ops::Splat(-41.34166f), u2));
        const T mid = Ops::Mul(u4, Ops::Add(Ops::Splat(81.60182f), Ops::Mul(Ops::Splat(-76.56862f), u2)));
        const T high = Ops::Mul(Ops::Mul(u4, u4), Ops::Splat(39.657032f));
        return Ops::Mul(u, Ops::Add(Ops::Add(low, mid), high));
    }
    // The fast cosine and sine of angles in radians (through turns, factor 1 / (2 pi)).
    template<class T>
    static T Cos(const T& angle)
    {
        return CosTurns(Ops::Mul(angle, Ops::Splat(0.15915494f)));
    }
    template<class T>
    static T Sin(const T& angle)
    {
        return CosTurns(Ops::Sub(Ops::Mul(angle, Ops::Splat(0.15915494f)), Ops::Splat(0.25f)));
    }
    // 1 / x and 1 / sqrt(x): the hardware estimate and two Newton-Raphson steps. RsqrtRefined keeps
    // the bare estimate where x is 0, where the steps would turn its infinity into NaN; RcpRefined
    // does not (NaN there), so its callers keep 0 away.
    template<class T>
    static T RcpRefined(const T& x)
    {
        T r = Ops::RcpEstimate(x);
        r = Ops::Mul(r, Ops::Sub(Ops::Splat(2.0f), Ops::Mul(x, r)));
        r = Ops::Mul(r, Ops::Sub(Ops::Splat(2.0f), Ops::Mul(x, r)));
        return r;
    }
    template<class T>
    static T RsqrtRefined(const T& x)
    {
        const T estimate = Ops::RsqrtEstimate(x);
        T r = estimate;
        r = Ops::Mul(r, Ops::Sub(Ops::Splat(1.5f), Ops::Mul(Ops::Mul(Ops::Mul(Ops::Splat(0.5f), x), r), r)));
        r = Ops::Mul(r, Ops::Sub(Ops::Splat(1.5f), Ops::Mul(Ops::Mul(Ops::Mul(Ops::Splat(0.5f), x), r), r)));
        return Ops::Select(Ops::Equal(x, Ops::Splat(0.0f)), estimate, r);
    }
};

struct ScalarFloat4Ops : Float4Compound<ScalarFloat4Ops>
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

    static Type Set(float x, float y, float z, float w) { return Type{{x, y, z, w}}; }
    static void Store(float* p, const Type& a) { std::memcpy(p, a.lane, sizeof(a.lane)); }
    template<int I>
    static float Lane(const Type& a) { return a.lane[I]; }
    static Type Sub(const Type& a, const Type& b) { return Type{{a.lane[0] - b.lane[0], a.lane[1] - b.lane[1], a.lane[2] - b.lane[2], a.lane[3] - b.lane[3]}}; }
    // The smaller lane of each pair; the second where either is NaN, as the SSE2 body gives it.
    static Type Min(const Type& a, const Type& b)
    {
        Type r;
        for (int i = 0; i < 4; ++i)
            r.lane[i] = a.lane[i] < b.lane[i] ? a.lane[i] : b.lane[i];
        return r;
    }
    template<int A, int B, int C, int D>
    static Type Shuffle(const Type& a) { return Type{{a.lane[A], a.lane[B], a.lane[C], a.lane[D]}}; }
    // Masks: every bit of a lane set where the comparison holds, none elsewhere.
    static Type Less(const Type& a, const Type& b) { return Compare(a, b, [](float x, float y) { return x < y; }); }
    static Type Equal(const Type& a, const Type& b) { return Compare(a, b, [](float x, float y) { return x == y; }); }
    static Type And(const Type& a, const Type& b) { return Bits(a, b, [](uint32_t x, uint32_t y) { return x & y; }); }
    static Type Xor(const Type& a, const Type& b) { return Bits(a, b, [](uint32_t x, uint32_t y) { return x ^ y; }); }
    // The bits of a where the mask's bits are set, of b elsewhere.
    static Type Select(const Type& mask, const Type& a, const Type& b)
    {
        Type r;
        for (int i = 0; i < 4; ++i)
        {
            uint32_t m, x, y;
            std::memcpy(&m, &mask.lane[i], 4);
            std::memcpy(&x, &a.lane[i], 4);
            std::memcpy(&y, &b.lane[i], 4);
            const uint32_t bits = (m & x) | (~m & y);
            std::memcpy(&r.lane[i], &bits, 4);
        }
        return r;
    }
    static Type RcpEstimate(const Type& a) { return Type{{ReciprocalEstimate(a.lane[0]), ReciprocalEstimate(a.lane[1]), ReciprocalEstimate(a.lane[2]), ReciprocalEstimate(a.lane[3])}}; }
    static Type RsqrtEstimate(const Type& a)
    {
        return Type{{ReciprocalSqrtEstimate(a.lane[0]), ReciprocalSqrtEstimate(a.lane[1]), ReciprocalSqrtEstimate(a.lane[2]), ReciprocalSqrtEstimate(a.lane[3])}};
    }

    // All bits set in each lane where a > b (false for NaN), none elsewhere.
    static Type Greater(const Type& a, const Type& b) { return Compare(a, b, [](float x, float y) { return x > y; }); }
    // The lanes as 32-bit unsigned integers, for the four-lane generators.
    static Type LoadBits(const uint32_t* p)
    {
        Type r;
        std::memcpy(r.lane, p, sizeof(r.lane));
        return r;
    }
    static void StoreBits(uint32_t* p, const Type& a) { std::memcpy(p, a.lane, sizeof(a.lane)); }
    template<int N>
    static Type ShiftLeftBits(const Type& a) { return Bits(a, a, [](uint32_t x, uint32_t) { return x << N; }); }
    template<int N>
    static Type ShiftRightBits(const Type& a) { return Bits(a, a, [](uint32_t x, uint32_t) { return x >> N; }); }
    // Each lane's bits as a signed 32-bit integer, converted to the nearest float.
    static Type IntBitsToFloat(const Type& a)
    {
        Type r;
        for (int i = 0; i < 4; ++i)
        {
            int32_t x;
            std::memcpy(&x, &a.lane[i], 4);
            r.lane[i] = static_cast<float>(x);
        }
        return r;
    }
    // Four packed colours (a byte per channel, four to a lane) blended byte by byte towards hi:
    // lo + floor(((hi − lo)·w + 128) / 256), kept to 8 bits, w the lane's integer weight in 0..255.
    // The vector bodies work in 16-bit lanes with wrap-around, which gives the same bytes.
    static Type BlendBytes(const Type& lo, const Type& hi, const Type& weights)
    {
        uint8_t l[16], h[16], out[16];
        uint32_t w[4];
        std::memcpy(l, lo.lane, 16);
        std::memcpy(h, hi.lane, 16);
        std::memcpy(w, weights.lane, 16);
        for (int i = 0; i < 16; ++i)
            out[i] = uint8_t(int(l[i]) + (((int(h[i]) - int(l[i])) * int(w[i / 4]) + 128) >> 8));
        Type r;
        std::memcpy(r.lane, out, 16);
        return r;
    }

private:
    template<class F>
    static Type Compare(const Type& a, const Type& b, F holds)
    {
        Type r;
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t bits = holds(a.lane[i], b.lane[i]) ? 0xFFFFFFFFu : 0u;
            std::memcpy(&r.lane[i], &bits, 4);
        }
        return r;
    }
    template<class F>
    static Type Bits(const Type& a, const Type& b, F op)
    {
        Type r;
        for (int i = 0; i < 4; ++i)
        {
            uint32_t x, y;
            std::memcpy(&x, &a.lane[i], 4);
            std::memcpy(&y, &b.lane[i], 4);
            const uint32_t bits = op(x, y);
            std::memcpy(&r.lane[i], &bits, 4);
        }
        return r;
    }
};

#if defined(__SSE2__)
struct Sse2Float4Ops : Float4Compound<Sse2Float4Ops>
{
    typedef __m128 Type;

    static Type Load(const float* p) { return _mm_loadu_ps(p); }
    static Type Splat(float value) { return _mm_set1_ps(value); }
    static Type Add(Type a, Type b) { return _mm_add_ps(a, b); }
    static Type Mul(Type a, Type b) { return _mm_mul_ps(a, b); }
    static Type Greater(Type a, Type b) { return _mm_cmpgt_ps(a, b); }
    static Type LoadBits(const uint32_t* p) { return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
    static void StoreBits(uint32_t* p, Type a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_castps_si128(a)); }
    template<int N>
    static Type ShiftLeftBits(Type a) { return _mm_castsi128_ps(_mm_slli_epi32(_mm_castps_si128(a), N)); }
    template<int N>
    static Type ShiftRightBits(Type a) { return _mm_castsi128_ps(_mm_srli_epi32(_mm_castps_si128(a), N)); }
    static Type IntBitsToFloat(Type a) { return _mm_cvtepi32_ps(_mm_castps_si128(a)); }
    static Type BlendBytes(Type lo, Type hi, Type weights)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i l = _mm_castps_si128(lo);
        const __m128i h = _mm_castps_si128(hi);
        // Each lane's weight over the four 16-bit lanes of its colour.
        const __m128i packed = _mm_packs_epi32(_mm_castps_si128(weights), _mm_castps_si128(weights));
        const __m128i pairs = _mm_unpacklo_epi16(packed, packed);
        const __m128i wLow = _mm_unpacklo_epi16(pairs, pairs);
        const __m128i wHigh = _mm_unpackhi_epi16(pairs, pairs);
        const __m128i round = _mm_set1_epi16(128);
        const __m128i lLow = _mm_unpacklo_epi8(l, zero);
        const __m128i lHigh = _mm_unpackhi_epi8(l, zero);
        const __m128i dLow = _mm_sub_epi16(_mm_unpacklo_epi8(h, zero), lLow);
        const __m128i dHigh = _mm_sub_epi16(_mm_unpackhi_epi8(h, zero), lHigh);
        const __m128i rLow = _mm_add_epi16(lLow, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(dLow, wLow), round), 8));
        const __m128i rHigh = _mm_add_epi16(lHigh, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(dHigh, wHigh), round), 8));
        const __m128i bytes = _mm_set1_epi16(0xFF);
        return _mm_castsi128_ps(_mm_packus_epi16(_mm_and_si128(rLow, bytes), _mm_and_si128(rHigh, bytes)));
    }

    static Type Abs(Type a) { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }
    static bool AnyLessThanZero(Type a) { return _mm_movemask_ps(_mm_cmplt_ps(a, _mm_setzero_ps())) != 0; }
    static Type Set(float x, float y, float z, float w) { return _mm_setr_ps(x, y, z, w); }
    static void Store(float* p, Type a) { _mm_storeu_ps(p, a); }
    template<int I>
    static float Lane(Type a) { return _mm_cvtss_f32(_mm_shuffle_ps(a, a, _MM_SHUFFLE(I, I, I, I))); }
    static Type Sub(Type a, Type b) { return _mm_sub_ps(a, b); }
    static Type Min(Type a, Type b) { return _mm_min_ps(a, b); }
    template<int A, int B, int C, int D>
    static Type Shuffle(Type a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(D, C, B, A)); }
    static Type Less(Type a, Type b) { return _mm_cmplt_ps(a, b); }
    static Type Equal(Type a, Type b) { return _mm_cmpeq_ps(a, b); }
    static Type And(Type a, Type b) { return _mm_and_ps(a, b); }
    static Type Xor(Type a, Type b) { return _mm_xor_ps(a, b); }
    static Type Select(Type mask, Type a, Type b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
    static Type RcpEstimate(Type a) { return _mm_rcp_ps(a); }
    static Type RsqrtEstimate(Type a) { return _mm_rsqrt_ps(a); }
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
struct NeonFloat4Ops : Float4Compound<NeonFloat4Ops>
{
    typedef float32x4_t Type;

    static Type Load(const float* p) { return vld1q_f32(p); }
    static Type Splat(float value) { return vdupq_n_f32(value); }
    static Type Add(Type a, Type b) { return vaddq_f32(a, b); }
    static Type Mul(Type a, Type b) { return vmulq_f32(a, b); }
    static Type Greater(Type a, Type b) { return vreinterpretq_f32_u32(vcgtq_f32(a, b)); }
    static Type LoadBits(const uint32_t* p) { return vreinterpretq_f32_u32(vld1q_u32(p)); }
    static void StoreBits(uint32_t* p, Type a) { vst1q_u32(p, vreinterpretq_u32_f32(a)); }
    template<int N>
    static Type ShiftLeftBits(Type a) { return vreinterpretq_f32_u32(vshlq_n_u32(vreinterpretq_u32_f32(a), N)); }
    template<int N>
    static Type ShiftRightBits(Type a) { return vreinterpretq_f32_u32(vshrq_n_u32(vreinterpretq_u32_f32(a), N)); }
    static Type IntBitsToFloat(Type a) { return vcvtq_f32_s32(vreinterpretq_s32_f32(a)); }
    static Type BlendBytes(Type lo, Type hi, Type weights)
    {
        const uint8x16_t l = vreinterpretq_u8_f32(lo);
        const uint8x16_t h = vreinterpretq_u8_f32(hi);
        uint32_t w[4];
        vst1q_u32(w, vreinterpretq_u32_f32(weights));
        const int16x8_t wLow = vcombine_s16(vdup_n_s16(int16_t(w[0])), vdup_n_s16(int16_t(w[1])));
        const int16x8_t wHigh = vcombine_s16(vdup_n_s16(int16_t(w[2])), vdup_n_s16(int16_t(w[3])));
        const int16x8_t lLow = vreinterpretq_s16_u16(vmovl_u8(vget_low_u8(l)));
        const int16x8_t lHigh = vreinterpretq_s16_u16(vmovl_u8(vget_high_u8(l)));
        const int16x8_t dLow = vsubq_s16(vreinterpretq_s16_u16(vmovl_u8(vget_low_u8(h))), lLow);
        const int16x8_t dHigh = vsubq_s16(vreinterpretq_s16_u16(vmovl_u8(vget_high_u8(h))), lHigh);
        const int16x8_t round = vdupq_n_s16(128);
        const int16x8_t rLow = vaddq_s16(lLow, vshrq_n_s16(vaddq_s16(vmulq_s16(dLow, wLow), round), 8));
        const int16x8_t rHigh = vaddq_s16(lHigh, vshrq_n_s16(vaddq_s16(vmulq_s16(dHigh, wHigh), round), 8));
        // Narrowing keeps the low byte of each lane.
        return vreinterpretq_f32_u8(vcombine_u8(vmovn_u16(vreinterpretq_u16_s16(rLow)), vmovn_u16(vreinterpretq_u16_s16(rHigh))));
    }

    static Type Abs(Type a) { return vabsq_f32(a); }
    static bool AnyLessThanZero(Type a) { return vmaxvq_u32(vcltq_f32(a, vdupq_n_f32(0.0f))) != 0; }
    static Type Set(float x, float y, float z, float w)
    {
        const float lanes[4] = {x, y, z, w};
        return vld1q_f32(lanes);
    }
    static void Store(float* p, Type a) { vst1q_f32(p, a); }
    template<int I>
    static float Lane(Type a) { return vgetq_lane_f32(a, I); }
    static Type Sub(Type a, Type b) { return vsubq_f32(a, b); }
    // The second where either is NaN, as the other bodies give it.
    static Type Min(Type a, Type b) { return vbslq_f32(vcltq_f32(a, b), a, b); }
    template<int A, int B, int C, int D>
    static Type Shuffle(Type a) { return __builtin_shufflevector(a, a, A, B, C, D); }
    static Type Less(Type a, Type b) { return vreinterpretq_f32_u32(vcltq_f32(a, b)); }
    static Type Equal(Type a, Type b) { return vreinterpretq_f32_u32(vceqq_f32(a, b)); }
    static Type And(Type a, Type b) { return vreinterpretq_f32_u32(vandq_u32(vreinterpretq_u32_f32(a), vreinterpretq_u32_f32(b))); }
    static Type Xor(Type a, Type b) { return vreinterpretq_f32_u32(veorq_u32(vreinterpretq_u32_f32(a), vreinterpretq_u32_f32(b))); }
    static Type Select(Type mask, Type a, Type b) { return vbslq_f32(vreinterpretq_u32_f32(mask), a, b); }
    static Type RcpEstimate(Type a) { return vrecpeq_f32(a); }
    static Type RsqrtEstimate(Type a) { return vrsqrteq_f32(a); }
    static Type Max(Type a, Type b) { return vmaxq_f32(a, b); }
    static Type NegativeElseMinusInfinity(Type a) { return vbslq_f32(vcltq_f32(a, vdupq_n_f32(0.0f)), a, vdupq_n_f32(-__builtin_inff())); }
    static float MaxLane(Type a) { return vmaxvq_f32(a); }
};
typedef NeonFloat4Ops Float4Ops;
#else
typedef ScalarFloat4Ops Float4Ops;
#endif
