/*
 * Pins the matrix, rotation and robust normalisation code, mostly against results worked out by
 * hand. Inversions run both into a separate output and in place, and the two must agree bit for
 * bit. Failed inversions must return false and zero their output, so the tests start from nonzero
 * contents. Shared helpers build matrices from rows and compare them within a tolerance; where
 * exact results matter, the elements are compared directly.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <limits>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// Takes sixteen values row by row, as a matrix is written on paper. Storage is by column, so value
// 3, the end of the first row, lands in element 12.
Matrix4x4f FromRows(std::initializer_list<float> rowMajor)
{
    Matrix4x4f m;
    int i = 0;
    for (float v : rowMajor)
    {
        m.Get(i / 4, i % 4) = v;
        ++i;
    }
    return m;
}

// Both −0 and +0 count as zero here; a NaN element does not.
bool IsAllZero(const Matrix4x4f& m)
{
    for (float e : m.m_Data)
        if (e != 0.0f)
            return false;
    return true;
}

void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float epsilon = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], epsilon) << "element " << i;
}
}

TEST(Matrix4x4, StorageIsColumnMajorAndMultipliesColumnVectors)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m.Get(1, 3), 2.0f);
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(2, 3, 4));
    EXPECT_EQ(m.MultiplyVector3(Vector3f(1, 1, 1)), Vector3f(1, 1, 1));

    // this × T(v): the translation is applied first, then this matrix.
    Matrix4x4f s;
    s.SetScale(Vector3f(2, 2, 2));
    s.Translate(Vector3f(1, 0, 0));
    EXPECT_EQ(s.MultiplyPoint3(Vector3f::zero), Vector3f(2, 0, 0));
    // The matrix is both operands, so the product must not read elements it has already
    // overwritten. One pass maps x to 2x + 2; two take 0 to 2 and then to 6.
    s.MultiplyAssign(s);
    EXPECT_EQ(s.MultiplyPoint3(Vector3f::zero), Vector3f(6, 0, 0));
}

TEST(Matrix4x4, InvertKnownMatrices)
{
    struct Case
    {
        Matrix4x4f source, inverse;
    };
    const Case cases[] = {
        {FromRows({2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 8, 3, 0, 0, 0, 1}),
            FromRows({0.5f, 0, 0, -0.5f, 0, 0.25f, 0, -0.5f, 0, 0, 0.125f, -0.375f, 0, 0, 0, 1})},
        // Needs row exchanges: the first pivot is 0.
        {FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}),
            FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0})},
        // A perspective projection.
        {FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -3, -4, 0, 0, -1, 0}),
            FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, -0.25f, 0.75f})},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f out;
        ASSERT_TRUE(Matrix4x4f::Invert(c.source, out));
        ExpectMatrixNear(out, c.inverse);

        // With one matrix as source and output, writing early would spoil values still to be read;
        // exact equality shows that it makes no difference.
        Matrix4x4f inPlace = c.source;
        ASSERT_TRUE(Matrix4x4f::Invert(inPlace, inPlace));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(inPlace[i], out[i]);
    }
}

TEST(Matrix4x4, InvertFailsWithAllZeros)
{
    // The zero matrix, one with two equal rows, and one with an empty row and column: none has an
    // inverse.
    const Matrix4x4f singular[] = {
        Matrix4x4f().SetZero(),
        FromRows({1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 0}),
        FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
    };
    for (const Matrix4x4f& m : singular)
    {
        // Starting from the identity shows that the failing call really clears the output.
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_FALSE(Matrix4x4f::Invert(m, out));
        EXPECT_TRUE(IsAllZero(out));
    }

    // The 3×3 inversion works in place and follows the same rule: false, with the matrix cleared.
    Matrix3x3f m3;
    m3.SetZero();
    m3.Get(0, 0) = 1.0f;
    EXPECT_FALSE(m3.Invert());
    for (float e : m3.m_Data)
        EXPECT_EQ(e, 0.0f);
}

TEST(Matrix4x4, InvertAffineThreshold)
{
    Matrix4x4f tiny, out;
    // The determinant is (1e-7)³ = 1e-21, which counts as singular; the scale of 0.01 further down
    // gives 1e-6 and must still invert.
    tiny.SetScale(Vector3f(1e-7f, 1e-7f, 1e-7f));
    out.SetIdentity();
    EXPECT_FALSE(Matrix4x4f::InvertAffine(tiny, out));
    EXPECT_TRUE(IsAllZero(out));

    Matrix4x4f m;
    m.SetTRS(Vector3f(1, -2, 3), EulerToQuaternion(Vector3f(0.3f, -1.1f, 2.0f)), Vector3f(0.01f, 0.01f, 0.01f));
    ASSERT_TRUE(Matrix4x4f::InvertAffine(m, out));
    Matrix4x4f product = m;
    product.MultiplyAssign(out);
    ExpectMatrixNear(product, Matrix4x4f::identity, 1e-4f);
}

// Mirrored and rotated frames give determinant terms of both signs; in place or not, the inverse
// undoes the matrix, agrees with the general inversion, and keeps the affine bottom row exact.
TEST(Matrix4x4, InvertAffineFramesOfEverySign)
{
    struct Case
    {
        Vector3f position, euler, scale;
    };
    // One negative scale mirrors the frame and makes the determinant negative; two, as in the
    // third case, cancel and leave it positive.
    const Case cases[] = {
        {Vector3f(1, -2, 3), Vector3f(0.3f, -1.1f, 2.0f), Vector3f(1, 1, 1)},
        {Vector3f(-40, 7, 0.5f), Vector3f(2.9f, 0.7f, -0.4f), Vector3f(-1, 2, 0.5f)},
        {Vector3f(0, 0, 0), Vector3f(-0.8f, 3.0f, 1.3f), Vector3f(3, -0.25f, -2)},
        {Vector3f(5, 5, -5), Vector3f(0, 0, 0), Vector3f(2, 3, -4)},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(c.position, EulerToQuaternion(c.euler), c.scale);
        Matrix4x4f out, general;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(m, out));
        ASSERT_TRUE(Matrix4x4f::Invert(m, general));
        ExpectMatrixNear(out, general, 1e-4f);
        // Exact comparison is meant here: the bottom row of an affine inverse is written out, not
        // computed with rounding.
        EXPECT_EQ(out.Get(3, 0), 0.0f);
        EXPECT_EQ(out.Get(3, 1), 0.0f);
        EXPECT_EQ(out.Get(3, 2), 0.0f);
        EXPECT_EQ(out.Get(3, 3), 1.0f);
        Matrix4x4f product = m;
        product.MultiplyAssign(out);
        ExpectMatrixNear(product, Matrix4x4f::identity, 1e-4f);

        Matrix4x4f inPlace = m;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(inPlace, inPlace));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(inPlace[i], out[i]) << "element " << i;
    }
}

// The inverse world matrix the node fill hands the device stands in for the one the device works
// out itself, so every bit of the result is fixed: zeros' signs and the last place of a
// cancelling determinant included. The expected words are the inversion's results for these frames.
TEST(Matrix4x4, InvertAffineGivesTheSameBitsForHardFrames)
{
    struct Case
    {
        float columns[16];
        uint32_t inverse[16];
    };
    // In the first frame the determinant is 0.01 · 0.03 = 0.0003, left over from products near 36.
    // Reordering or fusing the arithmetic would change the last bits of such a result.
    const Case cases[] = {
        // Rows nearly dependent: the determinant's terms cancel down to its last places.
        {{1.0f, 2.0f, 3.0f, 0, 2.0f, 4.01f, 6.0f, 0, 3.0f, 6.0f, 9.03f, 0, -4.5f, 7.25f, 0.125f, 1},
         {0x4435586cu, 0xc34ef436u, 0xc2cef5e5u, 0x00000000u, 0xc34ef436u, 0x42cef436u, 0x80000000u, 0x00000000u, 0xc2cef5e5u,
          0x80000000u, 0x4209f943u, 0x00000000u, 0x45954c8cu, 0xc4d23007u, 0xc3eafc87u, 0x3f800000u}},
        // A mirrored, sheared frame with zeros of both signs.
        {{-0.0f, 1.0f, 0.0f, 0, 2.0f, -0.0f, 0.5f, 0, 0.0f, -3.0f, 1.0f, 0, 0.0f, -0.0f, 10.0f, 1},
         {0xbf400000u, 0x3f000000u, 0xbe800000u, 0x00000000u, 0x3f800000u, 0x00000000u, 0x80000000u, 0x00000000u, 0x40400000u,
          0x00000000u, 0x3f800000u, 0x00000000u, 0xc1f00000u, 0x80000000u, 0xc1200000u, 0x3f800000u}},
        // A rotation scaled by a large and a small factor, far from the origin.
        {{0.6f * 1000.0f, 0.8f * 1000.0f, 0, 0, -0.8f * 0.001f, 0.6f * 0.001f, 0, 0, 0, 0, 1.5f, 0, 1e4f, -2e-3f, 3.0f, 1},
         {0x3a1d4952u, 0xc4480000u, 0x00000000u, 0x00000000u, 0x3a51b718u, 0x44160000u, 0x80000000u, 0x00000000u, 0x80000000u,
          0x80000000u, 0x3f2aaaabu, 0x00000000u, 0xc0bffffeu, 0x4af42402u, 0xc0000000u, 0x3f800000u}},
        // An uneven frame whose positive and negative determinant terms are of like size.
        {{1.1f, -0.7f, 0.3f, 0, 0.9f, 1.3f, -0.5f, 0, -0.2f, 0.6f, 1.7f, 0, -1.0f, 2.0f, -3.0f, 1},
         {0x3f208f4au, 0x3eaf45bbu, 0xbc23c21au, 0x00000000u, 0xbeb6f2d2u, 0x3ef6eaa3u, 0x3e51d0abu, 0x00000000u, 0x3e4cb29au,
          0xbe050db1u, 0x3f03c62cu, 0x00000000u, 0x3ff88408u, 0xbf818906u, 0x3f8fed93u, 0x3f800000u}},
    };
    for (const Case& c : cases)
    {
        const Matrix4x4f m(c.columns);
        Matrix4x4f out;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(m, out));
        Matrix4x4f inPlace = m;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(inPlace, inPlace));
        for (int i = 0; i < 16; ++i)
        {
            uint32_t bits, inPlaceBits;
            // The words are copied out because a float comparison takes −0 and +0 as equal, while
            // the table tells 0x80000000 from 0.
            memcpy(&bits, &out[i], sizeof(bits));
            memcpy(&inPlaceBits, &inPlace[i], sizeof(inPlaceBits));
            EXPECT_EQ(bits, c.inverse[i]) << "element " << i;
            EXPECT_EQ(inPlaceBits, c.inverse[i]) << "element " << i << " in place";
        }
    }
}

TEST(Matrix4x4, TRInverseUndoesTR)
{
    // The quaternion is normalised first since only at unit length does it stand for a pure
    // rotation, whose inverse is its transpose.
    const Quaternionf q = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.8f));
    Matrix4x4f tr, inv;
    tr.SetTR(Vector3f(5, 6, -7), q);
    inv.SetTRInverse(Vector3f(5, 6, -7), q);
    // This forms inv · tr, so the translation and rotation are applied first and then undone.
    inv.MultiplyAssign(tr);
    ExpectMatrixNear(inv, Matrix4x4f::identity);
}

TEST(Matrix4x4, Determinant)
{
    EXPECT_EQ(Matrix4x4f::identity.GetDeterminant(), 1.0f);
    // The first and third rows are equal, so the determinant is 0.
    EXPECT_EQ(FromRows({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 9, 1, 2, 5}).GetDeterminant(), 0.0f);
    // The matrix is lower triangular, so only the diagonal counts: 2 · 3 · 4 · 1 = 24, whatever 7,
    // 8 and 9 are.
    EXPECT_EQ(FromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 7, 8, 9, 1}).GetDeterminant(), 24.0f);
    // Exchanging two rows of the identity flips the sign.
    EXPECT_EQ(FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).GetDeterminant(), -1.0f);
}

TEST(Matrix4x4, ClassifyScale)
{
    Matrix4x4f m;
    m.SetTR(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.5f, 1.0f, -0.25f)));
    // The result is 0 for no scale, 1 for a uniform one and 2 for a non-uniform one. The tolerance
    // absorbs the rounding of a rotation, and a collapsed axis counts as non-uniform.
    EXPECT_EQ(m.ClassifyScale(0.00001f), 0);
    m.SetScale(Vector3f(2, 2, 2));
    EXPECT_EQ(m.ClassifyScale(0.00001f), 1);
    m.SetScale(Vector3f(1, 1, 2));
    EXPECT_EQ(m.ClassifyScale(0.00001f), 2);
    m.SetScale(Vector3f(1, 0, 1));
    EXPECT_EQ(m.ClassifyScale(0.00001f), 2);
}

TEST(Matrix4x4, ProjectionsMapViewDepthToClipRange)
{
    // Depth is meaningful only after the divide by w, which for the perspective matrix is −viewZ.
    auto clipDepth = [](const Matrix4x4f& p, float viewZ) {
        const Vector4f c = p.MultiplyVector4(Vector4f(0, 0, viewZ, 1));
        return c.z / c.w;
    };
    Matrix4x4f persp;
    persp.SetPerspective(90.0f, 2.0f, 0.5f, 100.0f);
    // At 90 degrees the half-angle is 45 and its cotangent 1; the aspect ratio of 2 halves that
    // for x.
    EXPECT_NEAR(persp.Get(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(persp.Get(0, 0), 0.5f, 1e-6f);
    EXPECT_EQ(persp.Get(3, 2), -1.0f);
    EXPECT_EQ(persp.Get(3, 3), 0.0f);
    // The view looks down −z, so the near plane is at −0.5. It maps to −1, and the far plane at
    // −100 to +1.
    EXPECT_NEAR(clipDepth(persp, -0.5f), -1.0f, 1e-5f);
    EXPECT_NEAR(clipDepth(persp, -100.0f), 1.0f, 1e-5f);

    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 2, -1, 1, 1, 11);
    EXPECT_NEAR(clipDepth(ortho, -1.0f), -1.0f, 1e-6f);
    EXPECT_NEAR(clipDepth(ortho, -11.0f), 1.0f, 1e-6f);
    // The top right corner of the near plane lands on the matching corner of the clip cube.
    EXPECT_EQ(ortho.MultiplyPoint3(Vector3f(2, 1, -1)), Vector3f(1, 1, -1));

    // Re-ranging keeps everything but m22 and m23 and picks its formulas by the bottom row.
    for (Matrix4x4f* p : {&persp, &ortho})
    {
        const Matrix4x4f before = *p;
        p->AdjustDepthRange(2.0f, 50.0f);
        for (int i = 0; i < 16; ++i)
        {
            // In column-major storage, elements 10 and 14 are m22 and m23.
            if (i != 10 && i != 14)
            {
                EXPECT_EQ((*p)[i], before[i]);
            }
        }
        EXPECT_NEAR(clipDepth(*p, -2.0f), -1.0f, 1e-5f);
        EXPECT_NEAR(clipDepth(*p, -50.0f), 1.0f, 1e-5f);
    }
}

TEST(Matrix4x4, CompareApproximatelyBounds)
{
    Matrix4x4f a = Matrix4x4f::identity, b = Matrix4x4f::identity;
    // The difference is exactly 0.5, and a tolerance of 0.5 accepts it, so the bound is inclusive.
    b[5] = 1.5f;
    EXPECT_TRUE(CompareApproximately(a, b, 0.5f));
    EXPECT_FALSE(CompareApproximately(a, b, 0.49f));
    b[5] = std::numeric_limits<float>::quiet_NaN();
    // A NaN must fail however wide the tolerance is, which a test of the form "difference greater
    // than epsilon" would miss.
    EXPECT_FALSE(CompareApproximately(a, b, 1e30f));
}

TEST(Matrix4x4, StridedTransformsHonourStrideAndCount)
{
    struct Vertex
    {
        float p[3];
        float pad;
    };
    Vertex v[2] = {{{1, 2, 3}, 7}, {{-1, 0, 1}, 8}};
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity(), Vector3f(2, 2, 2));
    // Counts of zero and below must leave the data untouched.
    m.TransformPointsStrided(v, sizeof(Vertex), v, sizeof(Vertex), 0);
    m.TransformPointsStrided(v, sizeof(Vertex), v, sizeof(Vertex), -3);
    EXPECT_EQ(v[0].p[0], 1.0f);

    // Source and output are the same array. The first point becomes 2 · (1, 2, 3) + (10, 0, 0) =
    // (12, 4, 6), and the padding between points must survive.
    m.TransformPointsStrided(v, sizeof(Vertex), v, sizeof(Vertex), 2);
    EXPECT_EQ(Vector3f(v[0].p), Vector3f(12, 4, 6));
    EXPECT_EQ(Vector3f(v[1].p), Vector3f(8, 0, 2));
    EXPECT_EQ(v[0].pad, 7.0f);
    EXPECT_EQ(v[1].pad, 8.0f);

    Vector3f packed[2];
    // Directions are scaled but not moved: (8, 0, 2) becomes (16, 0, 4). The two strides differ
    // here, 16 bytes in and 12 out.
    m.TransformDirectionsStrided(v, sizeof(Vertex), packed, sizeof(Vector3f), 2);
    EXPECT_EQ(packed[1], Vector3f(16, 0, 4));
}

TEST(Matrix3x3, FromToRotation)
{
    Matrix3x3f m;
    // Equal vectors must give the identity exactly, not just within rounding.
    FromToRotation(Vector3f::zAxis, Vector3f::zAxis, m);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], Matrix3x3f::identity[i]);

    // Opposite vectors: a half turn about u × from, with u chosen by how close from is to x.
    struct Case
    {
        Vector3f from, halfTurnAxis;
    };
    const Case opposite[] = {
        {Vector3f::xAxis, Vector3f(0, 1, 0)},
        {Vector3f::yAxis, Vector3f(1, 0, 0)},
        {Vector3f::zAxis, Vector3f(1, 0, 0)},
        {Normalize(Vector3f(1, 1e-4f, 0)), Vector3f(0, 1, 0)},
    };
    for (const Case& c : opposite)
    {
        FromToRotation(c.from, -c.from, m);
        EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(c.from), -c.from));
        // A half turn about any axis perpendicular to from reverses it, so this second check pins
        // which axis was used. The wider tolerance is for the last case, whose axis is itself
        // about 1e-4 away from y.
        EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(c.halfTurnAxis), c.halfTurnAxis, 1e-3f));
    }

    const Vector3f from = Normalize(Vector3f(1, 2, 3)), to = Normalize(Vector3f(-2, 0.5f, 1));
    FromToRotation(from, to, m);
    EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(from), to));
}

TEST(Matrix3x3, LookRotationToMatrix)
{
    Matrix3x3f m;
    EXPECT_TRUE(LookRotationToMatrix(Vector3f::zAxis, Vector3f::yAxis, m));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], Matrix3x3f::identity[i]);

    // Clearing the matrix first shows that a failing call still writes the identity.
    m.SetZero();
    // With up parallel to the view direction there is no sideways axis to build from, whatever the
    // length of up.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::yAxis, Vector3f::yAxis * 3.0f, m));
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[4], 1.0f);
    m.SetZero();
    // A view vector this short has no usable direction.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 1e-6f), Vector3f::yAxis, m));
    EXPECT_EQ(m[8], 1.0f);

    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f::yAxis, m));
    // Column 0 is the right axis, up × forward: y × x = −z.
    EXPECT_TRUE(CompareApproximately(m.GetColumn(0), Vector3f(0, 0, -1)));
}

TEST(Vector3, NormalizeRobust)
{
    struct Case
    {
        Vector3f input;
        float epsilon;
        Vector3f expected;
        float inverseLength;
    };
    // Vectors no longer than epsilon give +y and an inverse length of 0. In the last two cases the
    // squares, around 1e61 and 1e-39, leave the normal float range, so the vector has to be scaled
    // before its length is taken: 3e30 and 4e30 give 5e30, whose inverse is 2e-31.
    const Case cases[] = {
        {Vector3f(0, 0, 0), 0.0f, Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e-7f, -1e-7f, 0), 1e-6f, Vector3f(0, 1, 0), 0.0f},
        {Vector3f(-3, 0, 0), 0.0f, Vector3f(-1, 0, 0), 1.0f / 3.0f},
        {Vector3f(0, 0, 4), 0.0f, Vector3f(0, 0, 1), 0.25f},
        {Vector3f(3e30f, 4e30f, 0), 0.0f, Vector3f(0.6f, 0.8f, 0), 2e-31f},
        {Vector3f(3e-20f, 0, -4e-20f), 1e-30f, Vector3f(0.6f, 0, -0.8f), 2e19f},
    };
    for (const Case& c : cases)
    {
        float inverseLength = -1.0f;
        const Vector3f r = NormalizeRobust(c.input, c.epsilon, inverseLength);
        EXPECT_TRUE(CompareApproximately(r, c.expected, 1e-6f)) << r.x << " " << r.y << " " << r.z;
        // The tolerance is relative, so an expected 0 must be met exactly.
        EXPECT_NEAR(inverseLength, c.inverseLength, c.inverseLength * 1e-6f);
    }
    float scaled, largest;
    // This overload returns the two factors apart: the vector divided by its largest component, 3,
    // has inverse length 1, so the true inverse length is 1 / 3.
    NormalizeRobust(Vector3f(-3, 0, 0), 0.0f, scaled, largest);
    EXPECT_EQ(largest, 3.0f);
    EXPECT_EQ(scaled, 1.0f);
}
