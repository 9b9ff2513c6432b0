#pragma once
#include "Runtime/Math/Vector3.h"

struct Quaternionf;
class Matrix4x4f;

// 3×3 float matrix, column-major: row r, column c at index c·3 + r; transforms column vectors.
// A plain value: any thread.
class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;
    constexpr explicit Matrix3x3f(const float* data) : m_Data()
    {
        for (int i = 0; i < 9; ++i)
            m_Data[i] = data[i];
    }
    // The upper-left 3×3 of m.
    explicit Matrix3x3f(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    const float& Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& operator*=(const Matrix3x3f& other);
    Matrix3x3f& Transpose();
    // In place; false (and all zeros) for a singular matrix.
    bool Invert();
    bool InvertTranspose();

    Vector3f GetColumn(int c) const { return Vector3f(m_Data + c * 3); }
    void SetColumn(int c, const Vector3f& v)
    {
        m_Data[c * 3] = v.x;
        m_Data[c * 3 + 1] = v.y;
        m_Data[c * 3 + 2] = v.z;
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
            m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
            m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
// Rotation that turns the unit vector from into the unit vector to.
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out);
// Columns right, up', forward. False with the identity for a degenerate forward or right vector;
// false with out untouched when the basis fails the orthonormality check.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out);
