/*
 * Converts rotations between quaternions, matrices and Euler angles, and blends two quaternions.
 * Matrix input funnels into MatrixToQuaternion; the look and from-to variants build a 3×3 matrix
 * first. Composing from Euler angles multiplies three half-angle quaternions, while the way back
 * picks a table row by rotation order and evaluates its functions on the quaternion's pairwise
 * products. Two readers share that table, one on the standard library and one on polynomial
 * approximations, and at gimbal lock they give the merged angle to opposite axes.
 */
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/ApproximateMath.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

void MultiplyQuaternions3(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c, Quaternionf& out)
{
    out = (a * b) * c;
}

// Expects unit inputs, since the sine branch returns its weighted sum without normalizing. t is
// not clamped, so values outside 0 to 1 extrapolate.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    Quaternionf q2 = q2In;
    float d = Dot(q1, q2);
    // q and −q are the same rotation; flipping one when the dot product is negative takes the
    // shorter arc.
    if (d < 0.0f)
    {
        d = -d;
        q2 = -q2;
    }
    // Near d = 1 the sine of the angle tends to 0 and f to infinity, so nearly equal rotations
    // blend linearly and are renormalized.
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        const float f = 1.0f / std::sin(angle);
        const float a = std::sin((1.0f - t) * angle);
        const float b = std::sin(t * angle);
        return (q2 * b + q1 * a) * f;
    }
    return Normalize(q1 + (q2 - q1) * t);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // For a unit quaternion the trace is 4w² − 1, so s starts as 2w and then becomes 1 / (4w),
        // which turns m21 − m12 = 4xw into x. The identity has trace 3: s = 2, w = 1, vector part
        // 0.
        float s = Sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        // Here w may be near 0, so the largest diagonal element picks the component to divide by.
        // A half turn about x has diagonal (1, −1, −1): i = 0, s = √4 = 2, giving x = 1 and w = 0.
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // i, j, k must stay a cyclic triple; exchanging j and k would flip the sign of w.
        const int j = kNext[i];
        const int k = kNext[j];
        float s = Sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = 0.5f * s;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    const float length = Magnitude(q);
    q = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

void Matrix4x4ToQuaternion(const Matrix4x4f& m, Quaternionf& out)
{
    MatrixToQuaternion(Matrix3x3f(m), out);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, m))
        return false;
    MatrixToQuaternion(m, out);
    return true;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    FromToRotation(from, to, m);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf EulerToQuaternion(const Vector3f& euler, int order)
{
    const float sx = std::sin(euler.x * 0.5f), cx = std::cos(euler.x * 0.5f);
    const float sy = std::sin(euler.y * 0.5f), cy = std::cos(euler.y * 0.5f);
    const float sz = std::sin(euler.z * 0.5f), cz = std::cos(euler.z * 0.5f);
    const Quaternionf qx(sx, 0.0f, 0.0f, cx);
    const Quaternionf qy(0.0f, sy, 0.0f, cy);
    const Quaternionf qz(0.0f, 0.0f, sz, cz);
    Quaternionf q;
    // The axis applied first stands rightmost, because the right-hand factor acts first: XYZ is
    // qz·qy·qx.
    switch (order)
    {
        case kOrderXYZ: MultiplyQuaternions3(qz, qy, qx, q); break;
        case kOrderXZY: MultiplyQuaternions3(qy, qz, qx, q); break;
        case kOrderYZX: MultiplyQuaternions3(qx, qz, qy, q); break;
        case kOrderYXZ: MultiplyQuaternions3(qz, qx, qy, q); break;
        case kOrderZXY: MultiplyQuaternions3(qy, qx, qz, q); break;
        case kOrderZYX: MultiplyQuaternions3(qx, qy, qz, q); break;
        default: q = Quaternionf::identity(); break;
    }
    return q;
}

namespace
{
struct QuaternionProducts
{
    float xx, xy, xz, xw, yy, yz, yw, zz, zw, ww;
    QuaternionProducts(float x, float y, float z, float w)
        : xx(x * x), xy(x * y), xz(x * z), xw(x * w), yy(y * y), yz(y * z), yw(y * w), zz(z * z), zw(z * w), ww(w * w) {}
};

// Kept as a pair instead of a quotient so that the signs still select the quadrant; the gimbal
// functions reuse it to carry plain terms.
struct Atan2Arguments
{
    float numerator, denominator;
};

typedef float (*HalfSineFunction)(const QuaternionProducts&);
typedef Atan2Arguments (*AngleFunction)(const QuaternionProducts&);

// One row per rotation order: which axis is applied first, in the middle and last, the sign of the
// middle arcsine, the half-sine h, the atan2 arguments of the outer angles and, for gimbal lock,
// the A, B, C, D terms of the merged angle.
struct EulerOrderTable
{
    int first, middle, last;
    float middleSign;
    HalfSineFunction halfSine;
    AngleFunction firstAngle;
    AngleFunction lastAngle;
    AngleFunction gimbalAB;
    AngleFunction gimbalCD;
};

typedef QuaternionProducts P;
// Indexed directly by the RotationOrder value, so the rows must stay in the enumerators' order. In
// row 0 (XYZ) the sine of the middle angle is −2(xz − yw), hence the sign −1.
const EulerOrderTable kEulerOrders[6] = {
    {0, 1, 2, -1.0f,
        [](const P& p) { return p.xz - p.yw; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.yz + p.xw), p.ww - p.xx - p.yy + p.zz}; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.xy + p.zw), p.ww + p.xx - p.yy - p.zz}; },
        [](const P& p) { return Atan2Arguments{p.xz - p.yw, p.yz + p.xw}; },
        [](const P& p) { return Atan2Arguments{p.xz + p.yw, p.xw - p.yz}; }},
    {0, 2, 1, 1.0f,
        [](const P& p) { return p.xy + p.zw; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.xw - p.yz), p.ww - p.xx + p.yy - p.zz}; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.yw - p.xz), p.ww + p.xx - p.yy - p.zz}; },
        [](const P& p) { return Atan2Arguments{p.xy + p.zw, p.xw - p.yz}; },
        [](const P& p) { return Atan2Arguments{p.xy - p.zw, p.yz + p.xw}; }},
    {1, 2, 0, -1.0f,
        [](const P& p) { return p.xy - p.zw; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.xz + p.yw), p.ww + p.xx - p.yy - p.zz}; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.yz + p.xw), p.ww - p.xx + p.yy - p.zz}; },
        [](const P& p) { return Atan2Arguments{p.xy - p.zw, p.xz + p.yw}; },
        [](const P& p) { return Atan2Arguments{p.xy + p.zw, p.yw - p.xz}; }},
    {1, 0, 2, 1.0f,
        [](const P& p) { return p.yz + p.xw; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.yw - p.xz), p.ww - p.xx - p.yy + p.zz}; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.zw - p.xy), p.ww - p.xx + p.yy - p.zz}; },
        [](const P& p) { return Atan2Arguments{p.yz + p.xw, p.yw - p.xz}; },
        [](const P& p) { return Atan2Arguments{p.yz - p.xw, p.xz + p.yw}; }},
    {2, 0, 1, -1.0f,
        [](const P& p) { return p.yz - p.xw; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.xy + p.zw), p.ww - p.xx + p.yy - p.zz}; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.xz + p.yw), p.ww - p.xx - p.yy + p.zz}; },
        [](const P& p) { return Atan2Arguments{p.xy + p.zw, p.xw - p.yz}; },
        [](const P& p) { return Atan2Arguments{p.xy - p.zw, p.yz + p.xw}; }},
    {2, 1, 0, 1.0f,
        [](const P& p) { return p.xz + p.yw; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.zw - p.xy), p.ww + p.xx - p.yy - p.zz}; },
        [](const P& p) { return Atan2Arguments{2.0f * (p.xw - p.yz), p.ww - p.xx - p.yy + p.zz}; },
        [](const P& p) { return Atan2Arguments{p.xz + p.yw, p.zw - p.xy}; },
        [](const P& p) { return Atan2Arguments{p.xz - p.yw, p.xy + p.zw}; }},
};

// Rounding or a slightly long quaternion can push the sine past ±1, where asin returns NaN.
float ClampedArcSine(float s)
{
    return static_cast<float>(std::asin(static_cast<double>(Clamp(s, -1.0f, 1.0f))));
}

float Atan2(const Atan2Arguments& a)
{
    return std::atan2(a.numerator, a.denominator);
}

// Odd polynomial arctangent of a in [0, ∞), folding arguments above 1 through 1 / a.
float ApproximateArcTangentMagnitude(float a)
{
    // atan(a) = π/2 − atan(1/a) keeps the polynomial's argument within [0, 1]. For a = 2, r = 0.5,
    // p ≈ 0.4636 and the result is about 1.1071.
    const bool folded = a > 1.0f;
    // An infinite argument (the arcsine of ±1) folds to exactly π/2; refining its zero reciprocal
    // would give a NaN.
    const float r = folded ? (IsFinite(a) ? ReciprocalRefined(a) : 0.0f) : a;
    const float r2 = r * r;
    const float r4 = r2 * r2;
    const float r6 = r4 * r2;
    const float r8 = r4 * r4;
    const float r10 = r8 * r2;
    const float r12 = r8 * r4;
    const float poly = 0.99999946f + -0.3332646f * r2 + 0.19881524f * r4 + -0.13487266f * r6 + 0.08387136f * r8 + -0.037013143f * r10 + 0.007862508f * r12;
    const float p = r * poly;
    return folded ? kHalfPI - p : p;
}

float CopySignBit(float magnitude, float signSource)
{
    return BitsAsFloat((FloatAsBits(magnitude) & 0x7FFFFFFFu) | (FloatAsBits(signSource) & 0x80000000u));
}

// The absolute quotient loses the quadrant: a set sign bit in d mirrors the angle to π − theta,
// and the sign of n goes on last. For (1, −1), π/4 becomes 3π/4; (−1, −1) gives −3π/4.
float ApproximateAtan2(float n, float d)
{
    float theta = ApproximateArcTangentMagnitude(Abs(n / d));
    if (FloatAsBits(d) & 0x80000000u)
        theta = kPI - theta;
    return CopySignBit(theta, n);
}

// Uses asin(s) = atan(s / √(1 − s²)), so s must lie within [−1, 1]; beyond that the root's
// argument is negative.
float ApproximateArcSine(float s)
{
    const float u = s * ReciprocalSqrtRefined(1.0f - s * s);
    return CopySignBit(ApproximateArcTangentMagnitude(Abs(u)), s);
}
}

Vector3f QuaternionToEuler(const Quaternionf& q, int order)
{
    if (order < 0 || order > 5)
        return Vector3f::zero;
    const EulerOrderTable& table = kEulerOrders[order];
    const P p(q.x, q.y, q.z, q.w);
    const float h = table.halfSine(p);
    Vector3f euler;
    // h is half the sine of the middle angle, hence the doubling here and a limit just under 0.5
    // below: 0.499999 corresponds to about 89.9°.
    euler[table.middle] = table.middleSign * ClampedArcSine(2.0f * h);
    if (Abs(h) < 0.499999f)
    {
        euler[table.first] = Atan2(table.firstAngle(p));
        euler[table.last] = Atan2(table.lastAngle(p));
    }
    else
    {
        // Gimbal lock (or a NaN h): the first-applied axis folds into the last-applied one.
        const Atan2Arguments ab = table.gimbalAB(p);
        const Atan2Arguments cd = table.gimbalCD(p);
        const float a = ab.numerator, b = ab.denominator, c = cd.numerator, d = cd.denominator;
        euler[table.first] = 0.0f;
        // Adds the angles atan2(a, b) and atan2(c, d) through the sine and cosine sum formulas, so
        // the merged angle comes out already within [−π, π].
        euler[table.last] = std::atan2(a * d + b * c, b * d - a * c);
    }
    return euler;
}

Vector4f QuaternionToEulerSimd(const Vector4f& q, int order)
{
    if (order < 0 || order >= 6)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const EulerOrderTable& table = kEulerOrders[order];
    const P p(q.x, q.y, q.z, q.w);
    // This is the whole sine, not the half-sine, and the limit applies to its square: |s| below
    // about 0.999998, close to QuaternionToEuler's threshold.
    const float s = 2.0f * table.halfSine(p);
    Vector4f euler(0.0f, 0.0f, 0.0f, 0.0f);
    if (s * s < 0.99999595f)
    {
        const Atan2Arguments firstArgs = table.firstAngle(p);
        const Atan2Arguments lastArgs = table.lastAngle(p);
        euler[table.middle] = table.middleSign * ApproximateArcSine(s);
        euler[table.first] = ApproximateAtan2(firstArgs.numerator, firstArgs.denominator);
        euler[table.last] = ApproximateAtan2(lastArgs.numerator, lastArgs.denominator);
    }
    else
    {
        // Gimbal lock: the last-applied axis folds into the first-applied one, whose angle is
        // 2·atan2(p, w) written without the half angle: atan2(8pw(r²+t²), 4(w²-p²)(r²+t²)).
        euler[table.middle] = table.middleSign * ApproximateArcSine(Clamp(s, -1.0f, 1.0f));
        // pc is the component on the first-applied axis; the other two enter symmetrically, so
        // their order does not matter. With pc equal to q.w the denominator is 0 and the angle
        // π/2, twice atan2(1, 1).
        const float pc = q[table.first];
        const float rc = q[(table.first + 1) % 3];
        const float tc = q[(table.first + 2) % 3];
        const float pr2 = 2.0f * pc * rc, pt2 = 2.0f * pc * tc, rw2 = 2.0f * rc * q.w, tw2 = 2.0f * tc * q.w;
        const float numerator = 2.0f * (pt2 * tw2 + rw2 * pr2);
        const float denominator = rw2 * rw2 + tw2 * tw2 - pr2 * pr2 - pt2 * pt2;
        euler[table.first] = ApproximateAtan2(numerator, denominator);
        euler[table.last] = 0.0f;
    }
    return euler;
}
