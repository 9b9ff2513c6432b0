#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/FloatConversion.h"
#include <cstring>
#include <type_traits>
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

namespace
{
const uint8_t kFormatSizes[kVertexFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
// Room past the last vertex, so that code reading whole 16-byte groups stays inside the block.
constexpr size_t kSpareBytes = 16;

float ReadComponent(const uint8_t* at, int format)
{
    switch (format)
    {
        case kVertexFormatFloat: { float v; memcpy(&v, at, 4); return v; }
        case kVertexFormatFloat16: { uint16_t v; memcpy(&v, at, 2); return HalfToFloat(v); }
        case kVertexFormatColor:
        case kVertexFormatUNorm8: return float(at[0]) / 255.0f;
        case kVertexFormatSNorm8: { const float v = float(int8_t(at[0])) / 127.0f; return v < -1.0f ? -1.0f : v; }
        case kVertexFormatUNorm16: { uint16_t v; memcpy(&v, at, 2); return float(v) / 65535.0f; }
        case kVertexFormatSNorm16: { int16_t v; memcpy(&v, at, 2); const float f = float(v) / 32767.0f; return f < -1.0f ? -1.0f : f; }
        case kVertexFormatUInt8: return float(at[0]);
        case kVertexFormatSInt8: return float(int8_t(at[0]));
        case kVertexFormatUInt16: { uint16_t v; memcpy(&v, at, 2); return float(v); }
        case kVertexFormatSInt16: { int16_t v; memcpy(&v, at, 2); return float(v); }
        case kVertexFormatUInt32: { uint32_t v; memcpy(&v, at, 4); return float(v); }
        case kVertexFormatSInt32: { int32_t v; memcpy(&v, at, 4); return float(v); }
        default: return 0.0f;
    }
}

template<class TransferFunction>
constexpr bool kReads = std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeReadTransfer>;
}

int GetVertexFormatSize(int format)
{
    return format >= 0 && format < kVertexFormatCount ? kFormatSizes[format] : 0;
}

template<class TransferFunction>
void ChannelInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(stream, "stream");
    transfer.Transfer(offset, "offset");
    transfer.Transfer(format, "format");
    if constexpr (kReads<TransferFunction>)
        transfer.Transfer(dimension, "dimension");
    else
    {
        uint8_t stored = uint8_t(dimension & 0xF);
        transfer.Transfer(stored, "dimension");
    }
}

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    dynamic_array<ChannelInfo> channels(kMemTempAlloc);
    if constexpr (!kReads<TransferFunction>)
        channels.assign(m_Channels, m_Channels + kShaderChannelCount);
    transfer.Transfer(m_VertexCount, "m_VertexCount", 1);
    transfer.Transfer(channels, "m_Channels", 1);
    transfer.Align();
    int32_t dataSize = int32_t(m_StoredByteCount);
    transfer.TransferTypelessSize(dataSize, "m_DataSize", 1);
    if constexpr (kReads<TransferFunction>)
    {
        // Records past the fourteenth are not ours; missing ones are absent channels.
        for (int c = 0; c < kShaderChannelCount; ++c)
            m_Channels[c] = size_t(c) < channels.size() ? channels[size_t(c)] : ChannelInfo();
        UpdateStreams();
        // The size was checked against the bytes the file still holds, so this is bounded.
        m_Data.clear_dealloc();
        m_StoredByteCount = dataSize > 0 ? size_t(dataSize) : 0;
        if (m_StoredByteCount > 0)
        {
            m_Data.resize_initialized(m_StoredByteCount + kSpareBytes, 0);
            transfer.TransferTypelessBytes(dataSize, m_Data.data());
        }
        else
            transfer.TransferTypelessBytes(0, nullptr);
    }
    else
        transfer.TransferTypelessBytes(dataSize, m_Data.empty() ? nullptr : m_Data.data());
}

template void ChannelInfo::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void ChannelInfo::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void ChannelInfo::Transfer<SafeReadTransfer>(SafeReadTransfer&);
template void ChannelInfo::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void VertexData::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void VertexData::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void VertexData::Transfer<SafeReadTransfer>(SafeReadTransfer&);
template void VertexData::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);

void VertexData::UpdateStreams()
{
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    m_CurrentChannels = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (!info.IsPresent())
            continue;
        m_CurrentChannels |= 1u << c;
        // A stream outside the four is a fault GetLayoutFault reports; it adds to no stream.
        if (info.stream < 4)
        {
            m_Streams[info.stream].channelMask |= 1u << c;
            m_Streams[info.stream].stride += uint32_t(GetVertexFormatSize(info.format) * info.GetDimension());
        }
    }
    uint64_t offset = 0;
    for (StreamInfo& stream : m_Streams)
    {
        if (stream.stride == 0)
            continue;
        offset = (offset + 15) & ~uint64_t(15);
        stream.offset = uint32_t(offset);
        offset += uint64_t(stream.stride) * m_VertexCount;
        if (offset > 0xFFFFFFFFull)
            offset = 0xFFFFFFFFull + 1; // no block of ours is that large: GetLayoutFault refuses it
    }
    m_DataSize = offset;
}

const char* VertexData::GetLayoutFault() const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (!info.IsPresent())
            continue;
        if (info.GetDimension() > 4)
            return "a channel of more than four components";
        if (GetVertexFormatSize(info.format) == 0)
            return "a channel of an unknown format";
        if (info.stream >= 4)
            return "a channel outside the four streams";
        const uint32_t stride = m_Streams[info.stream].stride;
        if (stride > 255)
            return "a stream of more than 255 bytes a vertex";
        if (uint32_t(info.offset) + uint32_t(GetVertexFormatSize(info.format) * info.GetDimension()) > stride)
            return "a channel that lies outside its stream's vertex";
    }
    if (m_DataSize != m_StoredByteCount)
        return "a data size that is not the size of its channels";
    return nullptr;
}

void VertexData::InitInterleaved(uint32_t vertexCount, const ChannelFormat* channels, size_t channelCount)
{
    Clear();
    m_VertexCount = vertexCount;
    uint32_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        for (size_t i = 0; i < channelCount; ++i)
            if (channels[i].channel == c)
            {
                ChannelInfo& info = m_Channels[c];
                info.stream = 0;
                info.offset = uint8_t(offset);
                info.format = uint8_t(channels[i].format);
                info.dimension = uint8_t(channels[i].dimension);
                offset += uint32_t(GetVertexFormatSize(channels[i].format) * channels[i].dimension);
            }
    UpdateStreams();
    m_StoredByteCount = size_t(m_DataSize);
    if (m_StoredByteCount > 0)
        m_Data.resize_initialized(m_StoredByteCount + kSpareBytes, 0);
}

uint8_t* VertexData::GetChannelPointer(int channel, uint32_t vertex)
{
    const ChannelInfo& info = m_Channels[channel];
    const StreamInfo& stream = m_Streams[info.stream];
    return m_Data.data() + stream.offset + size_t(vertex) * stream.stride + info.offset;
}

void VertexData::ReadChannelFloats(int channel, int components, float* out) const
{
    const ChannelInfo& info = m_Channels[channel];
    const StreamInfo& stream = m_Streams[info.stream];
    const int size = GetVertexFormatSize(info.format);
    const int dimension = info.GetDimension();
    for (uint32_t v = 0; v < m_VertexCount; ++v)
    {
        const uint8_t* at = m_Data.data() + stream.offset + size_t(v) * stream.stride + info.offset;
        for (int k = 0; k < components; ++k)
            *out++ = k < dimension ? ReadComponent(at + k * size, info.format) : 0.0f;
    }
}

void VertexData::SwapEndianness()
{
    if (m_Data.empty())
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (!info.IsPresent() || info.stream >= 4 || (info.format != kVertexFormatFloat && info.format != kVertexFormatFloat16))
            continue;
        const StreamInfo& stream = m_Streams[info.stream];
        const int size = GetVertexFormatSize(info.format);
        for (uint32_t v = 0; v < m_VertexCount; ++v)
            for (int k = 0; k < info.GetDimension(); ++k)
            {
                const uint64_t at = uint64_t(stream.offset) + uint64_t(v) * stream.stride + info.offset + uint64_t(k * size);
                if (at + uint64_t(size) > m_StoredByteCount)
                    return; // an unsound layout is refused by the caller; never swap past the bytes
                uint8_t* bytes = m_Data.data() + at;
                for (int lo = 0, hi = size - 1; lo < hi; ++lo, --hi)
                {
                    const uint8_t t = bytes[lo];
                    bytes[lo] = bytes[hi];
                    bytes[hi] = t;
                }
            }
    }
}

void VertexData::Clear()
{
    for (ChannelInfo& info : m_Channels)
        info = ChannelInfo();
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
    m_StoredByteCount = 0;
    m_Data.clear_dealloc();
}
