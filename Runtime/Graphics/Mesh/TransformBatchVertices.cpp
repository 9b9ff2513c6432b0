/*
 * Turns source vertices into one tightly packed, interleaved batch stream, taking one of three
 * routes by the option bits and strides. TransformBatchVertices first tries the strided kernels,
 * which serve calls with no options, then the sprite kernels for 20-byte sources, and hands the
 * rest to one of eight instances of a generic loop. For that loop MakeSetup folds the matrix, the
 * flips and the generated values into a GenericSetup once per call. The parts leave in the order
 * position, normal, tangent, colour, copied words, padding, and GetBatchVertexSize has to count
 * the same parts.
 */
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include <cstring>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexTransformKernels.h"

namespace
{
// Bits that need a test inside the loop. The flips, the sign and the inverse transpose are settled
// in MakeSetup, so they do not select a kOptions loop.
constexpr uint32_t kGeneratingOptions = kBatchGenerateNormal | kBatchWriteColor | kBatchPadding | kBatchGenerateTangent;
// Twelve bytes of position and eight more: the one source stride sent to the sprite kernels.
constexpr uint32_t kSpriteStride = 20;

// What the generic loops need, decided once per call.
struct GenericSetup
{
    // Column-major, with the flips already applied.
    float position[16];
    // Columns of the normal matrix and of the tangent matrix (the unflipped upper 3x3).
    float normal[3][3];
    float tangent[3][3];
    float generatedNormal[3];
    float generatedTangent[4];
    uint32_t color;
    uint32_t words;
    bool generateNormal, generateTangent, writeColor, padding;
};

// Takes the input as having w = 1, so the translation in elements 12 to 14 is added; no divide
// follows.
inline void TransformPoint(const float* m, const float* in, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[i] * in[0] + m[4 + i] * in[1] + m[8 + i] * in[2] + m[12 + i];
}

// Adds no translation and does not renormalise: a scaling matrix gives scaled directions.
inline void TransformDirection(const float (&m)[3][3], const float* in, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = m[0][i] * in[0] + m[1][i] * in[1] + m[2][i] * in[2];
}

GenericSetup MakeSetup(const Matrix4x4f& matrix, uint32_t options, uint32_t copyBytes, uint64_t flags, bool hasSecond)
{
    GenericSetup s;
    std::memcpy(s.position, matrix.m_Data, sizeof(s.position));
    // kBatchFlipX shifted left by one is kBatchFlipY, so column 0 goes with X and column 1 with Y.
    // Negating a column equals negating that source coordinate before the transform.
    for (int column = 0; column < 2; ++column)
        if ((options & (kBatchFlipX << column)) != 0)
            for (int row = 0; row < 4; ++row)
                s.position[column * 4 + row] = -s.position[column * 4 + row];
    // Read from matrix and not from s.position, so the flips leave normals and tangents alone.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            s.tangent[column][row] = s.normal[column][row] = matrix.m_Data[column * 4 + row];
    if ((options & kBatchInverseTransposeNormals) != 0)
    {
        Matrix4x4f upper = Matrix4x4f::identity;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                upper.Get(row, column) = matrix.Get(row, column);
        // A singular matrix has no inverse: its normals keep the upper 3x3 itself.
        Matrix4x4f inverse;
        // Reading the inverse with row and column exchanged gives its transpose. With a scale of 2
        // along x, a normal's x is multiplied by 0.5, which keeps it perpendicular to the
        // stretched surface.
        if (Matrix4x4f::Invert(upper, inverse))
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    s.normal[column][row] = inverse.Get(column, row);
    }
    const float sign = (options & kBatchNegativeGenerated) != 0 ? -1.0f : 1.0f;
    const float axis[3] = {0.0f, 0.0f, sign};
    // Yields the third column of the normal matrix, negated for kBatchNegativeGenerated.
    TransformDirection(s.normal, axis, s.generatedNormal);
    // The first matrix column, without the flip; the sign goes into w alone.
    s.generatedTangent[0] = matrix.m_Data[0];
    s.generatedTangent[1] = matrix.m_Data[1];
    s.generatedTangent[2] = matrix.m_Data[2];
    s.generatedTangent[3] = sign;
    s.color = uint32_t(flags >> 32);
    // Rounds down to whole words: 10 copy bytes give 2 words.
    s.words = hasSecond ? copyBytes / 4 : 0;
    s.generateNormal = (options & kBatchGenerateNormal) != 0;
    s.generateTangent = (options & kBatchGenerateTangent) != 0;
    s.writeColor = (options & kBatchWriteColor) != 0;
    s.padding = (options & kBatchPadding) != 0;
    return s;
}

// The copied words of one vertex, as fixed-size copies for the usual counts.
inline void CopyWords(uint8_t* out, const uint8_t* in, uint32_t words)
{
    switch (words)
    {
        case 1: std::memcpy(out, in, 4); break;
        case 2: std::memcpy(out, in, 8); break;
        case 3: std::memcpy(out, in, 12); break;
        case 4: std::memcpy(out, in, 16); break;
        default: std::memcpy(out, in, size_t(words) * 4); break;
    }
}

// One of the eight loops: with or without source normals, source tangents and any of the
// generating options, so that the common cases test no flag per vertex.
template<bool kNormals, bool kTangents, bool kOptions>
void TransformGeneric(const GenericSetup& s, uint8_t* out, uint32_t count, const uint8_t* in, uint32_t stride1, const uint8_t* second,
                      uint32_t stride2)
{
    // 3, 6, 7 or 10 floats, read in one piece from the start of the vertex, so the attributes must
    // follow the position without gaps.
    constexpr int kSourceFloats = 3 + (kNormals ? 3 : 0) + (kTangents ? 4 : 0);
    const size_t wordBytes = size_t(s.words) * 4;
    for (uint32_t v = 0; v < count; ++v)
    {
        float source[kSourceFloats];
        std::memcpy(source, in, sizeof(source));
        float result[10];
        int written = 3;
        TransformPoint(s.position, source, result);
        // Source normals win over generated ones, so a vertex never carries both; tangents follow
        // the same rule.
        if (kNormals)
        {
            TransformDirection(s.normal, source + 3, result + written);
            written += 3;
        }
        else if (kOptions && s.generateNormal)
        {
            std::memcpy(result + written, s.generatedNormal, sizeof(s.generatedNormal));
            written += 3;
        }
        if (kTangents)
        {
            const float* tangent = source + (kNormals ? 6 : 3);
            TransformDirection(s.tangent, tangent, result + written);
            result[written + 3] = tangent[3];
            written += 4;
        }
        else if (kOptions && s.generateTangent)
        {
            std::memcpy(result + written, s.generatedTangent, sizeof(s.generatedTangent));
            written += 4;
        }
        std::memcpy(out, result, sizeof(float) * size_t(written));
        out += sizeof(float) * size_t(written);
        if (kOptions && s.writeColor)
        {
            std::memcpy(out, &s.color, 4);
            out += 4;
        }
        // second advances only when there are words to copy, so a null pointer is never moved.
        if (wordBytes != 0)
        {
            CopyWords(out, second, s.words);
            out += wordBytes;
            second += stride2;
        }
        if (kOptions && s.padding)
        {
            std::memset(out, 0, 8);
            out += 8;
        }
        in += stride1;
    }
}

typedef void (*GenericLoop)(const GenericSetup&, uint8_t*, uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t);
// By source normals (bit 0), source tangents (bit 1) and generating options (bit 2).
constexpr GenericLoop kGenericLoops[8] = {
    TransformGeneric<false, false, false>, TransformGeneric<true, false, false>, TransformGeneric<false, true, false>,
    TransformGeneric<true, true, false>,   TransformGeneric<false, false, true>, TransformGeneric<true, false, true>,
    TransformGeneric<false, true, true>,   TransformGeneric<true, true, true>};

// Accepts one narrow shape: two copied words, a colour, the negative sign and no source normals or
// tangents. A tangent without a normal is refused because the dispatch has kernels only for
// neither, for a normal, and for both.
bool TakesSpritePath(uint32_t options, uint32_t stride1, const void* second, uint32_t stride2, uint32_t copyBytes)
{
    // (With padding the sprite kernels would leave out its 8 bytes: the generic loops write it.)
    return (options & kBatchNegativeGenerated) != 0 && (options & (kBatchSourceNormals | kBatchSourceTangents | kBatchPadding)) == 0 &&
           stride1 == kSpriteStride && copyBytes >= 8 && copyBytes < 12 && (options & kBatchWriteColor) != 0 &&
           (second == nullptr || stride2 == stride1) &&
           !((options & kBatchGenerateTangent) != 0 && (options & kBatchGenerateNormal) == 0);
}
}

// With kBatchGenerateNormal, kBatchWriteColor and 10 copy bytes: 12 + 8 + 12 + 4 = 36.
uint32_t GetBatchVertexSize(uint64_t flags, uint32_t copyBytes)
{
    const uint32_t options = uint32_t(flags);
    uint32_t size = 12 + (copyBytes / 4) * 4;
    if ((options & (kBatchSourceNormals | kBatchGenerateNormal)) != 0)
        size += 12;
    if ((options & (kBatchSourceTangents | kBatchGenerateTangent)) != 0)
        size += 16;
    if ((options & kBatchWriteColor) != 0)
        size += 4;
    if ((options & kBatchPadding) != 0)
        size += 8;
    return size;
}

void TransformBatchVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source, uint32_t stride1,
                            const void* second, uint32_t stride2, uint32_t copyBytes, uint64_t flags)
{
    if (vertexCount == 0)
        return;
    const uint32_t options = uint32_t(flags);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    // One past the last vertex, as the kernels take a range and not a count; widened first so the
    // product does not wrap at 32 bits.
    const uint8_t* end = in + size_t(vertexCount) * stride1;
    if (options == 0 && (second == nullptr || stride2 == stride1) && copyBytes < 24)
    {
        // A null second stream copies nothing.
        const int words = second != nullptr ? int(copyBytes / 4) : 0;
        // The limit of 24 copy bytes keeps the word index between 0 and 5.
        TransformVerticesStrided[kChannelsPosition][words](in, end, second, matrix, destination, int(stride1));
        return;
    }
    if (TakesSpritePath(options, stride1, second, stride2, copyBytes))
    {
        // The sprite kernels take no flip options, so the flips go into a copy of the matrix.
        Matrix4x4f flipped = matrix;
        for (int column = 0; column < 2; ++column)
            if ((options & (kBatchFlipX << column)) != 0)
                for (int row = 0; row < 4; ++row)
                    flipped.Get(row, column) = -flipped.Get(row, column);
        const uint32_t color = uint32_t(flags >> 32);
        if ((options & kBatchGenerateNormal) == 0)
            TransformPositionUV(in, end, flipped, destination, color);
        else if ((options & kBatchGenerateTangent) == 0)
            TransformPositionUVNormal(in, end, flipped, destination, color);
        else
            TransformPositionUVNormalTangent(in, end, flipped, destination, color);
        return;
    }
    const GenericSetup setup = MakeSetup(matrix, options, copyBytes, flags, second != nullptr);
    // Must match the order of kGenericLoops: source normals with a written colour give 1 | 4 = 5,
    // the <true, false, true> instance.
    const int loop = ((options & kBatchSourceNormals) != 0 ? 1 : 0) | ((options & kBatchSourceTangents) != 0 ? 2 : 0) |
                     ((options & kGeneratingOptions) != 0 ? 4 : 0);
    kGenericLoops[loop](setup, static_cast<uint8_t*>(destination), vertexCount, in, stride1, static_cast<const uint8_t*>(second), stride2);
}
