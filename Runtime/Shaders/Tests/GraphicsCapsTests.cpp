#include <gtest/gtest.h>
#include <set>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// A record in which only the listed formats have the usage bit.
GraphicsCaps CapsWithUsage(std::initializer_list<int> formats, int usage)
{
    GraphicsCaps caps;
    for (uint32_t& mask : caps.formatUsage)
        mask = 0;
    for (int format : formats)
        caps.formatUsage[format] = 1u << usage;
    return caps;
}
}

TEST(GraphicsCaps, FallbackSearchWalksTheChainOfTheDescriptions)
{
    struct Case
    {
        std::initializer_list<int> supported;
        int32_t format;
        int32_t expected;
    };
    const Case cases[] = {
        {{97, 8}, 97, 97},   // the format itself first
        {{8}, 97, 8},        // DXT1 falls back to RGBA8
        {{52}, 45, 52},      // R16F -> RGBA16F -> RGBA32F
        {{48, 52}, 45, 48},
        {{8}, 67, 8},        // BGRA4 -> RGBA4 -> RGBA8
        {{}, 45, 0},         // the chain ends at RGBA32F
        {{8}, 37, 0},        // 32-bit integer formats fall back to nothing
        {{8}, 0, 0},
        {{8}, 147, 0},
    };
    for (const Case& c : cases)
    {
        const GraphicsCaps caps = CapsWithUsage(c.supported, 0);
        EXPECT_EQ(caps.FindSupportedFallbackFormat(c.format, 0), c.expected) << c.format;
        EXPECT_EQ(caps.FindSupportedFallbackFormat(c.format, 3), 0) << "no format renders";
    }
}

TEST(GraphicsCaps, OnlyModeOneAcceptsAFallback)
{
    const GraphicsCaps caps = CapsWithUsage({8}, 0);
    EXPECT_FALSE(caps.IsFormatSupported(97, 0));
    EXPECT_TRUE(caps.IsFormatSupported(97, 0, 1));
    EXPECT_FALSE(caps.IsFormatSupported(97, 0, 2));
    EXPECT_TRUE(caps.IsFormatSupported(8, 0, 0));
    EXPECT_FALSE(caps.IsFormatSupported(37, 0, 1));
}

TEST(GraphicsCaps, FormatUsageInitialisationGoesThroughTheFormatTables)
{
    GraphicsCaps caps;
    uint8_t textures[kTextureFormatCount] = {};
    uint8_t renderTextures[kRenderTextureFormatCount] = {};
    textures[4] = 1;        // RGBA32: RGBA8 and its sRGB variant
    renderTextures[20] = 1;  // BGRA32: BGRA8 and its sRGB variant
    caps.InitFormatUsage(0x400, textures, renderTextures);
    EXPECT_EQ(caps.formatUsage[8], 0x513u);
    EXPECT_EQ(caps.formatUsage[4], 0x513u);
    EXPECT_EQ(caps.formatUsage[59], 0x51Au);
    EXPECT_EQ(caps.formatUsage[57], 0x51Au);
    EXPECT_EQ(caps.formatUsage[97], 0x512u);
}

TEST(GraphicsFormat, DescriptionsCarryBlocksComponentsAndFlags)
{
    const GraphicsFormatDesc& rgba8 = GetGraphicsFormatDesc(8);
    EXPECT_EQ(rgba8.blockSize, 4);
    EXPECT_EQ(rgba8.colorComponents, 3);
    EXPECT_EQ(rgba8.alphaComponents, 1);
    EXPECT_EQ(rgba8.fallbackFormat, 0u);
    EXPECT_EQ(GetGraphicsFormatBlockSize(52), 16u);
    EXPECT_EQ(GetGraphicsFormatBlockSize(31), 6u);  // RGB16 UInt
    EXPECT_EQ(GetGraphicsFormatColorComponents(1), 1u);
    EXPECT_TRUE(IsGraphicsFormatDepth(92));
    EXPECT_TRUE(IsGraphicsFormatStencil(92));
    EXPECT_TRUE(IsGraphicsFormatStencil(95));
    EXPECT_FALSE(IsGraphicsFormatDepth(95));
    EXPECT_FALSE(IsGraphicsFormatStencil(93));
    EXPECT_TRUE(IsGraphicsFormatCompressed(97));
    EXPECT_FALSE(IsGraphicsFormatCompressed(141));
    const GraphicsFormatDesc& pvrtc = GetGraphicsFormatDesc(110);
    EXPECT_EQ(pvrtc.blockWidth, 16);
    EXPECT_EQ(pvrtc.blockHeight, 8);
    EXPECT_EQ(GetGraphicsFormatDesc(-1).blockSize, 0) << "outside the table: format 0's description";

    // The usage-7 property marks exactly these formats.
    const std::set<int> marked = {4, 8, 48, 52, 57, 66, 67, 68, 69, 70, 71, 72};
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        EXPECT_EQ((GetGraphicsFormatDesc(format).flags & kGraphicsFormatFlagRenderUsage7) != 0, marked.count(format) != 0) << format;
    // Every compressed format falls back to an uncompressed one.
    for (int format = 96; format <= 140; ++format)
    {
        ASSERT_TRUE(IsGraphicsFormatCompressed(format)) << format;
        EXPECT_FALSE(IsGraphicsFormatCompressed(int32_t(GetGraphicsFormatDesc(format).fallbackFormat))) << format;
        EXPECT_NE(GetGraphicsFormatDesc(format).fallbackFormat, 0u) << format;
    }
}
