/*
 * Runs the batch vertex transform over small vertex sets and checks the size, order and values of
 * what it writes. For the generic input, one helper packs a source stream to suit the options and
 * returns the raw output words, while another works out the same vertex with plain matrix
 * operations, and a third compares the two. The remaining tests use numbers written out by hand
 * for edge cases, normals and sprite input. The flag word carries the options in its lower 32 bits
 * and the packed colour in its upper 32.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The batch transform's output layout and values for flag words over a small vertex set, checked
// against the layout rules worked out here through the matrix type's own operations.
namespace
{
// Source vertices: position, normal, tangent and 8 further bytes (two words), 48 bytes each.
struct SourceVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
    uint32_t words[2];
};
// The vertices differ in every part, so a wrong stride or a mixed-up vertex shows. The second has
// a slanted unit normal and a tangent w of -1, which tell a transformed normal and a copied w from
// constants.
const SourceVertex kVertices[] = {
    {{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0x11111111u, 0x22222222u}},
    {{-4.0f, 0.5f, 2.0f}, {0.6f, 0.8f, 0.0f}, {0.0f, 1.0f, 0.0f, -1.0f}, {0x33333333u, 0x44444444u}},
    {{0.25f, -3.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {0xAAAAAAAAu, 0xBBBBBBBBu}},
};
constexpr uint32_t kCount = 3;
// Four different bytes, so a change of byte order would show.
constexpr uint32_t kPackedColor = 0x80402010u;

Matrix4x4f RotatedMirrored()
{
    // A turn about an oblique axis, mirrored in x and scaled unevenly, then moved.
    Matrix4x4f m;
    // With w = sqrt(0.5) the half angle is 45 degrees, which makes a quarter turn about the unit
    // axis (0, 0.6, 0.8).
    const float s = std::sqrt(0.5f);
    m.SetTRS(Vector3f(3.0f, -1.0f, 0.5f), Quaternionf(0.0f, s * 0.6f, s * 0.8f, s), Vector3f(-2.0f, 1.0f, 0.5f));
    return m;
}

// The upper three rows of a column, which is where the matrix sends that axis, without the
// translation.
Vector3f Column(const Matrix4x4f& m, int c)
{
    return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c));
}

// The output the layout rules give for one vertex, as floats and words in order.
std::vector<uint32_t> Expected(const Matrix4x4f& matrix, const SourceVertex& v, uint32_t options, uint32_t copyBytes, bool hasSecond)
{
    std::vector<uint32_t> out;
    // Keeps the bits of the float, so floats, the colour and the copied words can share one list
    // of words.
    auto push = [&](float f) {
        uint32_t word;
        memcpy(&word, &f, 4);
        out.push_back(word);
    };
    auto push3 = [&](const Vector3f& p) { push(p.x), push(p.y), push(p.z); };
    // A flip negates a whole column in a copy of the matrix, which equals negating that source
    // coordinate before the transform. Only positions use the copy. The shift relies on the y flag
    // being the bit after the x flag.
    Matrix4x4f positionMatrix = matrix;
    for (int c = 0; c < 2; ++c)
        if ((options & (kBatchFlipX << c)) != 0)
            for (int r = 0; r < 4; ++r)
                positionMatrix.Get(r, c) = -positionMatrix.Get(r, c);
    // Only the 3x3 part counts for normals. Without the inverse transpose option it is used as it
    // stands.
    Matrix4x4f normalMatrix = Matrix4x4f::identity;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            normalMatrix.Get(r, c) = matrix.Get(r, c);
    // When the inverse does not exist, the condition fails and normals keep the plain 3x3 part.
    Matrix4x4f inverse;
    if ((options & kBatchInverseTransposeNormals) != 0 && Matrix4x4f::Invert(normalMatrix, inverse))
        normalMatrix = inverse.Transpose();
    // One sign serves both the z of a generated normal and the w of a generated tangent.
    const float sign = (options & kBatchNegativeGenerated) != 0 ? -1.0f : 1.0f;
    push3(positionMatrix.MultiplyPoint3(Vector3f(v.position[0], v.position[1], v.position[2])));
    // A source normal wins when both normal options are set, so a vertex never holds two normals.
    // Tangents below follow the same order.
    if ((options & kBatchSourceNormals) != 0)
        push3(normalMatrix.MultiplyVector3(Vector3f(v.normal[0], v.normal[1], v.normal[2])));
    else if ((options & kBatchGenerateNormal) != 0)
        push3(normalMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, sign)));
    if ((options & kBatchSourceTangents) != 0)
    {
        // Tangents go through the matrix itself, also when normals take the inverse transpose, and
        // w is copied without change.
        push3(matrix.MultiplyVector3(Vector3f(v.tangent[0], v.tangent[1], v.tangent[2])));
        push(v.tangent[3]);
    }
    else if ((options & kBatchGenerateTangent) != 0)
    {
        // Taken from the unflipped matrix, so flipping x does not turn the generated tangent
        // round.
        push3(Column(matrix, 0));
        push(sign);
    }
    if ((options & kBatchWriteColor) != 0)
        out.push_back(kPackedColor);
    // Whole words only: 6 bytes give one word and 3 give none. Without a second stream nothing is
    // copied, whatever the byte count.
    for (uint32_t w = 0; hasSecond && w < copyBytes / 4; ++w)
        out.push_back(v.words[w]);
    // Padding is two zero words, 8 bytes, at the very end of the vertex.
    if ((options & kBatchPadding) != 0)
        out.insert(out.end(), {0u, 0u});
    return out;
}

// Runs the transform over the three vertices of a source stream of the flags' shape (position,
// then the normal and tangent the flags say it has, then the words) and returns its output words.
std::vector<uint32_t> RunTransform(const Matrix4x4f& matrix, uint32_t options, uint32_t copyBytes, bool hasSecond, uint32_t* vertexSize = nullptr)
{
    const bool normals = (options & kBatchSourceNormals) != 0, tangents = (options & kBatchSourceTangents) != 0;
    // 20 bytes for position and words alone, 48 with normal and tangent.
    const uint32_t stride = 12 + (normals ? 12 : 0) + (tangents ? 16 : 0) + 8;
    std::vector<uint8_t> source(stride * kCount);
    for (uint32_t i = 0; i < kCount; ++i)
    {
        uint8_t* at = source.data() + i * stride;
        memcpy(at, kVertices[i].position, 12), at += 12;
        if (normals)
            memcpy(at, kVertices[i].normal, 12), at += 12;
        if (tangents)
            memcpy(at, kVertices[i].tangent, 16), at += 16;
        memcpy(at, kVertices[i].words, 8);
    }
    const uint64_t flags = (uint64_t(kPackedColor) << 32) | options;
    const uint32_t size = GetBatchVertexSize(flags, copyBytes);
    // The caller can ask for the size because it may be larger than what is written per vertex.
    if (vertexSize != nullptr)
        *vertexSize = size;
    // One spare vertex of guard bytes shows writes past the end.
    std::vector<uint32_t> out((size * (kCount + 1)) / 4, 0xDEADBEEFu);
    // The second stream is the same buffer entered at the last 8 bytes of each vertex, hence the
    // shared stride. A null pointer stands for no second stream.
    TransformBatchVertices(out.data(), matrix, kCount, source.data(), stride, hasSecond ? source.data() + stride - 8 : nullptr, stride, copyBytes,
                           flags);
    return out;
}

// Equal bits pass at once. Other words are compared as floats within 1e-5, since the two
// calculations may round differently. The offset counts words, not bytes, and the expected list
// sets how many are compared.
void ExpectWords(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected, size_t offset, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        float a, e;
        memcpy(&a, &actual[offset + i], 4);
        memcpy(&e, &expected[i], 4);
        if (actual[offset + i] != expected[i])
        {
            EXPECT_NEAR(a, e, 1e-5f) << what << " word " << i;
        }
    }
}

TEST(TransformBatchVertices, EveryFlagWordWritesTheLayoutOfItsParts)
{
    const uint32_t flagWords[] = {
        0x000,                                   // positions only
        0x100, 0x200, 0x300,                     // flips, with no normal to flip
        kBatchSourceNormals | 0x100,             // normals stay unflipped
        kBatchSourceNormals | kBatchSourceTangents,
        kBatchSourceNormals | kBatchSourceTangents | kBatchInverseTransposeNormals | kBatchWriteColor | kBatchPadding,
        kBatchGenerateNormal, kBatchGenerateNormal | kBatchNegativeGenerated,
        kBatchGenerateTangent, kBatchGenerateTangent | kBatchNegativeGenerated,
        kBatchGenerateNormal | kBatchGenerateTangent | kBatchInverseTransposeNormals | kBatchFlipX,
        kBatchSourceNormals | kBatchGenerateNormal,  // the source normal only
        kBatchSourceTangents | kBatchGenerateTangent,
        kBatchWriteColor, kBatchPadding, kBatchWriteColor | kBatchPadding | kBatchFlipY,
        kBatchNegativeGenerated,
    };
    // The identity shows layout mistakes with the source numbers still readable; the other matrix
    // brings in rotation, mirroring, uneven scale and translation.
    const Matrix4x4f matrices[] = {Matrix4x4f::identity, RotatedMirrored()};
    // 2 matrices, 18 flag words, 4 copy lengths and 2 stream choices make 288 runs, so the trace
    // below names the failing one.
    for (const Matrix4x4f& matrix : matrices)
        for (uint32_t options : flagWords)
            for (uint32_t copyBytes : {0u, 3u, 6u, 8u})
                for (bool hasSecond : {false, true})
                {
                    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << options << std::dec << " copy " << copyBytes << " second "
                                                    << hasSecond << " identity " << (&matrix == &matrices[0]));
                    uint32_t size = 0;
                    const std::vector<uint32_t> out = RunTransform(matrix, options, copyBytes, hasSecond, &size);
                    const std::vector<uint32_t> first = Expected(matrix, kVertices[0], options, copyBytes, hasSecond);
                    // With options 0, 8 copy bytes and no second stream the expected vertex is 12
                    // bytes, but the reported size is 20.
                    ASSERT_EQ(size, first.size() * 4 + (hasSecond ? 0 : (copyBytes / 4) * 4)) << "the vertex size";
                    size_t at = 0;
                    for (uint32_t i = 0; i < kCount; ++i)
                    {
                        const std::vector<uint32_t> expected = Expected(matrix, kVertices[i], options, copyBytes, hasSecond);
                        ExpectWords(out, expected, at, "vertex");
                        // Steps by the words written, not by the reported size. In that 12 byte
                        // case the three vertices end at word 9 of 20, and the 11 words after it
                        // must still hold the guard value.
                        at += expected.size();
                    }
                    // The vertex size counts the copied words also without a second stream; the
                    // output is packed to what was written, and nothing lies past it.
                    for (size_t i = at; i < out.size(); ++i)
                        ASSERT_EQ(out[i], 0xDEADBEEFu) << "written past the vertices at word " << i;
                }
}

TEST(TransformBatchVertices, TheStatedEdgeCasesOfTheLayout)
{
    // Flip x on an identity: (-x, y, z), while the normal keeps its direction.
    const std::vector<uint32_t> flipped = RunTransform(Matrix4x4f::identity, kBatchSourceNormals | kBatchFlipX, 0, false);
    // Position and normal of the first vertex, so f[5] is the normal's z.
    float f[6];
    memcpy(f, flipped.data(), sizeof(f));
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[1], 2.0f);
    EXPECT_EQ(f[2], 3.0f);
    EXPECT_EQ(f[5], 1.0f);
    // Generated normal and tangent with the negative sign.
    const std::vector<uint32_t> generated =
        RunTransform(Matrix4x4f::identity, kBatchGenerateNormal | kBatchGenerateTangent | kBatchNegativeGenerated, 0, false);
    float g[10];
    memcpy(g, generated.data(), sizeof(g));
    // Skips the three position floats. The sign turns the normal's z and the tangent's w, while
    // the tangent's direction stays (1, 0, 0).
    EXPECT_EQ(std::vector<float>(g + 3, g + 10), (std::vector<float>{0, 0, -1, 1, 0, 0, -1}));
    // Copy bytes 6 copy one word, 3 none.
    EXPECT_EQ(GetBatchVertexSize(0, 6), 16u);
    EXPECT_EQ(GetBatchVertexSize(0, 3), 12u);
    // Word 3 is the first after the position, here the single copied word.
    EXPECT_EQ(RunTransform(Matrix4x4f::identity, 0, 6, true)[3], 0x11111111u);
    float next;
    memcpy(&next, &RunTransform(Matrix4x4f::identity, 0, 3, true)[3], 4);
    EXPECT_EQ(next, -4.0f) << "the second vertex follows the first position directly";
    // The sum is 60 bytes; the colour value in the upper half, here all ones, adds nothing to the
    // size.
    EXPECT_EQ(GetBatchVertexSize(0xFFFFFFFFull << 32 | 0x3F, 8), 12u + 12 + 16 + 4 + 8 + 8);
}

TEST(TransformBatchVertices, InverseTransposeNormalsUndoANonUniformScaleAndASingularMatrixKeepsItsOwn)
{
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2.0f, 1.0f, 4.0f));
    Matrix4x4f singular;
    singular.SetScale(Vector3f(0.0f, 1.0f, 4.0f));
    struct Row
    {
        const Matrix4x4f* matrix;
        uint32_t options;
        float normal[3];  // of the second vertex's (0.6, 0.8, 0)
    };
    // The slanted normal (0.6, 0.8, 0) under scale (2, 1, 4) gives x = 0.6 * 2 = 1.2 with the
    // plain matrix and 0.6 / 2 = 0.3 with the inverse transpose. An x scale of 0 has no inverse,
    // so the plain matrix gives 0.
    const Row rows[] = {
        {&scaled, kBatchSourceNormals, {1.2f, 0.8f, 0.0f}},
        {&scaled, kBatchSourceNormals | kBatchInverseTransposeNormals, {0.3f, 0.8f, 0.0f}},
        {&singular, kBatchSourceNormals | kBatchInverseTransposeNormals, {0.0f, 0.8f, 0.0f}},
    };
    for (const Row& row : rows)
    {
        const std::vector<uint32_t> out = RunTransform(*row.matrix, row.options, 0, false);
        float n[3];
        // A vertex here is 6 words, position and normal, so this skips one vertex and then the
        // second one's position.
        memcpy(n, out.data() + 6 + 3, sizeof(n));
        for (int i = 0; i < 3; ++i)
        {
            // A division by the zero scale would show up here as not a number.
            EXPECT_FALSE(std::isnan(n[i]));
            EXPECT_FLOAT_EQ(n[i], row.normal[i]) << "options 0x" << std::hex << row.options << std::dec << " component " << i;
        }
    }
}

TEST(TransformBatchVertices, ThePositionsOnlyPathWritesWhatTheGenericPathWrites)
{
    // Bit 7 alone changes nothing of the layout but takes the generic loops.
    for (const Matrix4x4f& matrix : {Matrix4x4f::identity, RotatedMirrored()})
        for (uint32_t copyBytes : {0u, 4u, 8u})
        {
            const std::vector<uint32_t> fast = RunTransform(matrix, 0, copyBytes, true);
            const std::vector<uint32_t> generic = RunTransform(matrix, kBatchNegativeGenerated, copyBytes, true);
            // The match is exact, with no tolerance, and takes in the guard words, so both paths
            // must also stop at the same place.
            EXPECT_EQ(fast, generic) << copyBytes;
        }
}

TEST(TransformBatchVertices, TheSpritePathWritesItsOwnNormalAndTangent)
{
    // Sprite vertices: position and two texture coordinates, 20 bytes.
    const float sprite[2][5] = {{1.0f, 2.0f, 0.0f, 0.25f, 0.75f}, {-1.0f, 0.5f, 0.0f, 1.0f, 0.0f}};
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2.0f, 3.0f, 4.0f));
    struct Row
    {
        uint32_t options;
        float normal[3];
        float tangent[4];
    };
    // With bit 6 nothing changes (the normal is minus the third column, not the inverse transpose),
    // and the flip of x turns the tangent round, unlike the generic path's.
    const uint32_t sprite7 = kBatchNegativeGenerated | kBatchWriteColor;
    // Scale (2, 3, 4) has the third column (0, 0, 4), hence the normal z of -4; an inverse
    // transpose would give -0.25. The tangent is the first column (2, 0, 0) with w = -1.
    const Row rows[] = {
        {sprite7 | kBatchGenerateNormal | kBatchGenerateTangent, {0, 0, -4}, {2, 0, 0, -1}},
        {sprite7 | kBatchGenerateNormal | kBatchGenerateTangent | kBatchInverseTransposeNormals, {0, 0, -4}, {2, 0, 0, -1}},
        {sprite7 | kBatchGenerateNormal | kBatchGenerateTangent | kBatchFlipX, {0, 0, -4}, {-2, 0, 0, -1}},
        {sprite7 | kBatchGenerateNormal, {0, 0, -4}, {}},
        {sprite7, {}, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << row.options);
        const uint64_t flags = (uint64_t(kPackedColor) << 32) | row.options;
        // 52 bytes with normal and tangent: 12 + 12 + 16 + 4 + 8. The last row, with neither, has
        // 24.
        const uint32_t size = GetBatchVertexSize(flags, 8);
        std::vector<uint8_t> out(size * 2 + 4, 0xEE);
        // Unlike the generic runs, a null second stream still yields the 8 copied bytes: the
        // texture coordinates come from the 20 byte source vertex itself.
        TransformBatchVertices(out.data(), scaled, 2, sprite, 20, nullptr, 0, 8, flags);
        for (int v = 0; v < 2; ++v)
        {
            const uint8_t* at = out.data() + size * size_t(v);
            float position[3];
            memcpy(position, at, 12);
            // The flip reverses the x scale, so the first vertex lands at x = -2 instead of 2.
            const float x = (row.options & kBatchFlipX) != 0 ? -2.0f : 2.0f;
            EXPECT_EQ(position[0], x * sprite[v][0]);
            EXPECT_EQ(position[1], 3.0f * sprite[v][1]);
            at += 12;
            // The read position moves only over parts the options ask for, so a part written
            // without being asked for shifts the colour check.
            if ((row.options & kBatchGenerateNormal) != 0)
            {
                float normal[3];
                memcpy(normal, at, 12);
                EXPECT_EQ(std::vector<float>(normal, normal + 3), std::vector<float>(row.normal, row.normal + 3));
                at += 12;
            }
            if ((row.options & kBatchGenerateTangent) != 0)
            {
                float tangent[4];
                memcpy(tangent, at, 16);
                EXPECT_EQ(std::vector<float>(tangent, tangent + 4), std::vector<float>(row.tangent, row.tangent + 4));
                at += 16;
            }
            uint32_t color;
            memcpy(&color, at, 4);
            EXPECT_EQ(color, kPackedColor);
            EXPECT_EQ(memcmp(at + 4, &sprite[v][3], 8), 0) << "the texture coordinates";
        }
        EXPECT_EQ(out[size * 2], 0xEE) << "nothing past the vertices";
    }
}
}
