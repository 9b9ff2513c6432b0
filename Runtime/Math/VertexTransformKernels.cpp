/*
 * Walks vertex buffers record by record and writes transformed vertices tightly packed. Templates
 * fix the channel set, extra bytes and bone count at compile time, and the tables at the end let
 * callers pick an instantiation at run time. The strided and position-with-UV loops push every
 * vertex through one matrix. The skinning loop first blends a matrix for each vertex from the
 * palette, then applies it to that vertex's channels. Skinning is written against an Ops type, so
 * the four-wide and scalar bodies share one source and one order of operations.
 */
#include "Runtime/Math/VertexTransformKernels.h"
#include <cstring>
#include "Runtime/Math/Float4.h"

namespace
{
// Columns of a matrix, each field a sum of columns scaled by the input components.
struct Columns
{
    // c[j][i] is column j, row i, copied straight from the column-by-column order of m_Data; c[3]
    // is the translation.
    float c[4][4];

    explicit Columns(const Matrix4x4f& m) { std::memcpy(c, m.m_Data, sizeof(c)); }
    Columns() = default;

    // Writes out[0] while in[0] is still needed for the next rows, so in and out must be different
    // memory.
    void Point(const float* in, float* out) const
    {
        for (int i = 0; i < 3; ++i)
            out[i] = c[0][i] * in[0] + c[1][i] * in[1] + c[2][i] * in[2] + c[3][i];
    }
    // Leaves out c[3], so moving an object does not change its directions. The result is not
    // renormalized: a matrix that scales by 2 doubles the vector.
    void Vector(const float* in, float* out) const
    {
        for (int i = 0; i < 3; ++i)
            out[i] = c[0][i] * in[0] + c[1][i] * in[1] + c[2][i] * in[2];
    }
};

// Position takes 3 floats, the normal 3 more and the tangent 4 more, its fourth being w.
constexpr int ChannelFloats(int channels)
{
    return channels == kChannelsPosition ? 3 : (channels == kChannelsPositionNormal ? 6 : 10);
}

// Transforms one vertex of the channel set from in to out (both hold ChannelFloats floats).
template<int kChannels>
inline void TransformChannels(const Columns& m, const float* in, float* out)
{
    // The channel sets are cumulative and their enum values ascend, which is what makes the >=
    // tests below work; a new set must keep that order.
    m.Point(in, out);
    if (kChannels >= kChannelsPositionNormal)
        m.Vector(in + 3, out + 3);
    if (kChannels >= kChannelsPositionNormalTangent)
    {
        m.Vector(in + 6, out + 6);
        // w is a sign carried beside the direction, so it is copied and not transformed.
        out[9] = in[9];
    }
}

template<int kChannels, int kExtraBytes>
void TransformStrided(const void* inBegin, const void* inEnd, const void* extraIn, const Matrix4x4f& matrix, void* outPtr, int stride)
{
    constexpr int kFloats = ChannelFloats(kChannels);
    // A local copy of the matrix, so writes to the output cannot alter it partway through the
    // loop.
    const Columns m(matrix);
    const unsigned char* in = static_cast<const unsigned char*>(inBegin);
    const unsigned char* end = static_cast<const unsigned char*>(inEnd);
    const unsigned char* extra = static_cast<const unsigned char*>(extraIn);
    unsigned char* out = static_cast<unsigned char*>(outPtr);
    // Checks just the start of a record, so a trailing partial record would be read as a whole
    // one; stride must be positive for the loop to end.
    while (in < end)
    {
        float source[kFloats], result[kFloats];
        // Copying through local arrays puts no alignment demand on the streams and reads the
        // channels in full before the output is written.
        std::memcpy(source, in, sizeof(source));
        TransformChannels<kChannels>(m, source, result);
        std::memcpy(out, result, sizeof(result));
        out += sizeof(result);
        // With no extra bytes the extra stream is never read, so extraIn may then be null.
        if (kExtraBytes > 0)
        {
            std::memcpy(out, extra, kExtraBytes);
            out += kExtraBytes;
            // Both inputs advance by stride but the output only by what was written: position and
            // normal with 8 extra bytes give 24 + 8 = 32 bytes per vertex, whatever the stride.
            extra += stride;
        }
        in += stride;
    }
}

template<int kChannels>
void TransformPositionUVWithChannels(const void* inBegin, const void* inEnd, const Matrix4x4f& matrix, void* outPtr, uint32_t color)
{
    const Columns m(matrix);
    // These equal the directions (0, 0, -1) and (1, 0, 0) taken through the matrix, computed once
    // because they do not depend on the vertex. The identity gives normal (0, 0, -1) and tangent
    // (1, 0, 0, -1); a scaling matrix leaves them scaled.
    const float normal[3] = {-matrix.m_Data[8], -matrix.m_Data[9], -matrix.m_Data[10]};
    const float tangent[4] = {matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], -1.0f};
    const unsigned char* in = static_cast<const unsigned char*>(inBegin);
    const unsigned char* end = static_cast<const unsigned char*>(inEnd);
    unsigned char* out = static_cast<unsigned char*>(outPtr);
    while (in < end)
    {
        float source[5], position[3];
        std::memcpy(source, in, sizeof(source));
        m.Point(source, position);
        std::memcpy(out, position, sizeof(position));
        out += sizeof(position);
        if (kChannels >= kChannelsPositionNormal)
        {
            std::memcpy(out, normal, sizeof(normal));
            out += sizeof(normal);
        }
        if (kChannels >= kChannelsPositionNormalTangent)
        {
            std::memcpy(out, tangent, sizeof(tangent));
            out += sizeof(tangent);
        }
        // The colour goes between the geometric channels and the UV, which is source[3] and
        // source[4] unchanged. This order is the output vertex layout.
        std::memcpy(out, &color, sizeof(color));
        out += sizeof(color);
        std::memcpy(out, source + 3, sizeof(float) * 2);
        out += sizeof(float) * 2;
        in += sizeof(source);
    }
}

// The skinning matrix of one vertex as four columns of the four-wide type: the influence's bone
// matrices scaled by their weights and summed in influence order (one bone: its matrix as it is).
template<class Ops>
struct SkinColumns
{
    typename Ops::Type c[4];
};

// With one bone the influence is the palette index itself, and no weight is applied.
template<class Ops>
inline SkinColumns<Ops> BlendBones(const Matrix4x4f* palette, const uint32_t& influence)
{
    SkinColumns<Ops> m;
    for (int j = 0; j < 4; ++j)
        m.c[j] = Ops::Load(palette[influence].m_Data + 4 * j);
    return m;
}

template<class Ops, int kBones, class Influence>
inline SkinColumns<Ops> BlendWeighted(const Matrix4x4f* palette, const Influence& influence)
{
    SkinColumns<Ops> m;
    const typename Ops::Type first = Ops::Splat(influence.weight[0]);
    // The sum starts from the first bone's product instead of zero. Weights 0.75 and 0.25 on
    // translations of 4 and 8 give 3 + 2 = 5.
    for (int j = 0; j < 4; ++j)
        m.c[j] = Ops::Mul(Ops::Load(palette[influence.boneIndex[0]].m_Data + 4 * j), first);
    for (int b = 1; b < kBones; ++b)
    {
        const typename Ops::Type weight = Ops::Splat(influence.weight[b]);
        for (int j = 0; j < 4; ++j)
            m.c[j] = Ops::Add(m.c[j], Ops::Mul(Ops::Load(palette[influence.boneIndex[b]].m_Data + 4 * j), weight));
    }
    return m;
}

// The overloads turn the influence record's type into the bone count, so Skin calls BlendBones the
// same way for all three kinds.
template<class Ops>
inline SkinColumns<Ops> BlendBones(const Matrix4x4f* palette, const BoneWeights2& influence)
{
    return BlendWeighted<Ops, 2>(palette, influence);
}
template<class Ops>
inline SkinColumns<Ops> BlendBones(const Matrix4x4f* palette, const BoneWeights4& influence)
{
    return BlendWeighted<Ops, 4>(palette, influence);
}

// ((c0 x + c1 y) + c2 z) (+ c3 for a point), stored as four floats: the caller's buffer has one
// float of room past the three, which the next store or the caller overwrites.
template<class Ops>
inline void TransformThree(const SkinColumns<Ops>& m, const float* in, float* out, bool point)
{
    // Keep this grouping: floating-point addition is not associative, and another order could
    // change the result's last bits.
    typename Ops::Type r = Ops::Add(Ops::Add(Ops::Mul(m.c[0], Ops::Splat(in[0])), Ops::Mul(m.c[1], Ops::Splat(in[1]))),
                                    Ops::Mul(m.c[2], Ops::Splat(in[2])));
    if (point)
        r = Ops::Add(r, m.c[3]);
    Ops::Store(out, r);
}

// Skins packed records of the channel set; whole records are read and written, nothing past them.
// Input and output must not overlap. Tuned on bench/SkinningBench.cpp (CpuSkinning): the channels
// are stored four floats at a time, each store's fourth float overwritten by the next.
template<class Ops, int kChannels, class Influence>
void Skin(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const Influence* influences, void* outPtr)
{
    constexpr int kFloats = ChannelFloats(kChannels);
    const unsigned char* in = static_cast<const unsigned char*>(inBegin);
    const unsigned char* end = static_cast<const unsigned char*>(inEnd);
    unsigned char* out = static_cast<unsigned char*>(outPtr);
    while (in < end)
    {
        // One influence record is consumed per vertex, so the influence array must be at least as
        // long as the vertex range.
        const SkinColumns<Ops> m = BlendBones<Ops>(palette, *influences++);
        const float* source = reinterpret_cast<const float*>(in);
        if (kChannels == kChannelsPositionNormalTangent)
        {
            // The three stores end exactly at the record's end: straight into the output.
            float* result = reinterpret_cast<float*>(out);
            // The third store covers result[6] to result[9] and so lands on the tangent's w, which
            // is why w is written back after it.
            const float w = source[9];
            TransformThree<Ops>(m, source, result, true);
            TransformThree<Ops>(m, source + 3, result + 3, false);
            TransformThree<Ops>(m, source + 6, result + 6, false);
            result[9] = w;
        }
        else
        {
            // The last store runs one float past the channels: for position and normal it fills
            // result[3] to result[6], though the record ends at result[5]. The spare element takes
            // that float, and the copy below leaves it out.
            float result[kFloats + 1];
            TransformThree<Ops>(m, source, result, true);
            if (kChannels >= kChannelsPositionNormal)
                TransformThree<Ops>(m, source + 3, result + 3, false);
            std::memcpy(out, result, sizeof(float) * kFloats);
        }
        in += sizeof(float) * kFloats;
        out += sizeof(float) * kFloats;
    }
}

// Gives all instantiations one signature so they fit in a table. The cast is unchecked: the
// influences must be of the type that the table row stands for.
template<class Ops, int kChannels, class Influence>
void SkinUntyped(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const void* influences, void* out)
{
    Skin<Ops, kChannels>(palette, inBegin, inEnd, static_cast<const Influence*>(influences), out);
}
}

void MultiplyMatrixArrayWithBase(const Matrix4x4f& base, const Matrix4x4f* first, const Matrix4x4f* second, Matrix4x4f* output, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The product with base is taken first, into a local, so each output element is written by
        // one multiplication from finished inputs.
        Matrix4x4f partial;
        MultiplyMatrices4x4(base, first[i], partial);
        MultiplyMatrices4x4(partial, second[i], output[i]);
    }
}

// Columns run in steps of 4 extra bytes, so 12 bytes is column 3. Raising kMaxStridedExtraBytes
// without adding entries here would leave null pointers at the end of each row.
#define ZELKO_STRIDED_ROW(channels) \
    {TransformStrided<channels, 0>, TransformStrided<channels, 4>, TransformStrided<channels, 8>, \
        TransformStrided<channels, 12>, TransformStrided<channels, 16>, TransformStrided<channels, 20>}
// Rows must follow the order of VertexChannelSet, whose values index them.
const TransformVerticesStridedFunction TransformVerticesStrided[kVertexChannelSetCount][kMaxStridedExtraBytes / 4 + 1] = {
    ZELKO_STRIDED_ROW(kChannelsPosition),
    ZELKO_STRIDED_ROW(kChannelsPositionNormal),
    ZELKO_STRIDED_ROW(kChannelsPositionNormalTangent),
};
#undef ZELKO_STRIDED_ROW

// Writes 24 bytes per vertex: position 12, colour 4, UV 8.
void TransformPositionUV(const void* inBegin, const void* inEnd, const Matrix4x4f& m, void* out, uint32_t color)
{
    TransformPositionUVWithChannels<kChannelsPosition>(inBegin, inEnd, m, out, color);
}

// Writes 36 bytes per vertex, the 12-byte normal following the position.
void TransformPositionUVNormal(const void* inBegin, const void* inEnd, const Matrix4x4f& m, void* out, uint32_t color)
{
    TransformPositionUVWithChannels<kChannelsPositionNormal>(inBegin, inEnd, m, out, color);
}

// Writes 52 bytes per vertex, the 16-byte tangent following the normal.
void TransformPositionUVNormalTangent(const void* inBegin, const void* inEnd, const Matrix4x4f& m, void* out, uint32_t color)
{
    TransformPositionUVWithChannels<kChannelsPositionNormalTangent>(inBegin, inEnd, m, out, color);
}

#define ZELKO_SKIN_KERNEL(name, channels, Influence) \
    void name(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const Influence* influences, void* out) \
    { \
        Skin<Float4Ops, channels>(palette, inBegin, inEnd, influences, out); \
    }
// The digit in each name must agree with the influence type, since the type alone decides how many
// bones are blended.
ZELKO_SKIN_KERNEL(SkinPositions1, kChannelsPosition, uint32_t)
ZELKO_SKIN_KERNEL(SkinPositionsNormals1, kChannelsPositionNormal, uint32_t)
ZELKO_SKIN_KERNEL(SkinPositionsNormalsTangents1, kChannelsPositionNormalTangent, uint32_t)
ZELKO_SKIN_KERNEL(SkinPositions2, kChannelsPosition, BoneWeights2)
ZELKO_SKIN_KERNEL(SkinPositionsNormals2, kChannelsPositionNormal, BoneWeights2)
ZELKO_SKIN_KERNEL(SkinPositionsNormalsTangents2, kChannelsPositionNormalTangent, BoneWeights2)
ZELKO_SKIN_KERNEL(SkinPositions4, kChannelsPosition, BoneWeights4)
ZELKO_SKIN_KERNEL(SkinPositionsNormals4, kChannelsPositionNormal, BoneWeights4)
ZELKO_SKIN_KERNEL(SkinPositionsNormalsTangents4, kChannelsPositionNormalTangent, BoneWeights4)
#undef ZELKO_SKIN_KERNEL

#define ZELKO_SKIN_ROW(Ops, Influence) \
    {SkinUntyped<Ops, kChannelsPosition, Influence>, SkinUntyped<Ops, kChannelsPositionNormal, Influence>, \
        SkinUntyped<Ops, kChannelsPositionNormalTangent, Influence>}
const SkinKernelFunction SkinVerticesVectorizedKernel[3][kVertexChannelSetCount] = {
    ZELKO_SKIN_ROW(Float4Ops, uint32_t), ZELKO_SKIN_ROW(Float4Ops, BoneWeights2), ZELKO_SKIN_ROW(Float4Ops, BoneWeights4)};
// Must mirror the table above entry for entry so the two can be compared. The row is not the bone
// count: four bones are row 2.
const SkinKernelFunction SkinVerticesScalarKernel[3][kVertexChannelSetCount] = {
    ZELKO_SKIN_ROW(ScalarFloat4Ops, uint32_t), ZELKO_SKIN_ROW(ScalarFloat4Ops, BoneWeights2), ZELKO_SKIN_ROW(ScalarFloat4Ops, BoneWeights4)};
#undef ZELKO_SKIN_ROW
