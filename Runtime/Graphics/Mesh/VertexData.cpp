/*
 * Keeps the vertices of up to four interleaved streams in one aligned block, described by 14
 * channel records. LayoutChannels gives the records their streams and offsets, UpdateStreams
 * derives the masks, strides and sizes from them, and Allocate makes a block of that size, so they
 * run in this order. Resize and the copying constructors carry old vertices over by channel when
 * the layouts differ. Transfer reads or writes the same state and upgrades old layouts; a layout
 * that was read should pass GetLayoutFault before its channel pointers are used. The free
 * functions at the end compute layouts without holding vertices.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/DynamicArray.h"
#include <cstring>
#include <type_traits>
#include <utility>
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

// Indexed by channel, with the tangent third and the colour fourth. Upgrading an old channel mask
// relies on these sizes to find the stored bytes, so changing an entry changes how old data is
// read.
const ChannelFormat kDefaultChannelFormats[kShaderChannelCount] = {
    {kVertexFormatFloat, 3}, {kVertexFormatFloat, 3}, {kVertexFormatFloat, 4}, {kVertexFormatColor, 4},
    {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2}, {kVertexFormatFloat, 2},
    {kVertexFormatFloat, 4}, {kVertexFormatUInt32, 4}};

const VertexStreamsLayout kVertexStreamsLayoutSingleStream = {{kShaderChannelsAll, 0, 0, 0}};

namespace
{
// Bytes of one component, indexed by the format's value, so the order must follow the format
// enumeration.
const uint8_t kFormatSizes[kVertexFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
// Room past the last vertex, so that code reading whole 16-byte groups stays inside the block.
constexpr size_t kSpareBytes = 16;
// UpdateStreams starts streams at multiples of 16 from the block's start; this alignment makes
// those addresses multiples of 16 too.
constexpr size_t kDataAlignment = 32;

// Three floats give 12. An absent channel or an unknown format gives 0.
uint32_t ChannelSize(const ChannelInfo& info)
{
    return uint32_t(GetVertexFormatSize(info.format) * info.GetDimension());
}

// Normalised formats come out in 0 to 1 or -1 to 1, plain integers as their own value. The wider
// types go through memcpy because a component may lie at any byte offset.
float ReadComponent(const uint8_t* at, int format)
{
    switch (format)
    {
        case kVertexFormatFloat: { float v; memcpy(&v, at, 4); return v; }
        case kVertexFormatFloat16: { uint16_t v; memcpy(&v, at, 2); return HalfToFloat(v); }
        case kVertexFormatColor:
        case kVertexFormatUNorm8: return float(at[0]) / 255.0f;
        // The signed range has one more negative value: -128 / 127 is about -1.008 and is clamped
        // to -1.
        case kVertexFormatSNorm8: { const float v = float(int8_t(at[0])) / 127.0f; return v < -1.0f ? -1.0f : v; }
        case kVertexFormatUNorm16: { uint16_t v; memcpy(&v, at, 2); return float(v) / 65535.0f; }
        case kVertexFormatSNorm16: { int16_t v; memcpy(&v, at, 2); const float f = float(v) / 32767.0f; return f < -1.0f ? -1.0f : f; }
        case kVertexFormatUInt8: return float(at[0]);
        case kVertexFormatSInt8: return float(int8_t(at[0]));
        case kVertexFormatUInt16: { uint16_t v; memcpy(&v, at, 2); return float(v); }
        case kVertexFormatSInt16: { int16_t v; memcpy(&v, at, 2); return float(v); }
        // A float holds whole numbers exactly only up to 2^24, so larger values may be rounded.
        case kVertexFormatUInt32: { uint32_t v; memcpy(&v, at, 4); return float(v); }
        case kVertexFormatSInt32: { int32_t v; memcpy(&v, at, 4); return float(v); }
        default: return 0.0f;
    }
}

// False for the writer and the type tree, which therefore both take the non-reading branches of
// the Transfer methods.
template<class TransferFunction>
constexpr bool kReads = std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeReadTransfer>;

// Version 1 kept six channels in the order position, normal, colour, UV0, UV1, tangent.
const int kOldChannelToNew[6] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelColor, kShaderChannelTexCoord0,
                                 kShaderChannelTexCoord1, kShaderChannelTangent};

// Rebuilds the channel list from a mask, packing the present channels into stream 0 in the old
// order. Bits 0, 1 and 3 give position at 0, normal at 12 and UV0 at 24.
void UpgradeOldChannelMask(uint32_t oldMask, dynamic_array<ChannelInfo>& channels)
{
    channels.clear();
    uint32_t offset = 0;
    for (int i = 0; i < 6; ++i)
    {
        ChannelInfo info;
        if ((oldMask & (1u << i)) != 0)
        {
            const ChannelFormat format = kDefaultChannelFormats[kOldChannelToNew[i]];
            info.stream = 0;
            info.offset = uint8_t(offset);
            info.format = format.format;
            info.dimension = format.dimension;
            offset += ChannelSize(info);
        }
        // Absent channels are pushed too: the list must hold six records, because
        // ReorderOldChannels finds channels by their place in it.
        channels.push_back(info);
    }
}

// The old list has the tangent last; the current order puts it third.
void ReorderOldChannels(const dynamic_array<ChannelInfo>& old, ChannelInfo* channels)
{
    // The caller must pass more than five records, since the first two and the last are read
    // without a test. Offsets are kept, so the records still describe the bytes as stored.
    const size_t count = old.size();
    for (int c = 0; c < kShaderChannelCount; ++c)
        channels[c] = ChannelInfo();
    channels[kShaderChannelVertex] = old[0];
    channels[kShaderChannelNormal] = old[1];
    channels[kShaderChannelTangent] = old[count - 1];
    // Everything between the normal and the tangent moves up one place. With six records, old 2, 3
    // and 4 land in channels 3, 4 and 5.
    for (size_t k = 0; 3 + k < count && 3 + k < size_t(kShaderChannelCount); ++k)
        channels[3 + k] = old[2 + k];
    // A colour component takes one byte, so a stored dimension of 1 would count 1 byte for a
    // colour where four are meant; the dimension is set to 4 whatever was stored.
    ChannelInfo& color = channels[kShaderChannelColor];
    if (color.IsPresent() && color.format == kVertexFormatColor)
        color.SetDimension(4);
}
}

int GetVertexFormatSize(int format)
{
    // The format can come from stored data, so the index is checked; GetLayoutFault takes the 0 as
    // the mark of an unknown format.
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
        // A local copy is masked, so writing leaves the record itself unchanged.
        uint8_t stored = uint8_t(dimension & 0xF);
        transfer.Transfer(stored, "dimension");
    }
}

VertexData::VertexData(MemLabelId ownerLabel) : m_OwnerLabel(ownerLabel) {}

// Keeps the source's streams and formats but packs the offsets anew. channelMask should name only
// channels the source has: any other is in none of its streams, so LayoutChannels logs an error
// and drops it.
VertexData::VertexData(MemLabelId ownerLabel, const VertexData& source, uint32_t channelMask) : m_OwnerLabel(ownerLabel)
{
    ChannelFormat formats[kShaderChannelCount];
    source.GetChannelFormats(formats);
    LayoutChannels(source.m_VertexCount, channelMask, ~channelMask, source.GetStreamsLayout(), formats);
    CopyOrConvertFrom(source);
}

// Channels asked for here that the source lacks get room in the layout and stay zero, since only
// channels present on both sides are copied.
VertexData::VertexData(MemLabelId ownerLabel, const VertexData& source, uint32_t channelMask, const VertexStreamsLayout& streams,
                       const ChannelFormat* formats)
    : m_OwnerLabel(ownerLabel)
{
    LayoutChannels(source.m_VertexCount, channelMask, ~channelMask, streams, formats);
    CopyOrConvertFrom(source);
}

VertexData::~VertexData()
{
    Deallocate();
}

void VertexData::CopyOrConvertFrom(const VertexData& source)
{
    // The layout must already be set. If the source has no block, this object keeps its zeroed
    // one.
    Allocate();
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    // One block copy only where the bytes lie exactly where they did; anything else moves channel
    // by channel, so a stored layout whose offsets are not in channel order is not scrambled.
    const bool sameLayout = m_DataSize == source.m_DataSize && m_CurrentChannels == source.m_CurrentChannels &&
                            m_Channels == source.m_Channels && memcmp(m_Streams, source.m_Streams, sizeof(m_Streams)) == 0;
    if (sameLayout)
        memcpy(m_Data, source.m_Data, m_DataSize);
    else
        source.ConvertTo(m_VertexCount, m_CurrentChannels & source.m_CurrentChannels, *this);
}

// Takes its size from m_DataSize, so the layout comes first. Any earlier block is freed, and with
// no vertices or no channels m_Data stays null.
void VertexData::Allocate()
{
    Deallocate();
    // Keeps the held size equal to the layout's size, which GetLayoutFault compares.
    m_StoredByteCount = m_DataSize;
    if (m_VertexCount == 0 || m_DataSize == 0)
        return;
    m_Data = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemVertexData, m_DataSize + kSpareBytes, kDataAlignment));
    // Clears the spare bytes as well, so channels nobody fills and reads past the last vertex give
    // zeros.
    if (m_Data != nullptr)
        memset(m_Data, 0, m_DataSize + kSpareBytes);
}

// Leaves the layout and the sizes as they are; the null pointer makes a second call harmless.
void VertexData::Deallocate()
{
    if (m_Data != nullptr)
        ZELKO_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
}

// Moves no vertex bytes. A member added to the class must be exchanged here too, or the layout and
// the block of the two objects would no longer match.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_BatchableLayout, other.m_BatchableLayout);
    std::swap(m_OwnerLabel, other.m_OwnerLabel);
    // Blocks are allocated and freed under kMemVertexData and not under the owner label, so either
    // object can free the other's block.
    std::swap(m_Data, other.m_Data);
    std::swap(m_StoredByteCount, other.m_StoredByteCount);
}

// The order of fields is the stored format. The vertex count comes before the channels because the
// stream sizes are computed from both, and the layout is settled before the bytes arrive.
template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    bool oldVersion = false;
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        oldVersion = transfer.IsStoredVersionAtMost(1);
    dynamic_array<ChannelInfo> channels(kMemTempAlloc);
    if constexpr (!kReads<TransferFunction>)
        channels.assign(m_Channels.channels, m_Channels.channels + kShaderChannelCount);
    // Remembered for the case where the stored list has no present channel: the layout is then
    // rebuilt from this mask with the default formats.
    const uint32_t heldChannels = m_CurrentChannels;
    transfer.Transfer(m_VertexCount, "m_VertexCount", 1);
    transfer.Transfer(channels, "m_Channels", 1);
    bool channelsFound = true;
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        channelsFound = transfer.DidReadLastField();
    transfer.Align();
    if constexpr (kReads<TransferFunction>)
    {
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        {
            // Old data may hold only a channel mask in place of the list; the mask is turned into
            // an old-style list and then follows the same path.
            if (oldVersion && !channelsFound)
            {
                uint32_t oldMask = 0;
                transfer.Transfer(oldMask, "m_CurrentChannels", 1);
                if (transfer.DidReadLastField())
                    UpgradeOldChannelMask(oldMask, channels);
            }
        }
        // Six records or more are needed for the old order, in which the last one is the tangent.
        // Shorter lists are taken by position.
        if (oldVersion && channels.size() > 5)
            ReorderOldChannels(channels, m_Channels.channels);
        else
        {
            // Records past the fourteenth are not ours; missing ones are absent channels.
            for (int c = 0; c < kShaderChannelCount; ++c)
                m_Channels.channels[c] = size_t(c) < channels.size() ? channels[size_t(c)] : ChannelInfo();
        }
        bool anyPresent = false;
        for (const ChannelInfo& info : m_Channels.channels)
            anyPresent = anyPresent || info.IsPresent();
        // Stored offsets are kept as read; the channel mask, strides and sizes are not stored and
        // are derived from the records here.
        if (anyPresent)
            UpdateStreams();
        else
            LayoutChannels(m_VertexCount, heldChannels, ~heldChannels, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    }
    int32_t dataSize = int32_t(m_StoredByteCount);
    transfer.TransferTypelessSize(dataSize, "m_DataSize", 1);
    if constexpr (kReads<TransferFunction>)
    {
        // The size was checked against the bytes the file still holds, so this is bounded.
        Deallocate();
        // This is the size found in the data, while m_DataSize is the size the layout needs. They
        // may differ after a read, which GetLayoutFault reports; a negative size counts as empty.
        m_StoredByteCount = dataSize > 0 ? size_t(dataSize) : 0;
        if (m_StoredByteCount > 0)
        {
            m_Data = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemVertexData, m_StoredByteCount + kSpareBytes, kDataAlignment));
            memset(m_Data, 0, m_StoredByteCount + kSpareBytes);
            transfer.TransferTypelessBytes(dataSize, m_Data);
        }
        else
            transfer.TransferTypelessBytes(0, nullptr);
        // The old interleaving had the tangent after every other channel: lay it out in channel order.
        if (oldVersion && HasChannel(kShaderChannelTangent) && GetLayoutFault() == nullptr)
        {
            // With position, normal, UV0 and tangent, the offsets 0, 12, 24 and 32 become 0, 12,
            // 40 and 24. The constructor sees that the records differ and converts by channel. The
            // layout check comes first because the conversion follows the stored offsets.
            ChannelFormat formats[kShaderChannelCount];
            GetChannelFormats(formats);
            VertexData ordered(m_OwnerLabel, *this, m_CurrentChannels, GetStreamsLayout(), formats);
            // ordered now owns the old block and frees it at the end of this scope.
            Swap(ordered);
        }
    }
    else
        transfer.TransferTypelessBytes(dataSize, m_Data);
}

// The templates are defined in this source file, so other files can link only to the instances
// listed here; a new transfer class needs its own two lines.
template void ChannelInfo::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void ChannelInfo::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void ChannelInfo::Transfer<SafeReadTransfer>(SafeReadTransfer&);
template void ChannelInfo::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void VertexData::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void VertexData::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void VertexData::Transfer<SafeReadTransfer>(SafeReadTransfer&);
template void VertexData::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);

// Changes the description only, never the block: m_Data still has the old layout until the caller
// allocates or converts. All offsets are packed again from 0 in channel order, for kept channels
// too.
void VertexData::LayoutChannels(uint32_t vertexCount, uint32_t channelsToAdd, uint32_t channelsToRemove, const VertexStreamsLayout& streams,
                                const ChannelFormat* formats)
{
    // Adding wins over removing. With channels 0011, adding 0100 and removing 0001 gives 0110.
    const uint32_t mask = (channelsToAdd | (m_CurrentChannels & ~channelsToRemove)) & kShaderChannelsAll;
    m_CurrentChannels = mask;
    m_VertexCount = vertexCount;
    uint32_t offsets[4] = {};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        ChannelInfo& info = m_Channels.channels[c];
        const uint32_t bit = 1u << c;
        if ((mask & bit) == 0)
        {
            info = ChannelInfo();
            continue;
        }
        // The first stream whose mask has the channel takes it.
        int stream = 0;
        while (stream < 4 && (streams.channelMasks[stream] & bit) == 0)
            ++stream;
        // The cleared record also removes the channel's bit from m_CurrentChannels, since
        // UpdateStreams builds that mask again from the records.
        if (stream == 4)
        {
            ErrorString("Channel missing from vertex stream layout");
            info = ChannelInfo();
            continue;
        }
        // A channel that is merely kept holds on to its own format; formats is read for added ones
        // alone.
        if ((channelsToAdd & bit) != 0)
        {
            info.format = formats[c].format;
            info.SetDimension(formats[c].dimension);
        }
        info.stream = uint8_t(stream);
        // Two three-float channels in one stream get offsets 0 and 12, and the next one starts at
        // 24.
        info.offset = uint8_t(offsets[stream]);
        offsets[stream] += ChannelSize(info);
    }
    UpdateStreams();
}

// Derives everything but the records from the records and m_VertexCount, so both must be set
// first. The offsets inside a vertex are taken as they stand, which lets Transfer use it on stored
// layouts.
void VertexData::UpdateStreams()
{
    // The masks below are built up by OR, so old values must go first.
    for (StreamInfo& stream : m_Streams)
        stream = StreamInfo();
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    uint32_t strides[4] = {};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels.channels[c];
        if (!info.IsPresent())
            continue;
        const uint32_t size = ChannelSize(info);
        m_VertexSize += size;
        m_CurrentChannels |= 1u << c;
        // A stream outside the four is a fault GetLayoutFault reports; it adds to no stream.
        if (info.stream < 4)
        {
            m_Streams[info.stream].channelMask |= 1u << c;
            strides[info.stream] += size;
        }
    }
    uint64_t offset = 0;
    for (int s = 0; s < 4; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        // A sound layout never passes 224 bytes a vertex; a larger sum comes from a record
        // GetLayoutFault refuses.
        stream.stride = uint8_t(strides[s]);
        if (strides[s] == 0)
            continue;
        // Rounds up to a multiple of 16. Three vertices of 12 bytes end at 36, so the next stream
        // starts at 48; with a stride of 8 it ends at 72. That end is not rounded, so m_DataSize
        // is 72.
        offset = (offset + 15) & ~uint64_t(15);
        stream.offset = uint32_t(offset);
        offset += uint64_t(strides[s]) * m_VertexCount;
        if (offset > 0xFFFFFFFFull)
            offset = 0xFFFFFFFFull + 1; // no block of ours is that large: GetLayoutFault refuses it
    }
    m_DataSize = size_t(offset);
    UpdateBatchableLayout();
}

// Caches the answer, so it has to run again after each change of layout, as UpdateStreams and
// InitSingleChannel do.
void VertexData::UpdateBatchableLayout()
{
    m_BatchableLayout = IsDynamicBatchVertexLayout(*this);
}

// Ends in one of three ways: no vertices frees the block, an unchanged layout resizes it in place,
// and any other change converts into a new block. Vertices and channels that did not exist before
// are zero.
void VertexData::Resize(uint32_t vertexCount, uint32_t channelsToAdd, uint32_t channelsToRemove, const VertexStreamsLayout& streams,
                        const ChannelFormat* formats)
{
    // LayoutChannels overwrites all of this, and the old description is needed to compare layouts
    // and to read the old block.
    const VertexChannelsInfo oldChannels = m_Channels;
    StreamInfo oldStreams[4];
    memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    uint8_t* oldData = m_Data;
    const size_t oldSize = m_DataSize;

    LayoutChannels(vertexCount, channelsToAdd, channelsToRemove, streams, formats);
    if (vertexCount == 0)
    {
        Deallocate();
        m_StoredByteCount = m_DataSize;
        return;
    }
    // Stream offsets are compared too, as they can move with the vertex count. With a first stride
    // of 12, going from 3 to 4 vertices leaves the second stream at 48, but 5 vertices move it to
    // 64 and force a conversion.
    if (oldData != nullptr && oldChannels == m_Channels && memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        if (oldSize != m_DataSize)
        {
            m_Data = static_cast<uint8_t*>(ZELKO_REALLOC_ALIGNED(kMemVertexData, oldData, m_DataSize + kSpareBytes, kDataAlignment));
            // Clears from the end of the old vertices, since the old spare bytes may now belong to
            // a vertex. The test keeps the unsigned subtraction from wrapping when the block
            // shrinks by more than the spare.
            if (oldSize < m_DataSize + kSpareBytes)
                memset(m_Data + oldSize, 0, m_DataSize + kSpareBytes - oldSize);
        }
        m_StoredByteCount = m_DataSize;
        return;
    }
    // Allocate begins by freeing m_Data, so without this line the old vertices would be gone
    // before they are converted.
    m_Data = nullptr; // the old block is read from below and freed after
    Allocate();
    if (oldData == nullptr)
        return;
    // Only vertices and channels found on both sides are converted; the rest keep the zeros from
    // Allocate.
    if (m_Data != nullptr)
        ConvertVertexChannels(oldCount < vertexCount ? oldCount : vertexCount, oldMask & m_CurrentChannels, oldStreams, oldChannels, oldData,
                              m_Streams, m_Channels, m_Data);
    ZELKO_FREE(kMemVertexData, oldData);
}

// Sets one record and stream 0 and leaves the other records and streams alone, so it expects an
// object with no other channels. It allocates nothing.
void VertexData::InitSingleChannel(uint32_t vertexCount, int channel, ChannelFormat format)
{
    m_VertexCount = vertexCount;
    ChannelInfo& info = m_Channels.channels[channel];
    info.stream = 0;
    info.offset = 0;
    info.format = format.format;
    info.SetDimension(format.dimension);
    const uint32_t size = ChannelSize(info);
    m_Streams[0].channelMask = 1u << channel;
    m_Streams[0].offset = 0;
    m_Streams[0].stride = uint8_t(size);
    m_VertexSize = size;
    m_DataSize = size_t(size) * vertexCount;
    m_CurrentChannels = 1u << channel;
    UpdateBatchableLayout();
}

// Absent channels come out with dimension 0, and the upper bits of the dimension byte are dropped.
void VertexData::GetChannelFormats(ChannelFormat out[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = ChannelFormat{m_Channels.channels[c].format, uint8_t(m_Channels.channels[c].GetDimension())};
}

// Lists present channels only, so a channel added later with this layout is in no stream unless
// the caller puts it in one.
VertexStreamsLayout VertexData::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < 4; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

// Returns the first fault found as text, or null when there is none. It reads the description and
// the two sizes but never the vertices.
const char* VertexData::GetLayoutFault() const
{
    for (const ChannelInfo& info : m_Channels.channels)
    {
        if (!info.IsPresent())
            continue;
        // With at most four components of at most 4 bytes, 14 channels take 14 * 4 * 4 = 224
        // bytes, so the stride fits its single byte.
        if (info.GetDimension() > 4)
            return "a channel of more than four components";
        if (GetVertexFormatSize(info.format) == 0)
            return "a channel of an unknown format";
        if (info.stream >= 4)
            return "a channel outside the four streams";
    }
    // A second pass, because it indexes m_Streams by info.stream, which the first pass has shown
    // to be below 4 for each present channel.
    for (const ChannelInfo& info : m_Channels.channels)
        if (info.IsPresent() && uint32_t(info.offset) + ChannelSize(info) > m_Streams[info.stream].stride)
            return "a channel that lies outside its stream's vertex";
    // Three vertices of 12 bytes need exactly 36 held bytes; both fewer and more are refused.
    if (m_DataSize != m_StoredByteCount)
        return "a data size that is not the size of its channels";
    return nullptr;
}

// Checks nothing: the channel must be present, the layout sound and the block allocated. With a
// stream at 48, stride 8 and channel offset 4, vertex 2 lies at 48 + 16 + 4 = 68.
uint8_t* VertexData::GetChannelPointer(int channel, uint32_t vertex)
{
    const ChannelInfo& info = GetChannel(channel);
    const StreamInfo& stream = m_Streams[info.stream];
    return m_Data + stream.offset + size_t(vertex) * stream.stride + info.offset;
}

const uint8_t* VertexData::GetChannelPointer(int channel, uint32_t vertex) const
{
    // The cast only shares the address arithmetic; nothing is written through it.
    return const_cast<VertexData*>(this)->GetChannelPointer(channel, vertex);
}

// out must have room for m_VertexCount * components floats. Asking four components of a
// two-component channel gives x, y, 0, 0, and an absent channel gives zeros alone.
void VertexData::ReadChannelFloats(int channel, int components, float* out) const
{
    const ChannelInfo& info = GetChannel(channel);
    const StreamInfo& stream = m_Streams[info.stream];
    const int size = GetVertexFormatSize(info.format);
    const int dimension = info.GetDimension();
    for (uint32_t v = 0; v < m_VertexCount; ++v)
    {
        const uint8_t* at = m_Data + stream.offset + size_t(v) * stream.stride + info.offset;
        for (int k = 0; k < components; ++k)
            *out++ = k < dimension ? ReadComponent(at + k * size, info.format) : 0.0f;
    }
}

// dest must already have its layout and its block, since nothing is allocated here.
void VertexData::ConvertTo(uint32_t vertexCount, uint32_t channelMask, VertexData& dest) const
{
    ConvertVertexChannels(vertexCount, channelMask, m_Streams, m_Channels, m_Data, dest.m_Streams, dest.m_Channels, dest.m_Data);
}

// destDescription lends only its streams and channel records; the bytes go to destBuffer, which
// must be large enough for that layout.
void VertexData::ExtractChannel(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, const VertexData& destDescription,
                                void* destBuffer)
{
    ConvertVertexChannels(vertexCount, channelMask, source.m_Streams, source.m_Channels, source.m_Data, destDescription.m_Streams,
                          destDescription.m_Channels, static_cast<uint8_t*>(destBuffer));
}

void VertexData::SwapEndianness()
{
    if (m_Data == nullptr)
        return;
    for (const ChannelInfo& info : m_Channels.channels)
    {
        if (!info.IsPresent() || info.stream >= 4 || (info.format != kVertexFormatFloat && info.format != kVertexFormatFloat16))
            continue;
        const StreamInfo& stream = m_Streams[info.stream];
        const int size = GetVertexFormatSize(info.format);
        for (uint32_t v = 0; v < m_VertexCount; ++v)
            for (int k = 0; k < info.GetDimension(); ++k)
            {
                // Computed in 64 bits, so large offsets from a stored layout cannot wrap around
                // and pass the size test.
                const uint64_t at = uint64_t(stream.offset) + uint64_t(v) * stream.stride + info.offset + uint64_t(k * size);
                if (at + uint64_t(size) > m_StoredByteCount)
                    return; // an unsound layout is refused by the caller; never swap past the bytes
                uint8_t* bytes = m_Data + at;
                // Swaps from both ends inward: bytes 0 and 3, then 1 and 2 for a float, and a
                // single pair for a half.
                for (int lo = 0, hi = size - 1; lo < hi; ++lo, --hi)
                    std::swap(bytes[lo], bytes[hi]);
            }
    }
}

// Packs the masked channels in channel order. With the default formats, position, normal and UV0
// get offsets 0, 12 and 24 and the size is 32. A mask of 0 or below returns 0 and leaves offsets
// untouched.
uint32_t CalculateVertexSize(int32_t channelMask, const ChannelFormat* formats, uint32_t* offsets)
{
    if (channelMask <= 0)
        return 0;
    uint32_t size = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((uint32_t(channelMask) & (1u << c)) == 0)
            continue;
        // Channels outside the mask keep whatever the caller had in their entries.
        if (offsets != nullptr)
            offsets[c] = size;
        size += uint32_t(GetVertexFormatSize(formats[c].format) * formats[c].dimension);
    }
    return size;
}

// Each channel takes the first rule that fits: its own format, the default format, or an alias. A
// channel in none of the masks keeps the record out already held, so out should be cleared if that
// matters.
uint32_t BuildVertexChannelsInfoWithDefaults(VertexChannelsInfo& out, const ChannelFormat* formats, uint32_t channelMask, uint32_t defaultMask,
                                             uint32_t aliasMask)
{
    uint32_t offset = 0;
    ChannelInfo last;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t bit = 1u << c;
        ChannelInfo& info = out.channels[c];
        if (((channelMask | defaultMask) & bit) != 0)
        {
            const ChannelFormat format = (channelMask & bit) != 0 ? formats[c] : kDefaultChannelFormats[c];
            info = ChannelInfo{0, uint8_t(offset), format.format, format.dimension};
            offset += ChannelSize(info);
            // An aliased channel repeats the last placed record and adds no bytes: with position
            // and normal placed, an aliased UV0 reads the normal at offset 12 and the size stays
            // 24. Before any channel is placed, the alias is an absent record.
            last = info;
        }
        else if ((aliasMask & bit) != 0)
            info = last;
    }
    return offset;
}

uint32_t BuildVertexChannelsInfo(VertexChannelsInfo& out, const ChannelFormat* formats, uint32_t channelMask, uint32_t aliasMask)
{
    return BuildVertexChannelsInfoWithDefaults(out, formats, channelMask, 0, aliasMask);
}

// Places channels in the order TransformBatchVertices writes them. A missing normal and colour
// with a batched two-float UV0 give offsets 0, 12, 24 and 28 and a size of 36, as
// GetBatchVertexSize does for those flags and 8 copy bytes.
uint32_t BuildBatchVertexLayout(VertexChannelsInfo& out, const ChannelFormat* sourceFormats, uint32_t batchedChannels, uint32_t missingChannels)
{
    out = VertexChannelsInfo();
    uint32_t offset = 0;
    auto place = [&](int channel, uint8_t format, uint8_t dimension) {
        out.channels[channel] = ChannelInfo{0, uint8_t(offset), format, dimension};
        offset += uint32_t(GetVertexFormatSize(format)) * dimension;
    };
    place(kShaderChannelVertex, kVertexFormatFloat, 3);
    // Normals and tangents have the same format and place whether they come from the source or are
    // generated, so the two masks are joined for them.
    const uint32_t written = batchedChannels | missingChannels;
    if ((written & (1u << kShaderChannelNormal)) != 0)
        place(kShaderChannelNormal, kVertexFormatFloat, 3);
    if ((written & (1u << kShaderChannelTangent)) != 0)
        place(kShaderChannelTangent, kVertexFormatFloat, 4);
    // A generated colour stands before the copied channels, while a colour from the source is one
    // of them and is placed by the loop below.
    if ((missingChannels & (1u << kShaderChannelColor)) != 0)
        place(kShaderChannelColor, kVertexFormatColor, 4);
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord7; ++c)
        if ((batchedChannels & (1u << c)) != 0)
            place(c, sourceFormats[c].format, sourceFormats[c].dimension);
    // Two floats at the very end, the place and size of the 8 zero bytes that kBatchPadding
    // writes.
    if ((missingChannels & (1u << kShaderChannelTexCoord0)) != 0)
        place(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
    return offset;
}
