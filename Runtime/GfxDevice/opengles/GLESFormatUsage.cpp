/*
 * Works out what each graphics format can be used for on the running GL device and writes one bit
 * mask per format into caps.formatUsage. Device level, capability flags and extension queries are
 * first reduced to small numeric terms, mostly 0 or 1. The table then adds and multiplies those
 * terms into masks. A last pass widens the mask of whatever can render, so it has to follow the
 * table.
 */
#include <cstring>
#include <initializer_list>
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Usage masks as the table writes them: 24 render and blend, 25 that plus sampling, 26 that plus
// filtering instead, 27 all four.
constexpr uint32_t kCompute = 256;
// Four bits, 9 to 12, granted together in the last pass.
constexpr uint32_t kMultisampleUsages = 0x1E00;
constexpr uint32_t kRenderUsage7 = 0x80;
}

// Reads the gles flags, rendererName, shaderCapsFlags, hasDepthTextures, hasShadowSamplers and
// hasNativeShadowMaps from caps, so these have to be filled in before the call. The table writes
// up to index 146 of formatUsage.
void InitGLESFormatUsage(const GLESApiLayer& api, GraphicsCaps& caps, GLESDeviceLevel level)
{
    const GraphicsCapsGLES& gles = caps.gles;
    // Most extension terms below also ask for unclamped, so a clamped device mostly gets what its
    // level alone grants.
    const bool clamped = gles.clamped != 0;
    const bool unclamped = !clamped;
    const bool es2 = level == kGLESDeviceLevelES20;
    const bool es3 = level >= kGLESDeviceLevelES30 && level <= kGLESDeviceLevelES31AEP;
    const bool desktop = IsGLESDeviceLevelDesktop(level);
    const bool es = IsGLESDeviceLevelES(level);
    // Yields exactly 1 or 0, because the results are summed and multiplied into masks; any other
    // true value would set unrelated bits.
    auto ext = [&api](const char* name) -> uint32_t { return api.QueryExtension(name) ? 1 : 0; };
    auto when = [](bool condition) -> uint32_t { return condition ? 1 : 0; };

    const uint32_t SRGB = when(!es2 || ext("GL_EXT_sRGB"));
    const uint32_t RG = when(unclamped && (!es2 || ext("GL_EXT_texture_rg")));
    uint32_t FLT, HLF, PKF;
    if (clamped)
        FLT = HLF = PKF = when(!es2);
    else if (es2)
    {
        FLT = ext("GL_OES_texture_float");
        HLF = ext("GL_OES_texture_half_float");
        PKF = when(ext("GL_APPLE_texture_packed_float") || ext("GL_NV_packed_float"));
    }
    else
        FLT = HLF = PKF = 1;
    // Holds 2 rather than 1 so it can be added directly as the filtering bit. Half floats filter
    // from ES 3.0 on without an extension, while 32-bit floats need one on every ES level.
    const uint32_t HLIN = es2 ? (ext("GL_OES_texture_half_float_linear") ? 2 : 0) : 2;
    const uint32_t FLIN = (es && ext("GL_OES_texture_float_linear")) || desktop ? 2 : 0;
    const uint32_t N16 = when(desktop || (es3 && ext("GL_EXT_texture_norm16")));
    const uint32_t SNR = when(desktop || ext("GL_EXT_render_snorm"));
    const uint32_t N16R = when(desktop || ext("GL_EXT_texture_norm16"));
    const uint32_t FR = when(desktop || (unclamped && ext("GL_EXT_color_buffer_float")));
    const uint32_t FR2 = when(desktop || (unclamped && (ext("WEBGL_color_buffer_float") || ext("GL_EXT_color_buffer_float"))));
    // The order of the tests matters: where the full float extension is present, the half-float
    // one is not consulted, and the renderer-name test can still turn rendering off. HR2 below has
    // no such exclusion.
    uint32_t HR = 0;
    if (desktop)
        HR = 1;
    else if (unclamped)
    {
        if (ext("GL_EXT_color_buffer_float"))
            HR = when(!(gles.isAdreno && strstr(caps.rendererName.c_str(), "Adreno (TM) 3") != nullptr));
        else if (!ext("GL_EXT_color_buffer_half_float"))
            HR = 0;
        else if (es3)
            HR = 1;
        else
            HR = when(ext("GL_EXT_texture_rg") && ext("GL_OES_texture_half_float"));
    }
    const uint32_t HR2 = when(desktop || (unclamped && (ext("GL_EXT_color_buffer_float") || ext("GL_EXT_color_buffer_half_float"))));
    // Blending on 32-bit float targets is a separate ability from rendering, so the table adds 8
    // for FR and 16 only when FB and FR are both 1.
    const uint32_t FB = when(ext("GL_EXT_float_blend") || desktop);
    uint32_t PKR;
    if (desktop || level == kGLESDeviceLevelES31AEP)
        PKR = 1;
    else if (clamped)
        PKR = 0;
    else if (es2)
        PKR = when((ext("GL_APPLE_texture_packed_float") && ext("GL_APPLE_color_buffer_packed_float")) || ext("GL_NV_packed_float"));
    else
        PKR = when(ext("GL_EXT_color_buffer_float") || ext("GL_APPLE_color_buffer_packed_float"));
    const uint32_t PKA = when(unclamped && (es3 || ext("GL_APPLE_texture_packed_float")) && ext("GL_APPLE_color_buffer_packed_float"));
    const uint32_t SWZ = gles.hasTextureSwizzle ? 1 : 0;
    const uint32_t BGRA = when(desktop || SWZ || ext("GL_APPLE_texture_format_BGRA8888") ||
                               ext("GL_EXT_texture_format_BGRA8888") || ext("GL_IMG_texture_format_BGRA8888"));
    const uint32_t A2 = when(!es2 || ext("GL_EXT_texture_type_2_10_10_10_REV"));
    const uint32_t SR8 = ext("GL_EXT_texture_sRGB_R8");
    const uint32_t SRG8 = ext("GL_EXT_texture_sRGB_RG8");
    const bool D24 = gles.hasDepth24 != 0;
    const bool PDS = gles.hasPackedDepthStencil != 0;

    const uint32_t S3TC = when(desktop || (unclamped && (ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") ||
                                                         ext("WEBKIT_WEBGL_compressed_texture_s3tc"))));
    // The sRGB variants have their own term: a device can sample the linear blocks (formats 97,
    // 99, 101) without the sRGB ones (96, 98, 100).
    const uint32_t S3TCS = when(desktop || (unclamped && (ext("GL_EXT_sRGB") || ext("GL_NV_sRGB_formats") || gles.isIntel ||
                                                          ext("WEBGL_compressed_texture_s3tc_srgb"))));
    const uint32_t RGTC = when(desktop || (unclamped && (ext("GL_ARB_texture_compression_rgtc") || ext("GL_EXT_texture_compression_rgtc"))));
    const uint32_t BPTC = when(level >= kGLESDeviceLevelGL42 || (unclamped && ext("GL_ARB_texture_compression_bptc")));
    const uint32_t PVR = when(unclamped && (ext("GL_IMG_texture_compression_pvrtc") || ext("WEBGL_compressed_texture_pvrtc")));
    const uint32_t PVRS = when(unclamped && ext("GL_EXT_pvrtc_sRGB"));
    // The highest ES level passes even when clamped, but the extension string is still required.
    const uint32_t ASTC = when((unclamped || level == kGLESDeviceLevelES31AEP) &&
                               (ext("GL_KHR_texture_compression_astc_ldr") || ext("WEBGL_compressed_texture_astc_ldr")));
    const uint32_t ETC2 = when(!gles.isAMD && (level >= kGLESDeviceLevelGL43 || es3 ||
                                               (unclamped && (ext("GL_ARB_ES3_compatibility") || ext("WEBGL_compressed_texture_es3")))));
    // ETC2 decoders also read ETC1 data, so ETC2 support is enough. Where ETC2 is ruled out, ETC1
    // still has its own extensions to go by.
    const uint32_t ETC1 = when(ETC2 || (unclamped && (ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1"))));

    const bool compute = (caps.shaderCapsFlags & 0x4000) != 0;
    const uint32_t CS = compute ? kCompute : 0;
    const uint32_t CSD = compute && desktop ? kCompute : 0;
    const uint32_t NE = when(!es2);
    const uint32_t DT = when(desktop);
    const uint32_t E = when(es);

    uint32_t* usage = caps.formatUsage;
    // Assigns rather than merges, and the terms are added, so no bit may occur twice in one sum.
    // Format 5 on unclamped desktop with compute gets 27 + 256 = 283; on ES 2.0 without RG it gets
    // 2 + 1 = 3.
    auto set = [usage](std::initializer_list<int> formats, uint32_t mask) {
        for (int format : formats)
            usage[format] = mask;
    };
    // Both ends are included: 80 to 89 writes ten entries.
    auto range = [usage](int first, int last, uint32_t mask) {
        for (int format = first; format <= last; ++format)
            usage[format] = mask;
    };

    set({0, 77, 141, 146}, 2);
    range(80, 89, 2);
    set({1}, SR8 + 2);
    set({2}, SRG8 + 2);
    set({3, 4}, SRGB ? 27 : 2);
    set({5}, RG ? 27 + CSD : 2 + E + CSD);
    set({6}, RG ? 27 + CSD : 2 + CSD);
    set({7}, 27);
    set({8}, 27 + CS);
    set({9, 10}, 2 + NE + CSD + 24 * SNR);
    set({11}, desktop ? 27 : es3 ? 3 : 2);
    set({12}, 2 + NE + CS + 24 * SNR);
    set({13, 14, 17, 18, 29, 30, 33, 34, 38, 42}, 2 + 25 * NE + CSD);
    set({15, 19, 31, 35, 39, 43, 95}, es2 ? 2 : 27);
    set({16, 20, 32, 36, 37, 40, 41, 44}, 2 + 25 * NE + CS);
    set({21, 22, 24}, 2 + N16 + CSD + 24 * N16R);
    set({23, 27}, desktop ? N16 + 26 : N16 + 2);
    set({25, 26, 28}, 2 + N16 + CSD + 24 * SNR);
    set({45, 46}, (RG & HLF) + 24 * HR + CSD + HLIN);
    set({47}, 24 * DT + HLF + HLIN);
    set({48}, HLF + CS + 24 * HR2 + HLIN);
    set({49}, CS + 8 * FR + (RG & FLT) + 16 * (FB & FR) + FLIN);
    set({50}, CSD + 8 * FR + (RG & FLT) + 16 * (FB & FR) + FLIN);
    set({51}, 24 * DT + FLT + FLIN);
    set({52}, 8 * FR2 + FLT + 16 * (FB & FR2) + CS + FLIN);
    set({53}, es2 ? 3 : 2);
    set({54}, es2 || (RG && SWZ) ? 3 : 2);
    set({55}, SWZ && N16 ? 3 : 2);
    set({56, 58}, 2 + SWZ);
    set({57, 59}, 2 + BGRA);
    range(60, 65, 2 + NE);
    set({78, 79}, 2 + NE);
    set({66, 68}, desktop ? 11 : 10);
    set({67}, 10);
    set({69, 71}, 11);
    set({70}, es ? 11 : 10);
    set({72}, desktop ? 11 : 2);
    set({73}, PKA ? PKF + 26 : PKF + 2);
    set({74}, PKF + 24 * PKR + CSD + 2);
    set({75, 76}, CSD + (A2 ? 27 : 2));
    set({90}, desktop ? 27 : 25);
    set({91}, D24 ? 25 + 2 * DT : 2 * DT);
    set({92}, PDS ? 25 + 2 * DT : 8 + 2 * DT);
    set({93, 94}, 2 * DT + 25 * NE);
    set({96, 98, 100}, 2 + S3TCS);
    set({97, 99, 101}, 2 + S3TC);
    // Block-compressed formats get 2 or 3 and no render bit, so the last pass leaves them alone.
    range(102, 105, 2 + RGTC);
    range(106, 109, 2 + BPTC);
    set({110, 112, 114, 116}, 2 + PVRS);
    set({111, 113, 115, 117}, 2 + PVR);
    set({118}, 2 + ETC1);
    range(119, 128, 2 + ETC2);
    range(129, 140, 2 + ASTC);
    set({142, 143}, 26);
    set({144}, caps.hasDepthTextures ? 10 : 2);
    // Comparison sampling of depth maps is core from ES 3.0 on: the shadow-map format renders there.
    set({145}, caps.hasShadowSamplers || caps.hasNativeShadowMaps ? 10 : 2);

    // Whatever renders can render multisampled; some formats also take usage 7.
    for (int format = 0; format < kGraphicsFormatCount; ++format)
    {
        // Bit 8 is the render bit. A mask of 27 (0x1B) becomes 0x1E1B, and 0x1E9B if the format's
        // description also carries the usage 7 flag; a mask of 3 is skipped.
        if ((usage[format] & 8u) == 0)
            continue;
        usage[format] |= kMultisampleUsages;
        if ((GetGraphicsFormatDesc(format).flags & kGraphicsFormatFlagRenderUsage7) != 0)
            usage[format] |= kRenderUsage7;
    }
}
