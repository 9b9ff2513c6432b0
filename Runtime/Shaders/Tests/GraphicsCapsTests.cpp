/*
 * Checks the usage masks of GraphicsCaps, where bit n of formatUsage[f] says that format f
 * supports usage n, and what is built on them. If a format lacks a usage, the search follows its
 * fallbacks until one has the bit, and 0 means that none was found. Other tests cover the default
 * record, the filling of the masks from the texture format tables, and two derived flags whose
 * update also fires a global callback. That callback counts into a variable at file scope, which
 * has to be reset before each update.
 */
#include <gtest/gtest.h>
#include <set>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// A record in which only the listed formats have the usage bit.
GraphicsCaps CapsWithUsage(std::initializer_list<int> formats, int usage)
{
    GraphicsCaps caps;
    // A fresh record already has bits 1, 4 and 8 set for every format. Without this reset a search
    // for one of those usages would succeed everywhere.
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
        // The lists stay valid only because the table is initialised in place with braces, which
        // extends the life of their arrays to that of the table.
        std::initializer_list<int> supported;
        int32_t format;
        int32_t expected;
    };
    // The nearest supported format wins: from 45 the search reaches 48 before 52, so 52 is the
    // answer only when 48 is missing.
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
        // The records have only bit 0, so asking for usage 3 fails even for a format that is
        // itself listed.
        EXPECT_EQ(caps.FindSupportedFallbackFormat(c.format, 3), 0) << "no format renders";
    }
}

TEST(GraphicsCaps, OnlyModeOneAcceptsAFallback)
{
    // Format 97 falls back to 8, so mode 1 accepts it while the default and mode 2 refuse it.
    // Format 37 has no fallback, so mode 1 cannot help it.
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
    // The default 0x112 is kept and 0x400 is added, which gives 0x512. A supported texture format
    // adds bit 0 for 0x513, a supported render texture format adds bit 3 for 0x51A, and format 97,
    // in neither table here, stays at 0x512.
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
    // Format 92 has both depth and stencil, while 95 has stencil alone, so neither property may be
    // derived from the other.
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
    // Both sides are reduced to a bool, so a missing mark and an extra one both fail.
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        EXPECT_EQ((GetGraphicsFormatDesc(format).flags & kGraphicsFormatFlagRenderUsage7) != 0, marked.count(format) != 0) << format;
    // Every compressed format falls back to an uncompressed one.
    for (int format = 96; format <= 140; ++format)
    {
        // 96 to 140 is the compressed range; 141 was checked above to lie outside it. Since the
        // fallback is uncompressed, one step is enough to leave the range.
        ASSERT_TRUE(IsGraphicsFormatCompressed(format)) << format;
        EXPECT_FALSE(IsGraphicsFormatCompressed(int32_t(GetGraphicsFormatDesc(format).fallbackFormat))) << format;
        EXPECT_NE(GetGraphicsFormatDesc(format).fallbackFormat, 0u) << format;
    }
}

TEST(GraphicsCaps, AFreshRecordHasTheSmallDefaultsOfAnUndescribedGPU)
{
    const GraphicsCaps caps;
    // 0x112 is bits 1, 4 and 8. Bits 0 and 3 are clear, which is why the two support queries below
    // say no.
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        EXPECT_EQ(caps.formatUsage[format], 0x112u) << format;
    EXPECT_FALSE(caps.IsFormatSupported(8, 0));
    EXPECT_FALSE(caps.IsFormatSupported(8, 3));
    // A double holds the counts, sizes and flags checked here exactly, so one table can compare
    // them all with plain equality.
    struct Field
    {
        const char* name;
        double value;
        double expected;
    };
    const Field fields[] = {
        {"feature flags", double(caps.shaderCapsFlags), 1},
        {"graphics tier", double(caps.graphicsTier), 2},
        {"video memory", double(caps.videoMemoryMB), 16},
        {"max anisotropy", double(caps.maxAnisotropy), 1},
        {"max texture units", double(caps.maxTextureUnits), 8},
        {"max constant buffer", double(caps.maxConstantBufferSize), 0},
        {"max texture size", double(caps.maxTextureSize), 256},
        {"max cubemap size", double(caps.maxCubemapSize), 64},
        {"max render texture size", double(caps.maxRenderTextureSize), 128},
        {"max array slices", double(caps.maxTextureArraySlices), 1},
        {"max render targets", double(caps.maxRenderTargets), 1},
        {"max random-write targets", double(caps.maxRandomWriteTargets), 0},
        {"blend min and max", double(caps.hasBlendMinMax), 1},
        {"32-bit indices", double(caps.has32BitIndices), 1},
        {"shadow comparison", double(caps.hasShadowCompare), 1},
        {"sRGB", double(caps.hasSRGBReadWrite), 0},
        {"derived flag A", double(caps.derivedFlagA), 0},
        {"derived flag B", double(caps.derivedFlagB), 0},
        {"GL level", double(caps.gles.level), 0},
    };
    for (const Field& field : fields)
        EXPECT_EQ(field.value, field.expected) << field.name;
    EXPECT_TRUE(caps.rendererName.empty());
}

namespace
{
// A chain of our own: 10 -> 11 -> 12 -> 11 loops past its start, 20 -> 21 -> 20 comes back to it,
// 30 falls back to itself, 40 leaves the table.
int32_t TestFallback(int32_t format)
{
    switch (format)
    {
        case 10: return 11;
        case 11: return 12;
        case 12: return 11;
        case 20: return 21;
        case 21: return 20;
        case 30: return 30;
        // An index past the end of the masks: the walk has to check the range before it looks up
        // the next format.
        case 40: return kGraphicsFormatCount + 5;
        default: return 0;
    }
}
}

TEST(GraphicsCaps, TheFallbackWalkVisitsEachFormatOnceAndEndsEveryLoop)
{
    struct Case
    {
        std::initializer_list<int> supported;
        int32_t format;
        int32_t expected;
    };
    // From 10 the walk sees 11, 12 and then 11 again. Comparing with the start alone would not
    // stop it, because 10 is not part of the loop. A supported format is still found on the way,
    // and the start counts as well, as 30 shows.
    const Case cases[] = {
        {{}, 10, 0},    // A -> B -> C -> B, none supported: ends
        {{12}, 10, 12},
        {{11}, 12, 11},
        {{}, 20, 0},    // A -> B -> A
        {{21}, 20, 21},
        {{}, 30, 0},    // falls back to itself
        {{30}, 30, 30},
        {{}, 40, 0},    // a fallback outside the table
    };
    for (const Case& c : cases)
    {
        const GraphicsCaps caps = CapsWithUsage(c.supported, 3);
        EXPECT_EQ(FindFormatWithUsageInChain(caps.formatUsage, c.format, 3, &TestFallback), c.expected) << c.format;
    }
}

namespace
{
// The callback is a plain function without arguments, so its count has to live outside it.
int s_CapsReadyCalls = 0;
void CountCapsReady()
{
    ++s_CapsReadyCalls;
}
}

TEST(GraphicsCaps, DerivedFlagsFollowTheBaseFeatureTheRenderFormatAndTheMemory)
{
    struct Case
    {
        uint32_t flags;
        bool renders144;
        int renderTargets;
        int memoryMB;
        bool a;
        bool b;
    };
    // Flag A needs 0x80 in the flags, format 144 renderable, and at least 450 MB or an unknown
    // size, given as 0: 449 fails and 450 passes. Flag B needs all of that and more than 3 render
    // targets, as the row with 3 shows.
    const Case cases[] = {
        {0x80, true, 4, 512, true, true},
        {0x80, true, 4, 400, false, false},
        {0x80, true, 4, 450, true, true},
        {0x80, true, 4, 449, false, false},
        {0x80, true, 4, 0, true, true},  // the size is unknown
        {0x80, true, 3, 512, true, false},
        {0x80, false, 4, 512, false, false},
        {0x01, true, 4, 512, false, false},
    };
    // Registered once for the whole table. The checks in the loop are EXPECT, which does not leave
    // the test, so Unregister below is reached even when a row fails.
    GetGlobalCallbacks().graphicsCapsReady.Register(&CountCapsReady);
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderCapsFlags = c.flags;
        caps.maxRenderTargets = c.renderTargets;
        // Flag A starts as the opposite of what is expected, so a row passes only if the update
        // really writes it.
        caps.derivedFlagA = caps.derivedFlagB = !c.a;
        // 8u is bit 3, the usage for rendering. The default mask lacks it, so the other rows need
        // no clearing.
        if (c.renders144)
            caps.formatUsage[144] |= 8u;
        s_CapsReadyCalls = 0;
        caps.UpdateDerivedFlags(c.memoryMB);
        EXPECT_EQ(caps.derivedFlagA, c.a) << c.memoryMB << " MB, flags " << c.flags;
        EXPECT_EQ(caps.derivedFlagB, c.b) << c.memoryMB << " MB, " << c.renderTargets << " targets";
        // The callback fires exactly once per update, also when both flags come out false.
        EXPECT_EQ(s_CapsReadyCalls, 1);
    }
    GetGlobalCallbacks().graphicsCapsReady.Unregister(&CountCapsReady);
}

TEST(GraphicsCaps, ClearingTheStringsGivesBackTheirStorage)
{
    GraphicsCaps caps;
    caps.rendererName = "a renderer name long enough to leave the string's own buffer";
    caps.vendorName = "vendor";
    caps.versionString = "OpenGL ES 3.2";
    caps.ClearStrings();
    EXPECT_TRUE(caps.rendererName.empty());
    EXPECT_TRUE(caps.vendorName.empty());
    EXPECT_TRUE(caps.versionString.empty());
    // The name has 60 characters, so its capacity was at least 60 before. A smaller value shows
    // that the storage was released and not just the length set to zero.
    EXPECT_LT(caps.rendererName.capacity(), 60u);
}
