#pragma once
#include <cstdint>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Utilities/CoreString.h"

// What the OpenGL ES device decided about its context, read directly by the GLES code. Zero until
// the GLES capabilities run; the fields keep the order in which the capabilities fill them.
struct GraphicsCapsGLES
{
    int32_t level;  // the device level: 1 ES 2.0, 2 ES 3.0, 3 and 4 ES 3.1, 5-12 desktop GL 3.2-4.5
    uint8_t clamped;  // "force-clamped": only the device level's core features
    int32_t maxVertexAttribs;
    int32_t maxSamples;
    int32_t hasVertexTextures;
    int32_t maxUniformBufferBindings;
    int32_t maxTransformFeedbackBuffers;
    int32_t maxShaderStorageBufferBindings;
    int32_t maxAtomicCounterBufferBindings;
    int32_t maxUniformBlockSize;
    int32_t maxVertexUniformComponents;
    uint64_t minBufferSize;
    int32_t esVersionFromString;
    // (The accepted GPU program types live in GraphicsCaps, shared with the program creation.)
    uint32_t uploadBufferTarget;

    // GPU vendors, recognised from the renderer and vendor strings.
    uint8_t isVideoCore, isPowerVR, isMali, isAdreno, isTegra, isIntel, isNvidia, isAMD, isVivante;

    // How attachments are discarded.
    uint8_t discardWithClear, discardWithInvalidate;
    // Shader and pipeline features.
    uint8_t hasUniformBuffers, hasFragmentHighp, hasShaderTextureLod, hasMultiview, hasProgramPointSize;
    uint8_t hasClipDistance, hasDepthClamp, hasWireframe, hasDisjointTimerQuery, hasDebugLabel, hasKHRDebug;
    // Framebuffers.
    uint8_t hasDrawBuffers, drawBuffersNoneForDepthOnly, hasBlitFramebuffer, hasReadDrawFramebuffers;
    uint32_t attachFramebufferTarget;
    uint8_t hasScaledResolve, hasInvalidateFramebuffer, hasRenderToMipmap, hasNVDepthNonlinear, hasNVCoverageSample;
    // Textures.
    uint8_t hasSRGBDecode, hasFramebufferSRGBEnable, hasTextureView, hasTextureMaxLevel, hasTextureBaseLevel;
    uint8_t hasTextureStorage, hasTextureBuffer, hasTextureSwizzle, hasTextureRG, hasDirectStateAccess;
    uint8_t hasSeamlessCubemap, hasSamplerObjects, hasInternalFormatQuery, noDepthCubemap, hasPackedDepthStencil;
    uint8_t hasDepth24;
    // Driver faults no rule detects here: ETC2/EAC or S3TC textures must not take immutable storage,
    // and binding the element array buffer loses the array buffer binding.
    uint8_t noTextureStorageETC, noTextureStorageDXT, rebindArrayBufferAfterElementArray;
    // Driver rules that no capability rule sets on the drivers we know (0 on Mesa): every buffer
    // binds through uploadBufferTarget instead of its own target; a buffer operation unbinds its
    // target afterwards; glUseProgram is repeated for the program already current; glTexStorage
    // takes the whole mip count, also the levels below one block; framebuffer blits run with sRGB
    // conversion off; float textures without immutable storage take their internal format on
    // every level.
    uint8_t buffersUseUploadTarget, unbindBufferAfterOperation, reapplyCurrentProgram, textureStorageFullMipCount;
    uint8_t blitWithoutSRGBConversion, useInternalFormatForFloatTextures;
    // Buffers and draws.
    uint8_t hasMapBuffer, hasMapBufferRange, hasCopyBuffer, hasVertexArrayObject, hasSync, hasDrawIndirect;
    uint8_t hasDrawBaseVertex, hasClearDepthf;
    // Transient geometry streams through a few large buffers written again every frame (the
    // dynamic vertex buffer's mode 2), and skinned vertex buffers take the stream usage.
    uint8_t useStreamBuffers;
    // Constant decisions.
    uint8_t isMaliCopy, hasProgramBinary, hasProgramBinaryHint, keepShadersAttached, msaaDisabled;

    int32_t majorVersion;
    int32_t minorVersion;
};

// What the active GPU and graphics API can do, filled by the graphics device when it is created
// and read by everyone after. Bit n of a format's usage word set means the format supports usage
// n (0 sampling, 3 render target, 9 to 11 multisampled targets). The defaults are the small ones
// of a GPU that nobody described yet; a device writes every limit it relies on. Main thread
// writes, any thread reads once the device exists.
struct GraphicsCaps
{
    static constexpr uint32_t kDefaultFormatUsage = 0x112;
    // The feature bit the two derived flags require.
    static constexpr uint32_t kFeatureDerivedFlagsBase = 0x80;
    static constexpr int kMaxGLSLProgramTypes = 10;
    static constexpr int kVertexFormatCount = 13;

    // The driver's identity: the GPU's name, its vendor, the API version as the driver gives it
    // (driverVersionString), the version as users see it ("OpenGL " put before a GL text that
    // lacks it: versionString) and the driver's own version ("n/a" when unknown: driverName).
    core::string rendererName, vendorName, driverVersionString, versionString, driverName;
    int vendorId = 0, deviceId = 0;
    // Feature bits: 0x8 four render targets, 0x10 eight, 0x80 the base of the derived flags (and
    // the fragment programs the soft shadow filters need), 0x400
    // texture arrays, 0x800 instancing, 0x1000 geometry shaders, 0x2000 cube-map arrays, 0x4000
    // compute, 0x8000 random-write targets, 0x30000 tessellation.
    uint32_t shaderCapsFlags = 1;
    // GPU skinning the device offers: bit 0 transform-feedback skinning.
    uint32_t gpuSkinningFlags = 0;
    // The graphics tier (0, 1 or 2) whose settings apply.
    int graphicsTier = 2;
    // The shader requirement bits the device meets; a variant needing any other bit is left out.
    uint32_t supportedShaderRequirements = 0xFFFFFFFFu;
    float videoMemoryMB = 16.0f;

    uint32_t formatUsage[kGraphicsFormatCount];
    // The largest texture side the device takes.
    int maxTextureSize = 256;
    // Textures are changed by writing their CPU image and applying it, not by sub-uploads.
    bool updateTexturesThroughCPUImage = false;

    bool hasInstancing = false;
    // Vertex programs can read per-instance records from a buffer (instanced mesh particles).
    bool hasInstanceDataFromBuffers = false;
    int maxAnisotropy = 1;
    int maxTextureUnits = 8;
    int maxConstantBufferSize = 0;
    int maxCubemapSize = 64;
    int maxRenderTextureSize = 128;
    int maxTextureArraySlices = 1;
    // The TextureFormat of the light attenuation lookup; -1 leaves the choice to the textures.
    int attenuationTextureFormat = -1;
    int maxRenderTargets = 1;
    int maxRandomWriteTargets = 0;
    // The GLSL program types the OpenGL ES device accepts.
    int glslProgramTypeCount = 0;
    int glslProgramTypes[kMaxGLSLProgramTypes] = {};
    // Clip-space depth runs from -1 to 1 (else 0 to 1): projections then reach the shaders
    // unconverted, and a depth bias covers half the range per unit, so the shadow code doubles it.
    bool clipDepthMinusOneToOne = false;
    bool usesReversedDepth = false;
    bool usesBottomLeftTextureOrigin = false;
    bool has32BitIndices = true;
    // The device binds no default vertex buffers for channels a mesh lacks.
    bool disableDefaultVertexBuffers = false;
    bool hasMemorylessRenderTextures = false;
    bool hasGPUFences = false;
    // The device keeps textures at streamed mip levels (the texture streaming manager runs only then).
    bool hasTextureStreaming = false;

    bool isOpenGLES = false;
    bool isES2Level = false;
    bool hasVertexShaderLayer = false;
    bool hasMultisampleMultiview = false;
    int singlePassStereo = 0;
    bool hasTimerQuery = false;
    bool hasIndependentBlend = false;
    bool hasBlendMinMax = true;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool hasBlendLogicOps = false;
    // Passes whose "LIGHTMODE" is "DEFERRED" are left out of shaders without it.
    bool hasDeferredShading = false;
    // The legacy deferred (light pre-pass) render loop runs on the device.
    bool hasPrePassRenderLoop = false;
    bool hasMultisampleAutoResolve = false;
    bool hasMultisampleRenderBuffers = false;
    bool hasQuadBufferStereo = false;
    bool hasScissoredClear = false;
    // Clears must be made by drawing a quad (the device cannot clear the target itself).
    bool requiresClearByDrawing = false;
    // The device draws quads itself; otherwise quad geometry is drawn as triangle pairs.
    bool hasNativeQuads = false;
    // The device runs render passes itself; otherwise they are emulated with target set-ups and
    // clears (the threaded client then records those).
    bool hasNativeRenderPasses = false;
    // Render textures: mip chains, multisampling (of 2D arrays too, resolved by the device
    // itself), cube, cube-array, 2D-array and volume targets, depth and shadow-map textures,
    // depth buffers that shaders sample, memoryless multisampling and dynamic resolution.
    bool hasMipmappedRenderTextures = true;
    bool hasMultiSample = false;
    bool hasMultiSample2DArray = false;
    bool hasMultiSampleAutoResolve2DArray = false;
    bool hasRenderToCubemap = true;
    bool hasDepthCubemapRenderTexture = false;
    bool hasCubemapArrayTexture = false;
    bool has2DArrayTexture = false;
    bool hasRenderTo3DTexture = false;
    bool hasNativeDepthTexture = false;
    bool hasSampleableDepthBuffer = false;
    bool hasMemorylessMSAA = false;
    bool hasDynamicResolution = false;
    bool hasSRGBReadWrite = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasMirrorOnceWrap = false;
    bool hasSparseTextures = false;
    bool has3DTextures = false;
    bool hasNativeShadowMaps = false;
    // Depth cube maps sampled with comparison (point-light shadows without encoding).
    bool hasNativeShadowMapCubes = false;
    // Where depth cube maps are not native: store point-light shadow depth encoded in colour
    // rather than in a float format.
    bool prefersEncodedShadowDepth = false;
    // Directional shadows are not collected in screen space (nor filtered softly) on this device.
    bool disableScreenSpaceShadows = false;
    // Native shadow maps are sampled with filtering whatever the light's shadow type.
    bool alwaysFilteredShadowMaps = false;
    // How far short of 1 (in millionths) a far-plane-at-infinity projection keeps its depth, so
    // that the device's depth precision still separates it from the far plane.
    float projectionEpsilon = 0.0f;
    // What collecting a cascaded shadow map in screen space needs of the device: sampling the
    // camera's depth texture, sampling the shadow map with comparison, and rendering into a colour
    // texture of the screen's size.
    bool hasScreenSpaceShadowDepthTexture = false;
    bool hasScreenSpaceShadowCompare = false;
    bool hasScreenSpaceShadowTarget = false;
    bool has3DAndArrayTextures = false;
    bool has2DArrayTextures = false;
    bool hasAnisotropicFiltering = false;
    bool hasDepthTextures = false;
    bool hasDepthStencilTextures = false;
    bool hasShadowSamplers = false;
    bool hasShadowCompare = true;
    bool hasMipStreaming = false;
    bool reuseTempBuffers = false;
    bool clearBeforeFullScreenPass = false;
    // A camera that draws a skybox clears its colour too (the device keeps stale colour otherwise).
    bool forceColorClearWithSkybox = false;
    bool autoCameraOptionOff = false;
    // Non-power-of-two textures and render textures: 0 none, 1 restricted, 2 full.
    int npotSupport = 0;
    // Compressed textures must have power-of-two sides where NPOT support is restricted.
    bool needsPowerOfTwoCompressedTextures = false;
    int npotRenderTextureSupport = 0;
    // The texture copy kinds the device supports (31 all).
    int copyTextureSupport = 0;
    // Per vertex format, the supported component counts (bit n-1 for n components); the OpenGL ES
    // device's masks until a device writes its own.
    uint32_t vertexFormatDims[kVertexFormatCount] = {15, 10, 15, 8, 8, 10, 10, 8, 8, 10, 10, 15, 15};
    // Skinned meshes (with blend indices) may keep positions, normals and tangents in formats other
    // than 32-bit floats.
    bool skinnedMeshesKeepNonFloatVertices = false;

    // Default render-target graphics formats.
    int32_t defaultRenderFormat = 8;
    int32_t defaultLinearRenderFormat = 8;
    int32_t defaultHDRRenderFormat = 48;
    int32_t defaultDepthFormat = 92;
    int32_t defaultShadowFormatIndex = 0;

    // The Metal device's feature block: the vendor words of the device name, what its feature
    // sets and OS allow (store-and-resolve, deferred store actions, depth resolve, indirect
    // arguments, tessellation, GPU family 2, before family 3), the stencil faces that OS versions
    // before 8.1 exchange, the optional methods its protocols declare, and whether compute
    // pipelines are all kept.
    bool metalIsAmd = false, metalIsApple = false, metalIsIntel = false, metalIsNvidia = false;
    bool metalHasStoreAndResolve = false;
    bool metalHasDeferredStoreActions = false;
    bool metalPreFamily3 = false;
    bool metalHasDepthResolve = false;
    bool metalHasIndirectArguments = false;
    bool metalHasTessellation = false;
    bool metalSwapsStencilFaces = false;
    bool metalHasSetVertexBufferOffset = false;
    bool metalHasTextureViews = false;
    bool metalHasFunctionLabels = false;
    bool metalIsGpuFamily2 = false;
    bool metalKeepsAllComputePipelines = false;

    // Set by UpdateDerivedFlags once the device filled the record; their readers lie outside
    // the shaders (flag B also asks for four render targets).
    bool derivedFlagA = false;
    bool derivedFlagB = false;

    GraphicsCapsGLES gles = {};

    GraphicsCaps();
    ~GraphicsCaps();
    GraphicsCaps(const GraphicsCaps&) = default;
    GraphicsCaps& operator=(const GraphicsCaps&) = default;
    // The caps in use, made by the first caller. Read in line: every draw asks for them, and after
    // the first call it is one load of the pointer the creation published (the destructor takes it
    // back, so the caps made after a clean-up are published again).
    static GraphicsCaps& Instance()
    {
        GraphicsCaps* caps = __atomic_load_n(&s_Published, __ATOMIC_ACQUIRE);
        return caps != nullptr ? *caps : CreateInstance();
    }

    // Whether the format has the usage bit; mode 1 also accepts a supported format on its fallback
    // chain, every other mode tests the format alone.
    bool IsFormatSupported(int32_t format, int usage, int mode = 0) const;
    // The format itself when it has the usage, else the first format of its fallback chain that has
    // it; 0 when none does (the chain ends, loops back or falls back to itself).
    int32_t FindSupportedFallbackFormat(int32_t format, int usage) const;
    // Every format's usage becomes baseUsage | 0x112, plus sampling (1) for the formats of the
    // supported texture formats and render (8) for those of the supported render-texture formats.
    void InitFormatUsage(uint32_t baseUsage, const uint8_t textureFormatSupport[kTextureFormatCount],
                         const uint8_t renderTextureFormatSupport[kRenderTextureFormatCount]);
    bool AcceptsGLSLProgramType(int programType) const;
    // Run by the device set-up once the device filled the record: the derived flags from the
    // physical memory, then the callbacks waiting for the final capabilities.
    void UpdateDerivedFlags();
    void UpdateDerivedFlags(int physicalMemoryMB);
    // Empty when a device of that renderer number can run the player, else the message to show.
    core::string CheckGPUSupport(int renderer) const;
    // The current device's renderer (the null renderer without a device).
    core::string CheckGPUSupport() const;
    // Empties the identity strings and gives back their storage (the device is gone).
    void ClearStrings();

private:
    static GraphicsCaps& CreateInstance();
    static GraphicsCaps* s_Published;
};

// The fallback walk of FindSupportedFallbackFormat over any chain: the first format from the start
// on whose usage word has the bit, each format visited at most once; 0 when the chain ends,
// comes back to a format it passed, or leaves the table.
int32_t FindFormatWithUsageInChain(const uint32_t (&usageWords)[kGraphicsFormatCount], int32_t format, int usage,
                                   int32_t (*fallbackOf)(int32_t format));

// The OpenGL ES sub-record of the capabilities in use, published by the GLES capabilities; null
// before they ran.
extern GraphicsCapsGLES* g_GraphicsCapsGLES;

// The scripting API's format query: the usage bit, and for the sampling and render-target usages
// also that the format has a texture or render-texture format to use it through.
bool IsFormatSupportedForScripts(int32_t format, int32_t usage);
bool SystemInfoIsFormatSupported(int32_t format, int32_t usage);
