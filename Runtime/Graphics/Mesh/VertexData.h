#pragma once
// The per-vertex attributes of one piece of geometry as one block of bytes: up to fourteen shader
// channels, each with its own component format and dimension, interleaved inside up to four
// streams. The channel records say where each channel lives; the streams (masks, strides, offsets)
// and the data size always follow from them by the layout rules, so a stored block that does not
// have exactly the derived size is refused rather than read past. A plain value: one thread at a
// time.
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

enum ShaderChannel
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelTangent = 2,
    kShaderChannelColor = 3,
    kShaderChannelTexCoord0 = 4,
    kShaderChannelBlendWeight = 12,
    kShaderChannelBlendIndices = 13,
    kShaderChannelCount = 14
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

// Where one channel lives. The low four bits of the dimension byte are the component count (0: the
// channel is absent); the upper bits are carried along as they were read.
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetDimension() const { return dimension & 0xF; }
    bool IsPresent() const { return GetDimension() != 0; }
};

struct StreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

class VertexData
{
public:
    VertexData() = default;

    static const char* GetTypeString() { return "VertexData"; }
    // Reading keeps the stored channel records and derives the streams from them; the bytes are
    // kept only when their count is the derived data size (see GetLayoutFault).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    uint32_t GetVertexCount() const { return m_VertexCount; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    bool HasChannel(int channel) const { return m_Channels[channel].IsPresent(); }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    // Derived from the channels; the bytes hold exactly this many once the layout is sound.
    uint64_t GetDataSize() const { return m_DataSize; }
    size_t GetStoredByteCount() const { return m_StoredByteCount; }
    const uint8_t* GetData() const { return m_Data.empty() ? nullptr : m_Data.data(); }

    // Lays the given (channel, format, dimension) entries out interleaved in stream 0, in channel
    // order, for count vertices, and allocates their zeroed bytes; other channels are absent.
    struct ChannelFormat
    {
        int channel;
        int format;
        int dimension;
    };
    void InitInterleaved(uint32_t vertexCount, const ChannelFormat* channels, size_t channelCount);
    // The address of channel c of vertex v (only for a sound layout and a present channel).
    uint8_t* GetChannelPointer(int channel, uint32_t vertex);

    // Null when the channel records describe a layout the bytes fit: every present channel of a
    // known format, at most four components, in a stream 0-3 and inside its stream's vertex, each
    // stride at most 255 bytes, and the stored byte count equal to the derived data size. Otherwise
    // what is wrong, for the caller's message.
    const char* GetLayoutFault() const;
    // The components of one channel of every vertex as floats, components per vertex as asked:
    // normalized formats give their normalized value, integer formats their value, missing
    // components 0. Only for a sound layout and a present channel.
    void ReadChannelFloats(int channel, int components, float* out) const;
    // Byte-swaps the float and half components (data of the other byte order); others stay.
    void SwapEndianness();
    void Clear();

private:
    void UpdateStreams();

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[4];
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint64_t m_DataSize = 0;
    // How many bytes the data held when it was read or laid out; the block has 16 spare bytes.
    size_t m_StoredByteCount = 0;
    dynamic_array<uint8_t> m_Data{kMemVertexData};
};
