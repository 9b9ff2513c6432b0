// Vertex data layouts: where channels and streams land for a mask and a streams layout, what a
// resize keeps, the copies, the batchable flag, byte swapping, the stored form with its old
// version, and the helpers that describe single interleaved streams.
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Utilities/DynamicArray.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace
{
// Channel masks, one bit per channel index. The tests write the two skin channels, 12 and 13, as
// 0x3000.
constexpr uint32_t kPos = 1u << kShaderChannelVertex;
constexpr uint32_t kNormal = 1u << kShaderChannelNormal;
constexpr uint32_t kTangent = 1u << kShaderChannelTangent;
constexpr uint32_t kColor = 1u << kShaderChannelColor;
constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
constexpr uint32_t kUV1 = 1u << kShaderChannelTexCoord1;

// Streams left out get mask 0 and so hold no channels.
VertexStreamsLayout Streams(uint32_t s0, uint32_t s1 = 0, uint32_t s2 = 0, uint32_t s3 = 0)
{
    return VertexStreamsLayout{{s0, s1, s2, s3}};
}

// Every byte of the data block numbered, so a moved or lost byte shows.
void FillPattern(VertexData& data, uint8_t seed)
{
    // The values wrap at 256, but since 7 is odd, any 256 bytes in a row are all different.
    for (size_t i = 0; i < data.GetDataSize(); ++i)
        data.GetData()[i] = uint8_t(seed + i * 7);
}

// A copy of one channel of one vertex, its length taken from the channel's current format and
// dimension: 12 bytes for three floats. Being a copy, it stays valid after a resize frees or moves
// the block.
std::vector<uint8_t> ChannelBytes(const VertexData& data, int channel, uint32_t vertex)
{
    const ChannelInfo& info = data.GetChannel(channel);
    const uint8_t* at = data.GetChannelPointer(channel, vertex);
    return std::vector<uint8_t>(at, at + GetVertexFormatSize(info.format) * info.GetDimension());
}

// One layout to build with the numbers it must give. Vertex size is the sum of the strides, while
// data size also counts the gaps between streams.
struct LayoutCase
{
    const char* name;
    uint32_t mask;
    VertexStreamsLayout streams;
    uint32_t vertexCount;
    // Per channel of the mask in channel order: (stream, offset).
    std::vector<std::pair<int, int>> places;
    uint32_t strides[4];
    uint32_t streamOffsets[4];
    size_t dataSize;
    uint32_t vertexSize;
};

TEST(VertexDataLayout, ChannelsStreamsAndSizesFollowTheRules)
{
    // Each stream starts at the next multiple of 16. Three positions take 36 bytes, so the colours
    // start at 48 and end at 60. In the skinned case 120 goes up to 128, 168 goes up to 176, and
    // the last 160 bytes end at 336. An empty stream keeps stride and offset 0.
    const LayoutCase cases[] = {
        {"position and UV0 interleaved", kPos | kUV0, kVertexStreamsLayoutSingleStream, 10, {{0, 0}, {0, 12}}, {20, 0, 0, 0}, {0, 0, 0, 0}, 200, 20},
        {"colour in a second stream", kPos | kColor, Streams(kPos, kColor), 3, {{0, 0}, {1, 0}}, {12, 4, 0, 0}, {0, 48, 0, 0}, 60, 16},
        {"skinned streams", kPos | kNormal | kUV0 | 0x3000, Streams(0x7, 0xFF8, 0x3000), 5,
         {{0, 0}, {0, 12}, {1, 0}, {2, 0}, {2, 16}}, {24, 8, 32, 0}, {0, 128, 176, 0}, 336, 64},
        {"a stream skipped", kPos | kColor, Streams(kPos, 0, kColor), 2, {{0, 0}, {2, 0}}, {12, 0, 4, 0}, {0, 0, 32, 0}, 40, 16},
        {"every channel in one stream", kShaderChannelsAll, kVertexStreamsLayoutSingleStream, 1,
         {{0, 0}, {0, 12}, {0, 24}, {0, 40}, {0, 44}, {0, 52}, {0, 60}, {0, 68}, {0, 76}, {0, 84}, {0, 92}, {0, 100}, {0, 108}, {0, 124}},
         {140, 0, 0, 0}, {0, 0, 0, 0}, 140, 140},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        // The second argument adds channels and the third removes them; on an empty object the
        // added mask becomes the whole mask.
        data.Resize(c.vertexCount, c.mask, 0, c.streams, kDefaultChannelFormats);
        EXPECT_EQ(data.GetChannelMask(), c.mask);
        // Counts only channels in the mask, because the expected places have no entry for absent
        // ones.
        size_t next = 0;
        for (int ch = 0; ch < kShaderChannelCount; ++ch)
        {
            const ChannelInfo& info = data.GetChannel(ch);
            if ((c.mask & (1u << ch)) == 0)
            {
                // An absent channel's whole record is zero, not just its dimension.
                EXPECT_EQ(memcmp(&info, "\0\0\0\0", 4), 0) << ch;
                continue;
            }
            // Stops before a case with too few places would be read past its end.
            ASSERT_LT(next, c.places.size());
            EXPECT_EQ(info.stream, c.places[next].first) << ch;
            EXPECT_EQ(info.offset, c.places[next].second) << ch;
            EXPECT_EQ(info.format, kDefaultChannelFormats[ch].format) << ch;
            EXPECT_EQ(info.GetDimension(), kDefaultChannelFormats[ch].dimension) << ch;
            // Both sides must agree: the channel names its stream, and that stream's mask names
            // the channel.
            EXPECT_NE(data.GetStream(info.stream).channelMask & (1u << ch), 0u);
            ++next;
        }
        for (int s = 0; s < 4; ++s)
        {
            EXPECT_EQ(data.GetStream(s).stride, c.strides[s]) << s;
            EXPECT_EQ(data.GetStream(s).offset, c.streamOffsets[s]) << s;
        }
        EXPECT_EQ(data.GetDataSize(), c.dataSize);
        EXPECT_EQ(data.GetVertexSize(), c.vertexSize);
        EXPECT_EQ(data.GetLayoutFault(), nullptr);
        // One block aligned to 32, zero-filled, with 16 readable spare bytes after the data.
        ASSERT_NE(data.GetData(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data.GetData()) % 32, 0u);
        for (size_t i = 0; i < c.dataSize + 16; ++i)
            ASSERT_EQ(data.GetData()[i], 0) << i;
    }
}

TEST(VertexDataLayout, AChannelInNoStreamIsDroppedWithAnError)
{
    LogCapture log;
    VertexData data;
    // Colour is asked for, but no stream lists it.
    data.Resize(4, kPos | kColor | kUV0, 0, Streams(kPos | kUV0), kDefaultChannelFormats);
    // Comparing the whole text also proves that the error is logged once and nothing else is.
    EXPECT_EQ(log.Text(), "Channel missing from vertex stream layout\n");
    EXPECT_EQ(data.GetChannelMask(), kPos | kUV0);
    EXPECT_FALSE(data.HasChannel(kShaderChannelColor));
    // UV0 directly follows the 12 position bytes, so the dropped colour leaves no hole: 4 vertices
    // of 20 bytes make 80.
    EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord0).offset, 12);
    EXPECT_EQ(data.GetDataSize(), 80u);
}

TEST(VertexDataLayout, ResizeToZeroFreesTheBytesAndKeepsTheChannels)
{
    VertexData data;
    data.Resize(8, kPos | kNormal, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    ASSERT_NE(data.GetData(), nullptr);
    // The added channel still counts when there are no vertices: position, normal and UV0 give a
    // stride of 12 + 12 + 8 = 32, ready for a later resize.
    data.Resize(0, kUV0, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    EXPECT_EQ(data.GetData(), nullptr);
    EXPECT_EQ(data.GetVertexCount(), 0u);
    EXPECT_EQ(data.GetChannelMask(), kPos | kNormal | kUV0);
    EXPECT_EQ(data.GetStream(0).stride, 32u);
    EXPECT_EQ(data.GetDataSize(), 0u);
}

TEST(VertexDataLayout, GrowingAndShrinkingKeepsTheVerticesBothHave)
{
    struct Case
    {
        const char* name;
        uint32_t mask;
        VertexStreamsLayout streams;
    };
    // With several streams a new vertex count moves the later ones, so old bytes can't be kept by
    // copying the block as a whole. From 5 to 9 vertices the second stream of the two stream case
    // goes from 128 to 224.
    const Case cases[] = {
        {"one stream", kPos | kNormal | kUV0, kVertexStreamsLayoutSingleStream},
        {"two streams", kPos | kNormal | kUV0, Streams(kPos | kNormal, kUV0)},
        {"three streams", kPos | kColor | kUV0, Streams(kPos, kColor, kUV0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        data.Resize(5, c.mask, 0, c.streams, kDefaultChannelFormats);
        FillPattern(data, 3);
        // Filled vertex by vertex, so the first entries belong to the first vertices and a plain
        // running index still fits after shrinking.
        std::vector<std::vector<uint8_t>> before;
        for (uint32_t v = 0; v < 5; ++v)
            for (int ch = 0; ch < kShaderChannelCount; ++ch)
                if (data.HasChannel(ch))
                    before.push_back(ChannelBytes(data, ch, v));

        // Adding and removing nothing keeps the channels, and passing the current streams layout
        // back keeps them in their streams.
        data.Resize(9, 0, 0, data.GetStreamsLayout(), kDefaultChannelFormats);
        ASSERT_EQ(data.GetVertexCount(), 9u);
        size_t i = 0;
        for (uint32_t v = 0; v < 5; ++v)
            for (int ch = 0; ch < kShaderChannelCount; ++ch)
                if (data.HasChannel(ch))
                {
                    EXPECT_EQ(ChannelBytes(data, ch, v), before[i++]) << "vertex " << v << " channel " << ch;
                }
        // Vertices that did not exist before must be zero and not hold leftover memory.
        for (uint32_t v = 5; v < 9; ++v)
            for (int ch = 0; ch < kShaderChannelCount; ++ch)
                if (data.HasChannel(ch))
                {
                    EXPECT_EQ(ChannelBytes(data, ch, v), std::vector<uint8_t>(ChannelBytes(data, ch, v).size(), 0));
                }

        // Shrinks from 9 vertices to 2, which still have to match the bytes noted before the
        // growth.
        data.Resize(2, 0, 0, data.GetStreamsLayout(), kDefaultChannelFormats);
        i = 0;
        for (uint32_t v = 0; v < 2; ++v)
            for (int ch = 0; ch < kShaderChannelCount; ++ch)
                if (data.HasChannel(ch))
                {
                    EXPECT_EQ(ChannelBytes(data, ch, v), before[i++]);
                }
        EXPECT_EQ(data.GetLayoutFault(), nullptr);
    }
}

TEST(VertexDataLayout, AddingAndRemovingChannelsKeepsTheOthers)
{
    VertexData data;
    data.Resize(4, kPos | kUV0, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    FillPattern(data, 11);
    // The last vertex moves furthest when the stride changes, so it is the one to watch.
    const std::vector<uint8_t> position = ChannelBytes(data, kShaderChannelVertex, 3);
    const std::vector<uint8_t> uv = ChannelBytes(data, kShaderChannelTexCoord0, 3);

    // Normal goes to 12 and colour to 24, which pushes UV0 from 12 to 28. The old values move
    // along, and the new channels start as zero.
    data.Resize(4, kNormal | kColor, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord0).offset, 28); // re-placed after the new channels
    EXPECT_EQ(ChannelBytes(data, kShaderChannelVertex, 3), position);
    EXPECT_EQ(ChannelBytes(data, kShaderChannelTexCoord0, 3), uv);
    EXPECT_EQ(ChannelBytes(data, kShaderChannelNormal, 3), std::vector<uint8_t>(12, 0));
    EXPECT_EQ(ChannelBytes(data, kShaderChannelColor, 3), std::vector<uint8_t>(4, 0));

    // Removing position and colour leaves the normal first and UV0 behind it, closed up without
    // holes.
    data.Resize(4, 0, kPos | kColor, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    EXPECT_EQ(data.GetChannelMask(), kNormal | kUV0);
    EXPECT_EQ(data.GetChannel(kShaderChannelNormal).offset, 0);
    EXPECT_EQ(ChannelBytes(data, kShaderChannelTexCoord0, 3), uv);
}

TEST(VertexDataLayout, ForcedChannelsChangeFormatByConversion)
{
    VertexData data;
    data.Resize(2, kPos | kColor, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    // These values have exact half float forms, so the conversion can be checked bit by bit.
    const float positions[2][3] = {{1, 2, 3}, {-0.5f, 0.25f, 8}};
    for (uint32_t v = 0; v < 2; ++v)
        memcpy(data.GetChannelPointer(kShaderChannelVertex, v), positions[v], 12);
    ChannelFormat formats[kShaderChannelCount];
    // Starts from the formats in use, so only the position's format differs in the call below.
    data.GetChannelFormats(formats);
    formats[kShaderChannelVertex] = {kVertexFormatFloat16, 4};
    // Position is already there; naming it in the added mask is what makes its new format take
    // effect. Four halves are 8 bytes, so the stride with colour is 12 again.
    data.Resize(2, kPos, 0, data.GetStreamsLayout(), formats);
    EXPECT_EQ(data.GetStream(0).stride, 12u);
    // The halves for 1, 2, 3 and -0.5, 0.25, 8. The fourth component, which the floats did not
    // have, is filled with 1 (0x3C00).
    const uint16_t expected[2][4] = {{0x3C00, 0x4000, 0x4200, 0x3C00}, {0xB800, 0x3400, 0x4800, 0x3C00}};
    for (uint32_t v = 0; v < 2; ++v)
        EXPECT_EQ(memcmp(data.GetChannelPointer(kShaderChannelVertex, v), expected[v], 8), 0) << v;
}

TEST(VertexDataLayout, BatchableLayoutIsFloatGeometryFirstThenWordsOfOthers)
{
    struct Case
    {
        const char* name;
        uint32_t mask;
        VertexStreamsLayout streams;
        // Only the formats that differ from the defaults.
        std::vector<std::pair<int, ChannelFormat>> formats;
        bool batchable;
    };
    // Each false row breaks one rule: position must be three full floats, all channels must share
    // a stream, and the other channels must fill whole words. Two colour bytes do not, but two
    // halves per UV are 4 bytes and pass. A layout with no channels counts as batchable.
    const Case cases[] = {
        {"position, normal, UV0", kPos | kNormal | kUV0, kVertexStreamsLayoutSingleStream, {}, true},
        {"empty", 0, kVertexStreamsLayoutSingleStream, {}, true},
        {"position of two floats", kPos | kUV0, kVertexStreamsLayoutSingleStream, {{kShaderChannelVertex, {kVertexFormatFloat, 2}}}, false},
        {"position as halves", kPos | kUV0, kVertexStreamsLayoutSingleStream, {{kShaderChannelVertex, {kVertexFormatFloat16, 4}}}, false},
        {"UV0 in a second stream", kPos | kUV0, Streams(kPos, kUV0), {}, false},
        {"two bytes of others", kPos | kColor, kVertexStreamsLayoutSingleStream, {{kShaderChannelColor, {kVertexFormatColor, 2}}}, false},
        {"half UVs in words", kPos | kUV0 | kUV1, kVertexStreamsLayoutSingleStream,
         {{kShaderChannelTexCoord0, {kVertexFormatFloat16, 2}}, {kShaderChannelTexCoord1, {kVertexFormatFloat16, 2}}}, true},
        {"skin after the others", kPos | kUV0 | 0x3000, kVertexStreamsLayoutSingleStream, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChannelFormat formats[kShaderChannelCount];
        // Refilled for each case, so an override does not carry over to the next one.
        memcpy(formats, kDefaultChannelFormats, sizeof(formats));
        for (const auto& [channel, format] : c.formats)
            formats[channel] = format;
        VertexData data;
        data.Resize(3, c.mask, 0, c.streams, formats);
        EXPECT_EQ(data.IsBatchableLayout(), c.batchable);
    }
}

TEST(VertexDataCopy, CopiesKeepOrConvertTheBytesOfTheirChannels)
{
    VertexData source(kMemTempAlloc);
    // Position and normal take 24 bytes for each of 6 vertices, so the colours start at 144.
    source.Resize(6, kPos | kNormal | kColor, 0, Streams(kPos | kNormal, kColor), kDefaultChannelFormats);
    FillPattern(source, 1);

    // A copy with the full mask keeps the layout, so the two blocks can be compared as a whole.
    const VertexData whole(kMemTempAlloc, source, source.GetChannelMask());
    EXPECT_EQ(whole.GetOwnerLabel().identifier, kMemTempAlloc.identifier);
    ASSERT_EQ(whole.GetDataSize(), source.GetDataSize());
    EXPECT_EQ(memcmp(whole.GetData(), source.GetData(), source.GetDataSize()), 0);

    // Leaving out the normal closes up the first stream but keeps colour in the second. Six
    // positions take 72 bytes, so that stream now starts at 80.
    const VertexData restricted(kMemVertexData, source, kPos | kColor);
    EXPECT_EQ(restricted.GetChannelMask(), kPos | kColor);
    EXPECT_EQ(restricted.GetStream(0).stride, 12u);
    EXPECT_EQ(restricted.GetStream(1).offset, 80u);
    for (uint32_t v = 0; v < 6; ++v)
    {
        EXPECT_EQ(ChannelBytes(restricted, kShaderChannelVertex, v), ChannelBytes(source, kShaderChannelVertex, v));
        EXPECT_EQ(ChannelBytes(restricted, kShaderChannelColor, v), ChannelBytes(source, kShaderChannelColor, v));
    }

    ChannelFormat formats[kShaderChannelCount];
    source.GetChannelFormats(formats);
    // The formats are the source's own, so only the places change: 12 + 12 + 4 = 28 bytes in one
    // stream, and the second is left empty.
    const VertexData single(kMemVertexData, source, source.GetChannelMask(), kVertexStreamsLayoutSingleStream, formats);
    EXPECT_EQ(single.GetStream(0).stride, 28u);
    EXPECT_EQ(single.GetStream(1).stride, 0u);
    for (uint32_t v = 0; v < 6; ++v)
        for (int ch : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelColor})
            EXPECT_EQ(ChannelBytes(single, ch, v), ChannelBytes(source, ch, v));
}

TEST(VertexDataCopy, SwapExchangesEverythingAndDeallocateKeepsTheLayout)
{
    VertexData a(kMemTempAlloc);
    a.Resize(3, kPos, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    // The address is kept to show that a swap hands over the block itself instead of copying the
    // bytes.
    const uint8_t* bytes = a.GetData();
    VertexData b;
    a.Swap(b);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetChannelMask(), 0u);
    // The memory label goes with the block, and the first object now has the label a default made
    // one starts with.
    EXPECT_EQ(a.GetOwnerLabel().identifier, kMemVertexData.identifier);
    EXPECT_EQ(b.GetData(), bytes);
    EXPECT_EQ(b.GetOwnerLabel().identifier, kMemTempAlloc.identifier);
    // Frees the bytes but forgets nothing about them: the size still reads 3 * 12 = 36, unlike
    // after a resize to zero vertices, where it is 0.
    b.Deallocate();
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetChannelMask(), kPos);
    EXPECT_EQ(b.GetDataSize(), 36u);
}

TEST(VertexDataBytes, SwappingEndiannessTurnsFloatsAndHalvesOnly)
{
    ChannelFormat formats[kShaderChannelCount];
    memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    // Two channels of 2 byte components, one of halves and one of integers, show that the format
    // decides the swap and not the component size.
    formats[kShaderChannelTexCoord0] = {kVertexFormatFloat16, 2};
    formats[kShaderChannelTexCoord1] = {kVertexFormatUInt16, 2};
    VertexData data;
    data.Resize(2, kPos | kColor | kUV0 | kUV1, 0, Streams(kPos | kColor, kUV0 | kUV1), formats);
    FillPattern(data, 5);
    // Taken before the swap, which works in place.
    std::vector<uint8_t> before(data.GetData(), data.GetData() + data.GetDataSize());
    data.SwapEndianness();
    for (uint32_t v = 0; v < 2; ++v)
    {
        const std::vector<uint8_t> color = ChannelBytes(data, kShaderChannelColor, v);
        const std::vector<uint8_t> position = ChannelBytes(data, kShaderChannelVertex, v);
        const std::vector<uint8_t> halves = ChannelBytes(data, kShaderChannelTexCoord0, v);
        const std::vector<uint8_t> integers = ChannelBytes(data, kShaderChannelTexCoord1, v);
        // Finds the old byte through the channel's offset in the block, which the swap leaves
        // alone.
        auto original = [&](int channel, size_t k) {
            return before[size_t(data.GetChannelPointer(channel, v) - data.GetData()) + k];
        };
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(color[k], original(kShaderChannelColor, k));
        // Integer components stay as they were, although they are 2 bytes wide.
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(integers[k], original(kShaderChannelTexCoord1, k));
        // Reverses each group of four: byte 5 must equal old byte 4 + 3 - 1 = 6.
        for (size_t k = 0; k < 12; ++k)
            EXPECT_EQ(position[k], original(kShaderChannelVertex, (k / 4) * 4 + 3 - k % 4));
        // The same in pairs: byte 2 must equal old byte 2 + 1 - 0 = 3.
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(halves[k], original(kShaderChannelTexCoord0, (k / 2) * 2 + 1 - k % 2));
    }
}

TEST(VertexDataStoredForm, WrittenDataReadsBackThroughBothReaders)
{
    VertexData source;
    source.Resize(3, kPos | kColor | kUV0, 0, Streams(kPos | kUV0, kColor), kDefaultChannelFormats);
    FillPattern(source, 9);
    // The first stream takes 60 bytes and the second starts at 64, so there are 76 data bytes and
    // 68 + 76 = 144 stored bytes.
    StoredData stored = Store(source);
    // 4 count + 4 channel count + 14 x 4 records + 4 size + the bytes, padded to 4.
    ASSERT_EQ(stored.bytes.size(), 68 + ((source.GetDataSize() + 3) & ~size_t(3)));
    int32_t channelCount;
    memcpy(&channelCount, stored.bytes.data() + 4, 4);
    EXPECT_EQ(channelCount, 14);

    // The binary reader takes the fields in the order they were written; the other goes through
    // the tolerant reading helper. Both must end with the same object.
    for (int reader = 0; reader < 2; ++reader)
    {
        SCOPED_TRACE(reader == 0 ? "binary" : "safe");
        VertexData loaded;
        if (reader == 0)
        {
            // The block handed to the cache is 16 bytes longer than the stream, while the stream's
            // end is given as the real stored size. The buffer has to outlive the transfer,
            // because the cache reads straight from it.
            std::vector<uint8_t> padded(stored.bytes);
            padded.resize(padded.size() + 16);
            uint8_t* block = padded.data();
            MemoryCacherReadBlocks cache(&block, int32_t(stored.bytes.size()), padded.size());
            BinaryReadTransfer transfer;
            transfer.GetCache().Init(cache, 0, stored.bytes.size());
            transfer.Transfer(loaded, "Base");
            transfer.GetCache().End();
        }
        else
            ReadTolerantly(loaded, stored);
        EXPECT_EQ(loaded.GetLayoutFault(), nullptr);
        // Channels and streams are checked besides the bytes, since equal bytes under another
        // layout would mean other vertices.
        EXPECT_EQ(loaded.GetChannels(), source.GetChannels());
        EXPECT_EQ(memcmp(loaded.GetStreams(), source.GetStreams(), sizeof(StreamInfo) * 4), 0);
        ASSERT_EQ(loaded.GetDataSize(), source.GetDataSize());
        EXPECT_EQ(memcmp(loaded.GetData(), source.GetData(), source.GetDataSize()), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(loaded.GetData()) % 32, 0u);
    }
}

TEST(VertexDataStoredForm, UpperDimensionBitsAreKeptInMemoryAndNotWritten)
{
    VertexData source;
    source.Resize(1, kPos, 0, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    StoredData stored = Store(source);
    // The vertex count and the channel count take 8 bytes, and dimension is the fourth byte of the
    // first channel record.
    const size_t positionDimensionAt = 8 + 3;
    ASSERT_EQ(stored.bytes[positionDimensionAt], 3);
    // The lower four bits still say 3, and the upper four are set to a value the size of the
    // channel must ignore.
    stored.bytes[positionDimensionAt] = 0xA3;
    VertexData loaded;
    ReadTolerantly(loaded, stored);
    EXPECT_EQ(loaded.GetChannel(kShaderChannelVertex).GetDimension(), 3);
    EXPECT_EQ(loaded.GetChannel(kShaderChannelVertex).dimension, 0xA3);
    EXPECT_EQ(loaded.GetLayoutFault(), nullptr);
    // Writing masks the upper bits off again, so the stored byte goes back to 3.
    EXPECT_EQ(Store(loaded).bytes[positionDimensionAt], 3);
}

// The version 1 form: the channel list in the old order (tangent last) or only the old mask.
struct OldVertexData
{
    uint32_t vertexCount = 0;
    // Chooses between the two old forms: the mask, written before the vertex count, or the channel
    // list, written after it.
    bool withMask = false;
    uint32_t mask = 0;
    dynamic_array<ChannelInfo> channels{kMemTempAlloc};
    std::vector<uint8_t> bytes;

    // The current type's name, so the stored data is taken for an older version of it.
    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as version 1, which makes the reader convert it.
        transfer.SetVersion(1);
        if (withMask)
            transfer.Transfer(mask, "m_CurrentChannels", 1);
        transfer.Transfer(vertexCount, "m_VertexCount", 1);
        if (!withMask)
        {
            transfer.Transfer(channels, "m_Channels", 1);
            // Closes the channel list, so the data size that follows starts on an aligned
            // position.
            transfer.Align();
        }
        int32_t size = int32_t(bytes.size());
        transfer.TransferTypelessSize(size, "m_DataSize", 1);
        transfer.TransferTypelessBytes(size, bytes.data());
    }
};

TEST(VertexDataStoredForm, VersionOneListIsReorderedAndReinterleaved)
{
    // Old order: position, normal, colour (absent), UV0, UV1 (absent), tangent; tangent bytes last.
    OldVertexData old;
    // Each old vertex is 12 + 12 + 8 + 16 = 48 bytes, so two of them fill the 96 bytes below.
    old.vertexCount = 2;
    old.channels.push_back(ChannelInfo{0, 0, kVertexFormatFloat, 3});
    old.channels.push_back(ChannelInfo{0, 12, kVertexFormatFloat, 3});
    // An empty record keeps the place of an absent channel, because a channel is known only by its
    // position in the list.
    old.channels.push_back(ChannelInfo{});
    old.channels.push_back(ChannelInfo{0, 24, kVertexFormatFloat, 2});
    old.channels.push_back(ChannelInfo{});
    old.channels.push_back(ChannelInfo{0, 32, kVertexFormatFloat, 4});
    old.bytes.resize(96);
    for (size_t i = 0; i < old.bytes.size(); ++i)
        old.bytes[i] = uint8_t(i);
    const StoredData stored = Store(old);

    VertexData loaded;
    ReadTolerantly(loaded, stored);
    EXPECT_EQ(loaded.GetLayoutFault(), nullptr);
    EXPECT_EQ(loaded.GetChannelMask(), kPos | kNormal | kTangent | kUV0);
    // Tangent now comes before UV0: it moves from 32 to 24, and UV0 from 24 to 40.
    EXPECT_EQ(loaded.GetChannel(kShaderChannelTangent).offset, 24);
    EXPECT_EQ(loaded.GetChannel(kShaderChannelTangent).GetDimension(), 4);
    EXPECT_EQ(loaded.GetChannel(kShaderChannelTexCoord0).offset, 40);
    for (uint32_t v = 0; v < 2; ++v)
    {
        // The old offsets apply here, so each channel is compared with the place it came from.
        const uint8_t* vertex = old.bytes.data() + v * 48;
        EXPECT_EQ(ChannelBytes(loaded, kShaderChannelVertex, v), std::vector<uint8_t>(vertex, vertex + 12));
        EXPECT_EQ(ChannelBytes(loaded, kShaderChannelNormal, v), std::vector<uint8_t>(vertex + 12, vertex + 24));
        EXPECT_EQ(ChannelBytes(loaded, kShaderChannelTexCoord0, v), std::vector<uint8_t>(vertex + 24, vertex + 32));
        EXPECT_EQ(ChannelBytes(loaded, kShaderChannelTangent, v), std::vector<uint8_t>(vertex + 32, vertex + 48));
    }
}

TEST(VertexDataStoredForm, VersionOneMaskGivesDefaultChannelsInOldOrder)
{
    OldVertexData old;
    old.withMask = true;
    old.vertexCount = 1;
    // Old bit numbers: colour is bit 2 and tangent bit 5, which are not their places in the
    // current order.
    old.mask = 0x1 | 0x4 | 0x20; // position, colour, tangent
    // With only a mask stored, the reader has to assume the default sizes in the old order:
    // position at 0, colour at 12 and tangent at 16.
    old.bytes.resize(12 + 4 + 16);
    for (size_t i = 0; i < old.bytes.size(); ++i)
        old.bytes[i] = uint8_t(100 + i);
    VertexData loaded;
    ReadTolerantly(loaded, Store(old));
    EXPECT_EQ(loaded.GetLayoutFault(), nullptr);
    EXPECT_EQ(loaded.GetChannelMask(), kPos | kColor | kTangent);
    EXPECT_EQ(loaded.GetChannel(kShaderChannelColor).GetDimension(), 4);
    EXPECT_EQ(ChannelBytes(loaded, kShaderChannelVertex, 0), std::vector<uint8_t>(old.bytes.begin(), old.bytes.begin() + 12));
    EXPECT_EQ(ChannelBytes(loaded, kShaderChannelColor, 0), std::vector<uint8_t>(old.bytes.begin() + 12, old.bytes.begin() + 16));
    EXPECT_EQ(ChannelBytes(loaded, kShaderChannelTangent, 0), std::vector<uint8_t>(old.bytes.begin() + 16, old.bytes.end()));
    // In the current order tangent comes right after position, ahead of colour.
    EXPECT_EQ(loaded.GetChannel(kShaderChannelTangent).offset, 12);
}

TEST(VertexDataHelpers, VertexSizesAndSingleStreamDescriptions)
{
    uint32_t offsets[kShaderChannelCount] = {};
    // 12 + 4 + 8 = 24. The offsets array is optional, as the next two calls show.
    EXPECT_EQ(CalculateVertexSize(int32_t(kPos | kColor | kUV0), kDefaultChannelFormats, offsets), 24u);
    EXPECT_EQ(offsets[kShaderChannelColor], 12u);
    EXPECT_EQ(offsets[kShaderChannelTexCoord0], 16u);
    EXPECT_EQ(CalculateVertexSize(0, kDefaultChannelFormats), 0u);
    // A mask of -1 gives 0, not the size of all channels together.
    EXPECT_EQ(CalculateVertexSize(-1, kDefaultChannelFormats), 0u);

    VertexChannelsInfo info;
    info.channels[kShaderChannelTangent] = ChannelInfo{3, 3, 3, 3}; // neither in the mask nor aliased: left
    // The first mask is laid out for real and the second only borrows: each of its channels copies
    // the record of the nearest laid out channel before it. Normal gets position's record; UV1 and
    // channel 13 get that of UV0. Borrowed channels add nothing to the stride, which is 12 + 8 =
    // 20.
    const uint32_t stride = BuildVertexChannelsInfo(info, kDefaultChannelFormats, kPos | kUV0, kNormal | kUV1 | (1u << 13));
    EXPECT_EQ(stride, 20u);
    EXPECT_EQ(memcmp(&info.channels[kShaderChannelNormal], &info.channels[kShaderChannelVertex], 4), 0);
    EXPECT_EQ(memcmp(&info.channels[kShaderChannelTexCoord1], &info.channels[kShaderChannelTexCoord0], 4), 0);
    EXPECT_EQ(memcmp(&info.channels[kShaderChannelBlendIndices], &info.channels[kShaderChannelTexCoord0], 4), 0);
    EXPECT_EQ(info.channels[kShaderChannelTangent].stream, 3);
    EXPECT_EQ(info.channels[kShaderChannelTexCoord0].offset, 12);

    VertexChannelsInfo early;
    // Position comes before UV0, so there is no earlier record to borrow.
    BuildVertexChannelsInfo(early, kDefaultChannelFormats, kUV0, kPos);
    EXPECT_EQ(early.GetChannelMask(), kUV0); // an alias before any filled channel is all zero

    ChannelFormat formats[kShaderChannelCount] = {};
    formats[kShaderChannelVertex] = {kVertexFormatFloat, 2};
    VertexChannelsInfo defaults;
    // Position uses the given two floats (8 bytes); colour and UV0 are outside the first mask and
    // use the defaults (4 and 8). That puts UV0 at 12 and the stride at 20.
    EXPECT_EQ(BuildVertexChannelsInfoWithDefaults(defaults, formats, kPos, kPos | kColor | kUV0, 0), 20u);
    EXPECT_EQ(defaults.channels[kShaderChannelVertex].dimension, 2);
    EXPECT_EQ(defaults.channels[kShaderChannelColor].format, kVertexFormatColor);
    EXPECT_EQ(defaults.channels[kShaderChannelTexCoord0].offset, 12);
}

TEST(VertexDataHelpers, LayoutsOrderByTheirLastWordFirst)
{
    VertexChannelsInfo a, b;
    // The two layouts differ in their first and last records. The last one is compared first, so b
    // is greater although its first record is zero.
    a.channels[0] = ChannelInfo{0, 0, 0, 3};
    b.channels[13] = ChannelInfo{0, 0, 0, 1};
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // With equal last records the decision falls to the first one, and the order turns round.
    a.channels[13] = b.channels[13];
    EXPECT_TRUE(b < a);
    // A layout is never less than itself, as sorted containers need.
    EXPECT_FALSE(a < a);
}
}

namespace
{
TEST(VertexDataCopy, ExtractingAChannelConvertsIntoAPlainArray)
{
    ChannelFormat formats[kShaderChannelCount];
    memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kShaderChannelVertex] = {kVertexFormatFloat16, 4};
    VertexData data;
    data.Resize(3, kPos | kColor, 0, kVertexStreamsLayoutSingleStream, formats);
    // Besides plain values these hold the largest half (0x7BFF, 65504), negative zero and the
    // smallest half above zero (0x0001).
    const uint16_t halves[3][4] = {{0x3C00, 0x4000, 0xC200, 0x3C00}, {0, 0x3800, 0x7BFF, 0x3C00}, {0x8000, 0x0001, 0x4400, 0}};
    for (uint32_t v = 0; v < 3; ++v)
        memcpy(data.GetChannelPointer(kShaderChannelVertex, v), halves[v], 8);

    VertexData destination;
    // Describes the wanted form, three plain floats per vertex, without owning memory.
    destination.InitSingleChannel(3, kShaderChannelVertex, kDefaultChannelFormats[kShaderChannelVertex]);
    EXPECT_EQ(destination.GetData(), nullptr) << "a description allocates nothing";
    EXPECT_EQ(destination.GetStream(0).stride, 12u);
    EXPECT_EQ(destination.GetDataSize(), 36u);
    EXPECT_EQ(destination.GetChannelMask(), kPos);
    // Nine floats for three vertices and one more as a guard.
    float out[10];
    out[9] = 42;
    // Layout comes from the description, but the values go into the caller's array, which must
    // have room for its 36 bytes. The fourth half of each position is dropped.
    VertexData::ExtractChannel(3, kPos, data, destination, out);
    const float expected[9] = {1, 2, -3, 0, 0.5f, 65504, -0.0f, 5.9604645e-08f, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(out[9], 42) << "nothing past the array";
}
}
