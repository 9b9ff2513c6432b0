/*
 * Tests the kernels that transform, skin and repack vertex streams through raw pointers. Most
 * outputs go into a buffer with guard bytes behind it, so a store past the last vertex is noticed
 * along with wrong values. The kernels come as tables or families indexed by channel set and extra
 * data or influence count, and the tests walk through these with hand-computed or bytewise
 * expectations. The last test holds the vectorized skinning bodies to the scalar ones byte for
 * byte.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VertexTransformKernels.h"

namespace
{
const unsigned char kGuard = 0xCD;

// An output buffer of exactly the expected size followed by guard bytes that must survive.
struct GuardedOutput
{
    std::vector<unsigned char> bytes;
    size_t size;
    // The whole buffer starts as guard bytes, including the part meant for output. With n = 0
    // every byte is a guard, which is how the empty-range tests detect any write.
    explicit GuardedOutput(size_t n) : bytes(n + 32, kGuard), size(n) {}
    void* data() { return bytes.data(); }
    bool GuardIntact() const
    {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
    // The index counts floats, not bytes. Copying avoids reading a float through a byte pointer.
    float Float(size_t index) const
    {
        float f;
        std::memcpy(&f, bytes.data() + index * 4, 4);
        return f;
    }
};

// Floats per vertex for position, position with normal, and both with tangent; the tangent takes
// four.
const int kChannelFloats[3] = {3, 6, 10};
}

TEST(TransformVerticesStrided, IdentityRepacksEveryMember)
{
    // The stride exceeds the largest vertex of 40 bytes, so a kernel that advanced by the vertex
    // size would read the wrong data from the second vertex on.
    const int stride = 64;
    const int count = 3;
    std::vector<float> input(count * stride / 4);
    std::vector<unsigned char> extra(count * stride);
    // Multiples of one half are exact in a float, so the identity transform must reproduce them
    // bit for bit and memcmp can be used.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float>(i) * 0.5f - 7.0f;
    for (size_t i = 0; i < extra.size(); ++i)
        extra[i] = static_cast<unsigned char>(i * 7 + 1);

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column)
        {
            // The column is the number of extra 4-byte words appended to each vertex. The largest
            // case, row 2 and column 5, writes 40 + 20 = 60 bytes per vertex.
            const int extraBytes = column * 4;
            const int outBytes = kChannelFloats[row] * 4 + extraBytes;
            GuardedOutput out(count * outBytes);
            TransformVerticesStrided[row][column](input.data(), input.data() + count * stride / 4, extra.data(), Matrix4x4f::identity, out.data(), stride);
            EXPECT_TRUE(out.GuardIntact()) << row << " " << column;
            for (int v = 0; v < count; ++v)
            {
                EXPECT_EQ(std::memcmp(out.bytes.data() + v * outBytes, input.data() + v * stride / 4, kChannelFloats[row] * 4), 0);
                EXPECT_EQ(std::memcmp(out.bytes.data() + v * outBytes + kChannelFloats[row] * 4, extra.data() + v * stride, extraBytes), 0);
            }

            // Begin equals end here, so nothing may be written.
            GuardedOutput none(0);
            TransformVerticesStrided[row][column](input.data(), input.data(), extra.data(), Matrix4x4f::identity, none.data(), stride);
            EXPECT_TRUE(none.GuardIntact());
        }
}

TEST(TransformVerticesStrided, ChannelsTransformAsPointVectorAndTangent)
{
    const float vertex[10] = {1, 2, 3, 0, 1, 0, 1, 0, 0, -1};
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 20, 30), EulerToQuaternion(Vector3f(0, 0, kHalfPI)), Vector3f(2, 2, 2));
    float out[10];
    TransformVerticesStrided[kChannelsPositionNormalTangent][0](vertex, vertex + 10, nullptr, m, out, sizeof(vertex));
    // The position (1, 2, 3) is scaled to (2, 4, 6), turned to (−4, 2, 6) and moved to (6, 22,
    // 36). Normal and tangent get scale and rotation without translation and keep length 2, so
    // they are not renormalized. The tangent's w passes through as −1.
    const float expected[10] = {6, 22, 36, -2, 0, 0, 0, 2, 0, -1};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-5f) << i;

    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(5, 0, 0));
    TransformVerticesStrided[kChannelsPositionNormalTangent][0](vertex, vertex + 10, nullptr, translate, out, sizeof(vertex));
    EXPECT_EQ(out[0], 6.0f);
    // A pure translation must leave the seven normal and tangent floats untouched.
    EXPECT_EQ(std::memcmp(out + 3, vertex + 3, 7 * sizeof(float)), 0);
}

TEST(TransformPositionUV, MembersWriteTheirLayouts)
{
    // Two vertices of five floats each: a position followed by a UV pair. The second is (−1, 0, 0)
    // with UV (1, 0).
    const float input[10] = {1, 2, 3, 0.25f, 0.75f, -1, 0, 0, 1, 0};
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 1, 1));
    const uint32_t color = 0xFF0000FFu;
    typedef void (*Member)(const void*, const void*, const Matrix4x4f&, void*, uint32_t);
    const struct
    {
        Member member;
        // Also the float index of the color within an output vertex; color and UV follow as three
        // more 4-byte values, giving vertices of 24, 36 or 52 bytes.
        int floatsBeforeColor;
    } members[] = {{TransformPositionUV, 3}, {TransformPositionUVNormal, 6}, {TransformPositionUVNormalTangent, 10}};
    for (const auto& c : members)
    {
        const int vertexBytes = (c.floatsBeforeColor + 3) * 4;
        GuardedOutput out(2 * vertexBytes);
        c.member(input, input + 10, m, out.data(), color);
        EXPECT_TRUE(out.GuardIntact());
        // Checking the second vertex also proves the output step. Its position moves from (−1, 0,
        // 0) to (0, 1, 1).
        const size_t second = vertexBytes / 4;
        EXPECT_EQ(out.Float(second + 0), 0.0f);
        EXPECT_EQ(out.Float(second + 2), 1.0f);
        // The input carries no normal or tangent, so these values are supplied by the member
        // itself.
        if (c.floatsBeforeColor >= 6)
        {
            EXPECT_EQ(out.Float(second + 5), -1.0f);
        }
        if (c.floatsBeforeColor == 10)
        {
            EXPECT_EQ(out.Float(second + 6), 1.0f);
            EXPECT_EQ(out.Float(second + 9), -1.0f);
        }
        uint32_t written;
        std::memcpy(&written, out.bytes.data() + (second + c.floatsBeforeColor) * 4, 4);
        EXPECT_EQ(written, color);
        EXPECT_EQ(out.Float(second + c.floatsBeforeColor + 2), 0.0f);
        EXPECT_EQ(out.Float(second + c.floatsBeforeColor + 1), 1.0f);
    }
}

TEST(Skinning, BlendsPaletteMatricesByWeight)
{
    Matrix4x4f palette[3];
    palette[0].SetTranslate(Vector3f(2, 0, 0));
    palette[1].SetTranslate(Vector3f(0, 2, 0));
    palette[2].SetScale(Vector3f(3, 3, 3));
    const float vertices[20] = {0, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 1, 0, 0, -1};

    // Weights come first, then palette indices. The first vertex averages two translations: 0.5 ·
    // (2, 0, 0) + 0.5 · (0, 2, 0) = (1, 1, 0). The second puts its full weight on the fourth
    // influence, the scale by 3, so its normal and tangent grow to length 3 while the tangent's w
    // stays −1.
    const BoneWeights4 four[2] = {{{0.5f, 0.5f, 0, 0}, {0, 1, 2, 2}}, {{0, 0, 0, 1}, {0, 1, 0, 2}}};
    GuardedOutput out4(2 * 40);
    SkinPositionsNormalsTangents4(palette, vertices, vertices + 20, four, out4.data());
    EXPECT_TRUE(out4.GuardIntact());
    const float expected[20] = {1, 1, 0, 0, 0, 1, 1, 0, 0, -1, 0, 0, 0, 0, 0, 3, 3, 0, 0, -1};
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(out4.Float(i), expected[i], 1e-6f) << i;

    // 0.25 · (2, 0, 0) + 0.75 · (0, 2, 0) = (0.5, 1.5, 0).
    const BoneWeights2 two[1] = {{{0.25f, 0.75f}, {0, 1}}};
    float positions[3];
    SkinPositions2(palette, vertices, vertices + 3, two, positions);
    EXPECT_EQ(Vector3f(positions), Vector3f(0.5f, 1.5f, 0));

    // A single influence is a bare palette index with no weight. Bone 1 moves (1, 1, 1) to (1, 3,
    // 1), and bone 2 scales it to (3, 3, 3).
    const uint32_t one[2] = {1, 2};
    const float points[6] = {1, 1, 1, 1, 1, 1};
    GuardedOutput out1(2 * 12);
    SkinPositions1(palette, points, points + 6, one, out1.data());
    EXPECT_TRUE(out1.GuardIntact());
    EXPECT_EQ(out1.Float(1), 3.0f);
    EXPECT_EQ(out1.Float(5), 3.0f);
}

TEST(Skinning, EmptyRangeWritesNothing)
{
    Matrix4x4f palette[1] = {Matrix4x4f::identity};
    const float vertex[10] = {};
    const uint32_t one[1] = {0};
    const BoneWeights2 two[1] = {};
    const BoneWeights4 four[1] = {};
    GuardedOutput out(0);
    SkinPositions1(palette, vertex, vertex, one, out.data());
    SkinPositionsNormals1(palette, vertex, vertex, one, out.data());
    SkinPositionsNormalsTangents1(palette, vertex, vertex, one, out.data());
    SkinPositions2(palette, vertex, vertex, two, out.data());
    SkinPositionsNormals2(palette, vertex, vertex, two, out.data());
    SkinPositionsNormalsTangents2(palette, vertex, vertex, two, out.data());
    SkinPositions4(palette, vertex, vertex, four, out.data());
    SkinPositionsNormals4(palette, vertex, vertex, four, out.data());
    SkinPositionsNormalsTangents4(palette, vertex, vertex, four, out.data());
    EXPECT_TRUE(out.GuardIntact());
}

TEST(MultiplyMatrixArrayWithBase, ChainsLeftToRight)
{
    Matrix4x4f first[2], second[2], out[2];
    first[0].SetTranslate(Vector3f(1, 2, 3));
    first[1].SetScale(Vector3f(2, 3, 4));
    second[0] = second[1] = Matrix4x4f::identity;
    MultiplyMatrixArrayWithBase(Matrix4x4f::identity, first, second, out, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(CompareApproximately(out[i], first[i], 0.0f));

    Matrix4x4f base;
    base.SetScale(Vector3f(2, 2, 2));
    second[0].SetTranslate(Vector3f(1, 0, 0));
    MultiplyMatrixArrayWithBase(base, first, second, out, 1);
    // The origin passes through second, first, then base: (1, 0, 0), then (2, 2, 3), then (4, 4,
    // 6). Exchanging base and first would give (3, 2, 3) instead.
    EXPECT_EQ(out[0].MultiplyPoint3(Vector3f::zero), Vector3f(4, 4, 6));
}

TEST(Skinning, TheArchitectureBodyWritesTheScalarBodysBytes)
{
    // Weights and coordinates whose products round, so that another order of the sums would show.
    Matrix4x4f palette[3];
    for (int b = 0; b < 3; ++b)
        for (int e = 0; e < 16; ++e)
            palette[b].m_Data[e] = 0.1f * float(e + 1) / float(b + 3) - 0.37f * float(b);
    // Five is not a multiple of two or four, so a body that handles vertices in such groups must
    // also get its remainder right.
    constexpr int kCount = 5;
    float vertices[10 * kCount];
    for (int i = 0; i < 10 * kCount; ++i)
        vertices[i] = 1.0f / float(i + 3) - 0.3f;
    uint32_t one[kCount];
    BoneWeights2 two[kCount];
    BoneWeights4 four[kCount];
    for (int v = 0; v < kCount; ++v)
    {
        one[v] = uint32_t(v % 3);
        two[v] = BoneWeights2{{0.3f + 0.01f * float(v), 0.7f - 0.01f * float(v)}, {v % 3, (v + 1) % 3}};
        four[v] = BoneWeights4{{0.11f, 0.23f, 0.31f, 0.35f}, {v % 3, (v + 2) % 3, 1, 0}};
    }
    // The kernels take influences untyped, so this order must match the table rows: one, two, then
    // four bones per vertex.
    const void* influences[3] = {one, two, four};
    const int floatsOf[kVertexChannelSetCount] = {3, 6, 10};
    for (int row = 0; row < 3; ++row)
        for (int set = 0; set < kVertexChannelSetCount; ++set)
        {
            const size_t bytes = sizeof(float) * size_t(floatsOf[set]) * kCount;
            // The different fill values make a byte that neither body writes show up as a
            // mismatch.
            std::vector<unsigned char> architecture(bytes, 0), scalar(bytes, 1);
            // Vertices are read tightly packed at the channel set's own size, so the smaller sets
            // use just the front of the array.
            const unsigned char* end = reinterpret_cast<const unsigned char*>(vertices) + bytes;
            SkinVerticesVectorizedKernel[row][set](palette, vertices, end, influences[row], architecture.data());
            SkinVerticesScalarKernel[row][set](palette, vertices, end, influences[row], scalar.data());
            EXPECT_EQ(architecture, scalar) << "row " << row << " channel set " << set;
        }
}
