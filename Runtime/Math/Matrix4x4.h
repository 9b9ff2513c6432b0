#pragma once
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct Quaternionf;
class Matrix3x3f;

// 4×4 float matrix, column-major: row r, column c at index c·4 + r; transforms column vectors
// (p' = M·p). Affine transforms keep the axes in columns 0-2, the translation at 12-14 and the
// bottom row (0, 0, 0, 1). Projections map view space (looking along −z) to clip depth [−1, 1].
// A plain value: any thread. Failures are a false result with an all-zero destination.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    // Copies sixteen floats in storage order.
    constexpr explicit Matrix4x4f(const float* data) : m_Data()
    {
        for (int i = 0; i < 16; ++i)
            m_Data[i] = data[i];
    }
    explicit Matrix4x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    const float& Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetAxis(int c) const { return Vector3f(m_Data[c * 4], m_Data[c * 4 + 1], m_Data[c * 4 + 2]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    Vector4f GetColumn(int c) const { return Vector4f(m_Data[c * 4], m_Data[c * 4 + 1], m_Data[c * 4 + 2], m_Data[c * 4 + 3]); }
    Vector4f GetRow(int r) const { return Vector4f(m_Data[r], m_Data[4 + r], m_Data[8 + r], m_Data[12 + r]); }
    void SetPosition(const Vector3f& v)
    {
        m_Data[12] = v.x;
        m_Data[13] = v.y;
        m_Data[14] = v.z;
    }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetScale(const Vector3f& v);
    Matrix4x4f& SetTranslate(const Vector3f& v);
    Matrix4x4f& SetBasis(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetPositionAndBasis(const Vector3f& position, const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& q, const Vector3f& scale);
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& q);

    // this = this × other; other may be this matrix.
    Matrix4x4f& MultiplyAssign(const Matrix4x4f& other);
    Matrix4x4f& operator*=(const Matrix4x4f& other) { return MultiplyAssign(other); }
    // this = this × T(v).
    Matrix4x4f& Translate(const Vector3f& v);
    // this = this × diag(v.x, v.y, v.z, 1).
    Matrix4x4f& ScaleColumns(const Vector3f& v);
    Matrix4x4f& Transpose();

    // General inverse by Gauss-Jordan elimination; source and destination may be the same.
    static bool Invert(const Matrix4x4f& source, Matrix4x4f& destination);
    // Inverse of the affine part; fails when det² of the 3×3 part is below 1e-25.
    static bool InvertAffine(const Matrix4x4f& source, Matrix4x4f& destination);
    // InvertAffine's result, the identity where it fails: the inverse world matrix the devices
    // send, whoever works it out.
    static Matrix4x4f InverseAffineOrIdentity(const Matrix4x4f& source);
    float GetDeterminant() const;
    // 0 no scale, 1 uniform scale, 2 non-uniform (or degenerate) scale.
    int ClassifyScale(float epsilon) const;
    // ClassifyScale from the squared lengths of the three axes, for callers that need them too.
    static int ClassifyScaleOfSquaredAxes(float l0, float l1, float l2, float epsilon)
    {
        const float lo = FloatMin(l0, FloatMin(l1, l2));
        const float hi = FloatMax(l0, FloatMax(l1, l2));
        if (lo >= 1.0f - epsilon && hi <= 1.0f + epsilon)
            return 0;
        if (lo == 0.0f)
            return 2;
        return Sqrt(hi) / Sqrt(lo) < 1.0f + epsilon ? 1 : 2;
    }

    Matrix4x4f& SetPerspective(float fieldOfViewDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& AdjustDepthRange(float zNear, float zFar);

    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
            m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
            m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
            m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
            m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        Vector4f r;
        for (int i = 0; i < 4; ++i)
            r[i] = m_Data[i] * v.x + m_Data[4 + i] * v.y + m_Data[8 + i] * v.z + m_Data[12 + i] * v.w;
        return r;
    }

    // Strides in bytes; count <= 0 does nothing; source and destination may coincide.
    void TransformPointsStrided(const void* source, size_t sourceStride, void* destination, size_t destinationStride, int count) const;
    void TransformDirectionsStrided(const void* source, size_t sourceStride, void* destination, size_t destinationStride, int count) const;

    static const Matrix4x4f identity;
};

// Affine product of the upper 3×4 parts; the bottom row of out is (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// out = a × b (column-major); out may alias neither a nor b.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
inline void CopyMatrix4x4(const float* source, float* destination)
{
    for (int i = 0; i < 16; ++i)
        destination[i] = source[i];
}
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);
static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4f is sixteen packed floats");
