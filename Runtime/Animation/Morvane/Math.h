#pragma once
// The vector records of the animation runtime and the transform arithmetic over them. Records are
// plain 16-byte slots (x, y, z, w); the arithmetic goes through the engine's four-wide type. A
// composition Mul(a, b) applies b first. Plain values and free functions: any thread, no state.
#include <cstdint>
#include "Runtime/Math/Float4.h"

namespace Morvane::math
{
// Four floats; a quaternion is (x, y, z, w).
struct alignas(16) float4
{
    float x, y, z, w;

    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};
// Three floats in a four-float slot: w is carried along in memory and blobs, never part of a file.
struct alignas(16) float3
{
    float x, y, z, w;

    static const char* GetTypeString() { return "float3"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        if constexpr (TransferFunction::kTransferKind == -1)
            transfer.Transfer(w, "w");
    }
};
// The meta flag every stored float3 and float4 node carries.
constexpr uint32_t kVectorMetaFlags = 0x200000;

// A rigid transform: translation, rotation, scale.
struct xform
{
    float3 t;
    float4 q;
    float3 s;

    // The least any stored form takes (a tolerant read may meet a single float).
    static constexpr uint64_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t", kVectorMetaFlags);
        transfer.Transfer(q, "q", kVectorMetaFlags);
        transfer.Transfer(s, "s", kVectorMetaFlags);
    }
};
static_assert(sizeof(xform) == 48 && alignof(xform) == 16);

typedef Float4Ops::Type vec;

inline vec Load(const float4& v) { return Float4Ops::Load(&v.x); }
inline vec Load(const float3& v) { return Float4Ops::Load(&v.x); }
inline void Store(float4& to, vec v) { Float4Ops::Store(&to.x, v); }
inline void Store(float3& to, vec v) { Float4Ops::Store(&to.x, v); }

inline float4 QuatIdentity() { return float4{0.0f, 0.0f, 0.0f, 1.0f}; }
inline xform XformIdentity() { return xform{{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}; }

// v + 2 (w (u x v) + u x (u x v)) with u = q.xyz, for a unit q.
inline vec QuatRotate(vec q, vec v)
{
    const vec w = Float4Ops::Shuffle<3, 3, 3, 3>(q);
    const vec uv = Float4Ops::Cross3(q, v);
    const vec uuv = Float4Ops::Cross3(q, uv);
    const vec sum = Float4Ops::Add(Float4Ops::Mul(w, uv), uuv);
    return Float4Ops::Add(v, Float4Ops::Add(sum, sum));
}

// q scaled to unit length; the identity for a zero (or non-finite) length, which has no direction.
inline vec QuatNormalize(vec q)
{
    const vec length2 = Float4Ops::Dot4(q, q);
    const vec scaled = Float4Ops::Mul(q, Float4Ops::RsqrtRefined(length2));
    const vec usable = Float4Ops::Less(Float4Ops::Splat(0.0f), length2);
    const vec finite = Float4Ops::Less(length2, Float4Ops::Splat(__builtin_inff()));
    return Float4Ops::Select(Float4Ops::And(usable, finite), scaled, Float4Ops::Set(0.0f, 0.0f, 0.0f, 1.0f));
}

// q, negated when its dot product with reference has the sign bit set: sums of rotations then
// stay in one hemisphere.
inline vec QuatAlignHemisphere(vec reference, vec q)
{
    return Float4Ops::ChangeSign(q, Float4Ops::Dot4(reference, q));
}

// The length of v's x, y and z.
inline float Length3(vec v) { return __builtin_sqrtf(Float4Ops::Lane<0>(Float4Ops::Dot3(v, v))); }
// v's x, y and z scaled to unit length; a zero vector stays zero.
inline vec Normalize3(vec v)
{
    const float length = Length3(v);
    return length > 0.0f ? Float4Ops::Mul(v, Float4Ops::Splat(1.0f / length)) : v;
}

// 1 / x per lane, 0 where |x| is below 1e-9.
inline vec RcpSafe(vec x)
{
    return Float4Ops::Select(Float4Ops::Less(Float4Ops::Abs(x), Float4Ops::Splat(1e-9f)), Float4Ops::Splat(0.0f), Float4Ops::RcpRefined(x));
}

// a applied to b.
inline xform Mul(const xform& a, const xform& b)
{
    const vec aq = Load(a.q), as = Load(a.s);
    xform r;
    Store(r.t, Float4Ops::Add(Load(a.t), QuatRotate(aq, Float4Ops::Mul(as, Load(b.t)))));
    Store(r.q, Float4Ops::QuatMul(aq, Load(b.q)));
    Store(r.s, Float4Ops::Mul(as, Load(b.s)));
    return r;
}

// b expressed in a's frame.
inline xform InvMul(const xform& a, const xform& b)
{
    const vec conj = Float4Ops::QuatConj(Load(a.q));
    const vec rcp = RcpSafe(Load(a.s));
    xform r;
    Store(r.t, Float4Ops::Mul(QuatRotate(conj, Float4Ops::Sub(Load(b.t), Load(a.t))), rcp));
    Store(r.q, Float4Ops::QuatMul(conj, Load(b.q)));
    Store(r.s, Float4Ops::Mul(Load(b.s), rcp));
    return r;
}
} // namespace Morvane::math
