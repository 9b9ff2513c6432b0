#pragma once
#include <cstdint>
#include <cstring>

// Where one shader channel lives inside a vertex layout: its stream (0-3), its byte offset inside
// one vertex of that stream, its vertex format and, in the low bits of the fourth byte, its
// dimension (0: the channel is absent, and then the whole record is zero). The upper bits of the
// dimension byte are kept as they were read and never written out.
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The stored 4-bit field; a sound layout never holds more than 4.
    int GetDimension() const { return dimension & 0xF; }
    bool IsPresent() const { return GetDimension() != 0; }
    // Writes the dimension field and leaves the upper bits of its byte as they are.
    void SetDimension(int value) { dimension = uint8_t((dimension & 0xF0) | (value & 0xF)); }
};
static_assert(sizeof(ChannelInfo) == 4, "a channel record is 4 bytes");

// A vertex layout as the devices key their declarations by: the 14 channel records in channel
// order. Compared byte-wise and ordered by its seven 64-bit words from the last to the first, so it
// is built zero-filled. Plain data, any thread.
struct VertexChannelsInfo
{
    static constexpr int kChannelCount = 14;
    using Channel = ChannelInfo;

    Channel channels[kChannelCount];

    VertexChannelsInfo() : channels() {}
    // The 3 bits of the dimension the declarations read.
    int GetDimension(int channel) const { return channels[channel].dimension & 7; }
    // A bit per channel whose dimension is not 0.
    uint32_t GetChannelMask() const;

    bool operator==(const VertexChannelsInfo& other) const { return memcmp(channels, other.channels, sizeof(channels)) == 0; }
    bool operator!=(const VertexChannelsInfo& other) const { return !(*this == other); }
    bool operator<(const VertexChannelsInfo& other) const
    {
        uint64_t a[7], b[7];
        memcpy(a, channels, sizeof(a));
        memcpy(b, other.channels, sizeof(b));
        for (int i = 6; i >= 0; --i)
            if (a[i] != b[i])
                return a[i] < b[i];
        return false;
    }
};
static_assert(sizeof(VertexChannelsInfo) == 56, "a layout is 14 channels of 4 bytes");
