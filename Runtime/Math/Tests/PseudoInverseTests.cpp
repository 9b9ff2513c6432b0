/*
 * Checks the pseudo-inverse against inputs whose answer is known by hand. A local wrapper moves a
 * matrix column by column through the array interface of PseudoInverse3x3, and ExpectNear compares
 * the nine elements. Singular inputs are checked against diagonal and rank-one answers, invertible
 * ones against the transpose or the ordinary inverse.
 */
#include <gtest/gtest.h>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/PseudoInverse.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
Matrix3x3f PseudoInverse(const Matrix3x3f& m)
{
    Vector4f in[3], out[3];
    // The fourth component gets a nonzero filler, so a kernel that mixed it into x, y or z would
    // give wrong elements below.
    for (int c = 0; c < 3; ++c)
        in[c] = Vector4f(m.GetColumn(c), 123.0f);
    PseudoInverse3x3(in, out);
    Matrix3x3f result;
    for (int c = 0; c < 3; ++c)
        result.SetColumn(c, Vector3f(out[c].x, out[c].y, out[c].z));
    return result;
}

Matrix3x3f Diagonal(float a, float b, float c)
{
    Matrix3x3f m = Matrix3x3f::zero;
    m.Get(0, 0) = a;
    m.Get(1, 1) = b;
    m.Get(2, 2) = c;
    return m;
}

void ExpectNear(const Matrix3x3f& actual, const Matrix3x3f& expected, float epsilon)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual[i], expected[i], epsilon) << "element " << i;
}
}

TEST(PseudoInverse3x3, KnownMatrices)
{
    ExpectNear(PseudoInverse(Matrix3x3f::zero), Matrix3x3f::zero, 0.0f);
    ExpectNear(PseudoInverse(Diagonal(2, 3, 0)), Diagonal(0.5f, 1.0f / 3.0f, 0), 1e-5f);
    // A plain reciprocal of 1e-7 would be 1e7; the expected 0 shows that so small a value counts
    // as zero. The same goes for 5e-7 on the next line.
    ExpectNear(PseudoInverse(Diagonal(0, 4, 1e-7f)), Diagonal(0, 0.25f, 0), 1e-5f);
    ExpectNear(PseudoInverse(Diagonal(1, 5e-7f, -2)), Diagonal(1, 0, -0.5f), 1e-5f);

    Matrix3x3f rotation;
    QuaternionToMatrix3x3(EulerToQuaternion(Vector3f(0.4f, -1.2f, 2.1f)), rotation);
    Matrix3x3f transposed = rotation;
    transposed.Transpose();
    ExpectNear(PseudoInverse(rotation), transposed, 1e-4f);

    Matrix3x3f general = rotation;
    // The determinant is 3 · 0.5 · −1.5 = −2.25, so the matrix is invertible and mirrored, and its
    // pseudo-inverse must equal the ordinary inverse.
    general *= Diagonal(3, 0.5f, -1.5f);
    Matrix3x3f inverse = general;
    ASSERT_TRUE(inverse.Invert());
    ExpectNear(PseudoInverse(general), inverse, 1e-4f);
}

TEST(PseudoInverse3x3, RankOneProjectsOntoTheColumnSpace)
{
    Matrix3x3f a;
    for (int c = 0; c < 3; ++c)
        a.SetColumn(c, Vector3f(1, 2, 2));
    const Matrix3x3f pinv = PseudoInverse(a);
    Matrix3x3f projection = a;
    projection *= pinv;
    // A·A⁺ projects onto the direction (1, 2, 2) / 3.
    const Vector3f d = Vector3f(1, 2, 2) / 3.0f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(projection.Get(r, c), d[r] * d[c], 1e-4f);
    // A = u·vᵀ gives A⁺ = v·uᵀ / (|u|²·|v|²) = Aᵀ / 27.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pinv.Get(r, c), a.Get(c, r) / 27.0f, 1e-5f);
}
