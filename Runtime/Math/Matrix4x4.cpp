#include "Runtime/Math/Matrix4x4.h"
#include <cstdint>
#include <cstring>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
constexpr float kIdentity4x4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

constinit const Matrix4x4f Matrix4x4f::identity(kIdentity4x4);

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
        Get(c, 3) = 0.0f;
    }
    m_Data[15] = 1.0f;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    CopyMatrix4x4(kIdentity4x4, m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& v)
{
    SetZero();
    m_Data[0] = v.x;
    m_Data[5] = v.y;
    m_Data[10] = v.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& v)
{
    SetIdentity();
    SetPosition(v);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return SetPositionAndBasis(Vector3f::zero, a, b, c);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    SetBasis(a, b, c);
    // Only the 3×3 block changes under the transpose: the rest is identity.
    return Transpose();
}

Matrix4x4f& Matrix4x4f::SetPositionAndBasis(const Vector3f& position, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f* columns[3] = {&a, &b, &c};
    for (int col = 0; col < 3; ++col)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, col) = (*columns[col])[r];
        Get(3, col) = 0.0f;
    }
    SetPosition(position);
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& q)
{
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(q, rotation);
    *this = Matrix4x4f(rotation);
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& q, const Vector3f& scale)
{
    SetTR(position, q);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= scale[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& q)
{
    SetTR(Vector3f::zero, Conjugate(q));
    return Translate(-position);
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c) + a.Get(r, 3) * b.Get(3, c);
}

Matrix4x4f& Matrix4x4f::MultiplyAssign(const Matrix4x4f& other)
{
    Matrix4x4f product;
    MultiplyMatrices4x4(*this, other, product);
    CopyMatrix4x4(product.m_Data, m_Data);
    return *this;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Matrix4x4f result;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
        result.Get(r, 3) = a.Get(r, 0) * b.Get(0, 3) + a.Get(r, 1) * b.Get(1, 3) + a.Get(r, 2) * b.Get(2, 3) + a.Get(r, 3);
    }
    result.m_Data[3] = result.m_Data[7] = result.m_Data[11] = 0.0f;
    result.m_Data[15] = 1.0f;
    out = result;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& v)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * v.x + Get(r, 1) * v.y + Get(r, 2) * v.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::ScaleColumns(const Vector3f& v)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= v[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            const float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

bool Matrix4x4f::Invert(const Matrix4x4f& source, Matrix4x4f& destination)
{
    float wtmp[4][8];
    float* r0 = wtmp[0];
    float* r1 = wtmp[1];
    float* r2 = wtmp[2];
    float* r3 = wtmp[3];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
        {
            wtmp[i][k] = source.Get(i, k);
            wtmp[i][4 + k] = i == k ? 1.0f : 0.0f;
        }

    auto exchange = [](float*& a, float*& b) { float* t = a; a = b; b = t; };
    auto fail = [&destination]() { destination.SetZero(); return false; };

    if (Abs(r3[0]) > Abs(r2[0])) exchange(r3, r2);
    if (Abs(r2[0]) > Abs(r1[0])) exchange(r2, r1);
    if (Abs(r1[0]) > Abs(r0[0])) exchange(r1, r0);
    if (r0[0] == 0.0f)
        return fail();

    float m1 = r1[0] / r0[0], m2 = r2[0] / r0[0], m3 = r3[0] / r0[0];
    for (int k = 1; k < 4; ++k)
    {
        r1[k] -= m1 * r0[k];
        r2[k] -= m2 * r0[k];
        r3[k] -= m3 * r0[k];
    }
    for (int k = 4; k < 8; ++k)
        if (r0[k] != 0.0f)
        {
            r1[k] -= m1 * r0[k];
            r2[k] -= m2 * r0[k];
            r3[k] -= m3 * r0[k];
        }

    if (Abs(r3[1]) > Abs(r2[1])) exchange(r3, r2);
    if (Abs(r2[1]) > Abs(r1[1])) exchange(r2, r1);
    if (r1[1] == 0.0f)
        return fail();

    m2 = r2[1] / r1[1];
    m3 = r3[1] / r1[1];
    for (int k = 2; k < 4; ++k)
    {
        r2[k] -= m2 * r1[k];
        r3[k] -= m3 * r1[k];
    }
    for (int k = 4; k < 8; ++k)
        if (r1[k] != 0.0f)
        {
            r2[k] -= m2 * r1[k];
            r3[k] -= m3 * r1[k];
        }

    if (Abs(r3[2]) > Abs(r2[2])) exchange(r3, r2);
    if (r2[2] == 0.0f)
        return fail();

    m3 = r3[2] / r2[2];
    for (int k = 3; k < 8; ++k)
        r3[k] -= m3 * r2[k];

    if (r3[3] == 0.0f)
        return fail();

    const float s3 = 1.0f / r3[3];
    for (int k = 4; k < 8; ++k)
        r3[k] *= s3;

    const float s2 = 1.0f / r2[2];
    for (int k = 4; k < 8; ++k)
    {
        r2[k] = s2 * (r2[k] - r3[k] * r2[3]);
        r1[k] -= r3[k] * r1[3];
        r0[k] -= r3[k] * r0[3];
    }
    const float s1 = 1.0f / r1[1];
    for (int k = 4; k < 8; ++k)
    {
        r1[k] = s1 * (r1[k] - r2[k] * r1[2]);
        r0[k] -= r2[k] * r0[2];
    }
    const float s0 = 1.0f / r0[0];
    for (int k = 4; k < 8; ++k)
        r0[k] = s0 * (r0[k] - r1[k] * r0[1]);

    const float* rows[4] = {r0, r1, r2, r3};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            destination.Get(i, k) = rows[i][4 + k];
    return true;
}

bool Matrix4x4f::InvertAffine(const Matrix4x4f& source, Matrix4x4f& destination)
{
    // Four lanes throughout: the columns are read whole, before anything is written, so that
    // source and destination may be one matrix, and every result column is stored whole from its
    // register (built from single floats on the stack, a column is read back only after a stall).
    typedef float Float4 __attribute__((vector_size(16)));
    typedef uint32_t Bits4 __attribute__((vector_size(16)));
    typedef int32_t Ints4 __attribute__((vector_size(16)));
    Float4 c0, c1, c2, c3;
    const float* in = source.GetPtr();
    memcpy(&c0, in, sizeof(c0));
    memcpy(&c1, in + 4, sizeof(c1));
    memcpy(&c2, in + 8, sizeof(c2));
    memcpy(&c3, in + 12, sizeof(c3));

    // The determinant's six products of the 3x3 part, three added and three taken away, each
    // product in lane order (a b) c; a product's first two factors may swap, which rounds alike.
    // The added: m00 m11 m22, m10 m21 m02, m20 m01 m12; the taken away: m11 m20 m02, m10 m01 m22,
    // m00 m21 m12. Lane 3 is unused.
    const Float4 added = c0 * __builtin_shufflevector(c1, c1, 1, 2, 0, 3) * __builtin_shufflevector(c2, c2, 2, 0, 1, 3);
    const Float4 takenAway = __builtin_shufflevector(c0, c0, 2, 1, 0, 3) * __builtin_shufflevector(c1, c1, 1, 0, 2, 3) *
                             __builtin_shufflevector(c2, c2, 0, 2, 1, 3);
    // Summing positive and negative products apart keeps cancellation to one final add. Each term
    // goes to its side by its sign bit, the other side gaining a zero: the signs follow the data,
    // which a branch predicts badly. A zero of either sign may go to either side: neither sum can
    // become -0, so adding or taking away a zero leaves both as they were. Lane 0 sums the
    // positive side, lane 1 the negative, term after term in the order above.
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    auto signClear = [](Float4 t) { return (Float4)((Bits4)t & ~(Bits4)((Ints4)t >> 31)); };
    auto signSet = [](Float4 t) { return (Float4)((Bits4)t & (Bits4)((Ints4)t >> 31)); };
    const Float4 addedUp = signClear(added), addedDown = signSet(added);
    const Float4 takenUp = signClear(takenAway), takenDown = signSet(takenAway);
    // Lanes (up, down) of added terms 0, 1 and 2; (down, up) of taken-away terms 0, 1 and 2.
    const Float4 addedPairs01 = __builtin_shufflevector(addedUp, addedDown, 0, 4, 1, 5);
    const Float4 addedPairs2 = __builtin_shufflevector(addedUp, addedDown, 2, 6, 2, 6);
    const Float4 takenPairs01 = __builtin_shufflevector(takenDown, takenUp, 0, 4, 1, 5);
    const Float4 takenPairs2 = __builtin_shufflevector(takenDown, takenUp, 2, 6, 2, 6);
    Float4 sums = zero + addedPairs01;
    sums = sums + __builtin_shufflevector(addedPairs01, addedPairs01, 2, 3, 2, 3);
    sums = sums + addedPairs2;
    sums = sums - takenPairs01;
    sums = sums - __builtin_shufflevector(takenPairs01, takenPairs01, 2, 3, 2, 3);
    sums = sums - takenPairs2;
    const float det = sums[0] + sums[1];
    if (det * det < 1e-25f)
    {
        destination.SetZero();
        return false;
    }

    // The adjugate a column at a time, each element the same products, difference and sign as
    // written out one by one: column j of the inverse takes from rows r and s of the matrix the
    // pairs (1,0,0) and (2,2,1) of their elements. The rows' lanes 3 hold the translation, which
    // the mask clears from every column.
    const Float4 low01 = __builtin_shufflevector(c0, c1, 0, 4, 1, 5);
    const Float4 high01 = __builtin_shufflevector(c0, c1, 2, 6, 3, 7);
    const Float4 low23 = __builtin_shufflevector(c2, c3, 0, 4, 1, 5);
    const Float4 high23 = __builtin_shufflevector(c2, c3, 2, 6, 3, 7);
    const Float4 r0 = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
    const Float4 r1 = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
    const Float4 r2 = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
    auto firsts = [](Float4 r) { return __builtin_shufflevector(r, r, 1, 0, 0, 3); };
    auto seconds = [](Float4 r) { return __builtin_shufflevector(r, r, 2, 2, 1, 3); };
    constexpr uint32_t kSign = 0x80000000u;
    const Bits4 evenSigns = {0, kSign, 0, 0}, oddSigns = {kSign, 0, kSign, 0};
    const Bits4 firstThree = {~0u, ~0u, ~0u, 0}, oneLast = {0, 0, 0, 0x3F800000u};
    const float f = 1.0f / det;
    auto column = [&](Float4 p, Float4 q, Bits4 signs) {
        const Float4 scaled = (Float4)((Bits4)(p - q) ^ signs) * f;
        return (Float4)((Bits4)scaled & firstThree);
    };
    const Float4 i0 = column(firsts(r1) * seconds(r2), firsts(r2) * seconds(r1), evenSigns);
    const Float4 i1 = column(firsts(r0) * seconds(r2), firsts(r2) * seconds(r0), oddSigns);
    const Float4 i2 = column(firsts(r0) * seconds(r1), firsts(r1) * seconds(r0), evenSigns);
    const Float4 moved = i0 * c3[0] + i1 * c3[1] + i2 * c3[2];
    const Float4 i3 = (Float4)((((Bits4)moved ^ kSign) & firstThree) | oneLast);
    float* out = destination.GetPtr();
    memcpy(out, &i0, sizeof(i0));
    memcpy(out + 4, &i1, sizeof(i1));
    memcpy(out + 8, &i2, sizeof(i2));
    memcpy(out + 12, &i3, sizeof(i3));
    return true;
}

Matrix4x4f Matrix4x4f::InverseAffineOrIdentity(const Matrix4x4f& source)
{
    Matrix4x4f inverse;
    if (!InvertAffine(source, inverse))
        inverse.SetIdentity();
    return inverse;
}

float Matrix4x4f::GetDeterminant() const
{
    auto e = [this](int r, int c) { return static_cast<double>(Get(r, c)); };
    const double m00 = e(0, 0), m01 = e(0, 1), m02 = e(0, 2), m03 = e(0, 3);
    const double m10 = e(1, 0), m11 = e(1, 1), m12 = e(1, 2), m13 = e(1, 3);
    const double m20 = e(2, 0), m21 = e(2, 1), m22 = e(2, 2), m23 = e(2, 3);
    const double m30 = e(3, 0), m31 = e(3, 1), m32 = e(3, 2), m33 = e(3, 3);
    const double result =
        m03 * m12 * m21 * m30 - m02 * m13 * m21 * m30 - m03 * m11 * m22 * m30 + m01 * m13 * m22 * m30 +
        m02 * m11 * m23 * m30 - m01 * m12 * m23 * m30 - m03 * m12 * m20 * m31 + m02 * m13 * m20 * m31 +
        m03 * m10 * m22 * m31 - m00 * m13 * m22 * m31 - m02 * m10 * m23 * m31 + m00 * m12 * m23 * m31 +
        m03 * m11 * m20 * m32 - m01 * m13 * m20 * m32 - m03 * m10 * m21 * m32 + m00 * m13 * m21 * m32 +
        m01 * m10 * m23 * m32 - m00 * m11 * m23 * m32 - m02 * m11 * m20 * m33 + m01 * m12 * m20 * m33 +
        m02 * m10 * m21 * m33 - m00 * m12 * m21 * m33 - m01 * m10 * m22 * m33 + m00 * m11 * m22 * m33;
    return static_cast<float>(result);
}

int Matrix4x4f::ClassifyScale(float epsilon) const
{
    return ClassifyScaleOfSquaredAxes(SqrMagnitude(GetAxisX()), SqrMagnitude(GetAxisY()), SqrMagnitude(GetAxisZ()), epsilon);
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar)
{
    const float h = fieldOfViewDegrees * 0.5f / 360.0f * 2.0f * kPI;
    const float cotangent = std::cos(h) / std::sin(h);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    const float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / depth;
    Get(2, 3) = (zNear + zNear) * zFar / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    Get(0, 0) = 2.0f / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::AdjustDepthRange(float zNear, float zFar)
{
    const bool orthographic = Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f;
    if (orthographic)
    {
        Get(2, 2) = -2.0f / (zFar - zNear);
        Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    }
    else
    {
        Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
        Get(2, 3) = (zFar * -2.0f) * zNear / (zFar - zNear);
    }
    return *this;
}

namespace
{
template<bool kWithTranslation>
void TransformStrided(const Matrix4x4f& m, const void* source, size_t sourceStride, void* destination, size_t destinationStride, int count)
{
    const unsigned char* in = static_cast<const unsigned char*>(source);
    unsigned char* out = static_cast<unsigned char*>(destination);
    for (int i = 0; i < count; ++i, in += sourceStride, out += destinationStride)
    {
        float p[3];
        std::memcpy(p, in, sizeof(p));
        const Vector3f v(p);
        const Vector3f r = kWithTranslation ? m.MultiplyPoint3(v) : m.MultiplyVector3(v);
        std::memcpy(out, &r, sizeof(float) * 3);
    }
}
}

void Matrix4x4f::TransformPointsStrided(const void* source, size_t sourceStride, void* destination, size_t destinationStride, int count) const
{
    TransformStrided<true>(*this, source, sourceStride, destination, destinationStride, count);
}

void Matrix4x4f::TransformDirectionsStrided(const void* source, size_t sourceStride, void* destination, size_t destinationStride, int count) const
{
    TransformStrided<false>(*this, source, sourceStride, destination, destinationStride, count);
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!(Abs(a[i] - b[i]) <= epsilon))
            return false;
    return true;
}
