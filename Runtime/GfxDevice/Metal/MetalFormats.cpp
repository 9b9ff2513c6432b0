/*
 * Translates engine format numbers and shader data types into Metal pixel and vertex formats, and
 * answers size, block and capability questions about Metal pixel formats. Texture and
 * render-texture numbers index two tables of linear and sRGB pairs, while the readback functions
 * go from a pixel format to a texture number. Shader data types first pass through ShapeOf, which
 * splits them into component type and shape, and VectorFormat then picks the vertex format. The
 * tables are constant and nothing is stored between calls, so no call depends on an earlier one.
 */
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"

using namespace metalsw;

namespace
{
struct PixelFormatPair
{
    // An empty pair in the tables is zero-initialised, and zero is MTLPixelFormatInvalid, so this
    // member alone tells whether a slot is filled.
    MTLPixelFormat linear;
    // Repeats the linear format where the table gives no separate sRGB form; an sRGB request then
    // still gets a format, but sampling it does no sRGB conversion.
    MTLPixelFormat srgb;
};

// Texture formats 0-65; 0 for the ones Metal does not take (the texture code converts those).
const PixelFormatPair kTextureFormats[66] = {
    {MTLPixelFormatInvalid, MTLPixelFormatInvalid},
    {MTLPixelFormatA8Unorm, MTLPixelFormatA8Unorm},
    {MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm},
    {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB},
    {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB},
    {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB},
    {MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float},
    {MTLPixelFormatB5G6R5Unorm, MTLPixelFormatB5G6R5Unorm},
    {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB},
    {MTLPixelFormatR16Unorm, MTLPixelFormatR16Unorm},
    {}, {}, {},  // 10-12
    {MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm},
    {MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB},
    {MTLPixelFormatR16Float, MTLPixelFormatR16Float},
    {MTLPixelFormatRG16Float, MTLPixelFormatRG16Float},
    {MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA16Float},
    {MTLPixelFormatR32Float, MTLPixelFormatR32Float},
    {MTLPixelFormatRG32Float, MTLPixelFormatRG32Float},
    {MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float},
    {MTLPixelFormatGBGR422, MTLPixelFormatGBGR422},
    {MTLPixelFormatRGB9E5Float, MTLPixelFormatRGB9E5Float},
    {}, {}, {}, {}, {}, {}, {},  // 23-29
    {MTLPixelFormatPVRTC_RGB_2BPP, MTLPixelFormatPVRTC_RGB_2BPP_sRGB},
    {MTLPixelFormatPVRTC_RGBA_2BPP, MTLPixelFormatPVRTC_RGBA_2BPP_sRGB},
    {MTLPixelFormatPVRTC_RGB_4BPP, MTLPixelFormatPVRTC_RGB_4BPP_sRGB},
    {MTLPixelFormatPVRTC_RGBA_4BPP, MTLPixelFormatPVRTC_RGBA_4BPP_sRGB},
    {MTLPixelFormatETC2_RGB8, MTLPixelFormatETC2_RGB8_sRGB},
    {}, {}, {}, {}, {}, {},  // 35-40
    {MTLPixelFormatEAC_R11Unorm, MTLPixelFormatEAC_R11Unorm},
    {MTLPixelFormatEAC_R11Snorm, MTLPixelFormatEAC_R11Snorm},
    {MTLPixelFormatEAC_RG11Unorm, MTLPixelFormatEAC_RG11Unorm},
    {MTLPixelFormatEAC_RG11Snorm, MTLPixelFormatEAC_RG11Snorm},
    {MTLPixelFormatETC2_RGB8, MTLPixelFormatETC2_RGB8_sRGB},
    {MTLPixelFormatETC2_RGB8A1, MTLPixelFormatETC2_RGB8A1_sRGB},
    {MTLPixelFormatEAC_RGBA8, MTLPixelFormatEAC_RGBA8_sRGB},
    {MTLPixelFormatASTC_4x4_LDR, MTLPixelFormatASTC_4x4_sRGB},
    {MTLPixelFormatASTC_5x5_LDR, MTLPixelFormatASTC_5x5_sRGB},
    {MTLPixelFormatASTC_6x6_LDR, MTLPixelFormatASTC_6x6_sRGB},
    {MTLPixelFormatASTC_8x8_LDR, MTLPixelFormatASTC_8x8_sRGB},
    {MTLPixelFormatASTC_10x10_LDR, MTLPixelFormatASTC_10x10_sRGB},
    {MTLPixelFormatASTC_12x12_LDR, MTLPixelFormatASTC_12x12_sRGB},
    {MTLPixelFormatASTC_4x4_LDR, MTLPixelFormatASTC_4x4_sRGB},
    {MTLPixelFormatASTC_5x5_LDR, MTLPixelFormatASTC_5x5_sRGB},
    {MTLPixelFormatASTC_6x6_LDR, MTLPixelFormatASTC_6x6_sRGB},
    {MTLPixelFormatASTC_8x8_LDR, MTLPixelFormatASTC_8x8_sRGB},
    {MTLPixelFormatASTC_10x10_LDR, MTLPixelFormatASTC_10x10_sRGB},
    {MTLPixelFormatASTC_12x12_LDR, MTLPixelFormatASTC_12x12_sRGB},
    {}, {},  // 60-61
    {MTLPixelFormatRG8Unorm, MTLPixelFormatRG8Unorm_sRGB},
    {MTLPixelFormatR8Unorm, MTLPixelFormatR8Unorm_sRGB},
    {}, {},  // 64-65
};

// Indexed directly by the render-texture format number, so the order of the rows is the mapping
// and a row may not be moved or dropped. Slots 1, 3 and 21 are empty and answer Invalid. Depth
// surfaces get their formats from DepthPixelFormat and StencilPixelFormat instead.
const PixelFormatPair kRenderTextureFormats[28] = {
    {MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB},
    {},
    {MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA16Float},
    {},
    {MTLPixelFormatB5G6R5Unorm, MTLPixelFormatB5G6R5Unorm},
    {MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm},
    {MTLPixelFormatA1BGR5Unorm, MTLPixelFormatA1BGR5Unorm},
    {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB},
    {MTLPixelFormatRGB10A2Unorm, MTLPixelFormatRGB10A2Unorm},
    {MTLPixelFormatRG11B10Float, MTLPixelFormatRG11B10Float},
    {MTLPixelFormatRGBA16Unorm, MTLPixelFormatRGBA16Unorm},
    {MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float},
    {MTLPixelFormatRG32Float, MTLPixelFormatRG32Float},
    {MTLPixelFormatRG16Float, MTLPixelFormatRG16Float},
    {MTLPixelFormatR32Float, MTLPixelFormatR32Float},
    {MTLPixelFormatR16Float, MTLPixelFormatR16Float},
    {MTLPixelFormatR8Unorm, MTLPixelFormatR8Unorm_sRGB},
    {MTLPixelFormatRGBA32Uint, MTLPixelFormatRGBA32Uint},
    {MTLPixelFormatRG32Uint, MTLPixelFormatRG32Uint},
    {MTLPixelFormatR32Uint, MTLPixelFormatR32Uint},
    {MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB},
    {},
    {MTLPixelFormatRG11B10Float, MTLPixelFormatRG11B10Float},
    {MTLPixelFormatRG16Unorm, MTLPixelFormatRG16Unorm},
    {MTLPixelFormatRGBA16Uint, MTLPixelFormatRGBA16Uint},
    {MTLPixelFormatRG8Unorm, MTLPixelFormatRG8Unorm_sRGB},
    {MTLPixelFormatBGRA10_XR, MTLPixelFormatBGRA10_XR_sRGB},
    {MTLPixelFormatBGR10_XR, MTLPixelFormatBGR10_XR_sRGB},
};

// Metal cannot blend integer targets; IsBlendablePixelFormat uses this to rule these out although
// they are colour renderable.
bool IsIntegerRenderFormat(uint64_t format)
{
    return format == MTLPixelFormatR32Uint || format == MTLPixelFormatRG32Uint || format == MTLPixelFormatRGBA32Uint;
}
}  // namespace

// Looks up the pair and also tells the caller which layout to write the data in. For example,
// format 5 with sRGB gives RGBA8Unorm_sRGB and sets uploadFormat to 4, so the data must be
// converted to format 4 before the upload, while format 14 keeps 14.
uint64_t TextureFormatToPixelFormat(int textureFormat, bool sRGB, int& uploadFormat)
{
    // The bound is the length of kTextureFormats and has to change with it, since the number is
    // used as an index without another check.
    if (textureFormat < 0 || textureFormat >= 66)
        return MTLPixelFormatInvalid;
    const PixelFormatPair& pair = kTextureFormats[textureFormat];
    // Leaving here, before uploadFormat is assigned, is what keeps the caller's value for an
    // unsupported format.
    if (pair.linear == MTLPixelFormatInvalid)
        return MTLPixelFormatInvalid;
    // Formats Metal has no layout for are written in the nearest one it has.
    if (textureFormat == 2)
        uploadFormat = 13;
    else if (textureFormat == 3 || textureFormat == 5 || textureFormat == 8)
        uploadFormat = 4;
    else
        uploadFormat = textureFormat;
    // Format 17 gives RGBA16Float with either flag, because its pair holds the same value twice;
    // format 4 gives RGBA8Unorm or RGBA8Unorm_sRGB.
    return sRGB ? pair.srgb : pair.linear;
}

uint64_t RenderTextureFormatToPixelFormat(int renderTextureFormat, bool sRGB)
{
    if (renderTextureFormat < 0 || renderTextureFormat >= 28)
        return MTLPixelFormatInvalid;
    // An empty slot needs no test of its own: both of its members are Invalid, so either choice
    // below reports it as unsupported.
    const PixelFormatPair& pair = kRenderTextureFormats[renderTextureFormat];
    return sRGB ? pair.srgb : pair.linear;
}

uint64_t DepthPixelFormat(int depthFormat)
{
    return depthFormat != 0 ? MTLPixelFormatDepth32Float : MTLPixelFormatInvalid;
}

// Stencil is a texture of its own beside the depth one, not a combined format. Depth format 1
// gives Depth32Float and no stencil, format 2 gives Depth32Float and Stencil8, and format 0 gives
// neither.
uint64_t StencilPixelFormat(int depthFormat)
{
    return depthFormat == 2 ? MTLPixelFormatStencil8 : MTLPixelFormatInvalid;
}

// The answers are indices into kTextureFormats: 4 is RGBA8, 14 BGRA8, 17 RGBA16Float and 20
// RGBA32Float. There is no failure value, so a format without a case of its own, such as R8Unorm,
// is to be converted into 14.
int PixelFormatToReadbackFormat(uint64_t pixelFormat)
{
    switch (pixelFormat)
    {
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB: return 4;
    case MTLPixelFormatRGBA16Float: return 17;
    case MTLPixelFormatRGBA32Float: return 20;
    default: return 14;
    }
}

// Differs from PixelFormatToReadbackFormat in that it promises identical bytes, not a conversion.
// R8Unorm therefore gives 0 here but 14 there, and a caller has to test for 0 before it copies
// bytes unconverted.
int PixelFormatImageFormat(uint64_t pixelFormat)
{
    switch (pixelFormat)
    {
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB: return 4;
    case MTLPixelFormatBGRA8Unorm:
    case MTLPixelFormatBGRA8Unorm_sRGB: return 14;
    case MTLPixelFormatRGBA16Float: return 17;
    case MTLPixelFormatRGBA32Float: return 20;
    default: return 0;
    }
}

// Sizes a single pixel, so block-compressed formats, whose data is counted in blocks, fall to the
// default and give 0. A caller must handle 0 before using the result as a divisor or a row size; a
// 100-pixel row of RGBA16Float takes 100 * 8 = 800 bytes.
uint32_t PixelFormatBytesPerPixel(uint64_t pixelFormat)
{
    switch (pixelFormat)
    {
    // A8 is one byte like R8 (the table this follows answered 0, which sized its copies to nothing).
    case MTLPixelFormatA8Unorm:
    case MTLPixelFormatR8Unorm:
    case MTLPixelFormatR8Unorm_sRGB:
    case MTLPixelFormatStencil8: return 1;
    case MTLPixelFormatR16Unorm:
    case MTLPixelFormatR16Float:
    case MTLPixelFormatRG8Unorm:
    case MTLPixelFormatRG8Unorm_sRGB:
    // The packed 16-bit formats: 5+6+5, 1+5+5+5 and 4+4+4+4 bits each make two bytes.
    case MTLPixelFormatB5G6R5Unorm:
    case MTLPixelFormatA1BGR5Unorm:
    case MTLPixelFormatABGR4Unorm: return 2;
    case MTLPixelFormatR32Uint:
    case MTLPixelFormatR32Float:
    case MTLPixelFormatRG16Unorm:
    case MTLPixelFormatRG16Float:
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB:
    case MTLPixelFormatBGRA8Unorm:
    case MTLPixelFormatBGRA8Unorm_sRGB:
    // Packed formats count as one 32-bit word whatever their number of components: 10+10+10+2,
    // 11+11+10 and 9+9+9+5 bits.
    case MTLPixelFormatRGB10A2Unorm:
    case MTLPixelFormatRG11B10Float:
    case MTLPixelFormatRGB9E5Float:
    case MTLPixelFormatDepth32Float:
    // The extended-range forms answer alike, plain and sRGB.
    case MTLPixelFormatBGR10_XR:
    case MTLPixelFormatBGR10_XR_sRGB: return 4;
    case MTLPixelFormatRG32Uint:
    case MTLPixelFormatRG32Float:
    case MTLPixelFormatRGBA16Unorm:
    case MTLPixelFormatRGBA16Uint:
    case MTLPixelFormatRGBA16Float:
    case MTLPixelFormatDepth32Float_Stencil8:
    // With alpha, each 10-bit component sits in 16 bits, which makes 64 bits per pixel; the form
    // without alpha above packs three components into 32.
    case MTLPixelFormatBGRA10_XR:
    case MTLPixelFormatBGRA10_XR_sRGB: return 8;
    case MTLPixelFormatRGBA32Uint:
    case MTLPixelFormatRGBA32Float: return 16;
    default: return 0;
    }
}

// Works as a list of accepted formats: a new one is refused as a colour target until it is added
// here. Depth, stencil and block-compressed formats fall to the default. IsBlendablePixelFormat
// builds on this answer, so adding a format here can make it blendable too.
bool IsColorRenderablePixelFormat(uint64_t pixelFormat)
{
    switch (pixelFormat)
    {
    case MTLPixelFormatR8Unorm:
    case MTLPixelFormatR8Unorm_sRGB:
    case MTLPixelFormatR16Unorm:
    case MTLPixelFormatR16Float:
    case MTLPixelFormatRG8Unorm:
    case MTLPixelFormatRG8Unorm_sRGB:
    case MTLPixelFormatB5G6R5Unorm:
    case MTLPixelFormatA1BGR5Unorm:
    case MTLPixelFormatABGR4Unorm:
    case MTLPixelFormatR32Uint:
    case MTLPixelFormatR32Float:
    case MTLPixelFormatRG16Unorm:
    case MTLPixelFormatRG16Float:
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB:
    case MTLPixelFormatBGRA8Unorm:
    case MTLPixelFormatBGRA8Unorm_sRGB:
    case MTLPixelFormatRGB10A2Unorm:
    case MTLPixelFormatRG11B10Float:
    case MTLPixelFormatRGB9E5Float:
    case MTLPixelFormatRG32Uint:
    case MTLPixelFormatRG32Float:
    case MTLPixelFormatRGBA16Unorm:
    case MTLPixelFormatRGBA16Float:
    case MTLPixelFormatRGBA32Uint:
    case MTLPixelFormatRGBA32Float:
    case MTLPixelFormatBGRA10_XR:
    case MTLPixelFormatBGRA10_XR_sRGB:
    case MTLPixelFormatBGR10_XR:
    case MTLPixelFormatBGR10_XR_sRGB: return true;
    default: return false;
    }
}

// Takes the renderable formats and removes those that can be drawn to but not blended. RGBA16Float
// passes; R32Uint fails as an integer format, and RGBA32Float is excluded by name.
bool IsBlendablePixelFormat(uint64_t pixelFormat)
{
    return IsColorRenderablePixelFormat(pixelFormat) && !IsIntegerRenderFormat(pixelFormat) && pixelFormat != MTLPixelFormatRGBA32Float;
}

// Gives the width in pixels to which a copy is aligned. The result is at least 1, so it can be
// divided by: a 10-pixel row in ASTC 4x4 spans (10 + 3) / 4 = 3 blocks, and an uncompressed row
// has one block per pixel.
uint32_t PixelFormatBlockWidth(uint64_t pixelFormat)
{
    switch (pixelFormat)
    {
    case MTLPixelFormatPVRTC_RGB_2BPP:
    case MTLPixelFormatPVRTC_RGB_2BPP_sRGB:
    case MTLPixelFormatPVRTC_RGBA_2BPP:
    // A 2 bpp PVRTC block is 8 pixels wide and a 4 bpp one is 4, so 16 and 8 are two blocks each;
    // the smallest PVRTC image is two blocks by two.
    case MTLPixelFormatPVRTC_RGBA_2BPP_sRGB: return 16;
    case MTLPixelFormatPVRTC_RGB_4BPP:
    case MTLPixelFormatPVRTC_RGB_4BPP_sRGB:
    case MTLPixelFormatPVRTC_RGBA_4BPP:
    case MTLPixelFormatPVRTC_RGBA_4BPP_sRGB: return 8;
    case MTLPixelFormatEAC_R11Unorm:
    case MTLPixelFormatEAC_R11Snorm:
    case MTLPixelFormatEAC_RG11Unorm:
    case MTLPixelFormatEAC_RG11Snorm:
    case MTLPixelFormatEAC_RGBA8:
    case MTLPixelFormatEAC_RGBA8_sRGB:
    case MTLPixelFormatETC2_RGB8:
    case MTLPixelFormatETC2_RGB8_sRGB:
    case MTLPixelFormatETC2_RGB8A1:
    case MTLPixelFormatETC2_RGB8A1_sRGB:
    case MTLPixelFormatASTC_4x4_sRGB:
    case MTLPixelFormatASTC_4x4_LDR: return 4;
    // ASTC widths need not be powers of two, so rounding to a block has to use division and not a
    // bit mask.
    case MTLPixelFormatASTC_5x5_sRGB:
    case MTLPixelFormatASTC_5x5_LDR: return 5;
    case MTLPixelFormatASTC_6x6_sRGB:
    case MTLPixelFormatASTC_6x6_LDR: return 6;
    case MTLPixelFormatASTC_8x8_sRGB:
    case MTLPixelFormatASTC_8x8_LDR: return 8;
    case MTLPixelFormatASTC_10x10_sRGB:
    case MTLPixelFormatASTC_10x10_LDR: return 10;
    case MTLPixelFormatASTC_12x12_sRGB:
    case MTLPixelFormatASTC_12x12_LDR: return 12;
    default: return 1;
    }
}

// Picks the row by channel format and the column by dimension less one: format 5 with dimension 2
// reads kFormats[5][1], UShort2Normalized. Rows 2 and 3 are alike on purpose of the lookup, since
// both channel formats read as normalized unsigned bytes.
uint64_t VertexChannelToVertexFormat(const ChannelInfo& channel)
{
    // Dimensions 1-4 by channel format 0-12; one-component forms only of the 32-bit formats.
    static const MTLVertexFormat kFormats[13][4] = {
        {MTLVertexFormatFloat, MTLVertexFormatFloat2, MTLVertexFormatFloat3, MTLVertexFormatFloat4},
        {MTLVertexFormatInvalid, MTLVertexFormatHalf2, MTLVertexFormatHalf3, MTLVertexFormatHalf4},
        {MTLVertexFormatInvalid, MTLVertexFormatUChar2Normalized, MTLVertexFormatUChar3Normalized, MTLVertexFormatUChar4Normalized},
        {MTLVertexFormatInvalid, MTLVertexFormatUChar2Normalized, MTLVertexFormatUChar3Normalized, MTLVertexFormatUChar4Normalized},
        {MTLVertexFormatInvalid, MTLVertexFormatChar2Normalized, MTLVertexFormatChar3Normalized, MTLVertexFormatChar4Normalized},
        {MTLVertexFormatInvalid, MTLVertexFormatUShort2Normalized, MTLVertexFormatUShort3Normalized, MTLVertexFormatUShort4Normalized},
        {MTLVertexFormatInvalid, MTLVertexFormatShort2Normalized, MTLVertexFormatShort3Normalized, MTLVertexFormatShort4Normalized},
        {MTLVertexFormatInvalid, MTLVertexFormatUChar2, MTLVertexFormatUChar3, MTLVertexFormatUChar4},
        {MTLVertexFormatInvalid, MTLVertexFormatChar2, MTLVertexFormatChar3, MTLVertexFormatChar4},
        {MTLVertexFormatInvalid, MTLVertexFormatUShort2, MTLVertexFormatUShort3, MTLVertexFormatUShort4},
        {MTLVertexFormatInvalid, MTLVertexFormatShort2, MTLVertexFormatShort3, MTLVertexFormatShort4},
        {MTLVertexFormatUInt, MTLVertexFormatUInt2, MTLVertexFormatUInt3, MTLVertexFormatUInt4},
        {MTLVertexFormatInt, MTLVertexFormatInt2, MTLVertexFormatInt3, MTLVertexFormatInt4},
    };
    const int dimension = channel.GetDimension();
    // Checked before the table is read, since both values serve as indices. A combination inside
    // the range can still be Invalid, such as format 1 with dimension 1, so callers have to test
    // the result either way.
    if (channel.format >= 13 || dimension < 1 || dimension > 4)
        return MTLVertexFormatInvalid;
    return kFormats[channel.format][dimension - 1];
}

namespace
{
// A shader data type of 3-56 as its component type, component size and shape.
enum class ComponentType
{
    // The order is fixed: VectorFormat uses the value as a row number, from Float as 0 to UChar as
    // 7. Bool stays last because it has no row there.
    Float,
    Half,
    Int,
    UInt,
    Short,
    UShort,
    Char,
    UChar,
    Bool
};

// Lets the layout and vertex format functions share one decoding of the data type numbers.
struct DataTypeShape
{
    ComponentType type;
    // In bytes.
    uint32_t componentSize;
    // Also holds the component count of scalars and vectors, so a float3 has 3 columns and 1 row.
    uint32_t columns;
    uint32_t rows;  // 1 for scalars and vectors
    // False for a number outside the known ranges; the size and both counts are then 0.
    bool valid;
};

// Turns the numeric ranges into shapes by subtraction, so each constant taken off has to match the
// start of its range.
DataTypeShape ShapeOf(uint64_t dataType)
{
    // Float 3-6 and its matrices 7-15, half 16-19 and 20-28, then scalar-to-4 runs of four.
    static const uint8_t kMatrixShapes[9][2] = {{2, 2}, {2, 3}, {2, 4}, {3, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}, {4, 4}};
    // Type 3 gives 1 component and type 6 gives 4.
    if (dataType >= 3 && dataType <= 6)
        return {ComponentType::Float, 4, uint32_t(dataType - 2), 1, true};
    // The pair is columns, then rows: type 11 reads entry 4 and is a 3x3 matrix, type 8 reads
    // entry 1 and has 2 columns of 3 rows.
    if (dataType >= 7 && dataType <= 15)
        return {ComponentType::Float, 4, kMatrixShapes[dataType - 7][0], kMatrixShapes[dataType - 7][1], true};
    if (dataType >= 16 && dataType <= 19)
        return {ComponentType::Half, 2, uint32_t(dataType - 15), 1, true};
    if (dataType >= 20 && dataType <= 28)
        return {ComponentType::Half, 2, kMatrixShapes[dataType - 20][0], kMatrixShapes[dataType - 20][1], true};
    // Seven runs of four numbers cover 29 to 56 exactly; a run added or removed here must move the
    // upper bound below.
    static const struct
    {
        ComponentType type;
        uint32_t size;
    } kRuns[] = {{ComponentType::Int, 4},   {ComponentType::UInt, 4}, {ComponentType::Short, 2},
                 {ComponentType::UShort, 2}, {ComponentType::Char, 1}, {ComponentType::UChar, 1},
                 {ComponentType::Bool, 1}};
    if (dataType >= 29 && dataType <= 56)
    {
        // Type 38 is 9 past the start: 9 / 4 = 2 selects Short and 9 % 4 + 1 = 2 components, so it
        // is a short2.
        const auto& run = kRuns[(dataType - 29) / 4];
        return {run.type, run.size, uint32_t((dataType - 29) % 4 + 1), 1, true};
    }
    return {ComponentType::Float, 0, 0, 0, false};
}

// Gives the one-component formats of half, short and char types too. DataTypeToVertexFormat
// filters those out before it calls here, while DataTypeLayout passes them on.
uint64_t VectorFormat(ComponentType type, uint32_t components)
{
    static const MTLVertexFormat kFormats[8][4] = {
        {MTLVertexFormatFloat, MTLVertexFormatFloat2, MTLVertexFormatFloat3, MTLVertexFormatFloat4},
        {MTLVertexFormatHalf, MTLVertexFormatHalf2, MTLVertexFormatHalf3, MTLVertexFormatHalf4},
        {MTLVertexFormatInt, MTLVertexFormatInt2, MTLVertexFormatInt3, MTLVertexFormatInt4},
        {MTLVertexFormatUInt, MTLVertexFormatUInt2, MTLVertexFormatUInt3, MTLVertexFormatUInt4},
        {MTLVertexFormatShort, MTLVertexFormatShort2, MTLVertexFormatShort3, MTLVertexFormatShort4},
        {MTLVertexFormatUShort, MTLVertexFormatUShort2, MTLVertexFormatUShort3, MTLVertexFormatUShort4},
        {MTLVertexFormatChar, MTLVertexFormatChar2, MTLVertexFormatChar3, MTLVertexFormatChar4},
        {MTLVertexFormatUChar, MTLVertexFormatUChar2, MTLVertexFormatUChar3, MTLVertexFormatUChar4},
    };
    // Bool has the value 8, one past the last row, so this test has to come before the lookup.
    if (type == ComponentType::Bool || components < 1 || components > 4)
        return MTLVertexFormatInvalid;
    return kFormats[int(type)][components - 1];
}
}  // namespace

uint64_t DataTypeToVertexFormat(uint64_t dataType)
{
    // The upper bound stops short of the bool types, 53 to 56. What remains lies wholly within the
    // ranges ShapeOf knows, so its valid flag needs no test.
    if (dataType < 3 || dataType > 52)
        return MTLVertexFormatInvalid;
    const DataTypeShape shape = ShapeOf(dataType);
    // Matrices have 2 to 4 rows and no single vertex format.
    if (shape.rows != 1)
        return MTLVertexFormatInvalid;
    // Stage inputs take no one-component half, unsigned short or char, and no short or char at all.
    switch (shape.type)
    {
    case ComponentType::Float:
    case ComponentType::Int:
    case ComponentType::UInt: return VectorFormat(shape.type, shape.columns);
    case ComponentType::Half:
    case ComponentType::UShort:
    // Type 16, a lone half, gives Invalid, while type 17 gives Half2.
    case ComponentType::UChar: return shape.columns >= 2 ? VectorFormat(shape.type, shape.columns) : MTLVertexFormatInvalid;
    default: return MTLVertexFormatInvalid;
    }
}

// Unlike DataTypeToVertexFormat, this reports the plain vector format without the stage-input
// limits: type 16 gives Half here and Invalid there. Bool types get a size but no vertex format,
// because VectorFormat refuses them.
uint32_t DataTypeLayout(uint64_t dataType, uint64_t* vertexFormat)
{
    const DataTypeShape shape = ShapeOf(dataType);
    // Set before the validity test, so the caller's variable is defined on each way out.
    if (vertexFormat != nullptr)
        *vertexFormat = MTLVertexFormatInvalid;
    if (!shape.valid)
        return 0;
    const uint32_t bytes = shape.componentSize * shape.columns * shape.rows;
    // Doubles up to the first power of two that holds the bytes: a float3 has 12 and gives 16, a
    // half3 has 6 and gives 8, a single char stays at 1. The largest shape, a 4x4 float matrix, is
    // 64 bytes, so the shift cannot overflow.
    uint32_t size = 1;
    while (size < bytes)
        size <<= 1;
    // Matrices keep the Invalid set above and report only their size.
    if (vertexFormat != nullptr && shape.rows == 1)
        *vertexFormat = VectorFormat(shape.type, shape.columns);
    return size;
}
