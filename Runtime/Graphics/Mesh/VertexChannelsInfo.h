#pragma once
#include <cstdint>
#include <cstring>

// A vertex layout as the devices key their declarations by: the mesh's 14 channels of 4 bytes
// (stream, byte offset, vertex format, dimension in the low three bits of the fourth byte; a
// dimension of 0 means the channel is absent). Compared byte-wise, so it is built zero-filled.
// Plain data, any thread.
struct VertexChannelsInfo
{
    static constexpr int kChannelCount = 14;

    struct Channel
    {
        uint8_t stream;
        uint8_t offset;
        uint8_t format;
        uint8_t dimension;
    };

    Channel channels[kChannelCount];

    VertexChannelsInfo() { memset(channels, 0, sizeof(channels)); }
    int GetDimension(int channel) const { return channels[channel].dimension & 7; }
    // A bit per channel whose dimension is not 0.
    uint32_t GetChannelMask() const;

    // The layout of one interleaved stream holding the dynamic-geometry channels of the mask
    // (DynamicVBOChannel: position as 3 floats, colour as 4 bytes, first texture coordinate as 2
    // floats, in that order), and that stream's stride.
    static VertexChannelsInfo FromDynamicChannels(uint32_t mask, uint32_t* stride = nullptr);

    bool operator==(const VertexChannelsInfo& other) const { return memcmp(channels, other.channels, sizeof(channels)) == 0; }
    bool operator!=(const VertexChannelsInfo& other) const { return !(*this == other); }
    bool operator<(const VertexChannelsInfo& other) const { return memcmp(channels, other.channels, sizeof(channels)) < 0; }
};
static_assert(sizeof(VertexChannelsInfo) == 56, "a layout is 14 channels of 4 bytes");
