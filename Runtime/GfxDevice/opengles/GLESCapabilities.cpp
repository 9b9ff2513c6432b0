/*
 * Works out what the current GL context can do and fills GraphicsCaps from its level, extensions,
 * limits and driver strings. InitGLESCaps drives it: it settles the device level first, then reads
 * the strings and vendor flags, then runs the Init functions, which share one CapsContext. Order
 * matters, because later steps read what earlier ones stored, such as shaderCapsFlags, the vendor
 * flags and maxRenderTargets. Many rules have the same shape: a level range that has the feature
 * in core, then extensions, which clamped mode often rules out.
 */
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "Runtime/GfxDevice/opengles/GLESContextProvider.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
// Shader capability bits.
constexpr uint32_t kCaps4RenderTargets = 0x8;
constexpr uint32_t kCaps8RenderTargets = 0x10;
constexpr uint32_t kCapsTextureArrays = 0x400;
constexpr uint32_t kCapsInstancing = 0x800;
constexpr uint32_t kCapsGeometryShaders = 0x1000;
constexpr uint32_t kCapsCubemapArrays = 0x2000;
constexpr uint32_t kCapsCompute = 0x4000;
constexpr uint32_t kCapsRandomWrite = 0x8000;
// Two bits, 0x10000 and 0x20000, set together by a single rule.
constexpr uint32_t kCapsTessellation = 0x30000;

// The level, the clamped mode and the extension queries every rule reads.
struct CapsContext
{
    const GLESApiLayer& api;
    // Holds the requested level at first; InitGLESCaps lowers it to the detected one before the
    // rules below read it.
    uint32_t level;
    // Set by the force-clamped option. unclampedExt then answers false even for an extension the
    // driver lists, while ext still answers truthfully, so the choice between the two decides
    // whether a rule obeys the clamp.
    bool clamped;

    bool es2() const { return level == kGLESDeviceLevelES20; }
    bool es3() const { return level >= kGLESDeviceLevelES30 && level <= kGLESDeviceLevelES31AEP; }
    bool desktop() const { return IsGLESDeviceLevelDesktop(level); }
    // Both ends are included. DetectLevel maps desktop 4.x to 7 + minor, so 7 is OpenGL 4.0, 10 is
    // 4.3 and 12 is 4.5, which is how the ranges in the rules read.
    bool levelIn(uint32_t first, uint32_t last) const { return level >= first && level <= last; }
    bool ext(const char* name) const { return api.QueryExtension(name); }
    bool unclampedExt(const char* name) const { return !clamped && ext(name); }
    int integer(GLenum parameter) const { return api.GetInteger(parameter); }
};

bool Contains(const core::string& text, const char* part)
{
    return strstr(text.c_str(), part) != nullptr;
}

// The vendor flags must be set before this runs. The three vendors are refused even when their
// driver lists the extension; refuse lets the caller add a reason of its own.
bool DisjointTimerRule(const CapsContext& c, const GraphicsCapsGLES& gles, bool refuse)
{
    if (gles.isNvidia || gles.isTegra || gles.isAdreno || refuse)
        return false;
    return c.ext("GL_EXT_disjoint_timer_query");
}

bool InvalidateRule(const CapsContext& c)
{
    if (c.levelIn(10, 12))
        return true;
    // One return serves two cases: an ES 3 level gives true, and a clamped level that is not ES 3
    // gives false without a look at the extensions.
    if (c.es3() || c.clamped)
        return c.es3();
    return c.ext("GL_ARB_invalidate_subdata") || c.ext("GL_EXT_discard_framebuffer");
}

bool RenderToTextureMSAARule(const CapsContext& c)
{
    if (c.clamped)
        return false;
    return c.ext("GL_EXT_multisampled_render_to_texture") || c.ext("GL_IMG_multisampled_render_to_texture");
}

bool TextureStorageRule(const CapsContext& c, const GraphicsCapsGLES& gles)
{
    if (c.levelIn(9, 12))
        return true;
    if (c.es3() || c.clamped)
        return c.es3();
    if (c.ext("GL_ARB_texture_storage"))
        return true;
    if (!c.ext("GL_EXT_texture_storage"))
        return false;
    // At the ES 2.0 level without the max-level extension, texture storage is accepted only if the
    // version string names ES 3 or later, that is, a newer context driven at the lower level.
    // ReadVersionString must have run by then.
    if (c.es2() && !c.ext("GL_APPLE_texture_max_level"))
        return gles.esVersionFromString > 2;
    return true;
}

bool DrawBuffersRule(const CapsContext& c)
{
    if (c.levelIn(2, 12))
        return true;
    // The NV route needs both extensions: one to choose the draw buffers, the other to have more
    // than one colour attachment.
    return c.ext("WEBGL_draw_buffers") || (c.ext("GL_NV_draw_buffers") && c.ext("GL_NV_fbo_color_attachments"));
}

// Splits the version text at blanks into at most four pieces (the fourth is the rest), as
// "OpenGL ES <version> <driver name>".
void ReadVersionString(const char* version, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gles = caps.gles;
    caps.driverName = "n/a";
    gles.esVersionFromString = 0;
    core::string pieces[4];
    int count = 0;
    const char* at = version;
    // "OpenGL ES 3.2 Driver 1.0 beta" splits into "OpenGL", "ES", "3.2" and "Driver 1.0 beta"; the
    // fourth piece keeps its blanks. Runs of blanks are skipped, and an empty string gives no
    // pieces.
    while (count < 4)
    {
        while (*at == ' ')
            ++at;
        if (*at == '\0')
            break;
        const char* end = count == 3 ? at + strlen(at) : at + strcspn(at, " ");
        pieces[count++].assign(at, size_t(end - at));
        at = end;
    }
    if (count >= 3 && pieces[0] == "OpenGL" && pieces[1] == "ES")
    {
        // atoi stops at the dot, so "3.2" becomes 3. A string that does not start with "OpenGL ES"
        // keeps the 0 and the "n/a" set above.
        gles.esVersionFromString = atoi(pieces[2].c_str());
        if (count == 4)
            caps.driverName = pieces[3];
    }
    // Desktop drivers usually start with the bare number, so "4.5.0" is stored as "OpenGL 4.5.0";
    // a string that already has the word is stored unchanged.
    if (count > 0 && pieces[0] == "OpenGL")
        caps.versionString = version;
    else
    {
        caps.versionString = "OpenGL ";
        caps.versionString += version;
    }
}

// Reports the level the context supports, which the caller combines with the request by taking the
// smaller. An answer above the request therefore means no lowering.
uint32_t DetectLevel(const CapsContext& c, GraphicsCapsGLES& gles, uint32_t requested)
{
    // Returns before the version queries, because GL_MAJOR_VERSION and GL_MINOR_VERSION do not
    // exist in OpenGL ES 2.0.
    if (requested == kGLESDeviceLevelES20)
    {
        gles.majorVersion = 2;
        gles.minorVersion = 0;
        return kGLESDeviceLevelES20;
    }
    gles.majorVersion = c.integer(GL_MAJOR_VERSION);
    gles.minorVersion = c.integer(GL_MINOR_VERSION);
    const int major = gles.majorVersion;
    const int minor = gles.minorVersion;
    if (IsGLESDeviceLevelDesktop(requested))
    {
        // Version 4.3 gives 7 + 3 = 10; 4.6 would give 13 and is held at 12, the highest level the
        // rules know.
        if (major == 4)
            return uint32_t(std::clamp(7 + minor, 7, 12));
        if (major == 3)
            return minor > 2 ? kGLESDeviceLevelGL33 : kGLESDeviceLevelGL32;
        return kGLESDeviceLevelGL45;
    }
    if (major == 2)
        return kGLESDeviceLevelES20;
    if (major == 3 && minor == 0)
        return kGLESDeviceLevelES30;
    // For ES 3.1 and later this high value leaves the request as it is, so whether the context is
    // driven as plain 3.1 or with the extension pack is the caller's choice.
    return kGLESDeviceLevelGL45;
}

// Matches case-sensitive parts of the driver's strings, so rendererName and vendorName must be
// filled first. Vivante is looked for in the vendor string, the others in the renderer string.
void RecogniseVendor(const GraphicsCaps& caps, GraphicsCapsGLES& gles)
{
    const core::string& renderer = caps.rendererName;
    gles.isVideoCore = Contains(renderer, "VideoCore");
    gles.isPowerVR = Contains(renderer, "PowerVR");
    gles.isMali = Contains(renderer, "Mali");
    gles.isAdreno = Contains(renderer, "Adreno");
    gles.isTegra = Contains(renderer, "Tegra");
    gles.isIntel = Contains(renderer, "Intel");
    gles.isNvidia = Contains(renderer, "NVIDIA");
    gles.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    gles.isVivante = Contains(caps.vendorName, "Vivante");
    // Every GPU is treated as a tile-based PowerVR one: attachments are discarded by clearing.
    gles.isPowerVR = true;
}

void InitShaderCaps(const CapsContext& c, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gles = caps.gles;
    // Three ways to an answer: desktop from 4.3 has compute in core, levels 3 and 4 have it on ES,
    // and a clamped context elsewhere has none. What is left, unclamped, needs all three
    // extensions, since compute programs here also rely on image access and storage buffers.
    bool compute;
    if (c.levelIn(10, 12))
        compute = true;
    else if (c.clamped || c.levelIn(3, 4))
        compute = c.levelIn(3, 4);
    else
        compute = c.ext("GL_ARB_compute_shader") && c.ext("GL_ARB_shader_image_load_store") &&
                  c.ext("GL_ARB_shader_storage_buffer_object");
    if (compute)
    {
        caps.shaderCapsFlags |= kCapsCompute;
        gles.maxShaderStorageBufferBindings = std::min(c.integer(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min(c.integer(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        // A driver with 96 storage bindings and 8 image units is first capped to 24 bindings and
        // then gives min(24, 8) = 8 random write targets.
        caps.maxRandomWriteTargets = std::min(gles.maxShaderStorageBufferBindings, c.integer(GL_MAX_IMAGE_UNITS));
        // Instance records come from storage blocks only where the vertex stage has some.
        caps.hasInstanceDataFromBuffers = c.integer(GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS) > 0;
        // The bit may already be there from the level's feature mask, so it is taken away as well
        // as given.
        if (caps.maxRandomWriteTargets >= 1)
            caps.shaderCapsFlags |= kCapsRandomWrite;
        else
            caps.shaderCapsFlags &= ~kCapsRandomWrite;
    }
    else
        caps.maxRandomWriteTargets = 0;

    if (c.levelIn(7, 12) ||
        (!c.clamped && c.levelIn(5, 6) &&
         (c.ext("GL_ARB_texture_cube_map_array") || c.ext("GL_OES_texture_cube_map_array") || c.ext("GL_EXT_texture_cube_map_array"))))
        caps.shaderCapsFlags |= kCapsCubemapArrays;
    // At the ES 3.1 extension pack level the geometry and tessellation extensions count even in
    // clamped mode, because they belong to that level.
    const bool extendedOrUnclamped = c.level == kGLESDeviceLevelES31AEP || !c.clamped;
    if (c.desktop() || (extendedOrUnclamped && (c.ext("GL_ARB_geometry_shader4") || c.ext("GL_OES_geometry_shader") ||
                                               c.ext("GL_EXT_geometry_shader"))))
        caps.shaderCapsFlags |= kCapsGeometryShaders;
    if (c.levelIn(7, 12) || (extendedOrUnclamped && (c.ext("GL_ARB_tessellation_shader") || c.ext("GL_OES_tessellation_shader") ||
                                                    c.ext("GL_EXT_tessellation_shader"))))
        caps.shaderCapsFlags |= kCapsTessellation;

    gles.hasUniformBuffers = c.levelIn(2, 12) || c.unclampedExt("GL_ARB_uniform_buffer_object");
    if (gles.hasUniformBuffers)
    {
        gles.maxUniformBlockSize = c.integer(GL_MAX_UNIFORM_BLOCK_SIZE);
        gles.maxUniformBufferBindings = std::min(c.integer(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    // Relies on the uniform buffer block above: the block size is queried only where uniform
    // buffers exist, and 0 tells readers there are none.
    caps.maxConstantBufferSize = gles.hasUniformBuffers ? gles.maxUniformBlockSize : 0;

    // The level's feature mask may have set this bit, so it is cleared and has to be earned.
    // Uniform buffers are required in every case, even for an ES 2.0 context that lists an
    // instancing extension.
    caps.shaderCapsFlags &= ~kCapsInstancing;
    const bool es2Instancing = !c.clamped && c.es2() &&
                               (c.ext("GL_NV_draw_instanced") || c.ext("GL_EXT_draw_instanced") ||
                                c.ext("GL_ARB_draw_instanced") || c.ext("ANGLE_instanced_arrays"));
    if (gles.hasUniformBuffers && (c.desktop() || c.es3() || es2Instancing))
        caps.shaderCapsFlags |= kCapsInstancing;
    caps.hasInstancing = (caps.shaderCapsFlags & kCapsInstancing) != 0;
    caps.hasTextureStreaming = true;

    if (!c.es2())
        gles.hasFragmentHighp = true;
    else if (c.api.gl.glGetShaderPrecisionFormat != nullptr)
    {
        // A driver without high precision in fragment shaders reports zeros for the range and the
        // precision, so one non-zero value proves support. Where the entry point is null,
        // hasFragmentHighp keeps its default.
        GLint range[2] = {0, 0};
        GLint precision = 0;
        c.api.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gles.hasFragmentHighp = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    gles.hasShaderTextureLod = !c.es2() || c.ext("GL_EXT_shader_texture_lod");
    caps.isOpenGLES = IsGLESDeviceLevelES(c.level);
    caps.hasVertexShaderLayer = c.ext("GL_NV_viewport_array2") || c.ext("GL_AMD_vertex_shader_layer") ||
                                c.ext("GL_ARB_shader_viewport_layer_array");
    gles.hasMultiview = c.es3() && c.unclampedExt("GL_OVR_multiview");
    caps.hasMultisampleMultiview = c.es3() && c.unclampedExt("GL_OVR_multiview_multisampled_render_to_texture");
    // The first match wins: desktop, then multiview, then writing the layer from the vertex
    // shader. 0 is left when none of them applies, so hasMultiview and hasVertexShaderLayer must
    // be set before this line.
    caps.singlePassStereo = c.desktop() ? 1 : gles.hasMultiview ? 3 : caps.hasVertexShaderLayer ? 2 : 0;
    gles.hasProgramPointSize = c.desktop();
    // ES 2.0 has no transform feedback. Desktop 4.0 and later, or the extension, may bind several
    // buffers, held to 4; other levels count one. The skinning flag below depends on this number.
    if (c.es2())
        gles.maxTransformFeedbackBuffers = 0;
    else if (c.levelIn(7, 12) || c.unclampedExt("GL_ARB_transform_feedback3"))
        gles.maxTransformFeedbackBuffers = std::min(c.integer(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    else
        gles.maxTransformFeedbackBuffers = 1;
    // Transform feedback is core from OpenGL ES 3.0 on: skinning through it is offered whenever
    // the context has it (the engine's own GPU-skinning setting still decides whether it is used).
    if (gles.maxTransformFeedbackBuffers > 0)
        caps.gpuSkinningFlags |= 1u;
    else
        caps.gpuSkinningFlags &= ~1u;
    // Skinning by the built-in compute program wherever compute programs run.
    if ((caps.shaderCapsFlags & kCapsCompute) != 0)
        caps.gpuSkinningFlags |= 0x10u;
    else
        caps.gpuSkinningFlags &= ~0x10u;
    gles.hasClipDistance = c.desktop() || c.unclampedExt("GL_EXT_clip_cull_distance");
    gles.hasDepthClamp = c.desktop() || c.unclampedExt("GL_ARB_depth_clamp");
    gles.hasWireframe = c.desktop();
    // The clamp is already tested in front of the extensions, so refuse is false here. The next
    // statement has no such test and passes the clamp as refuse instead.
    caps.hasTimerQuery = c.levelIn(6, 12) || (!c.clamped && (c.ext("GL_ARB_timer_query") || c.ext("GL_NV_timer_query") ||
                                                             DisjointTimerRule(c, gles, false)));
    gles.hasDisjointTimerQuery = DisjointTimerRule(c, gles, c.clamped);
    gles.hasDebugLabel = c.ext("GL_EXT_debug_label");
    gles.hasKHRDebug = false;
    caps.graphicsTier = GetGLESContextProvider().deviceGeneration() > 17 ? 1 : 0;
    caps.videoMemoryMB = float(GetGLESContextProvider().graphicsMemoryMB());
}

void InitBlendCaps(const CapsContext& c, GraphicsCaps& caps)
{
    caps.hasIndependentBlend = c.levelIn(7, 12) || (c.desktop() && c.ext("GL_ARB_draw_buffers_blend"));
    caps.hasBlendMinMax = !c.es2() || c.ext("GL_EXT_blend_minmax");
    // The plain form is open to the extension pack level even when clamped; the coherent form
    // below is not, and needs an unclamped context.
    caps.hasBlendAdvanced = (c.level == kGLESDeviceLevelES31AEP || !c.clamped) &&
                            (c.ext("GL_KHR_blend_equation_advanced") || c.ext("GL_NV_blend_equation_advanced"));
    caps.hasBlendAdvancedCoherent = !c.clamped && (c.ext("GL_KHR_blend_equation_advanced_coherent") ||
                                                   c.ext("GL_NV_blend_equation_advanced_coherent"));
}

void InitFramebufferCaps(const CapsContext& c, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gles = caps.gles;
    const bool renderToTextureMSAA = RenderToTextureMSAARule(c);
    caps.hasMultisampleAutoResolve = renderToTextureMSAA;
    // The order of these tests decides. Levels from 2 up have multisampled renderbuffers in core;
    // below that, a clamped context or one with render-to-texture multisampling takes its answer
    // from the latter. The NV extension counts only together with its blit, which the resolve
    // needs.
    if (c.levelIn(2, 12))
        caps.hasMultisampleRenderBuffers = true;
    else if (c.clamped || renderToTextureMSAA)
        caps.hasMultisampleRenderBuffers = renderToTextureMSAA;
    else if (c.ext("GL_ARB_framebuffer_object") || c.ext("GL_APPLE_framebuffer_multisample"))
        caps.hasMultisampleRenderBuffers = true;
    else if (c.ext("GL_NV_framebuffer_multisample"))
        caps.hasMultisampleRenderBuffers = c.ext("GL_NV_framebuffer_blit");
    else
        caps.hasMultisampleRenderBuffers = false;
    if (!caps.hasMultisampleAutoResolve && !caps.hasMultisampleRenderBuffers)
        gles.maxSamples = 1;
    else
    {
        // The IMG extension has a sample-count query of its own, so the name asked for follows the
        // extension present.
        gles.maxSamples = c.integer(c.ext("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
        // A driver may list the extensions and still report 0 samples. Count and flags are then
        // reset together, so that code reading either one sees no multisampling.
        if (gles.maxSamples == 0)
        {
            gles.maxSamples = 1;
            caps.hasMultisampleAutoResolve = false;
            caps.hasMultisampleRenderBuffers = false;
        }
    }
    caps.hasMultiSample = gles.maxSamples > 1;
    caps.hasMultiSample2DArray = caps.hasMultiSample && !c.es2();

    gles.hasDrawBuffers = DrawBuffersRule(c);
    caps.maxRenderTargets = 1;
    // The level's bits may claim more targets than the driver has.
    caps.shaderCapsFlags &= ~(kCaps4RenderTargets | kCaps8RenderTargets);
    if (gles.hasDrawBuffers)
    {
        const int drawBuffers = c.integer(GL_MAX_DRAW_BUFFERS);
        // Keeps the target count between 1 and 8. A driver with 6 draw buffers gets only the
        // four-target bit; one with 8 or more gets both bits.
        caps.maxRenderTargets = std::clamp(drawBuffers, 1, 8);
        if (caps.maxRenderTargets >= 4)
            caps.shaderCapsFlags |= kCaps4RenderTargets;
        if (caps.maxRenderTargets == 8)
            caps.shaderCapsFlags |= kCaps8RenderTargets;
    }
    // Reads isIntel and isAMD, so RecogniseVendor must have run.
    gles.drawBuffersNoneForDepthOnly = c.desktop() && (!c.ext("GL_ARB_ES2_compatibility") || gles.isIntel || gles.isAMD);

    // Tracks two abilities apart: blitting between framebuffers, and binding separate read and
    // draw framebuffers. The Apple multisample extension brings the second without the first, so
    // hasReadDrawFramebuffers can be true alone.
    if (c.desktop())
        gles.hasBlitFramebuffer = gles.hasReadDrawFramebuffers = true;
    else if (c.es3() || c.clamped)
    {
        gles.hasBlitFramebuffer = c.es3();
        gles.hasReadDrawFramebuffers = gles.hasBlitFramebuffer || c.ext("GL_APPLE_framebuffer_multisample");
    }
    else if (c.ext("GL_NV_framebuffer_blit") && c.ext("GL_NV_read_buffer"))
        gles.hasBlitFramebuffer = gles.hasReadDrawFramebuffers = true;
    else
    {
        gles.hasBlitFramebuffer = c.ext("GL_ARB_framebuffer_blit");
        gles.hasReadDrawFramebuffers = gles.hasBlitFramebuffer || c.ext("GL_APPLE_framebuffer_multisample");
    }
    gles.attachFramebufferTarget = gles.hasReadDrawFramebuffers && gles.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gles.hasScaledResolve = c.unclampedExt("GL_EXT_framebuffer_multisample_blit_scaled");
    gles.hasInvalidateFramebuffer = InvalidateRule(c);
    gles.hasRenderToMipmap = !c.es2() || c.ext("GL_OES_fbo_render_mipmap");
    // The desktop test comes first so that GL_STEREO, which OpenGL ES does not have, is not
    // queried there.
    caps.hasQuadBufferStereo = c.desktop() && c.integer(GL_STEREO) == 1;
    gles.hasNVDepthNonlinear = c.unclampedExt("GL_NV_depth_nonlinear");
    gles.hasNVCoverageSample = c.unclampedExt("GL_NV_coverage_sample");
    caps.hasScissoredClear = false;
}

void InitTextureCaps(const CapsContext& c, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gles = caps.gles;
    gles.hasSRGBDecode = c.unclampedExt("GL_EXT_texture_sRGB_decode");
    gles.hasFramebufferSRGBEnable = false;
    // An ES 2.0 context needs both extensions, so sRGB must cover PVRTC textures as well as the
    // uncompressed ones.
    caps.hasSRGBReadWrite = !c.es2() || (c.ext("GL_EXT_sRGB") && c.ext("GL_EXT_pvrtc_sRGB"));
    gles.hasTextureView = c.levelIn(10, 12) || c.unclampedExt("GL_ARB_texture_view") || c.unclampedExt("GL_OES_texture_view") ||
                          c.unclampedExt("GL_EXT_texture_view");
    caps.hasMipLevelBias = c.desktop();
    gles.hasTextureMaxLevel = !c.es2() || c.unclampedExt("GL_APPLE_texture_max_level");
    caps.hasMipMaxLevel = gles.hasTextureMaxLevel;
    gles.hasTextureBaseLevel = !c.es2();
    // 2 stands above 1 as the fuller support. ES 2.0 reaches 2 only when unclamped, with the
    // extension listed, and not on a VideoCore GPU, which is held at 1 even if it lists it.
    if (!c.es2())
        caps.npotSupport = 2;
    else
        caps.npotSupport = !c.clamped && !gles.isVideoCore && c.ext("GL_OES_texture_npot") ? 2 : 1;
    caps.npotRenderTextureSupport = caps.npotSupport;
    caps.hasMirrorOnceWrap = c.levelIn(11, 12) ||
                             (!c.clamped && (c.ext("GL_EXT_texture_mirror_clamp_to_edge") || c.ext("GL_ARB_texture_mirror_clamp_to_edge") ||
                                             c.ext("GL_EXT_texture_mirror_clamp") || c.ext("GL_ATI_texture_mirror_once")));
    gles.hasTextureStorage = TextureStorageRule(c, gles);
    caps.hasSparseTextures = !c.clamped && (c.ext("GL_ARB_sparse_texture") || c.ext("GL_EXT_sparse_texture"));
    gles.hasTextureBuffer = c.levelIn(10, 12) || (c.levelIn(3, 4) && c.unclampedExt("GL_EXT_texture_buffer"));
    // Matches by the first digit of the model, so "Radeon HD 4850" is caught. These GPUs are
    // refused swizzling whatever their level or extensions say.
    if (Contains(caps.rendererName, "Radeon HD 2") || Contains(caps.rendererName, "Radeon HD 3") ||
        Contains(caps.rendererName, "Radeon HD 4"))
        gles.hasTextureSwizzle = false;
    else
        gles.hasTextureSwizzle = c.levelIn(2, 4) || c.levelIn(6, 12) || c.unclampedExt("GL_ARB_texture_swizzle") ||
                                 c.unclampedExt("GL_EXT_texture_swizzle");
    // The clamp comes first here, so even an ES 3 level reports no RG textures in clamped mode.
    gles.hasTextureRG = c.clamped ? false : !c.es2() || c.ext("GL_EXT_texture_rg");
    caps.has3DTextures = !c.es2() || c.ext("GL_OES_texture_3D");
    caps.hasNativeShadowMaps = !c.es2();
    // OpenGL ES 3 samples depth cube maps with comparison as it does 2D depth maps.
    caps.hasNativeShadowMapCubes = !c.es2();
    // The array bit comes from the level's feature mask, which InitGLESCaps stores before this
    // runs; no rule here changes it.
    caps.has3DAndArrayTextures = caps.has3DTextures && (caps.shaderCapsFlags & kCapsTextureArrays) != 0;
    caps.has2DArrayTextures = (caps.shaderCapsFlags & kCapsTextureArrays) != 0;
    gles.hasDirectStateAccess = c.level == kGLESDeviceLevelGL45 || c.unclampedExt("GL_EXT_direct_state_access") ||
                                c.unclampedExt("GL_ARB_direct_state_access");
    if (c.levelIn(10, 12) || c.level == kGLESDeviceLevelES31AEP)
        caps.copyTextureSupport = 31;
    else if (!c.clamped && (c.ext("GL_ARB_copy_image") || c.ext("GL_OES_copy_image") || c.ext("GL_EXT_copy_image")))
        caps.copyTextureSupport = 31;
    else
        caps.copyTextureSupport = 0;
    gles.hasSeamlessCubemap = c.desktop() || HasCommandLineOption("force-desktop-glcontext");
    gles.hasSamplerObjects = c.levelIn(2, 4) || c.levelIn(6, 12) || c.unclampedExt("GL_ARB_sampler_objects");
    gles.hasInternalFormatQuery = c.levelIn(10, 12) || c.unclampedExt("GL_ARB_internalformat_query2");
    // The limit is queried only where an extension defines it, since asking without one is a GL
    // error. 1 means no anisotropic filtering, which is what hasAnisotropicFiltering tests.
    if (!c.clamped && (c.ext("GL_EXT_texture_filter_anisotropic") || c.ext("WEBKIT_EXT_texture_filter_anisotropic")))
        caps.maxAnisotropy = c.integer(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    else
        caps.maxAnisotropy = 1;
    caps.hasAnisotropicFiltering = caps.maxAnisotropy > 1;
    // Marks an Adreno at the ES 2.0 level that lacks the depth cube map extension. It also
    // switches off depth-stencil textures and depth cube render textures below, so it must be set
    // before them.
    gles.noDepthCubemap = c.es2() && gles.isAdreno && !c.ext("GL_OES_depth_texture_cube_map");
    caps.hasDepthTextures = !c.es2() || c.ext("GL_OES_depth_texture") || c.ext("GL_GOOGLE_depth_texture") ||
                            c.ext("WEBGL_depth_texture") || c.ext("GL_WEBGL_depth_texture") || c.ext("GL_ARB_depth_texture");
    gles.hasPackedDepthStencil = c.levelIn(2, 12) || c.ext("GL_OES_packed_depth_stencil") || c.ext("GL_EXT_packed_depth_stencil");
    caps.hasDepthStencilTextures = caps.hasDepthTextures && gles.hasPackedDepthStencil && !gles.noDepthCubemap;
    // The collector reads the camera depth and the cascade map (a native shadow map) and writes a
    // screen-sized colour texture, which needs render textures of any size.
    caps.hasScreenSpaceShadowDepthTexture = caps.hasDepthTextures;
    caps.hasScreenSpaceShadowCompare = caps.hasNativeShadowMaps;
    caps.hasScreenSpaceShadowTarget = caps.npotRenderTextureSupport > 0;
    // Every OpenGL context clips depth over -1 to 1: projections reach the shaders as they are.
    caps.clipDepthMinusOneToOne = true;
    // Depth maps are sampled through the compare state alone, filtered only where the light asks.
    caps.alwaysFilteredShadowMaps = false;
    // The depth buffers of the contexts this device makes keep an infinite far plane apart unaided.
    caps.projectionEpsilon = 0.0f;
    gles.hasDepth24 = !c.es2() || c.ext("GL_OES_depth24");
    // What render textures may be: depth and shadow-map textures sampled directly, depth buffers
    // sampled, mip chains and layered targets from ES 3.0 on.
    caps.hasNativeDepthTexture = caps.hasSampleableDepthBuffer = caps.hasDepthTextures;
    caps.hasDepthCubemapRenderTexture = caps.hasDepthTextures && !gles.noDepthCubemap;
    caps.hasMipmappedRenderTextures = !c.es2() || c.ext("GL_OES_fbo_render_mipmap");
    caps.has2DArrayTexture = !c.es2();
    caps.hasRenderTo3DTexture = !c.es2();
    // Comparison samplers are core from OpenGL ES 3 on, an extension before.
    caps.hasShadowSamplers = caps.hasShadowCompare = !c.es2() || c.ext("GL_EXT_shadow_samplers");
    caps.hasMipStreaming = caps.reuseTempBuffers = true;
    caps.isES2Level = c.es2();
}

void InitBufferCaps(const CapsContext& c, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gles = caps.gles;
    caps.has32BitIndices = !c.es2() || c.unclampedExt("GL_OES_element_index_uint");
    gles.hasMapBuffer = c.desktop() || c.unclampedExt("GL_OES_mapbuffer") || c.unclampedExt("GL_ARB_vertex_buffer_object");
    gles.hasMapBufferRange = !c.es2() || c.unclampedExt("GL_EXT_map_buffer_range") || c.unclampedExt("GL_ARB_map_buffer_range");
    gles.hasCopyBuffer = !c.es2() || c.unclampedExt("GL_ARB_copy_buffer");
    gles.uploadBufferTarget = gles.hasCopyBuffer ? 2 : 1;
    gles.hasVertexArrayObject = c.levelIn(3, 12);
    // GLESBufferManager::AdvanceFrame reads this to choose between fences and its fixed frame lag.
    gles.hasSync = c.levelIn(2, 12);
    gles.hasDrawIndirect = c.levelIn(3, 4) || c.levelIn(7, 12) || c.unclampedExt("GL_ARB_draw_indirect");
    gles.hasDrawBaseVertex = c.desktop() || c.unclampedExt("GL_EXT_draw_elements_base_vertex") ||
                             c.unclampedExt("GL_OES_draw_elements_base_vertex") || c.unclampedExt("GL_ARB_draw_elements_base_vertex");
    gles.hasClearDepthf = c.levelIn(1, 4) || c.levelIn(8, 12) || c.unclampedExt("GL_ARB_ES2_compatibility");
    // GLESBufferManager::Acquire uses this as the smallest capacity it allocates, except for
    // compute buffers, which keep their exact size.
    gles.minBufferSize = 64;
}

void InitLimits(const CapsContext& c, GraphicsCaps& caps)
{
    GraphicsCapsGLES& gles = caps.gles;
    // Units beyond 32 are left unused even if the driver has more; a driver with 96 reports 32
    // here.
    caps.maxTextureUnits = std::min(c.integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    gles.hasVertexTextures = c.integer(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0 ? 1 : 0;
    caps.maxTextureSize = c.integer(GL_MAX_TEXTURE_SIZE);
    caps.maxCubemapSize = c.integer(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // The layer limit is asked for only where the array bit is set, because ES 2.0 has no such
    // query; 1 slice stands for no arrays.
    caps.maxTextureArraySlices = (caps.shaderCapsFlags & kCapsTextureArrays) != 0 ? c.integer(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    caps.maxRenderTextureSize = c.integer(GL_MAX_RENDERBUFFER_SIZE);
    gles.maxVertexAttribs = std::min(c.integer(GL_MAX_VERTEX_ATTRIBS), 15);
    // ES 2.0 counts its uniforms in vectors of four components, so 128 vectors become 512
    // components, the unit the other levels report directly.
    gles.maxVertexUniformComponents =
        c.es2() ? c.integer(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4 : c.integer(GL_MAX_VERTEX_UNIFORM_COMPONENTS);

    // Only the half-float entry depends on the context, and 0 marks the format as unusable. The
    // table is indexed by vertex format, so its entries must keep that order.
    const uint32_t half = c.levelIn(2, 12) || c.unclampedExt("GL_OES_vertex_half_float") ? 10 : 0;
    const uint32_t dims[GraphicsCaps::kVertexFormatCount] = {15, half, 15, 8, 8, 10, 10, 8, 8, 10, 10, 15, 15};
    std::copy(std::begin(dims), std::end(dims), caps.vertexFormatDims);
}

void InitDefaultFormats(const CapsContext& c, GraphicsCaps& caps)
{
    // The bit counts describe the framebuffer bound at this moment, so the one that will be shown
    // should be bound. A 5-6-5 result overrides the choice made from the colour space below.
    const bool rgb565 = !c.desktop() && c.integer(GL_RED_BITS) == 5 && c.integer(GL_GREEN_BITS) == 6 &&
                        c.integer(GL_BLUE_BITS) == 5;
    caps.defaultRenderFormat = GetActiveColorSpace() == kLinearColorSpace ? 4 : 8;
    if (rgb565)
        caps.defaultRenderFormat = 71;
    caps.defaultLinearRenderFormat = rgb565 ? 71 : 8;
    // Reads formatUsage, which has to be filled beforehand; InitGLESCaps calls InitGLESFormatUsage
    // just ahead of this function. HDR falls back to the ordinary default, which is why that one
    // is chosen first.
    caps.defaultHDRRenderFormat = (caps.formatUsage[48] & (1u << 3)) != 0 ? 48 : caps.defaultRenderFormat;
    // Tries format 21, then 45, and takes index 63 when neither has its lowest usage bit set.
    if ((caps.formatUsage[21] & 1u) != 0)
        caps.defaultShadowFormatIndex = 9;
    else if ((caps.formatUsage[45] & 1u) != 0)
        caps.defaultShadowFormatIndex = 15;
    else
        caps.defaultShadowFormatIndex = 63;
}

void InitProgramTypes(const CapsContext& c, GraphicsCaps& caps)
{
    // Resetting the count lets a second run start a fresh list.
    caps.glslProgramTypeCount = 0;
    // Appends without a bounds check. No path below adds more than three entries, so a new one
    // means checking the array's size.
    auto add = [&caps](int type) { caps.glslProgramTypes[caps.glslProgramTypeCount++] = type; };
    if (c.desktop())
    {
        add(6);
        // The list grows with the level: desktop level 7 gives 6; level 9 gives 6, 7; level 10
        // gives 6, 7, 8. On ES the extension pack level gives 4, 3, 2.
        if (c.levelIn(8, 12))
            add(7);
        if (c.levelIn(10, 12))
            add(8);
    }
    else if (c.es2())
        add(5);
    else
    {
        add(4);
        if (c.levelIn(3, 4))
            add(3);
        if (c.level == kGLESDeviceLevelES31AEP)
            add(2);
    }
}

void DescribeDriver(const GLESApiLayer& api, const GraphicsCaps& caps)
{
    PrintfConsole("Renderer: %s\n", caps.rendererName.c_str());
    PrintfConsole("Vendor:   %s\n", caps.vendorName.c_str());
    PrintfConsole("Version:  %s\n", caps.versionString.c_str());
    PrintfConsole("GLES:     %d\n", caps.gles.esVersionFromString);
    // Held in a local string because the loop below overwrites its blanks with line breaks.
    core::string extensions = api.GetExtensionString();
    // The list, one line an extension (a hundred and more), only when asked for: the driver's
    // failure to give one is told always.
    if (extensions.find_first_not_of(" ") != core::string::npos && !HasCommandLineOption(core::string("verbose")))
        return;
    // One line per extension.
    for (char& c : extensions)
        if (c == ' ')
            c = '\n';
    // Reached with a real list only in verbose mode. A string that is empty or held nothing but
    // blanks has no character other than line breaks by now, and that counts as the driver's
    // failure.
    if (extensions.find_first_not_of("\n") == core::string::npos)
        PrintfConsole("glGetString(GL_EXTENSIONS) - failure\n");
    else
        PrintConsoleLines(extensions.c_str(), -1);
}

// GL may return null for a string, for example without a current context; an empty string keeps
// the searches and copies that follow valid. The callers use 0 for vendor, 1 for renderer and 2
// for version.
core::string DriverString(const GLESApiLayer& api, int n)
{
    const char* text = api.GetDriverString(n);
    return core::string(text != nullptr ? text : "");
}
}

// On entry level holds the level asked for, on return the level granted, which is not higher than
// the request.
void InitGLESCaps(GLESApiLayer& api, GraphicsCaps& caps, GLESDeviceLevel* level)
{
    GraphicsCapsGLES& gles = caps.gles;
    // Driver faults that no rule here detects stay as whoever knew of them set them.
    const GraphicsCapsGLES known = gles;
    // Starting from defaults keeps answers of an earlier run from leaking into this one; only the
    // three driver-fault fields are carried across.
    gles = GraphicsCapsGLES();
    gles.noTextureStorageETC = known.noTextureStorageETC;
    gles.noTextureStorageDXT = known.noTextureStorageDXT;
    gles.rebindArrayBufferAfterElementArray = known.rebindArrayBufferAfterElementArray;
    // The global points into caps from here on, so caps has to stay at its address for as long as
    // the global is read.
    g_GraphicsCapsGLES = &gles;

    const uint32_t requested = *level;
    CapsContext c{api, requested, HasCommandLineOption("force-clamped")};
    const uint32_t detected = DetectLevel(c, gles, requested);
    // A request for level 12 on an OpenGL 4.1 context detects 7 + 1 = 8 and is granted 8; a
    // request for 7 on the same context stays 7.
    c.level = std::min(requested, detected);
    gles.level = int32_t(c.level);
    *level = GLESDeviceLevel(c.level);
    api.SetLevel(*level);
    gles.clamped = c.clamped;

    // The level's mask is the starting point; the Init functions then add and clear single bits,
    // so this has to come before them.
    caps.shaderCapsFlags = GLESApiLayer::GetLevelInfo(*level).featureMask;
    caps.vendorId = caps.deviceId = 0;
    caps.vendorName = DriverString(api, 0);
    caps.rendererName = DriverString(api, 1);
    caps.driverVersionString = DriverString(api, 2);
    // Needed before InitTextureCaps, whose texture storage rule reads the ES version found here.
    ReadVersionString(caps.driverVersionString.c_str(), caps);
    caps.usesBottomLeftTextureOrigin = true;
    RecogniseVendor(caps, gles);
    gles.discardWithClear = gles.isPowerVR || gles.isMali;
    // The two ways to discard exclude each other, and clearing wins. With isPowerVR set for every
    // GPU by RecogniseVendor, clearing is the one chosen.
    gles.discardWithInvalidate = gles.discardWithClear ? false : InvalidateRule(c);

    // These five run before the shading paths below are judged: those read the target count from
    // InitFramebufferCaps and the depth flags from InitTextureCaps.
    InitShaderCaps(c, caps);
    InitBlendCaps(c, caps);
    InitFramebufferCaps(c, caps);
    InitTextureCaps(c, caps);
    InitBufferCaps(c, caps);
    // Deferred shading fills four colour targets at once and its lights read the depth drawn.
    caps.hasDeferredShading = caps.maxRenderTargets >= 4 && caps.hasDepthTextures && caps.gles.hasPackedDepthStencil;
    // The light pre-pass needs no more than the depth it reads and a stencil beside it.
    caps.hasPrePassRenderLoop = caps.hasDepthTextures && caps.gles.hasPackedDepthStencil;
    caps.clearBeforeFullScreenPass = caps.autoCameraOptionOff = true;
    gles.isMaliCopy = gles.isMali;
    gles.hasProgramBinary = gles.hasProgramBinaryHint = false;
    gles.keepShadersAttached = false;
    gles.msaaDisabled = false;
    InitLimits(c, caps);
    // Comes after the rules and before InitDefaultFormats, which picks its formats by their usage
    // bits.
    InitGLESFormatUsage(api, caps, *level);
    InitDefaultFormats(c, caps);
    InitProgramTypes(c, caps);
    DescribeDriver(api, caps);
}
