#pragma once
// The per-vertex attributes of one piece of geometry as one block of bytes: up to fourteen shader
// channels, each with its own component format and dimension, interleaved inside up to four
// streams. The channel records say where each channel lives; the streams (masks, strides, offsets),
// the vertex size and the data size always follow from them by the layout rules: inside a stream
// the channels lie where their records say, streams start at multiples of 16 in stream order, and
// the block holds the data size plus 16 spare bytes, aligned to 32 and zero-filled when allocated,
// so vector code may read past the last vertex. A stored block that does not have exactly the
// derived size is refused rather than read past. A plain value: one thread at a time.
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Memory/MemoryLabels.h"

enum ShaderChannel
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelTangent = 2,
    kShaderChannelColor = 3,
    kShaderChannelTexCoord0 = 4,
    kShaderChannelTexCoord1 = 5,
    kShaderChannelTexCoord2 = 6,
    kShaderChannelTexCoord3 = 7,
    kShaderChannelTexCoord4 = 8,
    kShaderChannelTexCoord5 = 9,
    kShaderChannelTexCoord6 = 10,
    kShaderChannelTexCoord7 = 11,
    kShaderChannelBlendWeight = 12,
    kShaderChannelBlendIndices = 13,
    kShaderChannelCount = 14
};

// Channel masks: bit i stands for channel i.
enum ShaderChannelMask : uint32_t
{
    kShaderChannelsAll = 0x3FFF,
    kShaderChannelsPositionNormalTangent = 0x7,
    kShaderChannelsColorAndTexCoords = 0xFF8,
    kShaderChannelsSkin = 0x3000
};

enum VertexFormat
{
    kVertexFormatFloat = 0,
    kVertexFormatFloat16 = 1,
    kVertexFormatColor = 2,
    kVertexFormatUNorm8 = 3,
    kVertexFormatSNorm8 = 4,
    kVertexFormatUNorm16 = 5,
    kVertexFormatSNorm16 = 6,
    kVertexFormatUInt8 = 7,
    kVertexFormatSInt8 = 8,
    kVertexFormatUInt16 = 9,
    kVertexFormatSInt16 = 10,
    kVertexFormatUInt32 = 11,
    kVertexFormatSInt32 = 12,
    kVertexFormatCount = 13
};

// Bytes of one component; 0 for a value outside the table.
int GetVertexFormatSize(int format);

// The format and dimension wanted for one channel; tables of fourteen describe a layout's formats.
struct ChannelFormat
{
    uint8_t format = 0;
    uint8_t dimension = 0;
    bool operator==(const ChannelFormat& other) const = default;
};
// Position, normal and tangent as 3, 3 and 4 floats, colour as 4 colour bytes, texture coordinates
// as 2 floats, blend weights as 4 floats and blend indices as 4 unsigned 32-bit integers.
extern const ChannelFormat kDefaultChannelFormats[kShaderChannelCount];

// One stream of a layout. The two small fields around the stride are never set by the layout code;
// they are zero, copied and compared with the record.
struct StreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint8_t frequency = 0;
    uint8_t stride = 0;
    uint16_t reserved = 0;
    bool operator==(const StreamInfo& other) const = default;
};
static_assert(sizeof(StreamInfo) == 12, "a stream record is three words");

// Which channels a caller wants in which of the four streams.
struct VertexStreamsLayout
{
    uint32_t channelMasks[4] = {};
};
// Every channel interleaved in stream 0.
extern const VertexStreamsLayout kVertexStreamsLayoutSingleStream;

class VertexData
{
public:
    // Empty: no channels, no vertices, no bytes. The owner label is kept for the copies; the bytes
    // always use the "VertexData" label.
    explicit VertexData(MemLabelId ownerLabel = kMemVertexData);
    // A copy of source restricted to the channel mask, with source's stream masks, channel formats
    // and vertex count.
    VertexData(MemLabelId ownerLabel, const VertexData& source, uint32_t channelMask);
    // The same with an explicit streams layout and formats for the channels; converts whatever
    // differs from source.
    VertexData(MemLabelId ownerLabel, const VertexData& source, uint32_t channelMask, const VertexStreamsLayout& streams,
               const ChannelFormat* formats);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    static const char* GetTypeString() { return "VertexData"; }
    // Reading keeps the stored channel records and derives the streams from them; the bytes are
    // kept only when their count is the derived data size (see GetLayoutFault). Version 1 data is
    // brought to the current channel order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The general layout change: lays the new mask out (LayoutChannels) for vertexCount vertices and
    // keeps the bytes of every channel present before and after, for as many vertices as both
    // counts have; new channels and new vertices are zero. A count of 0 frees the bytes.
    void Resize(uint32_t vertexCount, uint32_t channelsToAdd, uint32_t channelsToRemove, const VertexStreamsLayout& streams,
                const ChannelFormat* formats);
    // The new channel records and streams only; the bytes are not touched. A channel that no stream
    // of the layout holds is dropped with an error.
    void LayoutChannels(uint32_t vertexCount, uint32_t channelsToAdd, uint32_t channelsToRemove, const VertexStreamsLayout& streams,
                        const ChannelFormat* formats);
    // Streams, vertex size, data size and the batchable flag from the channel records.
    void UpdateStreams();
    // Describes one channel alone in stream 0 without allocating: the destination of a conversion
    // into a caller's plain array.
    void InitSingleChannel(uint32_t vertexCount, int channel, ChannelFormat format);

    void GetChannelFormats(ChannelFormat out[kShaderChannelCount]) const;
    VertexStreamsLayout GetStreamsLayout() const;

    uint32_t GetVertexCount() const { return m_VertexCount; }
    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels.channels[channel]; }
    bool HasChannel(int channel) const { return m_Channels.channels[channel].IsPresent(); }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    // Derived from the channels; the bytes hold exactly this many once the layout is sound.
    size_t GetDataSize() const { return m_DataSize; }
    size_t GetStoredByteCount() const { return m_StoredByteCount; }
    const uint8_t* GetData() const { return m_Data; }
    uint8_t* GetData() { return m_Data; }
    bool IsBatchableLayout() const { return m_BatchableLayout; }
    MemLabelId GetOwnerLabel() const { return m_OwnerLabel; }
    // The address of channel c of vertex v (only for a sound layout, bytes and a present channel).
    uint8_t* GetChannelPointer(int channel, uint32_t vertex);
    const uint8_t* GetChannelPointer(int channel, uint32_t vertex) const;
    uint32_t GetChannelStride(int channel) const { return m_Streams[GetChannel(channel).stream & 3].stride; }

    // Null when the channel records describe a layout the bytes fit: every present channel of a
    // known format, at most four components, in a stream 0-3 and inside its stream's vertex, and
    // the stored byte count equal to the derived data size. Otherwise what is wrong, for the
    // caller's message.
    const char* GetLayoutFault() const;
    // The components of one channel of every vertex as floats, components per vertex as asked:
    // normalized formats give their normalized value, integer formats their value, missing
    // components 0. Only for a sound layout and a present channel.
    void ReadChannelFloats(int channel, int components, float* out) const;

    // Converts the channels of the mask for count vertices into dest's layout and bytes.
    void ConvertTo(uint32_t vertexCount, uint32_t channelMask, VertexData& dest) const;
    // The same into a caller's buffer laid out as destDescription (InitSingleChannel).
    static void ExtractChannel(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, const VertexData& destDescription,
                               void* destBuffer);

    // Frees the bytes; the layout stays valid.
    void Deallocate();
    void Swap(VertexData& other);
    // Byte-swaps the float and half components (data of the other byte order); others stay.
    void SwapEndianness();

private:
    void Allocate();
    void CopyOrConvertFrom(const VertexData& source);
    void UpdateBatchableLayout();

    VertexChannelsInfo m_Channels;
    StreamInfo m_Streams[4];
    uint32_t m_VertexSize = 0;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    size_t m_DataSize = 0;
    bool m_BatchableLayout = true;
    MemLabelId m_OwnerLabel;
    uint8_t* m_Data = nullptr;
    // How many bytes the data held when it was read or laid out; a read refuses a count that is
    // not the derived size.
    size_t m_StoredByteCount = 0;
};

// For the channels of the mask, in channel order, the running sum of component size x dimension
// from the format table; each present channel's starting offset goes to offsets when given. 0 for
// an empty or negative mask.
uint32_t CalculateVertexSize(int32_t channelMask, const ChannelFormat* formats, uint32_t* offsets = nullptr);
// One interleaved stream: every channel of the mask gets stream 0, the running offset and its
// format table entry; a channel only in the alias mask copies the record of the last channel
// filled before it; others are left. Returns the stride.
uint32_t BuildVertexChannelsInfo(VertexChannelsInfo& out, const ChannelFormat* formats, uint32_t channelMask, uint32_t aliasMask);
// The same, with channels of the default mask that the channel mask lacks taking their format and
// dimension from the default table.
uint32_t BuildVertexChannelsInfoWithDefaults(VertexChannelsInfo& out, const ChannelFormat* formats, uint32_t channelMask, uint32_t defaultMask,
                                             uint32_t aliasMask);

// The vertex layout of a dynamic batch in stream 0, as the batch transform writes it: position (3
// floats), normal and tangent (3 and 4 floats) when batched or generated for missing ones, a
// colour (4 colour bytes) written for a missing one, the batched colour and texture-coordinate
// channels in channel order with their source formats (sourceFormats, a mesh's
// GetChannelFormats), and texture coordinate 0 as 2 floats after them when it is missing.
// batchedChannels are the channels the batch copies, missingChannels those among normal, tangent,
// colour and texture coordinate 0 it fills in. Returns the vertex stride.
uint32_t BuildBatchVertexLayout(VertexChannelsInfo& out, const ChannelFormat* sourceFormats, uint32_t batchedChannels, uint32_t missingChannels);
