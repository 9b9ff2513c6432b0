/*
 * Translates the engine's numeric states and graphics formats into GL tokens, and some GL tokens
 * back into engine numbers. The constant arrays are indexed directly by the engine value, so the
 * position of an entry is its meaning and reordering one changes what gets drawn. Build fills the
 * tables that depend on the device, and has to run before the non-static getters give useful
 * answers; those getters then only read. The static lookups search constant tables and need no
 * Build.
 */
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// Indexed by blend factor: ordinary alpha blending, source 5 with destination 10, becomes
// GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
const GLenum kGLESBlendFactor[11] = {
    GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
    GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA,
};
// Three ranges share one index. 0 to 4 are the basic blend equations, 5 to 20 are logic
// operations, which GL takes through glLogicOp and not as a blend equation, and 21 to 35 are the
// advanced equations of the KHR extension. A user of the table has to tell the ranges apart before
// passing the token on.
const GLenum kGLESBlendOperation[36] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    GL_CLEAR, GL_SET, GL_COPY, GL_COPY_INVERTED, GL_NOOP, GL_INVERT, GL_AND, GL_NAND, GL_OR, GL_NOR, GL_XOR, GL_EQUIV,
    GL_AND_REVERSE, GL_AND_INVERTED, GL_OR_REVERSE, GL_OR_INVERTED,
    GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR, GL_COLORDODGE_KHR, GL_COLORBURN_KHR,
    GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR, GL_HSL_HUE_KHR, GL_HSL_SATURATION_KHR,
    GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR,
};
// Value 0 (comparison disabled) passes everything.
const GLenum kGLESCompareFunction[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Entries 3 and 4 stop at the ends of the stencil range, 6 and 7 wrap around: with 8 bits, 255
// incremented stays 255 by entry 3 and becomes 0 by entry 6.
const GLenum kGLESStencilOperation[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const GLenum kGLESPrimitiveTopology[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_POINTS};
const GLenum kGLESShaderStage[6] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                    GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
// Entry 3 copies colour and depth in one blit. glBlitFramebuffer accepts only the nearest filter
// when the mask has depth or stencil, so entries 1 to 3 cannot be used with a linear one.
const GLbitfield kGLESBlitMask[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                     GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
// Value 1 means "leave the read buffer as it is".
const GLenum kGLESReadBuffer[11] = {
    GL_NONE, GL_NONE, GL_BACK, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
    GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7,
};
// Entry 3 is an extension token, unlike the other three, and needs a device that has the
// mirror-clamp extension.
const GLenum kGLESTextureWrap[4] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_MIRROR_CLAMP_TO_EDGE_EXT};
// Magnification never reads smaller mip levels, so filter values 1 and 2 give the same token here
// and differ only in the mipmapped table.
const GLenum kGLESMagnificationFilter[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
// For textures without mipmaps: a mipmap filter on a texture lacking its full chain makes it
// incomplete, and sampling it would not return its texels.
const GLenum kGLESMinificationFilter[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
// Value 1 filters within the nearest mip level, value 2 also blends between two levels.
const GLenum kGLESMinificationFilterMipmapped[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
const GLenum kGLESSwizzleSource[6] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
const GLenum kGLESSRGBDecode[2] = {GL_SKIP_DECODE_EXT, GL_DECODE_EXT};

namespace
{
// One row of the reverse lookup. Several internal formats may lead to the same format number, as
// ETC1 and ETC2 RGB both do with 120, so the mapping cannot be turned around.
struct InternalFormatEntry
{
    GLenum internalFormat;
    int32_t format;
};

// Internal formats of textures made outside the engine, and the GraphicsFormat each stands for.
const InternalFormatEntry kInternalFormats[] = {
    {GL_SRGB8, 3}, {GL_SRGB_ALPHA_EXT, 4}, {GL_SRGB8_ALPHA8, 4}, {GL_R8, 5}, {GL_RG8, 6}, {GL_RGB8, 7},
    {GL_R16_EXT, 21}, {GL_RG16_EXT, 22}, {GL_RGB16_EXT, 23}, {GL_RGBA16_EXT, 24},
    {GL_R16F, 45}, {GL_RG16F, 46}, {GL_RGB16F, 47}, {GL_RGBA16F, 48},
    {GL_R32F, 49}, {GL_RG32F, 50}, {GL_RGB32F, 51}, {GL_RGBA32F, 52},
    {GL_RGBA4, 66}, {GL_RGB5_A1, 70}, {GL_RGB565, 68}, {GL_RGB10_A2, 75}, {GL_R11F_G11F_B10F, 74}, {GL_RGB9_E5, 73},
    {GL_BGRA8_EXT, 59}, {GL_DEPTH_COMPONENT16, 90}, {GL_DEPTH_COMPONENT16_NONLINEAR_NV, 90},
    {GL_DEPTH_COMPONENT24, 91}, {GL_DEPTH24_STENCIL8, 92},
    {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 96}, {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 97},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 98}, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 99},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 100}, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 101},
    {GL_COMPRESSED_RED_RGTC1_EXT, 102}, {GL_COMPRESSED_RED_GREEN_RGTC2_EXT, 104},
    {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, 106}, {GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT, 107},
    {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, 108}, {GL_COMPRESSED_RGBA_BPTC_UNORM_EXT, 109},
    {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 110}, {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 111},
    {GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 112}, {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 113},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 114}, {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 115},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 116}, {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 117},
    {GL_ETC1_RGB8_OES, 120}, {GL_COMPRESSED_RGB8_ETC2, 120}, {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 122},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, 124}, {GL_COMPRESSED_R11_EAC, 125}, {GL_COMPRESSED_SIGNED_R11_EAC, 126},
    {GL_COMPRESSED_RG11_EAC, 127}, {GL_COMPRESSED_SIGNED_RG11_EAC, 128},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 129}, {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 130},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 131}, {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 132},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 133}, {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 134},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 135}, {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 136},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 137}, {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 138},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 139}, {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 140},
    {GL_ALPHA, 54}, {GL_ALPHA8, 54}, {GL_ALPHA16, 55},
};

struct TargetDimension
{
    GLenum target;
    int dimension;
};

// The order matters: one default target for each dimension from 2 to 7 comes first, and
// GetDefaultTarget reads just those six. Further targets sharing a dimension, like the multisample
// ones, belong after them.
const TargetDimension kTargetDimensions[] = {
    {GL_TEXTURE_2D, 2},       {GL_TEXTURE_3D, 3},             {GL_TEXTURE_CUBE_MAP, 4},
    {GL_TEXTURE_2D_ARRAY, 5}, {GL_TEXTURE_CUBE_MAP_ARRAY, 6}, {GL_TEXTURE_BUFFER, 7},
    {GL_TEXTURE_2D_MULTISAMPLE, 2}, {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, 5},
};

// The dimension numbers are those of kTargetDimensions, so a sampler and the texture it reads can
// be compared. Rows may stand in any order because Build sorts its own copy, but their number must
// agree with kGLESSamplerTypeCount: too many fail to compile, too few leave zero rows.
const GLESTranslationTables::SamplerDimensionEntry kSamplerTypes[kGLESSamplerTypeCount] = {
    {GL_SAMPLER_2D, 2}, {GL_SAMPLER_2D_SHADOW, 2}, {GL_SAMPLER_2D_MULTISAMPLE, 2}, {GL_INT_SAMPLER_2D, 2},
    {GL_INT_SAMPLER_2D_MULTISAMPLE, 2}, {GL_UNSIGNED_INT_SAMPLER_2D, 2}, {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 2},
    {GL_SAMPLER_3D, 3}, {GL_INT_SAMPLER_3D, 3}, {GL_UNSIGNED_INT_SAMPLER_3D, 3},
    {GL_SAMPLER_CUBE, 4}, {GL_SAMPLER_CUBE_SHADOW, 4}, {GL_INT_SAMPLER_CUBE, 4}, {GL_UNSIGNED_INT_SAMPLER_CUBE, 4},
    {GL_SAMPLER_2D_ARRAY, 5}, {GL_SAMPLER_CUBE_MAP_ARRAY, 6},
    {GL_SAMPLER_BUFFER, 7}, {GL_INT_SAMPLER_BUFFER, 7}, {GL_UNSIGNED_INT_SAMPLER_BUFFER, 7},
};
}

// Everything starts as zero, so before Build a framebuffer target or an internal format reads as
// 0.
GLESTranslationTables::GLESTranslationTables()
    : m_FramebufferTargets(), m_SamplerDimensions(), m_Formats(), m_VertexFormats(), m_ObjectLabelTypes()
{
}

// Takes the capabilities as they are at the call, so they must be settled beforehand; a later
// change shows only after another Build, which overwrites every table. The order inside counts for
// the formats: the clearing loop runs first, then each format gets its record.
void GLESTranslationTables::Build(const GraphicsCaps& caps, uint32_t level)
{
    const GraphicsCapsGLES& gles = caps.gles;
    const bool es2 = level == kGLESDeviceLevelES20;
    const bool esLevel = IsGLESDeviceLevelES(level);
    // The flag marks formats whose textures can be allocated with immutable storage. It is the
    // default for every record, and some records below drop it.
    const uint32_t storage = gles.hasTextureStorage ? kFormatFlagImmutableStorage : 0;
    // glTexImage2D on ES 2.0 wants the internal format to equal the external one, while
    // glTexStorage wants a sized format. This switch picks the unsized tokens for the sRGB and
    // BGRA records when storage is absent.
    const bool es2Unsized = es2 && !gles.hasTextureStorage;
    const bool srgb = caps.hasSRGBReadWrite;
    // Without red-green textures, format 5 falls back to luminance, which GL copies into red,
    // green and blue, so a shader reading red still gets the value.
    const bool rg = gles.hasTextureRG != 0;
    // With swizzling, format 54 keeps its alpha in a red texture and the BGRA formats are uploaded
    // as RGBA. The channels then have to be put back in place by the texture's swizzle.
    const bool swz = gles.hasTextureSwizzle != 0;
    // The OES extension token and the core one have different numeric values, so they cannot stand
    // in for each other.
    const GLenum half = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;

    // Without separate read and draw targets both entries are GL_FRAMEBUFFER, so binding for
    // reading also replaces the framebuffer drawn to.
    m_FramebufferTargets[0] = gles.hasReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTargets[1] = gles.hasReadDrawFramebuffers ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;

    // Kept ordered by type for the lookup.
    for (int i = 0; i < kGLESSamplerTypeCount; ++i)
        m_SamplerDimensions[i] = kSamplerTypes[i];
    std::sort(std::begin(m_SamplerDimensions), std::end(m_SamplerDimensions),
              [](const SamplerDimensionEntry& a, const SamplerDimensionEntry& b) { return a.type < b.type; });

    // Kinds 0 to 4 have one token in KHR_debug and another in EXT_debug_label; the remaining kinds
    // use the same token in both.
    const GLenum objectLabels[kGLESObjectLabelKindCount] = {
        gles.hasKHRDebug ? GLenum(GL_BUFFER) : GLenum(GL_BUFFER_OBJECT_EXT),
        gles.hasKHRDebug ? GLenum(GL_SHADER) : GLenum(GL_SHADER_OBJECT_EXT),
        gles.hasKHRDebug ? GLenum(GL_PROGRAM) : GLenum(GL_PROGRAM_OBJECT_EXT),
        gles.hasKHRDebug ? GLenum(GL_VERTEX_ARRAY) : GLenum(GL_VERTEX_ARRAY_OBJECT_EXT),
        gles.hasKHRDebug ? GLenum(GL_QUERY) : GLenum(GL_QUERY_OBJECT_EXT),
        GL_TRANSFORM_FEEDBACK, GL_SAMPLER, GL_TEXTURE, GL_RENDERBUFFER, GL_FRAMEBUFFER,
    };
    std::copy(std::begin(objectLabels), std::end(objectLabels), m_ObjectLabelTypes);

    // The flags decide how a shader sees the data: an unsigned byte 255 arrives as 1.0 when
    // normalized and as 255 when integer. The first two entries are floating point already and
    // need neither flag.
    const GLESVertexFormatRecord vertexFormats[kGLESVertexFormatCount] = {
        {GL_FLOAT, 0}, {half, 0},
        {GL_UNSIGNED_BYTE, kVertexFlagNormalized}, {GL_UNSIGNED_BYTE, kVertexFlagNormalized},
        {GL_BYTE, kVertexFlagNormalized}, {GL_UNSIGNED_SHORT, kVertexFlagNormalized}, {GL_SHORT, kVertexFlagNormalized},
        {GL_UNSIGNED_BYTE, kVertexFlagInteger}, {GL_BYTE, kVertexFlagInteger}, {GL_UNSIGNED_SHORT, kVertexFlagInteger},
        {GL_SHORT, kVertexFlagInteger}, {GL_UNSIGNED_INT, kVertexFlagInteger}, {GL_INT, kVertexFlagInteger},
    };
    std::copy(std::begin(vertexFormats), std::end(vertexFormats), m_VertexFormats);

    // Writes without a range check, so the format numbers used below must stay under
    // kGraphicsFormatCount.
    auto set = [&](int32_t format, GLenum internal, GLenum external, GLenum type) {
        m_Formats[format] = GLESFormatRecord{internal, external, type, storage};
    };
    // A run of formats sharing a type, one internal and one external format each.
    auto run = [&](int32_t first, std::initializer_list<GLenum> internals, std::initializer_list<GLenum> externals, GLenum type) {
        // The lists are paired by position, and the loop ends with the internals alone; a shorter
        // external list would be read past its end.
        Assert(internals.size() == externals.size());
        auto external = externals.begin();
        int32_t format = first;
        for (GLenum internal : internals)
            set(format++, internal, *external++, type);
    };
    // A named initializer_list keeps its elements alive to the end of the scope, so these lists
    // can serve several runs.
    const std::initializer_list<GLenum> kColor = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    const std::initializer_list<GLenum> kInteger = {GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER};

    // Formats that nothing below sets, such as 0, 77 and 141, keep internal format 0 but still
    // carry the storage flag. To test whether a format has a GL equivalent, look at the internal
    // format, not at the flags.
    for (GLESFormatRecord& record : m_Formats)
        record = GLESFormatRecord{0, 0, 0, storage};
    // The unsized EXT_sRGB token serves as internal and external format alike on a device that
    // reads and writes sRGB; the sized GL_SRGB8 goes with plain GL_RGB data.
    const GLenum srgb8 = es2Unsized ? GL_SRGB_EXT : GL_SRGB8;
    const GLenum srgb8External = es2Unsized && srgb ? GL_SRGB_EXT : GL_RGB;
    const GLenum srgba8 = es2Unsized ? GL_SRGB_ALPHA_EXT : GL_SRGB8_ALPHA8;
    const GLenum srgba8External = es2Unsized && srgb ? GL_SRGB_ALPHA_EXT : GL_RGBA;
    set(1, GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE);
    set(2, GL_SRG8_EXT, GL_RG, GL_UNSIGNED_BYTE);
    set(3, srgb8, srgb8External, GL_UNSIGNED_BYTE);
    set(4, srgba8, srgba8External, GL_UNSIGNED_BYTE);
    set(5, rg ? GL_R8 : GL_LUMINANCE, rg ? GL_RED : GL_LUMINANCE, GL_UNSIGNED_BYTE);
    // Starting at 6, the three pairs fill formats 6 (GL_RG8), 7 (GL_RGB8) and 8 (GL_RGBA8).
    // Inserting an entry in a run shifts every format after it.
    run(6, {GL_RG8, GL_RGB8, GL_RGBA8}, {GL_RG, GL_RGB, GL_RGBA}, GL_UNSIGNED_BYTE);
    run(9, {GL_R8_SNORM, GL_RG8_SNORM, GL_RGB8_SNORM, GL_RGBA8_SNORM}, kColor, GL_BYTE);
    run(13, {GL_R8UI, GL_RG8UI, GL_RGB8UI, GL_RGBA8UI}, kInteger, GL_UNSIGNED_BYTE);
    run(17, {GL_R8I, GL_RG8I, GL_RGB8I, GL_RGBA8I}, kInteger, GL_BYTE);
    run(21, {GL_R16_EXT, GL_RG16_EXT, GL_RGB16_EXT, GL_RGBA16_EXT}, kColor, GL_UNSIGNED_SHORT);
    run(25, {GL_R16_SNORM_EXT, GL_RG16_SNORM_EXT, GL_RGB16_SNORM_EXT, GL_RGBA16_SNORM_EXT}, kColor, GL_SHORT);
    run(29, {GL_R16UI, GL_RG16UI, GL_RGB16UI, GL_RGBA16UI}, kInteger, GL_UNSIGNED_SHORT);
    run(33, {GL_R16I, GL_RG16I, GL_RGB16I, GL_RGBA16I}, kInteger, GL_SHORT);
    run(37, {GL_R32UI, GL_RG32UI, GL_RGB32UI, GL_RGBA32UI}, kInteger, GL_UNSIGNED_INT);
    run(41, {GL_R32I, GL_RG32I, GL_RGB32I, GL_RGBA32I}, kInteger, GL_INT);
    run(45, {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F}, kColor, half);
    run(49, {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F}, kColor, GL_FLOAT);
    set(53, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE);
    set(54, swz ? GL_R8 : GL_ALPHA, swz ? GL_RED : GL_ALPHA, GL_UNSIGNED_BYTE);
    // Without swizzling both formats are the unsized GL_ALPHA, which glTexStorage does not accept,
    // so the flag set just above is taken away again.
    m_Formats[53].flags = m_Formats[54].flags = swz ? storage : 0;
    set(55, GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT);
    set(56, srgb8, srgb8External, GL_UNSIGNED_BYTE);
    set(57, srgba8, swz ? GL_RGBA : GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    set(58, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    // With swizzling the texture is plain RGBA. Without it, an ES device needs a BGRA internal
    // format, sized when storage is used and unsized otherwise, while desktop GL stores GL_RGBA8
    // and reorders BGRA data during upload. An ES device with storage but no swizzling thus gets
    // GL_BGRA8_EXT with external GL_BGRA_EXT.
    const GLenum bgra8 = swz ? (es2Unsized ? GL_RGBA : GL_RGBA8) : (esLevel ? (storage ? GL_BGRA8_EXT : GL_BGRA_EXT) : GL_RGBA8);
    set(59, bgra8, swz ? GL_RGBA : GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    run(60, {GL_RGB8_SNORM, GL_RGBA8_SNORM}, {GL_RGB, GL_RGBA}, GL_BYTE);
    run(62, {GL_RGB8UI, GL_RGBA8UI}, {GL_RGB_INTEGER, GL_RGBA_INTEGER}, GL_UNSIGNED_BYTE);
    run(64, {GL_RGB8I, GL_RGBA8I}, {GL_RGB_INTEGER, GL_RGBA_INTEGER}, GL_BYTE);
    // Formats 66 and 67 get identical records, as do 68 and 69, so nothing in the record tells the
    // two of a pair apart.
    run(66, {GL_RGBA4, GL_RGBA4}, {GL_RGBA, GL_RGBA}, GL_UNSIGNED_SHORT_4_4_4_4);
    run(68, {GL_RGB565, GL_RGB565}, {GL_RGB, GL_RGB}, GL_UNSIGNED_SHORT_5_6_5);
    run(70, {GL_RGB5_A1, GL_RGB5_A1, GL_RGB5_A1}, {GL_RGBA, GL_RGBA, GL_BGRA_EXT}, GL_UNSIGNED_SHORT_5_5_5_1);
    set(73, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV);
    set(74, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV);
    for (int32_t format : {75, 78})
        set(format, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    for (int32_t format : {76, 79})
        set(format, GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    set(87, srgb8, GL_RGBA, GL_UNSIGNED_BYTE);
    set(88, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    set(89, GL_RGBA32F, GL_RGBA, GL_FLOAT);
    const GLenum depth16 = gles.hasNVDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    set(90, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
    // A device without 24-bit depth gets the 16-bit format chosen above, including its nonlinear
    // variant; precision drops but the format stays usable.
    const GLenum depth24 = gles.hasDepth24 ? GL_DEPTH_COMPONENT24 : depth16;
    // The data type has to follow the fallback, since 16-bit depth is paired with
    // GL_UNSIGNED_SHORT.
    const GLenum depth24Type = gles.hasDepth24 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    set(91, depth24, GL_DEPTH_COMPONENT, depth24Type);
    // Without packed depth-stencil, format 92 becomes the same record as 91 and holds no stencil
    // bits, so stencil has to come from elsewhere.
    if (gles.hasPackedDepthStencil)
        set(92, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    else
        set(92, depth24, GL_DEPTH_COMPONENT, depth24Type);
    set(93, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    set(94, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV);
    set(95, GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);

    // Compressed formats: the internal format alone.
    auto compressed = [&](int32_t first, std::initializer_list<GLenum> internals, bool noStorage) {
        // The external format and type stay 0 because compressed uploads do not take them.
        // noStorage removes the storage flag for the whole list, even on a device that has texture
        // storage.
        int32_t format = first;
        for (GLenum internal : internals)
            m_Formats[format++] = GLESFormatRecord{internal, 0, 0, noStorage ? 0u : storage};
    };
    // sRGB and linear variants alternate, so 96, 98 and 100 are sRGB and 97, 99 and 101 their
    // linear partners.
    compressed(96, {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT,
                    GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
               gles.noTextureStorageDXT != 0);
    compressed(102, {GL_COMPRESSED_RED_RGTC1_EXT, GL_COMPRESSED_SIGNED_RED_RGTC1_EXT, GL_COMPRESSED_RED_GREEN_RGTC2_EXT,
                     GL_COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT},
               false);
    compressed(106, {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT,
                     GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, GL_COMPRESSED_RGBA_BPTC_UNORM_EXT},
               false);
    // Formats 110 to 113 are opaque and 114 to 117 have alpha, each sRGB variant directly before
    // its linear one.
    compressed(110, {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT,
                     GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT,
                     GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT,
                     GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
               false);
    const bool noStorageETC = gles.noTextureStorageETC != 0;
    // ES 2.0 has no ETC2 in its core, so it gets the ETC1 token. Elsewhere the ETC2 token works
    // for the same data, as ETC2 decoders also read ETC1 blocks.
    compressed(118, {es2 ? GLenum(GL_ETC1_RGB8_OES) : GLenum(GL_COMPRESSED_RGB8_ETC2)}, noStorageETC);
    // These ten fill 119 to 128 and have to agree with the numbers in kInternalFormats, where
    // GL_COMPRESSED_RGBA8_ETC2_EAC, for instance, is 124.
    compressed(119, {GL_COMPRESSED_SRGB8_ETC2, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2,
                     GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC,
                     GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_R11_EAC, GL_COMPRESSED_SIGNED_R11_EAC,
                     GL_COMPRESSED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC},
               noStorageETC);
    // Each block size takes two numbers, sRGB first: 4x4 is 129 and 130, 6x6 is 133 and 134, 12x12
    // is 139 and 140.
    compressed(129, {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR,
                     GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                     GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR,
                     GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                     GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_10x10_KHR,
                     GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR},
               false);
    for (int32_t format = 142; format <= 145; ++format)
        set(format, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
}

// A number outside the table yields the record of format 0, whose internal format is 0. The
// reference points into this object, so it is valid as long as the object lives, and its contents
// change with the next Build.
const GLESFormatRecord& GLESTranslationTables::GetFormat(int32_t format) const
{
    Assert(format >= 0 && format < kGraphicsFormatCount);
    return m_Formats[format >= 0 && format < kGraphicsFormatCount ? format : 0];
}

// A bad index falls back to entry 0, plain GL_FLOAT without flags, so the result looks like a
// valid format.
const GLESVertexFormatRecord& GLESTranslationTables::GetVertexFormat(int index) const
{
    Assert(index >= 0 && index < kGLESVertexFormatCount);
    return m_VertexFormats[index >= 0 && index < kGLESVertexFormatCount ? index : 0];
}

// An unknown kind gives 0, which is no GL object type.
GLenum GLESTranslationTables::GetObjectLabelType(int kind) const
{
    Assert(kind >= 0 && kind < kGLESObjectLabelKindCount);
    return kind >= 0 && kind < kGLESObjectLabelKindCount ? m_ObjectLabelTypes[kind] : 0;
}

// Any value but 1 is answered with the draw target.
GLenum GLESTranslationTables::GetFramebufferTarget(int which) const
{
    Assert(which == 0 || which == 1);
    return m_FramebufferTargets[which == 1 ? 1 : 0];
}

int GLESTranslationTables::GetSamplerDimension(GLenum samplerType) const
{
    const SamplerDimensionEntry* end = std::end(m_SamplerDimensions);
    // The search relies on the ascending order made in Build. For a type that is absent it stops
    // at the next larger one or at the end, so both have to be ruled out before the dimension is
    // used; -1 means unknown.
    const SamplerDimensionEntry* found = std::lower_bound(
        std::begin(m_SamplerDimensions), end, samplerType,
        [](const SamplerDimensionEntry& entry, GLenum type) { return entry.type < type; });
    return found != end && found->type == samplerType ? found->dimension : -1;
}

// Multisample targets report the dimension of their ordinary form: GL_TEXTURE_2D_MULTISAMPLE gives
// 2, and GetDefaultTarget(2) then returns GL_TEXTURE_2D, so a round trip loses the multisampling.
int GLESTranslationTables::GetTargetDimension(GLenum target)
{
    for (const TargetDimension& entry : kTargetDimensions)
        if (entry.target == target)
            return entry.dimension;
    return -1;
}

GLenum GLESTranslationTables::GetDefaultTarget(int dimension)
{
    // The first six entries are the default targets, by dimension.
    for (int i = 0; i < 6; ++i)
        if (kTargetDimensions[i].dimension == dimension)
            return kTargetDimensions[i].target;
    // No texture target has the value 0, so a caller can test for it.
    return 0;
}

bool GLESTranslationTables::IsMultisampleSampler(GLenum samplerType)
{
    return samplerType == GL_SAMPLER_2D_MULTISAMPLE;
}

int32_t GLESTranslationTables::GetGraphicsFormatForInternalFormat(GLenum internalFormat)
{
    for (const InternalFormatEntry& entry : kInternalFormats)
        if (entry.internalFormat == internalFormat)
            return entry.format;
    // GL_RGBA8 has no row of its own and reaches its format, 8, through this line. An unknown
    // internal format gets the same answer, so a caller cannot tell the two apart from the result.
    return 8;
}
