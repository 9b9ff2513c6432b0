/*
 * Checks how the translation tables turn engine codes into GL enumerants for different
 * capabilities and device levels. No driver is involved: a test fills a GraphicsCaps by hand,
 * passes it to Build with a level, and then queries the tables. Lookups on an instance depend on
 * that Build, so it has to come first and be repeated when the inputs change. The static lookups
 * need no instance and are tested without one.
 */
#include <gtest/gtest.h>
#include <functional>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// One row of the format test. The expected record lists internal format, external format, type and
// flags; in these rows flag 1 appears only when texture storage is available and the format may
// use it.
struct FormatCase
{
    const char* what;
    GLESDeviceLevel level;
    std::function<void(GraphicsCaps&)> setup;
    int32_t format;
    GLESFormatRecord expected;
};

// Every case gets new capabilities and tables, so a row depends only on its own setup. The setup
// has to run before Build, which chooses the rows from the capabilities. The record is returned by
// value because the tables end with this function.
GLESFormatRecord Built(const FormatCase& c)
{
    GraphicsCaps caps;
    c.setup(caps);
    GLESTranslationTables tables;
    tables.Build(caps, c.level);
    return tables.GetFormat(c.format);
}

// Leaves the capabilities at their defaults, so only the device level decides the row.
void Nothing(GraphicsCaps&) {}
void Storage(GraphicsCaps& caps) { caps.gles.hasTextureStorage = 1; }
}

TEST(GLESTranslationTables, FormatRowsFollowTheCapabilities)
{
    const GLESDeviceLevel es2 = kGLESDeviceLevelES20, es3 = kGLESDeviceLevelES30, gl = kGLESDeviceLevelGL45;
    // The same format code can give several rows. Format 4 is GL_SRGB_ALPHA_EXT on ES2, with
    // GL_RGBA as external format when sRGB is missing, and GL_SRGB8_ALPHA8 on ES3. Compressed rows
    // have 0 for external format and type, since compressed uploads take neither. Unsized GL_ALPHA
    // keeps flag 0 even with storage, because immutable storage needs a sized format. Format 118
    // moves from ETC1 to ETC2 above ES2, which works because ETC2 decoders also read ETC1 data.
    const FormatCase cases[] = {
        {"sRGB RGBA on unsized ES2 with sRGB", es2, [](GraphicsCaps& c) { c.hasSRGBReadWrite = true; }, 4,
         {GL_SRGB_ALPHA_EXT, GL_SRGB_ALPHA_EXT, GL_UNSIGNED_BYTE, 0}},
        {"sRGB RGBA on unsized ES2 without sRGB", es2, Nothing, 4, {GL_SRGB_ALPHA_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0}},
        {"sRGB RGBA with storage", es3, Storage, 4, {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 1}},
        {"sRGB RGB sized", es3, Nothing, 3, {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 0}},
        {"R8 with RG textures", es3, [](GraphicsCaps& c) { c.gles.hasTextureRG = 1; }, 5, {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 0}},
        {"R8 as luminance without", es2, Nothing, 5, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0}},
        {"half floats on ES2", es2, Nothing, 48, {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT_OES, 0}},
        {"half floats above", es3, Nothing, 45, {GL_R16F, GL_RED, GL_HALF_FLOAT, 0}},
        {"alpha without swizzle takes no storage", es3, Storage, 53, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0}},
        {"alpha as red with swizzle", es3, [](GraphicsCaps& c) { c.gles.hasTextureSwizzle = c.gles.hasTextureStorage = 1; }, 54,
         {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1}},
        {"BGRA as RGBA with swizzle", es3, [](GraphicsCaps& c) { c.gles.hasTextureSwizzle = 1; }, 59,
         {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0}},
        {"BGRA sized on ES with storage", es3, Storage, 59, {GL_BGRA8_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 1}},
        {"BGRA unsized on ES", es3, Nothing, 59, {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0}},
        {"BGRA on desktop", gl, Nothing, 59, {GL_RGBA8, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0}},
        {"sRGB BGRA external with swizzle", es3, [](GraphicsCaps& c) { c.gles.hasTextureSwizzle = 1; }, 57,
         {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 0}},
        {"depth 16 nonlinear", es2, [](GraphicsCaps& c) { c.gles.hasNVDepthNonlinear = 1; }, 90,
         {GL_DEPTH_COMPONENT16_NONLINEAR_NV, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 0}},
        {"depth 24", es3, [](GraphicsCaps& c) { c.gles.hasDepth24 = 1; }, 91, {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 0}},
        {"depth-stencil without packing or 24 bits", es2, Nothing, 92, {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 0}},
        {"depth-stencil packed", es3, [](GraphicsCaps& c) { c.gles.hasPackedDepthStencil = 1; }, 92,
         {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 0}},
        {"ETC on ES2", es2, Nothing, 118, {GL_ETC1_RGB8_OES, 0, 0, 0}},
        {"ETC as ETC2 above", es3, Storage, 118, {GL_COMPRESSED_RGB8_ETC2, 0, 0, 1}},
        {"ETC2 without storage where the driver forbids it", es3, [](GraphicsCaps& c) { c.gles.hasTextureStorage = c.gles.noTextureStorageETC = 1; },
         124, {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, 0}},
        {"DXT without storage where the driver forbids it", es3, [](GraphicsCaps& c) { c.gles.hasTextureStorage = c.gles.noTextureStorageDXT = 1; },
         97, {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 0}},
        {"ASTC 12x12 sRGB", es3, Storage, 139, {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 0, 0, 1}},
        {"16-bit unorm", es3, Nothing, 24, {GL_RGBA16_EXT, GL_RGBA, GL_UNSIGNED_SHORT, 0}},
        {"none", es3, Storage, 0, {0, 0, 0, 1}},
        {"render-texture RGBA4", es3, Nothing, 144, {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0}},
    };
    for (const FormatCase& c : cases)
    {
        // The fields are compared one at a time so that a failure names the row and the field that
        // differs.
        const GLESFormatRecord record = Built(c);
        EXPECT_EQ(record.internalFormat, c.expected.internalFormat) << c.what;
        EXPECT_EQ(record.externalFormat, c.expected.externalFormat) << c.what;
        EXPECT_EQ(record.type, c.expected.type) << c.what;
        EXPECT_EQ(record.flags, c.expected.flags) << c.what;
    }
}

TEST(GLESTranslationTables, SamplerTypesMapToDimensions)
{
    GraphicsCaps caps;
    GLESTranslationTables tables;
    tables.Build(caps, kGLESDeviceLevelES31);
    // The answer is -1 for a type without a dimension, such as GL_FLOAT_VEC4, which is no sampler
    // at all. Shadow and integer variants share the dimension of their plain form where the table
    // has them: GL_SAMPLER_CUBE_SHADOW gives 4.
    const std::pair<GLenum, int> cases[] = {
        {GL_SAMPLER_2D, 2}, {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 2}, {GL_SAMPLER_3D, 3}, {GL_SAMPLER_CUBE_SHADOW, 4},
        {GL_SAMPLER_2D_ARRAY, 5}, {GL_SAMPLER_CUBE_MAP_ARRAY, 6}, {GL_INT_SAMPLER_BUFFER, 7},
        {GL_SAMPLER_2D_ARRAY_SHADOW, -1}, {GL_FLOAT_VEC4, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tables.GetSamplerDimension(c.first), c.second) << std::hex << c.first;
    EXPECT_TRUE(GLESTranslationTables::IsMultisampleSampler(GL_SAMPLER_2D_MULTISAMPLE));
    EXPECT_FALSE(GLESTranslationTables::IsMultisampleSampler(GL_INT_SAMPLER_2D_MULTISAMPLE));
}

TEST(GLESTranslationTables, TargetsAndDimensions)
{
    // Going from dimension to default target and back must return the same number for 2 to 7. A
    // swapped pair of targets could pass unnoticed if both lookups agreed on it, so the cube map
    // is also checked by name below.
    for (int dimension = 2; dimension <= 7; ++dimension)
        EXPECT_EQ(GLESTranslationTables::GetTargetDimension(GLESTranslationTables::GetDefaultTarget(dimension)), dimension);
    // The way back is many to one: multisample targets share dimensions 2 and 5 with the ordinary
    // ones.
    EXPECT_EQ(GLESTranslationTables::GetTargetDimension(GL_TEXTURE_2D_MULTISAMPLE), 2);
    EXPECT_EQ(GLESTranslationTables::GetTargetDimension(GL_TEXTURE_2D_MULTISAMPLE_ARRAY), 5);
    // The two lookups report an unknown input differently: -1 for a target without a dimension, 0
    // for a dimension without a target.
    EXPECT_EQ(GLESTranslationTables::GetTargetDimension(GL_TEXTURE_EXTERNAL_OES), -1);
    EXPECT_EQ(GLESTranslationTables::GetDefaultTarget(4), GLenum(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(GLESTranslationTables::GetDefaultTarget(1), 0u);
}

// This lookup is not a strict inverse of the format rows, because several formats can share an
// internal format. Format 54 is built as GL_R8 when swizzle is available, yet GL_R8 maps back to
// 5. An unknown value such as 0x1234 falls back to 8, the same answer as GL_RGBA8.
TEST(GLESTranslationTables, InternalFormatsOfOutsideTexturesMapBack)
{
    const std::pair<GLenum, int32_t> cases[] = {
        {GL_SRGB8_ALPHA8, 4}, {GL_SRGB_ALPHA_EXT, 4}, {GL_R8, 5}, {GL_RGBA16F, 48}, {GL_RGB565, 68}, {GL_BGRA8_EXT, 59},
        {GL_DEPTH_COMPONENT16_NONLINEAR_NV, 90}, {GL_DEPTH24_STENCIL8, 92}, {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 136},
        {GL_ETC1_RGB8_OES, 120}, {GL_COMPRESSED_SIGNED_RG11_EAC, 128}, {GL_ALPHA8, 54}, {GL_ALPHA16, 55},
        {GL_RGBA8, 8}, {0x1234, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GLESTranslationTables::GetGraphicsFormatForInternalFormat(c.first), c.second) << std::hex << c.first;
}

TEST(GLESTranslationTables, ObjectLabelKindsFramebufferTargetsAndVertexFormats)
{
    GraphicsCaps caps;
    GLESTranslationTables tables;
    // With default capabilities on ES2, labels use the EXT object kinds, both framebuffer indices
    // share GL_FRAMEBUFFER, and half floats take the OES enumerant, whose value differs from the
    // core GL_HALF_FLOAT.
    tables.Build(caps, kGLESDeviceLevelES20);
    EXPECT_EQ(tables.GetObjectLabelType(0), GLenum(GL_BUFFER_OBJECT_EXT));
    EXPECT_EQ(tables.GetObjectLabelType(4), GLenum(GL_QUERY_OBJECT_EXT));
    EXPECT_EQ(tables.GetObjectLabelType(9), GLenum(GL_FRAMEBUFFER));
    EXPECT_EQ(tables.GetFramebufferTarget(0), GLenum(GL_FRAMEBUFFER));
    EXPECT_EQ(tables.GetFramebufferTarget(1), GLenum(GL_FRAMEBUFFER));
    EXPECT_EQ(tables.GetVertexFormat(1).type, GLenum(GL_HALF_FLOAT_OES));

    caps.gles.hasKHRDebug = 1;
    caps.gles.hasReadDrawFramebuffers = 1;
    // The same object is built again, so the new level and capabilities must replace the earlier
    // entries, not add to them.
    tables.Build(caps, kGLESDeviceLevelES30);
    EXPECT_EQ(tables.GetObjectLabelType(0), GLenum(GL_BUFFER));
    EXPECT_EQ(tables.GetObjectLabelType(3), GLenum(GL_VERTEX_ARRAY));
    EXPECT_EQ(tables.GetObjectLabelType(5), GLenum(GL_TRANSFORM_FEEDBACK));
    EXPECT_EQ(tables.GetFramebufferTarget(0), GLenum(GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(tables.GetFramebufferTarget(1), GLenum(GL_READ_FRAMEBUFFER));
    EXPECT_EQ(tables.GetVertexFormat(1).type, GLenum(GL_HALF_FLOAT));
    // Normalized data is scaled to a fraction when the shader reads it, while integer data arrives
    // unconverted, so the two flags must not be confused.
    EXPECT_EQ(tables.GetVertexFormat(2).flags, GLESTranslationTables::kVertexFlagNormalized);
    EXPECT_EQ(tables.GetVertexFormat(12).type, GLenum(GL_INT));
    EXPECT_EQ(tables.GetVertexFormat(12).flags, GLESTranslationTables::kVertexFlagInteger);
}
