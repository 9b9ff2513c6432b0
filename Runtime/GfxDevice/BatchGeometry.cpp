/*
 * Turns mesh geometry into batch geometry on the CPU, in two halves. One rewrites 16-bit indices,
 * with a counting twin whose conditions must stay in step with the copy. The other describes a
 * mesh's vertices as a packed 64-bit layout and a set of option flags, which CopyBatchVertices
 * unpacks for TransformBatchVertices. The layout is right only for vertices packed the way
 * IsDynamicBatchVertexLayout tests. No state is kept between calls.
 */
#include "Runtime/GfxDevice/BatchGeometry.h"
#include <cstdint>
#include <cstring>
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

uint32_t CountIndicesWithOffset(uint32_t count, uint32_t destinationBase, bool stitch)
{
    if (count == 0)
        return 0;
    uint32_t written = count;
    if (stitch && destinationBase != 0)
        written += 2;
    // The two join indices leave the parity unchanged, so count alone decides the padding: a
    // joining strip of 5 takes 5 + 2 + 1 = 8 indices, and one of 6 takes 6 + 2 = 8.
    if (stitch && (count & 1) != 0)
        written += 1;
    return written;
}

uint32_t CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, uint32_t sourceByteOffset, uint32_t count, uint32_t sourceBase,
                               uint32_t destinationBase, bool stitch)
{
    if (count == 0)
        return 0;
    // The difference may wrap: from base 100 to base 40 it is 65,476, and index 105 becomes
    // 65,581, which is 45 in 16 bits.
    const uint16_t delta = uint16_t(destinationBase - sourceBase);
    const uint16_t* from = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(source) + sourceByteOffset);
    uint16_t* to = destination;
    if (stitch && destinationBase != 0)
    {
        // Reads the index in front of destination, so a stitched copy with a non-zero base needs
        // at least one index already written there.
        to[0] = destination[-1];
        to[1] = uint16_t(from[0] + delta);
        to += 2;
    }
    for (uint32_t i = 0; i < count; ++i)
        to[i] = uint16_t(from[i] + delta);
    to += count;
    if (stitch && (count & 1) != 0)
    {
        to[0] = to[-1];
        ++to;
    }
    return uint32_t(to - destination);
}

uint32_t CopyBatchVertices(void* destination, const Matrix4x4f& matrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount,
                           uint64_t packedLayout, uint32_t flagsWord, uint32_t extraWord)
{
    const uint32_t stride0 = uint32_t(packedLayout >> 48) & 0xFF;
    const uint32_t copyBytes = GetBatchCopyBytes(packedLayout);
    const uint32_t copyStride = uint32_t(packedLayout >> 40) & 0xFF;
    const uint8_t* source0 = vertexData + size_t(firstVertex) * stride0;
    const uint8_t* source1 = nullptr;
    // The cast keeps the low 32 bits, the copy offset. With no bytes to copy the second source
    // stays null.
    if (copyBytes != 0)
        source1 = vertexData + uint32_t(packedLayout) + size_t(firstVertex) * copyStride;
    const uint64_t flags = uint64_t(extraWord) << 32 | flagsWord;
    TransformBatchVertices(destination, matrix, vertexCount, source0, stride0, source1, copyStride, copyBytes, flags);
    return vertexCount;
}

uint64_t GetBatchSourceLayout(const VertexData& vertexData, uint32_t channels)
{
    uint32_t copyOffset = 0, copyBytes = 0, copyStride = 0;
    bool first = true;
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord7; ++c)
    {
        if ((channels & (1u << c)) == 0)
            continue;
        const ChannelInfo& info = vertexData.GetChannel(c);
        if (first)
        {
            // One offset and one stride stand for all copied channels, so these must lie back to
            // back in one stream. A 4-byte colour at offset 24 followed by two floats, in a stream
            // at offset 0, gives offset 24 and 12 bytes.
            const StreamInfo& stream = vertexData.GetStream(info.stream & 3);
            copyOffset = stream.offset + info.offset;
            copyStride = stream.stride;
            first = false;
        }
        copyBytes += uint32_t(GetVertexFormatSize(info.format)) * uint32_t(info.GetDimension());
    }
    return PackBatchSourceLayout(copyOffset, copyBytes, copyStride, vertexData.GetStream(0).stride);
}

uint32_t GetBatchMissingChannels(uint32_t requestedChannels, uint32_t sourceChannels)
{
    const uint32_t lacking = requestedChannels & ~sourceChannels;
    uint32_t missing = lacking & ((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent) | (1u << kShaderChannelColor));
    // Requesting 0x20 from a source with 0x07 yields 0x10: the lacking coordinate is represented
    // by coordinate 0. A source that has coordinate 0 adds nothing here.
    if ((sourceChannels & (1u << kShaderChannelTexCoord0)) == 0 && (lacking & 0xFF0u) != 0)
        missing |= 1u << kShaderChannelTexCoord0;
    return missing;
}

uint32_t GetBatchCopyFlags(uint32_t sourceChannels, uint32_t missingChannels)
{
    auto has = [](uint32_t mask, int channel) { return (mask & (1u << channel)) != 0; };
    uint32_t flags = 0;
    flags |= has(sourceChannels, kShaderChannelNormal) ? uint32_t(kBatchSourceNormals) : 0u;
    flags |= has(sourceChannels, kShaderChannelTangent) ? uint32_t(kBatchSourceTangents) : 0u;
    flags |= has(missingChannels, kShaderChannelNormal) ? uint32_t(kBatchGenerateNormal) : 0u;
    flags |= has(missingChannels, kShaderChannelColor) ? uint32_t(kBatchWriteColor) : 0u;
    flags |= has(missingChannels, kShaderChannelTexCoord0) ? uint32_t(kBatchPadding) : 0u;
    flags |= has(missingChannels, kShaderChannelTangent) ? uint32_t(kBatchGenerateTangent) : 0u;
    return flags;
}

bool IsDynamicBatchVertexLayout(const VertexData& vertexData)
{
    static const uint8_t kDimensions[3] = {3, 3, 4};
    const VertexChannelsInfo& channels = vertexData.GetChannels();
    uint32_t end = 0;
    for (int c = 0; c < 3; ++c)
    {
        const ChannelInfo& info = channels.channels[c];
        if (!info.IsPresent())
            continue;
        // Absent channels leave no gap: position, normal and tangent must start at 0, 12 and 24,
        // but without a normal the tangent must start at 12.
        if (info.format != kVertexFormatFloat || info.GetDimension() != kDimensions[c] || info.stream != 0 || info.offset != end)
            return false;
        end += 4u * kDimensions[c];
    }
    bool first = true;
    uint32_t otherBytes = 0;
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord7; ++c)
    {
        const ChannelInfo& info = channels.channels[c];
        if (!info.IsPresent())
            continue;
        // The first of these channels may start at any offset, since the copy takes its start from
        // that channel; each later one must begin where the one before ended.
        if (info.stream != 0 || (!first && info.offset != end))
            return false;
        const uint32_t bytes = uint32_t(GetVertexFormatSize(info.format)) * uint32_t(info.GetDimension());
        first = false;
        end = info.offset + bytes;
        otherBytes += bytes;
    }
    return otherBytes % 4 == 0;
}
