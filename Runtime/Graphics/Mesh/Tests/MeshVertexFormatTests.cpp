// Mesh vertex formats: one shared format per layout, the declaration keys and the channels they
// stand for, the declaration layouts with borrowed texture sets, the default-values stream and a
// second format's streams, whether a draw needs the default stream, and the predeclared formats.
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Graphics/Mesh/PredeclaredVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Bit n stands for channel n, so UV0 (0x10) is channel 4 and UV5 (0x200) is channel 9. The tests
// write groups as plain hex: 0xE is normal, tangent and colour together, 0xFF0 the eight texture
// sets, and 0x3000 the two blend channels 12 and 13.
constexpr uint32_t kMaskPos = 0x1, kMaskNormal = 0x2, kMaskTangent = 0x4, kMaskColor = 0x8, kMaskUV0 = 0x10, kMaskUV1 = 0x20, kMaskUV2 = 0x40, kMaskUV5 = 0x200;

// A layout of float channels in the given streams, each stream packed in channel order.
VertexChannelsInfo Layout(std::initializer_list<std::pair<int, int>> channelStreams)
{
    VertexChannelsInfo layout;
    // One running byte offset per stream, so a stream number passed in must be 0 to 3.
    uint8_t offsets[4] = {};
    for (const auto& [channel, stream] : channelStreams)
    {
        const ChannelFormat format = kDefaultChannelFormats[channel];
        // Offsets follow the order of the list: a channel starts where the previous one listed for
        // the same stream ended. Channels not listed keep their default record and count as
        // absent.
        layout.channels[channel] = ChannelInfo{uint8_t(stream), offsets[stream], format.format, format.dimension};
        offsets[stream] = uint8_t(offsets[stream] + GetVertexFormatSize(format.format) * format.dimension);
    }
    return layout;
}

// Compares raw bytes, so a difference in stream, offset, format or dimension is caught. This
// relies on ChannelInfo having no padding, whose bytes could differ between equal records.
bool SameRecord(const ChannelInfo& a, const ChannelInfo& b)
{
    return memcmp(&a, &b, sizeof(ChannelInfo)) == 0;
}

TEST(MeshVertexFormat, OneFormatPerLayoutWithItsChannelsAndStreams)
{
    const VertexChannelsInfo twoStreams = Layout({{0, 0}, {1, 0}, {4, 1}});
    MeshVertexFormat* a = MeshVertexFormatManager::GetMeshVertexFormat(twoStreams);
    // Built from a second, separate layout object, so equal pointers show that formats are looked
    // up by the layout's content and not by its address.
    MeshVertexFormat* b = MeshVertexFormatManager::GetMeshVertexFormat(Layout({{0, 0}, {1, 0}, {4, 1}}));
    MeshVertexFormat* other = MeshVertexFormatManager::GetMeshVertexFormat(Layout({{0, 0}, {4, 1}}));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    EXPECT_EQ(a->GetLayout(), twoStreams);
    EXPECT_EQ(a->GetAvailableChannels(), kMaskPos | kMaskNormal | kMaskUV0);
    EXPECT_EQ(a->GetStreamCount(), 2);
    // With a mask, only streams that hold a named channel count. Position and normal share stream
    // 0, giving 1; on the next line UV0 adds stream 1, while colour, which the layout lacks, adds
    // nothing.
    EXPECT_EQ(a->GetStreamCount(kMaskPos | kMaskNormal), 1);
    EXPECT_EQ(a->GetStreamCount(kMaskPos | kMaskUV0 | kMaskColor), 2);
    EXPECT_EQ(a->GetStreamCount(kMaskColor), 0);
    EXPECT_EQ(MeshVertexFormat(VertexChannelsInfo()).GetStreamCount(), 0);
}

TEST(MeshVertexFormat, DeclarationKeysAndTheirChannels)
{
    struct Case
    {
        uint32_t requested, available;
        int key;
        uint32_t keyChannels;
    };
    // A key is a sum of parts: 1 for a missing normal, tangent or colour; 2, 4 or 6 for texture
    // sets up to UV1, UV3 or UV7; 8 for requested blend channels. Tangent, UV2 and channel 13 on a
    // position-only mesh give 1 + 4 + 8 = 13. Its channels leave out 0x3000, because that mesh has
    // no blend data.
    const Case cases[] = {
        {kMaskPos | kMaskUV0, kMaskPos | kMaskUV0, 0, kMaskPos | kMaskUV0},
        {kMaskPos | kMaskNormal, kMaskPos, 1, kMaskPos | 0xE},
        {kMaskPos | kMaskColor | kMaskUV1, kMaskPos, 3, kMaskPos | 0xE | 0x30},
        {kMaskPos | kMaskUV2, kMaskPos | kMaskUV0, 4, kMaskPos | 0xF0},
        {kMaskPos | kMaskUV5 | kMaskUV0, kMaskPos | kMaskUV0, 6, kMaskPos | 0xFF0},
        {kMaskPos | 0x1000, kMaskPos | 0x3000, 8, kMaskPos | 0x3000},
        {kMaskPos | kMaskTangent | kMaskUV2 | 0x2000, kMaskPos, 13, kMaskPos | 0xE | 0xF0},
        {kMaskPos, kMaskPos | 0x3000, 0, kMaskPos}, // blend channels the request does not name are left out
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.requested << " of " << c.available);
        EXPECT_EQ(MeshVertexFormat::GetDeclarationKey(c.requested, c.available), c.key);
        VertexChannelsInfo layout;
        // Only presence matters to the key's channels, so every available channel gets dimension 1
        // and otherwise zero fields; a dimension of 0 would mean the channel is absent.
        for (int ch = 0; ch < kShaderChannelCount; ++ch)
            if ((c.available & (1u << ch)) != 0)
                layout.channels[ch] = ChannelInfo{0, 0, 0, 1};
        EXPECT_EQ(MeshVertexFormat(layout).GetChannelsForKey(c.key), c.keyChannels);
        // The key's channels cover the request, but for blend channels the mesh lacks.
        EXPECT_EQ(MeshVertexFormat(layout).GetChannelsForKey(c.key) & c.requested, c.requested & (c.available | ~0x3000u));
    }
}

TEST(MeshVertexFormat, DeclarationLayoutsBorrowTexCoordsAndReadDefaultsFromTheNextStream)
{
    // Position and UV1 in stream 0, normal in stream 1.
    const MeshVertexFormat format(Layout({{0, 0}, {5, 0}, {1, 1}}));
    // The format owns streams 0 and 1, so default values are expected from stream 2.
    const VertexChannelsInfo& own = format.GetLayout();
    const VertexChannelsInfo layout = format.BuildDeclarationLayout(kMaskPos | kMaskNormal | kMaskColor | kMaskUV0 | kMaskUV1 | kMaskUV2 | 0x1000, nullptr);
    EXPECT_TRUE(SameRecord(layout.channels[0], own.channels[0]));
    EXPECT_TRUE(SameRecord(layout.channels[1], own.channels[1]));
    EXPECT_TRUE(SameRecord(layout.channels[5], own.channels[5]));
    // UV0 has no earlier set: defaults. UV2 borrows UV1.
    EXPECT_TRUE(SameRecord(layout.channels[4], ChannelInfo{2, 12, kVertexFormatColor, 4}));
    EXPECT_TRUE(SameRecord(layout.channels[6], own.channels[5]));
    // The default stream has fixed four-byte entries: tangent at 4, colour at 8, and 12 for both a
    // texture set with nothing to borrow and blend channel 12.
    EXPECT_TRUE(SameRecord(layout.channels[3], ChannelInfo{2, 8, kVertexFormatColor, 4}));
    EXPECT_TRUE(SameRecord(layout.channels[12], ChannelInfo{2, 12, kVertexFormatColor, 4}));
    // Each requested channel gets a record, and no channel outside the request does.
    EXPECT_EQ(layout.GetChannelMask(), kMaskPos | kMaskNormal | kMaskColor | kMaskUV0 | kMaskUV1 | kMaskUV2 | 0x1000);
    // A borrowed set need not be requested itself.
    const VertexChannelsInfo borrowed = format.BuildDeclarationLayout(kMaskPos | kMaskUV2, nullptr);
    EXPECT_TRUE(SameRecord(borrowed.channels[6], own.channels[5]));
    // UV2 carries UV1's record, yet UV1 itself stays out of the mask because it was not requested.
    EXPECT_EQ(borrowed.GetChannelMask(), kMaskPos | kMaskUV2);
    // The default stream is still 2 although no owned stream is read: without a second format its
    // number follows all the format's streams, not only those in use.
    EXPECT_TRUE(SameRecord(format.BuildDeclarationLayout(kMaskTangent, nullptr).channels[2], ChannelInfo{2, 4, kVertexFormatColor, 4}));
}

TEST(MeshVertexFormat, SecondFormatStreamsFollowTheFirstAndNeverPassTheFourth)
{
    // Must exist before the first layout is built, since the message count at the end covers the
    // whole test.
    LogCapture log;
    const MeshVertexFormat mesh(Layout({{0, 0}, {1, 1}}));
    const MeshVertexFormat additional(Layout({{3, 0}, {5, 1}}));
    // The mesh's two streams push the second format's streams 0 and 1 to 2 and 3. That fills all
    // four, so the tangent, which neither format has, finds no stream for its default.
    const VertexChannelsInfo layout = mesh.BuildDeclarationLayout(kMaskPos | kMaskNormal | kMaskColor | kMaskUV1 | kMaskTangent, &additional);
    EXPECT_TRUE(SameRecord(layout.channels[3], (ChannelInfo{2, 0, kVertexFormatColor, 4})));
    EXPECT_TRUE(SameRecord(layout.channels[5], (ChannelInfo{3, 0, kVertexFormatFloat, 2})));
    EXPECT_EQ(layout.GetDimension(kShaderChannelTangent), 0) << "a fifth stream for the defaults does not exist";

    const MeshVertexFormat previous(PreviousPositionVertexFormat.GetLayout());
    // The shift counts only the mesh streams this request reads. Position needs stream 0 alone, so
    // channel 8 lands in stream 1 even though the mesh owns two streams.
    const VertexChannelsInfo motion = mesh.BuildDeclarationLayout(kMaskPos | 0x100, &previous);
    EXPECT_TRUE(SameRecord(motion.channels[8], (ChannelInfo{1, 0, kVertexFormatFloat, 3})));

    // Shifted past the fourth stream: dropped, and a missing channel with no stream left is logged
    // once per format.
    const MeshVertexFormat fourStreams(Layout({{0, 0}, {1, 1}, {4, 2}, {5, 3}}));
    for (int i = 0; i < 2; ++i)
    {
        const VertexChannelsInfo full = fourStreams.BuildDeclarationLayout(kMaskPos | kMaskNormal | kMaskColor | kMaskUV0 | kMaskUV1 | kMaskTangent, &additional);
        EXPECT_EQ(full.GetDimension(kShaderChannelColor), 0);
        EXPECT_EQ(full.GetDimension(kShaderChannelTangent), 0);
        // Both formats have UV1. The mesh's own record wins and stays in stream 3; the second
        // format's would have been shifted to 5.
        EXPECT_EQ(full.channels[5].stream, 3);
    }
    // One line comes from `mesh`, for its tangent, and one from `fourStreams`, whose second pass
    // through the loop adds none.
    EXPECT_EQ(CountOccurrences(log.Text(), "\n"), 2) << log.Text();
    EXPECT_NE(log.Text().find("four vertex streams"), std::string::npos);
}

// A device whose declarations are real objects, so cached pointers can be told apart.
class DeclaringDevice : public RecordingGfxDevice
{
public:
    // Makes a new object on every call and never reuses one, so a repeated pointer can only come
    // from the format's own cache. `layouts` grows by one per call and so counts the builds.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        layouts.push_back(channels);
        made.push_back(std::make_unique<VertexDeclaration>(channels));
        // The pointer stays valid as `made` grows, because the vector moves the unique_ptr and not
        // the declaration it owns.
        return made.back().get();
    }
    std::vector<VertexChannelsInfo> layouts;
    std::vector<std::unique_ptr<VertexDeclaration>> made;
};

TEST(MeshVertexFormat, DeclarationsAreCachedByKeyUnlessASecondFormatTakesPart)
{
    // Declared before the format, so the format and the pointers it caches are destroyed before
    // the declarations.
    DeclaringDevice device;
    MeshVertexFormat format(Layout({{0, 0}, {4, 0}}));
    VertexDeclaration* plain = format.GetVertexDeclaration(device, kMaskPos | kMaskUV0);
    EXPECT_EQ(format.GetVertexDeclaration(device, kMaskPos), plain) << "the same key";
    VertexDeclaration* withNormal = format.GetVertexDeclaration(device, kMaskPos | kMaskNormal);
    EXPECT_NE(withNormal, plain);
    // Colour is missing just as normal was, so both requests have key 1 and share one declaration.
    EXPECT_EQ(format.GetVertexDeclaration(device, kMaskPos | kMaskColor | kMaskUV0), withNormal);
    ASSERT_EQ(device.layouts.size(), 2u);
    // A cached declaration is built for all the key's channels, not just the request that came
    // first; otherwise the colour request above would get one without colour.
    EXPECT_EQ(device.layouts[1].GetChannelMask(), kMaskPos | 0xE | kMaskUV0);

    const MeshVertexFormat second(Layout({{3, 0}}));
    // Key 1 is already cached, but a second format forces a new build. Its layout holds exactly
    // the requested channels and is not widened to the key's.
    format.GetVertexDeclaration(device, kMaskPos | kMaskColor, &second);
    ASSERT_EQ(device.layouts.size(), 3u);
    EXPECT_EQ(device.layouts[2].GetChannelMask(), kMaskPos | kMaskColor);
    EXPECT_EQ(device.layouts[2].channels[3].stream, 1);
}

TEST(MeshVertexFormat, DefaultStreamNeedsAndChannels)
{
    struct Case
    {
        uint32_t requested, available;
        bool needs;
        uint32_t defaults;
    };
    // The two results answer different questions. The mask names UV0 whenever some texture set is
    // requested and set 0 is absent, even if borrowing makes the stream unnecessary, as in the
    // last row. A nonzero mask therefore does not mean the stream is needed.
    const Case cases[] = {
        {kMaskPos | kMaskUV0, kMaskPos | kMaskUV0, false, 0},
        {kMaskPos | kMaskColor, kMaskPos, true, kMaskColor},
        {kMaskPos | kMaskNormal | kMaskTangent | kMaskUV0, kMaskPos | kMaskUV0, true, kMaskNormal | kMaskTangent},
        {kMaskPos | 0x1000, kMaskPos, false, 0},         // no texture set and no normal, tangent or colour missing
        {kMaskPos | kMaskUV1, kMaskPos | kMaskUV0, false, 0},    // UV1 borrows UV0
        {kMaskPos | kMaskUV0, kMaskPos, true, kMaskUV0},         // no set at all
        {kMaskPos | kMaskUV0, kMaskPos | kMaskUV1, true, kMaskUV0},  // the missing set is below the lowest present
        {kMaskPos | kMaskUV2, kMaskPos | kMaskUV1, false, kMaskUV0}, // UV2 borrows UV1; set 0 is absent all the same
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.requested << " of " << c.available);
        EXPECT_EQ(NeedsDefaultChannelStream(c.requested, c.available), c.needs);
        EXPECT_EQ(GetDefaultStreamChannels(c.requested, c.available), c.defaults);
    }
}

// Defined at namespace scope, so it is constructed before the tests run; ResolveAll and ClearAll
// reach it without being handed it.
PredeclaredVertexFormat s_TestPredeclared(kMaskPos | kMaskNormal | kMaskColor | kMaskUV0);

TEST(PredeclaredVertexFormat, ResolvedToSharedFormatsAndCleared)
{
    // Starts from a known state, whatever resolved the formats earlier in the process.
    PredeclaredVertexFormat::ClearAll();
    EXPECT_EQ(s_TestPredeclared.GetFormat(), nullptr);
    EXPECT_EQ(PreviousPositionVertexFormat.GetFormat(), nullptr);
    PredeclaredVertexFormat::ResolveAll();
    ASSERT_NE(s_TestPredeclared.GetFormat(), nullptr);
    const VertexChannelsInfo& layout = s_TestPredeclared.GetFormat()->GetLayout();
    EXPECT_EQ(layout.GetChannelMask(), kMaskPos | kMaskNormal | kMaskColor | kMaskUV0);
    // Position and normal take three floats, 12 bytes each, which puts colour at 24; colour takes
    // 4 bytes, which puts UV0 at 28.
    EXPECT_EQ(layout.channels[kShaderChannelColor].offset, 24);
    EXPECT_EQ(layout.channels[kShaderChannelTexCoord0].offset, 28);
    // Resolving goes through the shared formats, so a mesh with the same layout gets this very
    // pointer.
    EXPECT_EQ(s_TestPredeclared.GetFormat(), MeshVertexFormatManager::GetMeshVertexFormat(layout));
    ASSERT_NE(PreviousPositionVertexFormat.GetFormat(), nullptr);
    EXPECT_EQ(PreviousPositionVertexFormat.GetFormat()->GetAvailableChannels(), 0x100u);
    EXPECT_TRUE(SameRecord(PreviousPositionVertexFormat.GetFormat()->GetLayout().channels[8], (ChannelInfo{0, 0, kVertexFormatFloat, 3})));
    PredeclaredVertexFormat::ClearAll();
    EXPECT_EQ(s_TestPredeclared.GetFormat(), nullptr);
}
}
