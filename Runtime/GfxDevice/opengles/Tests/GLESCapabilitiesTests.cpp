#include <gtest/gtest.h>
#include <functional>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestScopes.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// The capabilities of a scripted context: version major.minor with the extensions, the script
// adjusted by the caller before the capabilities run.
struct ScriptedCaps
{
    GraphicsCaps caps;
    GLESDeviceLevel level = kGLESDeviceLevelNone;
    std::string console;

    ScriptedCaps(GLESDeviceLevel requested, int major, int minor, const std::vector<std::string>& extensions,
                 const std::function<void(GLCallLog&)>& adjust = nullptr)
    {
        GLESApiLayer layer;
        GLCallLog log(layer);
        log.ScriptContext(major, minor, extensions);
        if (adjust)
            adjust(log);
        layer.SetLevel(requested);
        level = requested;
        LogCapture capture;
        InitGLESCaps(layer, caps, &level);
        for (const LogCapture::Line& line : capture.Lines())
            console += line.text;
    }
};
}

TEST(GLESCapabilities, TheLevelIsDetectedAndCappedByTheRequest)
{
    struct Case
    {
        GLESDeviceLevel requested;
        int major, minor;
        GLESDeviceLevel expected;
    };
    const Case cases[] = {
        {kGLESDeviceLevelES31, 3, 1, kGLESDeviceLevelES31}, {kGLESDeviceLevelES31, 3, 0, kGLESDeviceLevelES30},
        {kGLESDeviceLevelES31, 3, 2, kGLESDeviceLevelES31}, {kGLESDeviceLevelES31AEP, 3, 2, kGLESDeviceLevelES31AEP},
        {kGLESDeviceLevelES30, 3, 2, kGLESDeviceLevelES30}, {kGLESDeviceLevelES30, 2, 0, kGLESDeviceLevelES20},
        {kGLESDeviceLevelES20, 3, 2, kGLESDeviceLevelES20}, {kGLESDeviceLevelGL45, 4, 5, kGLESDeviceLevelGL45},
        {kGLESDeviceLevelGL45, 4, 1, kGLESDeviceLevelGL41}, {kGLESDeviceLevelGL45, 3, 3, kGLESDeviceLevelGL33},
        {kGLESDeviceLevelGL45, 3, 2, kGLESDeviceLevelGL32}, {kGLESDeviceLevelGL33, 4, 5, kGLESDeviceLevelGL33},
    };
    for (const Case& c : cases)
    {
        ScriptedCaps scripted(c.requested, c.major, c.minor, {});
        EXPECT_EQ(scripted.level, c.expected) << c.requested << " on " << c.major << "." << c.minor;
        EXPECT_EQ(scripted.caps.gles.level, int32_t(c.expected));
        EXPECT_EQ(scripted.caps.shaderCapsFlags & 0x400, GLESApiLayer::GetLevelInfo(c.expected).featureMask & 0x400);
    }
    ScriptedCaps es2(kGLESDeviceLevelES20, 3, 2, {});
    EXPECT_EQ(es2.caps.gles.majorVersion, 2);
    EXPECT_EQ(es2.caps.gles.minorVersion, 0);
}

TEST(GLESCapabilities, TheVersionStringIsSplitIntoVersionAndDriverName)
{
    struct Case
    {
        const char* version;
        int esVersion;
        const char* driverName;
        const char* versionString;
    };
    const Case cases[] = {
        {"OpenGL ES 3.0 Three Word Vendor", 3, "Three Word Vendor", "OpenGL ES 3.0 Three Word Vendor"},
        {"OpenGL  ES   3.2   Mesa 22", 3, "Mesa 22", "OpenGL  ES   3.2   Mesa 22"},
        {"OpenGL ES 2.0", 2, "n/a", "OpenGL ES 2.0"},
        {"OpenGL ES", 0, "n/a", "OpenGL ES"},
        {"opengl es 3.0 x", 0, "n/a", "OpenGL opengl es 3.0 x"},
        {"4.5.0 Desktop Driver", 0, "n/a", "OpenGL 4.5.0 Desktop Driver"},
    };
    for (const Case& c : cases)
    {
        ScriptedCaps scripted(kGLESDeviceLevelES30, 3, 0, {}, [&](GLCallLog& log) { log.SetString(GL_VERSION, c.version); });
        EXPECT_EQ(scripted.caps.gles.esVersionFromString, c.esVersion) << c.version;
        EXPECT_EQ(scripted.caps.driverName, core::string(c.driverName)) << c.version;
        EXPECT_EQ(scripted.caps.versionString, core::string(c.versionString)) << c.version;
        EXPECT_EQ(scripted.caps.driverVersionString, core::string(c.version));
    }
}

TEST(GLESCapabilities, EveryGPUDiscardsByClearing)
{
    for (const char* renderer : {"PowerVR Rogue GE8320", "Mali-G72", "Adreno (TM) 640"})
    {
        ScriptedCaps scripted(kGLESDeviceLevelES30, 3, 0, {}, [&](GLCallLog& log) { log.SetString(GL_RENDERER, renderer); });
        const GraphicsCapsGLES& gles = scripted.caps.gles;
        EXPECT_TRUE(gles.isPowerVR) << renderer;
        EXPECT_TRUE(gles.discardWithClear) << renderer;
        EXPECT_FALSE(gles.discardWithInvalidate) << renderer;
        EXPECT_EQ(gles.isMali != 0, strstr(renderer, "Mali") != nullptr);
        EXPECT_EQ(gles.isAdreno != 0, strstr(renderer, "Adreno") != nullptr);
    }
    ScriptedCaps vivante(kGLESDeviceLevelES30, 3, 0, {}, [](GLCallLog& log) { log.SetString(GL_VENDOR, "Vivante Corporation"); });
    EXPECT_TRUE(vivante.caps.gles.isVivante);
    EXPECT_EQ(vivante.caps.gles.attachFramebufferTarget, GLenum(GL_DRAW_FRAMEBUFFER));
}

TEST(GLESCapabilities, DrawBuffersAndVertexAttributesAreClamped)
{
    struct Case
    {
        GLint drawBuffers;
        int renderTargets;
        uint32_t flags;
    };
    for (const Case& c : {Case{16, 8, 0x18}, Case{8, 8, 0x18}, Case{4, 4, 0x8}, Case{3, 3, 0}, Case{0, 1, 0}})
    {
        ScriptedCaps scripted(kGLESDeviceLevelES30, 3, 0, {}, [&](GLCallLog& log) {
            log.SetInteger(GL_MAX_DRAW_BUFFERS, c.drawBuffers);
            log.SetInteger(GL_MAX_VERTEX_ATTRIBS, 16);
        });
        EXPECT_EQ(scripted.caps.maxRenderTargets, c.renderTargets) << c.drawBuffers;
        EXPECT_EQ(scripted.caps.shaderCapsFlags & 0x18u, c.flags) << c.drawBuffers;
        EXPECT_EQ(scripted.caps.gles.maxVertexAttribs, 15);
    }
}

TEST(GLESCapabilities, ES3LevelsHaveTheirCoreFeatures)
{
    ScriptedCaps es30(kGLESDeviceLevelES30, 3, 2, {});
    const GraphicsCaps& caps = es30.caps;
    EXPECT_TRUE(caps.gles.hasSync);
    EXPECT_TRUE(caps.gles.hasSamplerObjects);
    EXPECT_TRUE(caps.gles.hasTextureSwizzle);
    EXPECT_TRUE(caps.gles.hasUniformBuffers);
    EXPECT_EQ(caps.gles.maxUniformBufferBindings, 64);
    EXPECT_EQ(caps.maxConstantBufferSize, 65536);
    EXPECT_EQ(caps.gles.maxTransformFeedbackBuffers, 1);
    EXPECT_TRUE(caps.hasInstancing);
    EXPECT_EQ(caps.shaderCapsFlags & 0x4000u, 0u);
    EXPECT_EQ(caps.maxRandomWriteTargets, 0);
    EXPECT_FALSE(caps.gles.hasVertexArrayObject);
    EXPECT_EQ(caps.maxTextureUnits, 32);
    EXPECT_TRUE(caps.isOpenGLES);
    EXPECT_EQ(caps.glslProgramTypeCount, 1);
    EXPECT_EQ(caps.glslProgramTypes[0], 4);
    EXPECT_EQ(caps.vertexFormatDims[1], 10u);
    EXPECT_EQ(caps.gles.minBufferSize, 64u);
    // Depth maps, 2D and cube, sample with comparison.
    EXPECT_TRUE(caps.hasNativeShadowMaps);
    EXPECT_TRUE(caps.hasNativeShadowMapCubes);
    // Everything a screen-space collection of a cascaded shadow map needs.
    EXPECT_TRUE(caps.hasScreenSpaceShadowDepthTexture);
    EXPECT_TRUE(caps.hasScreenSpaceShadowCompare);
    EXPECT_TRUE(caps.hasScreenSpaceShadowTarget);
    EXPECT_TRUE(caps.clipDepthMinusOneToOne) << "projections reach the shaders unconverted";
    // What the soft collector pass and the shadow bias read: the fragment-program bit, the depth
    // range that doubles the bias, no forced filtering, no projection epsilon.
    EXPECT_NE(caps.shaderCapsFlags & 0x80u, 0u);
    EXPECT_FALSE(caps.alwaysFilteredShadowMaps);
    EXPECT_EQ(caps.projectionEpsilon, 0.0f);
    EXPECT_FALSE(caps.disableScreenSpaceShadows);
    // Comparison samplers are core: shadow-map render textures can be made.
    EXPECT_TRUE(caps.hasShadowSamplers);
    EXPECT_NE(caps.formatUsage[145] & 8u, 0u);

    ScriptedCaps es31(kGLESDeviceLevelES31AEP, 3, 2, {});
    EXPECT_NE(es31.caps.shaderCapsFlags & 0x4000u, 0u);
    EXPECT_NE(es31.caps.shaderCapsFlags & 0x8000u, 0u);
    EXPECT_EQ(es31.caps.maxRandomWriteTargets, 8);
    EXPECT_EQ(es31.caps.gles.maxShaderStorageBufferBindings, 16);
    EXPECT_EQ(es31.caps.gles.maxAtomicCounterBufferBindings, 8);
    EXPECT_EQ(es31.caps.copyTextureSupport, 31);
    EXPECT_TRUE(es31.caps.gles.hasVertexArrayObject);
    EXPECT_EQ(es31.caps.glslProgramTypeCount, 3);
    EXPECT_EQ(es31.caps.glslProgramTypes[2], 2);
}

TEST(GLESCapabilities, ES2RulesReadExtensionsAndPrecision)
{
    ScriptedCaps bare(kGLESDeviceLevelES20, 2, 0, {}, [](GLCallLog& log) { log.SetShaderPrecision(0, 0, 0); });
    EXPECT_FALSE(bare.caps.gles.hasFragmentHighp);
    EXPECT_FALSE(bare.caps.has32BitIndices);
    EXPECT_FALSE(bare.caps.gles.hasUniformBuffers);
    EXPECT_FALSE(bare.caps.hasInstancing);
    EXPECT_EQ(bare.caps.npotSupport, 1);
    EXPECT_EQ(bare.caps.vertexFormatDims[1], 0u);
    EXPECT_EQ(bare.caps.gles.maxVertexUniformComponents, 1024);
    EXPECT_EQ(bare.caps.glslProgramTypes[0], 5);
    EXPECT_TRUE(bare.caps.isES2Level);
    EXPECT_FALSE(bare.caps.hasNativeShadowMapCubes);
    EXPECT_FALSE(bare.caps.hasShadowSamplers);
    // Without depth textures or comparison sampling there is nothing to collect from.
    EXPECT_FALSE(bare.caps.hasScreenSpaceShadowDepthTexture);
    EXPECT_FALSE(bare.caps.hasScreenSpaceShadowCompare);
    EXPECT_TRUE(bare.caps.hasScreenSpaceShadowTarget);

    ScriptedCaps extended(kGLESDeviceLevelES20, 2, 0,
                          {"GL_OES_element_index_uint", "GL_OES_texture_npot", "GL_OES_vertex_half_float", "GL_EXT_texture_rg",
                           "GL_OES_packed_depth_stencil", "GL_OES_depth_texture"},
                          [](GLCallLog& log) { log.SetShaderPrecision(127, 127, 23); });
    EXPECT_TRUE(extended.caps.gles.hasFragmentHighp);
    EXPECT_TRUE(extended.caps.has32BitIndices);
    EXPECT_EQ(extended.caps.npotSupport, 2);
    EXPECT_EQ(extended.caps.vertexFormatDims[1], 10u);
    EXPECT_TRUE(extended.caps.gles.hasTextureRG);
    EXPECT_TRUE(extended.caps.hasDepthStencilTextures);
    // Depth textures by extension, yet still no comparison sampling.
    EXPECT_TRUE(extended.caps.hasScreenSpaceShadowDepthTexture);
    EXPECT_FALSE(extended.caps.hasScreenSpaceShadowCompare);
}

TEST(GLESCapabilities, ForceClampedKeepsOnlyCoreFeatures)
{
    CommandLineScope options({"-force-clamped"});
    ScriptedCaps clamped(kGLESDeviceLevelES30, 3, 0,
                         {"GL_EXT_texture_filter_anisotropic", "GL_EXT_texture_compression_s3tc", "GL_IMG_texture_compression_pvrtc",
                          "GL_KHR_texture_compression_astc_ldr", "GL_EXT_copy_image"});
    const GraphicsCaps& caps = clamped.caps;
    EXPECT_TRUE(caps.gles.clamped);
    EXPECT_EQ(caps.maxAnisotropy, 1);
    EXPECT_FALSE(caps.hasAnisotropicFiltering);
    EXPECT_TRUE(caps.gles.hasTextureSwizzle);
    EXPECT_FALSE(caps.gles.hasTextureRG);
    EXPECT_EQ(caps.copyTextureSupport, 0);
    for (int format : {97, 111, 130})
        EXPECT_EQ(caps.formatUsage[format], 2u) << format;
    EXPECT_EQ(caps.formatUsage[5], 3u);
}

TEST(GLESCapabilities, OptionsTurnExtensionsOffAndSeamlessCubemapsOn)
{
    {
        ScriptedCaps plain(kGLESDeviceLevelES30, 3, 0, {"GL_EXT_debug_label", "GL_EXT_texture_filter_anisotropic"});
        EXPECT_TRUE(plain.caps.gles.hasDebugLabel);
        EXPECT_FALSE(plain.caps.gles.hasKHRDebug);
        EXPECT_EQ(plain.caps.maxAnisotropy, 16);
        EXPECT_FALSE(plain.caps.gles.hasSeamlessCubemap);
    }
    CommandLineScope options({"-no-extensions", "-force-desktop-glcontext"});
    ScriptedCaps none(kGLESDeviceLevelES30, 3, 0, {"GL_EXT_debug_label", "GL_EXT_texture_filter_anisotropic"});
    EXPECT_FALSE(none.caps.gles.hasDebugLabel);
    EXPECT_EQ(none.caps.maxAnisotropy, 1);
    EXPECT_TRUE(none.caps.gles.hasSeamlessCubemap);
}

TEST(GLESCapabilities, DesktopLevelWithoutComputeExtensionsHasNoRandomWriteTargets)
{
    ScriptedCaps gl41(kGLESDeviceLevelGL41, 4, 1, {});
    EXPECT_EQ(gl41.caps.shaderCapsFlags & 0x4000u, 0u);
    EXPECT_EQ(gl41.caps.maxRandomWriteTargets, 0);
    EXPECT_TRUE(gl41.caps.gles.hasProgramPointSize);
    EXPECT_FALSE(gl41.caps.isOpenGLES);
    EXPECT_EQ(gl41.caps.singlePassStereo, 1);
    EXPECT_EQ(gl41.caps.glslProgramTypeCount, 2);

    ScriptedCaps gl45(kGLESDeviceLevelGL45, 4, 5, {});
    EXPECT_NE(gl45.caps.shaderCapsFlags & 0x4000u, 0u);
    EXPECT_EQ(gl45.caps.glslProgramTypeCount, 3);
    EXPECT_EQ(gl45.caps.glslProgramTypes[2], 8);
}

TEST(GLESCapabilities, DefaultFormatsFollowTheFramebufferAndTheUsages)
{
    ScriptedCaps rgb888(kGLESDeviceLevelES30, 3, 0, {});
    EXPECT_EQ(rgb888.caps.defaultRenderFormat, 8);
    EXPECT_EQ(rgb888.caps.defaultLinearRenderFormat, 8);
    // ES 3.0 renders half floats only with a colour-buffer extension.
    EXPECT_EQ(rgb888.caps.defaultHDRRenderFormat, 8);
    ScriptedCaps rgb565(kGLESDeviceLevelES30, 3, 0, {"GL_EXT_color_buffer_float"}, [](GLCallLog& log) {
        log.SetInteger(GL_RED_BITS, 5);
        log.SetInteger(GL_GREEN_BITS, 6);
        log.SetInteger(GL_BLUE_BITS, 5);
    });
    EXPECT_EQ(rgb565.caps.defaultRenderFormat, 71);
    EXPECT_EQ(rgb565.caps.defaultLinearRenderFormat, 71);
    EXPECT_EQ(rgb565.caps.defaultHDRRenderFormat, 48);
}

TEST(GLESCapabilities, TheDriverIsDescribedOnTheConsole)
{
    {
        // The extension list only when asked for.
        ScriptedCaps quiet(kGLESDeviceLevelES30, 3, 0, {"GL_A", "GL_B"});
        EXPECT_EQ(quiet.console,
                  "Renderer: Scripted Renderer\nVendor:   Scripted Vendor\nVersion:  OpenGL ES 3.0 Scripted Driver 1.0\n"
                  "GLES:     3\n");
    }
    CommandLineScope options({"-verbose"});
    ScriptedCaps scripted(kGLESDeviceLevelES30, 3, 0, {"GL_A", "GL_B"});
    EXPECT_EQ(scripted.console,
              "Renderer: Scripted Renderer\nVendor:   Scripted Vendor\nVersion:  OpenGL ES 3.0 Scripted Driver 1.0\n"
              "GLES:     3\nGL_A\nGL_B\n");
    {
        ScriptedCaps none(kGLESDeviceLevelES30, 3, 0, {});
        EXPECT_NE(none.console.find("GLES:     3\nglGetString(GL_EXTENSIONS) - failure\n"), std::string::npos) << none.console;
        EXPECT_EQ(g_GraphicsCapsGLES, &none.caps.gles);
    }
    EXPECT_EQ(g_GraphicsCapsGLES, nullptr) << "the published record went with its caps";
}
