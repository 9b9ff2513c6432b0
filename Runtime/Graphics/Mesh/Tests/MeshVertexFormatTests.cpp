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
constexpr uint32_t kPos = 0x1, kNormal = 0x2, kTangent = 0x4, kColor = 0x8, kUV0 = 0x10, kUV1 = 0x20, kUV2 = 0x40, kUV5 = 0x200;

// A layout of float channels in the given streams, each stream packed in channel order.
VertexChannelsInfo Layout(std::initializer_list<std::pair<int, int>> channelStreams)
{
    VertexChannelsInfo layout;
    uint8_t offsets[4] = {};
    for (const auto& [channel, stream] : channelStreams)
    {
        const ChannelFormat format = kDefaultChannelFormats[channel];
        layout.channels[channel] = ChannelInfo{uint8_t(stream), offsets[stream], format.format, format.dimension};
        offsets[stream] = uint8_t(offsets[stream] + GetVertexFormatSize(format.format) * format.dimension);
    }
    return layout;
}

bool SameRecord(const ChannelInfo& a, const ChannelInfo& b)
{
    return memcmp(&a, &b, sizeof(ChannelInfo)) == 0;
}

TEST(MeshVertexFormat, OneFormatPerLayoutWithItsChannelsAndStreams)
{
    const VertexChannelsInfo twoStreams = Layout({{0, 0}, {1, 0}, {4, 1}});
    MeshVertexFormat* a = MeshVertexFormatManager::GetMeshVertexFormat(twoStreams);
    MeshVertexFormat* b = MeshVertexFormatManager::GetMeshVertexFormat(Layout({{0, 0}, {1, 0}, {4, 1}}));
    MeshVertexFormat* other = MeshVertexFormatManager::GetMeshVertexFormat(Layout({{0, 0}, {4, 1}}));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    EXPECT_EQ(a->GetLayout(), twoStreams);
    EXPECT_EQ(a->GetAvailableChannels(), kPos | kNormal | kUV0);
    EXPECT_EQ(a->GetStreamCount(), 2);
    EXPECT_EQ(a->GetStreamCount(kPos | kNormal), 1);
    EXPECT_EQ(a->GetStreamCount(kPos | kUV0 | kColor), 2);
    EXPECT_EQ(a->GetStreamCount(kColor), 0);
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
    const Case cases[] = {
        {kPos | kUV0, kPos | kUV0, 0, kPos | kUV0},
        {kPos | kNormal, kPos, 1, kPos | 0xE},
        {kPos | kColor | kUV1, kPos, 3, kPos | 0xE | 0x30},
        {kPos | kUV2, kPos | kUV0, 4, kPos | 0xF0},
        {kPos | kUV5 | kUV0, kPos | kUV0, 6, kPos | 0xFF0},
        {kPos | 0x1000, kPos | 0x3000, 8, kPos | 0x3000},
        {kPos | kTangent | kUV2 | 0x2000, kPos, 13, kPos | 0xE | 0xF0},
        {kPos, kPos | 0x3000, 0, kPos}, // blend channels the request does not name are left out
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.requested << " of " << c.available);
        EXPECT_EQ(MeshVertexFormat::GetDeclarationKey(c.requested, c.available), c.key);
        VertexChannelsInfo layout;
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
    const VertexChannelsInfo& own = format.GetLayout();
    const VertexChannelsInfo layout = format.BuildDeclarationLayout(kPos | kNormal | kColor | kUV0 | kUV1 | kUV2 | 0x1000, nullptr);
    EXPECT_TRUE(SameRecord(layout.channels[0], own.channels[0]));
    EXPECT_TRUE(SameRecord(layout.channels[1], own.channels[1]));
    EXPECT_TRUE(SameRecord(layout.channels[5], own.channels[5]));
    // UV0 has no earlier set: defaults. UV2 borrows UV1.
    EXPECT_TRUE(SameRecord(layout.channels[4], ChannelInfo{2, 12, kVertexFormatColor, 4}));
    EXPECT_TRUE(SameRecord(layout.channels[6], own.channels[5]));
    EXPECT_TRUE(SameRecord(layout.channels[3], ChannelInfo{2, 8, kVertexFormatColor, 4}));
    EXPECT_TRUE(SameRecord(layout.channels[12], ChannelInfo{2, 12, kVertexFormatColor, 4}));
    EXPECT_EQ(layout.GetChannelMask(), kPos | kNormal | kColor | kUV0 | kUV1 | kUV2 | 0x1000);
    // A borrowed set need not be requested itself.
    const VertexChannelsInfo borrowed = format.BuildDeclarationLayout(kPos | kUV2, nullptr);
    EXPECT_TRUE(SameRecord(borrowed.channels[6], own.channels[5]));
    EXPECT_EQ(borrowed.GetChannelMask(), kPos | kUV2);
    EXPECT_TRUE(SameRecord(format.BuildDeclarationLayout(kTangent, nullptr).channels[2], ChannelInfo{2, 4, kVertexFormatColor, 4}));
}

TEST(MeshVertexFormat, SecondFormatStreamsFollowTheFirstAndNeverPassTheFourth)
{
    LogCapture log;
    const MeshVertexFormat mesh(Layout({{0, 0}, {1, 1}}));
    const MeshVertexFormat additional(Layout({{3, 0}, {5, 1}}));
    const VertexChannelsInfo layout = mesh.BuildDeclarationLayout(kPos | kNormal | kColor | kUV1 | kTangent, &additional);
    EXPECT_TRUE(SameRecord(layout.channels[3], (ChannelInfo{2, 0, kVertexFormatColor, 4})));
    EXPECT_TRUE(SameRecord(layout.channels[5], (ChannelInfo{3, 0, kVertexFormatFloat, 2})));
    EXPECT_EQ(layout.GetDimension(kShaderChannelTangent), 0) << "a fifth stream for the defaults does not exist";

    const MeshVertexFormat previous(PreviousPositionVertexFormat.GetLayout());
    const VertexChannelsInfo motion = mesh.BuildDeclarationLayout(kPos | 0x100, &previous);
    EXPECT_TRUE(SameRecord(motion.channels[8], (ChannelInfo{1, 0, kVertexFormatFloat, 3})));

    // Shifted past the fourth stream: dropped, and a missing channel with no stream left is logged
    // once per format.
    const MeshVertexFormat fourStreams(Layout({{0, 0}, {1, 1}, {4, 2}, {5, 3}}));
    for (int i = 0; i < 2; ++i)
    {
        const VertexChannelsInfo full = fourStreams.BuildDeclarationLayout(kPos | kNormal | kColor | kUV0 | kUV1 | kTangent, &additional);
        EXPECT_EQ(full.GetDimension(kShaderChannelColor), 0);
        EXPECT_EQ(full.GetDimension(kShaderChannelTangent), 0);
        EXPECT_EQ(full.channels[5].stream, 3);
    }
    EXPECT_EQ(CountOccurrences(log.Text(), "\n"), 2) << log.Text();
    EXPECT_NE(log.Text().find("four vertex streams"), std::string::npos);
}

// A device whose declarations are real objects, so cached pointers can be told apart.
class DeclaringDevice : public RecordingGfxDevice
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        layouts.push_back(channels);
        made.push_back(std::make_unique<VertexDeclaration>(channels));
        return made.back().get();
    }
    std::vector<VertexChannelsInfo> layouts;
    std::vector<std::unique_ptr<VertexDeclaration>> made;
};

TEST(MeshVertexFormat, DeclarationsAreCachedByKeyUnlessASecondFormatTakesPart)
{
    DeclaringDevice device;
    MeshVertexFormat format(Layout({{0, 0}, {4, 0}}));
    VertexDeclaration* plain = format.GetVertexDeclaration(device, kPos | kUV0);
    EXPECT_EQ(format.GetVertexDeclaration(device, kPos), plain) << "the same key";
    VertexDeclaration* withNormal = format.GetVertexDeclaration(device, kPos | kNormal);
    EXPECT_NE(withNormal, plain);
    EXPECT_EQ(format.GetVertexDeclaration(device, kPos | kColor | kUV0), withNormal);
    ASSERT_EQ(device.layouts.size(), 2u);
    EXPECT_EQ(device.layouts[1].GetChannelMask(), kPos | 0xE | kUV0);

    const MeshVertexFormat second(Layout({{3, 0}}));
    format.GetVertexDeclaration(device, kPos | kColor, &second);
    ASSERT_EQ(device.layouts.size(), 3u);
    EXPECT_EQ(device.layouts[2].GetChannelMask(), kPos | kColor);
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
    const Case cases[] = {
        {kPos | kUV0, kPos | kUV0, false, 0},
        {kPos | kColor, kPos, true, kColor},
        {kPos | kNormal | kTangent | kUV0, kPos | kUV0, true, kNormal | kTangent},
        {kPos | 0x1000, kPos, false, 0},         // no texture set and no normal, tangent or colour missing
        {kPos | kUV1, kPos | kUV0, false, 0},    // UV1 borrows UV0
        {kPos | kUV0, kPos, true, kUV0},         // no set at all
        {kPos | kUV0, kPos | kUV1, true, kUV0},  // the missing set is below the lowest present
        {kPos | kUV2, kPos | kUV1, false, kUV0}, // UV2 borrows UV1; set 0 is absent all the same
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.requested << " of " << c.available);
        EXPECT_EQ(NeedsDefaultChannelStream(c.requested, c.available), c.needs);
        EXPECT_EQ(GetDefaultStreamChannels(c.requested, c.available), c.defaults);
    }
}

PredeclaredVertexFormat s_TestPredeclared(kPos | kNormal | kColor | kUV0);

TEST(PredeclaredVertexFormat, ResolvedToSharedFormatsAndCleared)
{
    PredeclaredVertexFormat::ClearAll();
    EXPECT_EQ(s_TestPredeclared.GetFormat(), nullptr);
    EXPECT_EQ(PreviousPositionVertexFormat.GetFormat(), nullptr);
    PredeclaredVertexFormat::ResolveAll();
    ASSERT_NE(s_TestPredeclared.GetFormat(), nullptr);
    const VertexChannelsInfo& layout = s_TestPredeclared.GetFormat()->GetLayout();
    EXPECT_EQ(layout.GetChannelMask(), kPos | kNormal | kColor | kUV0);
    EXPECT_EQ(layout.channels[kShaderChannelColor].offset, 24);
    EXPECT_EQ(layout.channels[kShaderChannelTexCoord0].offset, 28);
    EXPECT_EQ(s_TestPredeclared.GetFormat(), MeshVertexFormatManager::GetMeshVertexFormat(layout));
    ASSERT_NE(PreviousPositionVertexFormat.GetFormat(), nullptr);
    EXPECT_EQ(PreviousPositionVertexFormat.GetFormat()->GetAvailableChannels(), 0x100u);
    EXPECT_TRUE(SameRecord(PreviousPositionVertexFormat.GetFormat()->GetLayout().channels[8], (ChannelInfo{0, 0, kVertexFormatFloat, 3})));
    PredeclaredVertexFormat::ClearAll();
    EXPECT_EQ(s_TestPredeclared.GetFormat(), nullptr);
}
}
