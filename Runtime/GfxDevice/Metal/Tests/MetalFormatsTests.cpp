/*
 * Checks the functions that translate the engine's integer format codes into Metal enums and
 * report facts about those enums. Most tests walk a local table whose rows pair an input with the
 * expected results, and stream the input after a failed check so the log tells which row broke. No
 * device or command buffer is created, so the tests share no state and can run in any order. Out
 * parameters are filled with a chosen value before each call, which lets a test tell a written
 * result from an untouched one.
 */
#include <gtest/gtest.h>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"

using namespace metalsw;

TEST(MetalFormats, TextureFormatsMapToLinearAndSrgbFormsWithTheirUploadLayout)
{
    const struct
    {
        int format;
        bool srgb;
        uint64_t pixel;
        // The value expected in the in/out argument after the call. Format 5 goes in as 5 and
        // comes back as 4, while format 48 comes back unchanged.
        int upload;
    } cases[] = {
        {5, true, MTLPixelFormatRGBA8Unorm_sRGB, 4},
        {5, false, MTLPixelFormatRGBA8Unorm, 4},
        {2, false, MTLPixelFormatABGR4Unorm, 13},
        {2, true, MTLPixelFormatABGR4Unorm, 13},
        {3, false, MTLPixelFormatRGBA8Unorm, 4},
        {8, true, MTLPixelFormatRGBA8Unorm_sRGB, 4},
        {14, true, MTLPixelFormatBGRA8Unorm_sRGB, 14},
        {1, true, MTLPixelFormatA8Unorm, 1},
        {48, false, MTLPixelFormatASTC_4x4_LDR, 48},
        {54, false, MTLPixelFormatASTC_4x4_LDR, 54},  // the second ASTC group maps like the first
        {59, true, MTLPixelFormatASTC_12x12_sRGB, 59},
        {45, true, MTLPixelFormatETC2_RGB8_sRGB, 45},
        {63, true, MTLPixelFormatR8Unorm_sRGB, 63},
        {21, false, MTLPixelFormatGBGR422, 21},
    };
    for (const auto& c : cases)
    {
        // Seeded with the format itself, so a row whose layout equals its format passes whether
        // the function writes the value or leaves it alone. Only rows such as 5 to 4, 2 to 13 or 8
        // to 4 prove that a write happened.
        int upload = c.format;
        EXPECT_EQ(TextureFormatToPixelFormat(c.format, c.srgb, upload), c.pixel) << c.format;
        EXPECT_EQ(upload, c.upload) << c.format;
    }
    for (int unsupported : {0, 10, 12, 23, 29, 35, 40, 60, 61, 64, 65, 66, -1, 1000})
    {
        // 77 is no format in the list, so any write to the argument on the unsupported path shows
        // up below. Callers can rely on their layout value surviving a failed lookup.
        int upload = 77;
        EXPECT_EQ(TextureFormatToPixelFormat(unsupported, false, upload), uint64_t(MTLPixelFormatInvalid)) << unsupported;
        EXPECT_EQ(upload, 77) << unsupported;
    }
}

TEST(MetalFormats, RenderTextureAndDepthFormats)
{
    EXPECT_EQ(RenderTextureFormatToPixelFormat(9, false), uint64_t(MTLPixelFormatRG11B10Float));
    // Asking for sRGB here changes nothing: the expected format is the same linear one that code 9
    // gives without it.
    EXPECT_EQ(RenderTextureFormatToPixelFormat(22, true), uint64_t(MTLPixelFormatRG11B10Float));
    EXPECT_EQ(RenderTextureFormatToPixelFormat(0, true), uint64_t(MTLPixelFormatBGRA8Unorm_sRGB));
    EXPECT_EQ(RenderTextureFormatToPixelFormat(26, true), uint64_t(MTLPixelFormatBGRA10_XR_sRGB));
    EXPECT_EQ(RenderTextureFormatToPixelFormat(27, false), uint64_t(MTLPixelFormatBGR10_XR));
    for (int none : {1, 3, 21, 28, -1})
        EXPECT_EQ(RenderTextureFormatToPixelFormat(none, false), uint64_t(MTLPixelFormatInvalid)) << none;
    // Depth and stencil come from two separate lookups on the same code. Code 2 gives Depth32Float
    // plus Stencil8, code 1 gives the same depth format with no stencil, and code 0 gives no
    // depth.
    EXPECT_EQ(DepthPixelFormat(0), uint64_t(MTLPixelFormatInvalid));
    EXPECT_EQ(DepthPixelFormat(1), uint64_t(MTLPixelFormatDepth32Float));
    EXPECT_EQ(DepthPixelFormat(2), uint64_t(MTLPixelFormatDepth32Float));
    EXPECT_EQ(StencilPixelFormat(2), uint64_t(MTLPixelFormatStencil8));
    EXPECT_EQ(StencilPixelFormat(1), uint64_t(MTLPixelFormatInvalid));
    // The readback code does not keep the sRGB form: RGBA8Unorm_sRGB gives 4, the layout code used
    // above for plain RGBA8Unorm.
    EXPECT_EQ(PixelFormatToReadbackFormat(MTLPixelFormatRGBA8Unorm_sRGB), 4);
    EXPECT_EQ(PixelFormatToReadbackFormat(MTLPixelFormatRGBA16Float), 17);
    EXPECT_EQ(PixelFormatToReadbackFormat(MTLPixelFormatRGBA32Float), 20);
    EXPECT_EQ(PixelFormatToReadbackFormat(MTLPixelFormatBGRA8Unorm), 14);
}

TEST(MetalFormats, PixelFormatFacts)
{
    const struct
    {
        uint64_t format;
        // Zero for the block-compressed rows, where a single pixel has no whole byte size, and for
        // the invalid format. Code that divides by this value must rule those out first.
        uint32_t bytes;
        bool renderable, blendable;
        // The side of a square compressed block in pixels. Uncompressed formats, the invalid
        // format and the 5x4 footprint give 1, so 1 alone does not prove that a format is
        // uncompressed.
        uint32_t blockWidth;
    } cases[] = {
        {MTLPixelFormatA8Unorm, 1, false, false, 1},  // one byte, as the format holds
        {MTLPixelFormatR8Unorm_sRGB, 1, true, true, 1},
        {MTLPixelFormatB5G6R5Unorm, 2, true, true, 1},
        {MTLPixelFormatBGRA8Unorm, 4, true, true, 1},
        {MTLPixelFormatR32Uint, 4, true, false, 1},
        {MTLPixelFormatRGBA32Float, 16, true, false, 1},
        {MTLPixelFormatRGBA16Float, 8, true, true, 1},
        {MTLPixelFormatDepth32Float_Stencil8, 8, false, false, 1},
        {MTLPixelFormatStencil8, 1, false, false, 1},
        {MTLPixelFormatBGRA10_XR, 8, true, true, 1},
        {MTLPixelFormatBGRA10_XR_sRGB, 8, true, true, 1},
        {MTLPixelFormatBGR10_XR, 4, true, true, 1},
        {MTLPixelFormatBGR10_XR_sRGB, 4, true, true, 1},
        {MTLPixelFormatPVRTC_RGBA_2BPP_sRGB, 0, false, false, 16},
        {MTLPixelFormatPVRTC_RGB_4BPP, 0, false, false, 8},
        {MTLPixelFormatEAC_RG11Snorm, 0, false, false, 4},
        {MTLPixelFormatETC2_RGB8A1_sRGB, 0, false, false, 4},
        {MTLPixelFormatASTC_10x10_LDR, 0, false, false, 10},
        {MTLPixelFormatASTC_6x6_sRGB, 0, false, false, 6},
        {MTLPixelFormatASTC_5x4_LDR, 0, false, false, 1},  // not a square footprint
        {MTLPixelFormatInvalid, 0, false, false, 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PixelFormatBytesPerPixel(c.format), c.bytes) << c.format;
        EXPECT_EQ(IsColorRenderablePixelFormat(c.format), c.renderable) << c.format;
        EXPECT_EQ(IsBlendablePixelFormat(c.format), c.blendable) << c.format;
        EXPECT_EQ(PixelFormatBlockWidth(c.format), c.blockWidth) << c.format;
    }
}

TEST(MetalFormats, VertexChannelsAndShaderDataTypes)
{
    // Builds a channel from a format code and a component count. The count goes through
    // SetDimension rather than straight into a field.
    auto channel = [](uint8_t format, int dimension) {
        ChannelInfo info;
        info.format = format;
        info.SetDimension(dimension);
        return info;
    };
    EXPECT_EQ(VertexChannelToVertexFormat(channel(0, 1)), uint64_t(MTLVertexFormatFloat));
    EXPECT_EQ(VertexChannelToVertexFormat(channel(0, 3)), uint64_t(MTLVertexFormatFloat3));
    // One component of format 1 is refused, although four give Half4. The data type table below
    // differs: its layout format for a single half is MTLVertexFormatHalf.
    EXPECT_EQ(VertexChannelToVertexFormat(channel(1, 1)), uint64_t(MTLVertexFormatInvalid));
    EXPECT_EQ(VertexChannelToVertexFormat(channel(1, 4)), uint64_t(MTLVertexFormatHalf4));
    EXPECT_EQ(VertexChannelToVertexFormat(channel(3, 4)), uint64_t(MTLVertexFormatUChar4Normalized));
    EXPECT_EQ(VertexChannelToVertexFormat(channel(10, 2)), uint64_t(MTLVertexFormatShort2));
    EXPECT_EQ(VertexChannelToVertexFormat(channel(12, 1)), uint64_t(MTLVertexFormatInt));
    EXPECT_EQ(VertexChannelToVertexFormat(channel(13, 2)), uint64_t(MTLVertexFormatInvalid));
    // A channel with no components has no vertex format, even when its format code is a valid one.
    EXPECT_EQ(VertexChannelToVertexFormat(channel(0, 0)), uint64_t(MTLVertexFormatInvalid));

    const struct
    {
        uint64_t type;
        // Stricter than layoutFormat: Half, Short and Char4 give Invalid here but have a layout
        // format, so the two columns must not be merged.
        uint64_t stageInput;
        // Sizes include Metal's padding. Float3 takes 16 bytes rather than 12, Half3 takes 8
        // rather than 6, and Float2x3 is two columns of 16, which makes 32. A type without a known
        // size gives 0.
        uint32_t size;
        uint64_t layoutFormat;
    } types[] = {
        {MTLDataTypeFloat, MTLVertexFormatFloat, 4, MTLVertexFormatFloat},
        {MTLDataTypeFloat3, MTLVertexFormatFloat3, 16, MTLVertexFormatFloat3},
        {MTLDataTypeFloat3x3, MTLVertexFormatInvalid, 64, MTLVertexFormatInvalid},
        {MTLDataTypeFloat2x3, MTLVertexFormatInvalid, 32, MTLVertexFormatInvalid},
        {MTLDataTypeHalf, MTLVertexFormatInvalid, 2, MTLVertexFormatHalf},
        {MTLDataTypeHalf3, MTLVertexFormatHalf3, 8, MTLVertexFormatHalf3},
        {MTLDataTypeHalf2x2, MTLVertexFormatInvalid, 8, MTLVertexFormatInvalid},
        {MTLDataTypeHalf4x4, MTLVertexFormatInvalid, 32, MTLVertexFormatInvalid},
        {MTLDataTypeInt4, MTLVertexFormatInt4, 16, MTLVertexFormatInt4},
        {MTLDataTypeUInt, MTLVertexFormatUInt, 4, MTLVertexFormatUInt},
        {MTLDataTypeShort, MTLVertexFormatInvalid, 2, MTLVertexFormatShort},
        {MTLDataTypeShort4, MTLVertexFormatInvalid, 8, MTLVertexFormatShort4},
        {MTLDataTypeUShort, MTLVertexFormatInvalid, 2, MTLVertexFormatUShort},
        {MTLDataTypeUShort2, MTLVertexFormatUShort2, 4, MTLVertexFormatUShort2},
        {MTLDataTypeChar4, MTLVertexFormatInvalid, 4, MTLVertexFormatChar4},
        {MTLDataTypeUChar, MTLVertexFormatInvalid, 1, MTLVertexFormatUChar},
        {MTLDataTypeUChar4, MTLVertexFormatUChar4, 4, MTLVertexFormatUChar4},
        {MTLDataTypeBool, MTLVertexFormatInvalid, 1, MTLVertexFormatInvalid},
        {MTLDataTypeBool4, MTLVertexFormatInvalid, 4, MTLVertexFormatInvalid},
        {MTLDataTypeStruct, MTLVertexFormatInvalid, 0, MTLVertexFormatInvalid},
        {57, MTLVertexFormatInvalid, 0, MTLVertexFormatInvalid},
    };
    for (const auto& t : types)
    {
        EXPECT_EQ(DataTypeToVertexFormat(t.type), t.stageInput) << t.type;
        // 99 matches no expected result, so the check also proves that unsupported types overwrite
        // the argument with Invalid. TextureFormatToPixelFormat behaves differently and leaves its
        // argument alone on failure.
        uint64_t format = 99;
        EXPECT_EQ(DataTypeLayout(t.type, &format), t.size) << t.type;
        EXPECT_EQ(format, t.layoutFormat) << t.type;
    }
    // The format pointer can be left out when only the size is wanted.
    EXPECT_EQ(DataTypeLayout(MTLDataTypeFloat4x4), 64u);
}
