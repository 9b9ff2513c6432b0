/*
 * Pins the format usage masks that InitGLESCaps computes for scripted contexts, without a real
 * driver. Each test picks a level, a GL version and an extension list, builds a Usages from them
 * and reads masks by format number. Comparisons with a whole value fix every bit of a mask, while
 * those with & look at one bit and leave the others open.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestScopes.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// The usage table of a scripted context, built through the whole capabilities run.
struct Usages
{
    // Outlives the layer and the log, which are local to the constructor, so the masks can still
    // be read after the run.
    GraphicsCaps caps;

    // The level and the version are separate inputs, and callers keep them in step, such as ES 3.0
    // with 3 and 0. The context is scripted before InitGLESCaps, which queries it.
    Usages(GLESDeviceLevel requested, int major, int minor, const std::vector<std::string>& extensions)
    {
        GLESApiLayer layer;
        GLCallLog log(layer);
        log.ScriptContext(major, minor, extensions);
        layer.SetLevel(requested);
        GLESDeviceLevel level = requested;
        LogCapture console;
        InitGLESCaps(layer, caps, &level);
    }
    // The format indexes the table directly with no range check.
    uint32_t operator[](int format) const { return caps.formatUsage[format]; }
};

// Bits 9 to 12 together. With 27 they make 0x1E1B, the form in which some masks below are written.
constexpr uint32_t kMultisample = 0x1E00;
}

TEST(GLESFormatUsage, ES2WithoutExtensions)
{
    Usages usages(kGLESDeviceLevelES20, 2, 0, {});
    EXPECT_EQ(usages[3], 2u);
    EXPECT_EQ(usages[13], 2u);
    EXPECT_EQ(usages[16], 2u);
    EXPECT_EQ(usages[90], 25u | kMultisample);
    for (int format = 96; format <= 140; ++format)
        EXPECT_EQ(usages[format], 2u) << format;
    EXPECT_EQ(usages[53], 3u);
    EXPECT_EQ(usages[0], 2u);
    // No comparison sampling: the shadow-map format is only sampled.
    EXPECT_EQ(usages[145], 2u);
}

TEST(GLESFormatUsage, ES3WithoutCompute)
{
    Usages usages(kGLESDeviceLevelES30, 3, 0, {});
    // The same mask as 27 | kMultisample, which formats 5 and 7 have below.
    EXPECT_EQ(usages[13], 0x1E1Bu);
    EXPECT_EQ(usages[16], 0x1E1Bu);
    // RGBA8 renders and carries the description flag for usage 7.
    EXPECT_EQ(usages[8], 27u | kMultisample | 0x80u);
    // RGB8 renders without it.
    EXPECT_EQ(usages[7], 27u | kMultisample);
    EXPECT_EQ(usages[92], 25u | kMultisample);
    for (int format : {119, 120, 128})
        EXPECT_EQ(usages[format], 3u) << format;
    // Sampling without the lowest bit; the S3TC extension raises this format to 3 in the last
    // test.
    EXPECT_EQ(usages[97], 2u);
    EXPECT_EQ(usages[5], 27u | kMultisample);
    EXPECT_EQ(usages[11], 3u);
    // Comparison sampling is core: shadow maps render without the ES 2 extension.
    EXPECT_NE(usages[145] & 8u, 0u);
}

TEST(GLESFormatUsage, ClampedES3HasNoRGTextures)
{
    // Must be in force before Usages is built, since its constructor computes the whole table.
    CommandLineScope options({"-force-clamped"});
    Usages usages(kGLESDeviceLevelES30, 3, 0, {"GL_EXT_texture_rg"});
    // Without the option this format has 27 | kMultisample on ES 3.0. Here it falls to 3 even
    // though the RG extension is reported.
    EXPECT_EQ(usages[5], 3u);
    EXPECT_EQ(usages[6], 2u);
}

TEST(GLESFormatUsage, DesktopComputeAddsRandomWrites)
{
    Usages usages(kGLESDeviceLevelGL45, 4, 5, {});
    for (int format : {8, 16, 48})
        EXPECT_NE(usages[format] & 256u, 0u) << format;
    // Desktop-only compute usage.
    EXPECT_NE(usages[6] & 256u, 0u);
    // A second context for contrast: format 8 keeps bit 256 on ES 3.1, while format 6 has it on GL
    // 4.5 alone of the two.
    Usages es31(kGLESDeviceLevelES31, 3, 1, {});
    EXPECT_NE(es31[8] & 256u, 0u);
    EXPECT_EQ(es31[6] & 256u, 0u);
}

TEST(GLESFormatUsage, ExtensionsTurnCompressedFamiliesOn)
{
    Usages usages(kGLESDeviceLevelES30, 3, 0,
                  {"GL_EXT_texture_compression_s3tc", "GL_KHR_texture_compression_astc_ldr", "GL_EXT_texture_compression_rgtc",
                   "GL_EXT_color_buffer_float", "GL_EXT_float_blend", "GL_OES_texture_float_linear"});
    EXPECT_EQ(usages[97], 3u);
    EXPECT_EQ(usages[96], 2u) << "the sRGB DXT formats need an sRGB extension";
    EXPECT_EQ(usages[130], 3u);
    EXPECT_EQ(usages[104], 3u);
    // RGBA32F: sampled, filtered, rendered and blended.
    EXPECT_EQ(usages[52], 27u | kMultisample | 0x80u);
}
