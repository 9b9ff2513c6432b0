/*
 * Maps a joint's local rotation to three muscle values and back. Both directions work in the
 * joint's own frame, reached through m_PreQ and m_PostQ, and split the rotation by m_Type. They
 * mirror each other, so a changed formula on one side needs the matching change on the other.
 * AlignBoneAxis uses the same frame to swing a rotation back onto an earlier bone direction.
 */
#include "Runtime/Animation/Morvane/MuscleSpace.h"
#include <cmath>
#include "Runtime/Math/Quaternion.h"

namespace Morvane::skeleton
{
using math::float4;
using math::Load;
using math::Store;
using math::vec;
typedef Float4Ops Ops;

namespace
{
constexpr float kPi = 3.14159265358979f;
// Just under half of pi: its tangent is about a million, still finite, whereas just past half of
// pi the tangent changes sign.
constexpr float kHalfAngleLimit = 1.5707954f;

const Axes* AxesOf(const Skeleton& skeleton, int32_t node) { return NodeAxes(skeleton, node); }

// (x, y, z) / w, dividing by 1e-6 (without w's sign) where |w| is below it.
float4 TangentHalf(const float4& r)
{
    const float w = std::fabs(r.w) < 1e-6f ? 1e-6f : r.w;
    return float4{r.x / w, r.y / w, r.z / w, 0.0f};
}

// Reads the sign bit, so 0 gives 1 and -0 gives -1. The result is never 0 and cannot wipe out the
// angle it multiplies.
float Sign(float s)
{
    return std::signbit(s) ? -1.0f : 1.0f;
}

float4 Normalized(const float4& q)
{
    float4 r;
    Store(r, math::QuatNormalize(Load(q)));
    return r;
}

float4 Product(const float4& a, const float4& b)
{
    float4 r;
    Store(r, Ops::QuatMul(Load(a), Load(b)));
    return r;
}

float4 Conjugate(const float4& q)
{
    return float4{-q.x, -q.y, -q.z, q.w};
}

// A rotation by angle about axis k (0 x, 1 y, 2 z).
float4 AxisRotation(int k, float angle)
{
    float4 q{0, 0, 0, std::cos(angle * 0.5f)};
    (&q.x)[k] = std::sin(angle * 0.5f);
    return q;
}

// An angle into [-pi, pi) keeping its sign.
float Wrap(float a)
{
    // Works on the magnitude and mirrors the result for negative input: 4 gives fmod(7.14, 6.28) -
    // 3.14 = -2.28, and -4 gives 2.28.
    const float wrapped = std::fmod(std::fabs(a) + kPi, 2.0f * kPi) - kPi;
    return std::signbit(a) ? -wrapped : wrapped;
}
} // namespace

// Scales each side by its own limit and does not clamp: with min -0.5 and max 1, angle -0.25 gives
// muscle -0.5 and angle 1.5 gives 1.5. The minus sign offsets the negative min, so the angle's
// sign survives.
float LimitAngleToMuscle(float angle, float min, float max)
{
    if (angle < 0.0f)
        return min < 0.0f ? -angle / min : min > 0.0f ? angle : 0.0f;
    return max > 0.0f ? angle / max : max < 0.0f ? angle : 0.0f;
}

float LimitMuscleToAngle(float muscle, float min, float max)
{
    if (muscle < 0.0f)
        return min < 0.0f ? -(min * muscle) : min > 0.0f ? muscle : 0.0f;
    return max > 0.0f ? muscle * max : max < 0.0f ? muscle : 0.0f;
}

const Axes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    // Only the axes index is range-checked; node itself must be a valid index into m_Node.
    const int32_t id = skeleton.m_Node.Get()[node].m_AxesId;
    return id < 0 || uint32_t(id) >= skeleton.m_AxesCount ? nullptr : &skeleton.m_AxesArray.Get()[id];
}

float4 NodePostQ(const Skeleton& skeleton, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    return axes != nullptr ? axes->m_PostQ : float4{0, 0, 0, 1};
}

float4 NodePreQ(const Skeleton& skeleton, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    return axes != nullptr ? axes->m_PreQ : float4{0, 0, 0, 1};
}

float4 AxesRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    const float4 q = pose.m_X.Get()[node].q;
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return TangentHalf(q);
    // Solves q = pre * r * conj(post), the form AxesMusclesToRotation writes, for r. Conjugates
    // stand in for inverses, so m_PreQ and m_PostQ must be unit quaternions.
    const float4 r = Normalized(Product(Product(Conjugate(axes->m_PreQ), q), axes->m_PostQ));
    float a[3];
    if (axes->m_Type == 3)
    {
        const Vector4f euler = QuaternionToEulerSimd(Vector4f(r.x, r.y, r.z, r.w), kOrderXYZ);
        a[0] = euler.x, a[1] = euler.y, a[2] = euler.z;
    }
    else
    {
        float4 n = TangentHalf(r);
        if (axes->m_Type == 1 || axes->m_Type == 2)
        {
            // Separates twist from swing by inverting the products built in AxesMusclesToRotation.
            // For type 1, half-angle tangents (1, 0.5, 0) give n = (1, 0.5, -0.5); here d = 2, y =
            // (0.5 + 0.5) / 2 = 0.5 and z = (-0.5 + 0.5) / 2 = 0.
            const float d = 1.0f + n.x * n.x;
            const float sign = axes->m_Type == 1 ? 1.0f : -1.0f;
            n = float4{n.x, (n.y - sign * n.z * n.x) / d, (n.z + sign * n.y * n.x) / d, 0.0f};
        }
        const float sgn[3] = {Sign(axes->m_Sgn.x), Sign(axes->m_Sgn.y), Sign(axes->m_Sgn.z)};
        const float* nv = &n.x;
        for (int i = 0; i < 3; ++i)
            a[i] = 2.0f * std::atan(nv[i] * sgn[i]);
    }
    const float* min = &axes->m_Limit.m_Min.x;
    const float* max = &axes->m_Limit.m_Max.x;
    return float4{LimitAngleToMuscle(a[0], min[0], max[0]), LimitAngleToMuscle(a[1], min[1], max[1]), LimitAngleToMuscle(a[2], min[2], max[2]), 0.0f};
}

void AxesMusclesToRotation(const Skeleton& skeleton, SkeletonPose& pose, const float4& m, int32_t node)
{
    float4& q = pose.m_X.Get()[node].q;
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
    {
        // Inverts the tangent-half vector that AxesRotationToMuscles returns for a node without
        // axes; these values are not angles.
        q = Normalized(float4{m.x, m.y, m.z, 1.0f});
        return;
    }
    float4 r;
    // Type 3 takes the triple as angles in radians and reads neither limits nor m_Sgn.
    if (axes->m_Type == 3)
        r = Product(Product(AxisRotation(2, m.z), AxisRotation(1, m.y)), AxisRotation(0, m.x));
    else
    {
        const float* min = &axes->m_Limit.m_Min.x;
        const float* max = &axes->m_Limit.m_Max.x;
        const float sgn[3] = {Sign(axes->m_Sgn.x), Sign(axes->m_Sgn.y), Sign(axes->m_Sgn.z)};
        const float* mv = &m.x;
        float u[3];
        for (int i = 0; i < 3; ++i)
        {
            float half = Wrap(LimitMuscleToAngle(mv[i], min[i], max[i])) * 0.5f;
            half = half < -kHalfAngleLimit ? -kHalfAngleLimit : half > kHalfAngleLimit ? kHalfAngleLimit : half;
            u[i] = std::tan(half) * sgn[i];
        }
        // Type 1 is the quaternion product of swing (0, u1, u2, 1) and twist (u0, 0, 0, 1), type 2
        // the same product in reverse order; w stays 1 in both, as the two vector parts are
        // perpendicular.
        if (axes->m_Type == 1)
            r = float4{u[0], u[1] + u[0] * u[2], u[2] - u[0] * u[1], 1.0f};
        else if (axes->m_Type == 2)
            r = float4{u[0], u[1] - u[0] * u[2], u[2] + u[0] * u[1], 1.0f};
        else
            r = float4{u[0], u[1], u[2], 1.0f};
        r = Normalized(r);
    }
    q = Normalized(Product(Product(axes->m_PreQ, r), Conjugate(axes->m_PostQ)));
}

float4 AlignBoneAxis(const Skeleton& skeleton, const float4& previous, float4& rotation, int32_t node)
{
    const Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return rotation;
    const vec xAxis = Ops::Set(1, 0, 0, 0);
    const vec a = math::QuatRotate(Load(Normalized(Product(previous, axes->m_PostQ))), xAxis);
    const vec b = math::QuatRotate(Load(Normalized(Product(rotation, axes->m_PostQ))), xAxis);
    const float lengths = std::sqrt(Ops::Lane<0>(Ops::Dot3(a, a))) * std::sqrt(Ops::Lane<0>(Ops::Dot3(b, b)));
    const vec cross = Ops::Cross3(b, a);
    // The shortest turn from b to a, without trigonometry: for unit vectors at 90 degrees the
    // cross product has length 1 and w is 0 + 1, a half angle of 45 degrees. Multiplied on the
    // left below, it moves the bone axis from b to a.
    const float4 f = Normalized(float4{Ops::Lane<0>(cross), Ops::Lane<1>(cross), Ops::Lane<2>(cross), Ops::Lane<0>(Ops::Dot3(b, a)) + lengths});
    rotation = Product(f, rotation);
    return rotation;
}
} // namespace Morvane::skeleton
