#pragma once
#include <cstdint>
#include "Runtime/Graphics/GraphicsFormat.h"

// What the active GPU and graphics API can do, filled by the graphics device when it is created
// and read by everyone after. Bit n of a format's usage word set means the format supports usage
// n (0 sampling, 3 render target, 9 to 11 multisampled targets). The defaults are those of a
// device that renders nothing. Main thread writes, any thread reads once the device exists.
struct GraphicsCaps
{
    static constexpr uint32_t kDefaultFormatUsage = 0x112;
    static constexpr int kMaxGLSLProgramTypes = 8;

    uint32_t formatUsage[kGraphicsFormatCount];
    // The largest texture side the device takes.
    int maxTextureSize = 16384;
    // Textures are changed by writing their CPU image and applying it, not by sub-uploads.
    bool updateTexturesThroughCPUImage = false;

    bool hasInstancing = false;
    int maxConstantBufferSize = 16384;
    int maxRenderTextureSize = 4096;
    // The GLSL program types the OpenGL ES device accepts.
    int glslProgramTypeCount = 0;
    int glslProgramTypes[kMaxGLSLProgramTypes] = {};
    // Clip-space depth runs from -1 to 1 (else 0 to 1).
    bool clipDepthMinusOneToOne = false;
    bool usesReversedDepth = false;
    bool has32BitIndexBuffer = true;
    bool hasMemorylessRenderTextures = false;
    bool hasGPUFences = false;
    // Default render-target graphics formats.
    int32_t defaultFormatLDR = 8;
    int32_t defaultFormatHDR = 48;
    int32_t defaultDepthFormat = 92;
    // Shader capability bits (the analytics' shader level reads them).
    uint32_t shaderFeatureMask = 0;

    GraphicsCaps();
    static GraphicsCaps& Instance();

    // Whether the format has the usage bit; mode 1 also accepts the next format of its fallback.
    bool IsFormatSupported(int32_t format, int usage, int mode = 0) const;
    bool AcceptsGLSLProgramType(int programType) const;
    // The adjustments made once a device exists.
    void FinalizeAfterDeviceCreation();
};

// The scripting API's format query: the usage bit, and for the sampling and render-target usages
// also that the format has a texture or render-texture format to use it through.
bool IsFormatSupportedForScripts(int32_t format, int32_t usage);
bool SystemInfoIsFormatSupported(int32_t format, int32_t usage);
