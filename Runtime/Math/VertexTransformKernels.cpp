#include "Runtime/Math/VertexTransformKernels.h"
#include <cstring>

namespace
{
// Columns of a matrix, each field a sum of columns scaled by the input components.
struct Columns
{
    float c[4][4];

    explicit Columns(const Matrix4x4f& m) { std::memcpy(c, m.m_Data, sizeof(c)); }
    Columns() = default;

    void Point(const float* in, float* out) const
    {
        for (int i = 0; i < 3; ++i)
            out[i] = c[0][i] * in[0] + c[1][i] * in[1] + c[2][i] * in[2] + c[3][i];
    }
    void Vector(const float* in, float* out) const
    {
        for (int i = 0; i < 3; ++i)
            out[i] = c[0][i] * in[0] + c[1][i] * in[1] + c[2][i] * in[2];
    }
};

constexpr int ChannelFloats(int channels)
{
    return channels == kChannelsPosition ? 3 : (channels == kChannelsPositionNormal ? 6 : 10);
}

// Transforms one vertex of the channel set from in to out (both hold ChannelFloats floats).
template<int kChannels>
inline void TransformChannels(const Columns& m, const float* in, float* out)
{
    m.Point(in, out);
    if (kChannels >= kChannelsPositionNormal)
        m.Vector(in + 3, out + 3);
    if (kChannels >= kChannelsPositionNormalTangent)
    {
        m.Vector(in + 6, out + 6);
        out[9] = in[9];
    }
}

template<int kChannels, int kExtraBytes>
void TransformStrided(const void* inBegin, const void* inEnd, const void* extraIn, const Matrix4x4f& matrix, void* outPtr, int stride)
{
    constexpr int kFloats = ChannelFloats(kChannels);
    const Columns m(matrix);
    const unsigned char* in = static_cast<const unsigned char*>(inBegin);
    const unsigned char* end = static_cast<const unsigned char*>(inEnd);
    const unsigned char* extra = static_cast<const unsigned char*>(extraIn);
    unsigned char* out = static_cast<unsigned char*>(outPtr);
    while (in < end)
    {
        float source[kFloats], result[kFloats];
        std::memcpy(source, in, sizeof(source));
        TransformChannels<kChannels>(m, source, result);
        std::memcpy(out, result, sizeof(result));
        out += sizeof(result);
        if (kExtraBytes > 0)
        {
            std::memcpy(out, extra, kExtraBytes);
            out += kExtraBytes;
            extra += stride;
        }
        in += stride;
    }
}

template<int kChannels>
void TransformPositionUVWithChannels(const void* inBegin, const void* inEnd, const Matrix4x4f& matrix, void* outPtr, uint32_t color)
{
    const Columns m(matrix);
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
        std::memcpy(out, &color, sizeof(color));
        out += sizeof(color);
        std::memcpy(out, source + 3, sizeof(float) * 2);
        out += sizeof(float) * 2;
        in += sizeof(source);
    }
}

// Skinning matrix of one vertex for each influence record type.
inline Columns BlendBones(const Matrix4x4f* palette, const uint32_t& influence)
{
    return Columns(palette[influence]);
}

template<int kBones, class Influence>
inline Columns BlendWeighted(const Matrix4x4f* palette, const Influence& influence)
{
    Columns m;
    const float* first = palette[influence.boneIndex[0]].m_Data;
    for (int e = 0; e < 16; ++e)
        m.c[e / 4][e % 4] = first[e] * influence.weight[0];
    for (int b = 1; b < kBones; ++b)
    {
        const float* bone = palette[influence.boneIndex[b]].m_Data;
        for (int e = 0; e < 16; ++e)
            m.c[e / 4][e % 4] += bone[e] * influence.weight[b];
    }
    return m;
}

inline Columns BlendBones(const Matrix4x4f* palette, const BoneWeights2& influence) { return BlendWeighted<2>(palette, influence); }
inline Columns BlendBones(const Matrix4x4f* palette, const BoneWeights4& influence) { return BlendWeighted<4>(palette, influence); }

template<int kChannels, class Influence>
void Skin(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const Influence* influences, void* outPtr)
{
    constexpr int kFloats = ChannelFloats(kChannels);
    const unsigned char* in = static_cast<const unsigned char*>(inBegin);
    const unsigned char* end = static_cast<const unsigned char*>(inEnd);
    unsigned char* out = static_cast<unsigned char*>(outPtr);
    while (in < end)
    {
        const Columns m = BlendBones(palette, *influences++);
        float source[kFloats], result[kFloats];
        std::memcpy(source, in, sizeof(source));
        TransformChannels<kChannels>(m, source, result);
        std::memcpy(out, result, sizeof(result));
        in += sizeof(source);
        out += sizeof(result);
    }
}
}

void MultiplyMatrixArrayWithBase(const Matrix4x4f& base, const Matrix4x4f* first, const Matrix4x4f* second, Matrix4x4f* output, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Matrix4x4f partial;
        MultiplyMatrices4x4(base, first[i], partial);
        MultiplyMatrices4x4(partial, second[i], output[i]);
    }
}

#define ZELKO_STRIDED_ROW(channels) \
    {TransformStrided<channels, 0>, TransformStrided<channels, 4>, TransformStrided<channels, 8>, \
        TransformStrided<channels, 12>, TransformStrided<channels, 16>, TransformStrided<channels, 20>}
const TransformVerticesStridedFunction TransformVerticesStrided[kVertexChannelSetCount][kMaxStridedExtraBytes / 4 + 1] = {
    ZELKO_STRIDED_ROW(kChannelsPosition),
    ZELKO_STRIDED_ROW(kChannelsPositionNormal),
    ZELKO_STRIDED_ROW(kChannelsPositionNormalTangent),
};
#undef ZELKO_STRIDED_ROW

void TransformPositionUV(const void* inBegin, const void* inEnd, const Matrix4x4f& m, void* out, uint32_t color)
{
    TransformPositionUVWithChannels<kChannelsPosition>(inBegin, inEnd, m, out, color);
}

void TransformPositionUVNormal(const void* inBegin, const void* inEnd, const Matrix4x4f& m, void* out, uint32_t color)
{
    TransformPositionUVWithChannels<kChannelsPositionNormal>(inBegin, inEnd, m, out, color);
}

void TransformPositionUVNormalTangent(const void* inBegin, const void* inEnd, const Matrix4x4f& m, void* out, uint32_t color)
{
    TransformPositionUVWithChannels<kChannelsPositionNormalTangent>(inBegin, inEnd, m, out, color);
}

#define ZELKO_SKIN_KERNEL(name, channels, Influence) \
    void name(const Matrix4x4f* palette, const void* inBegin, const void* inEnd, const Influence* influences, void* out) \
    { \
        Skin<channels>(palette, inBegin, inEnd, influences, out); \
    }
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
