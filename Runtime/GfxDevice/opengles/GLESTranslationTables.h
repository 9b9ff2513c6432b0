#pragma once
#include <cstdint>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

struct GraphicsCaps;

constexpr int kGLESObjectLabelKindCount = 10;
constexpr int kGLESVertexFormatCount = 13;
constexpr int kGLESSamplerTypeCount = 21;

// A GraphicsFormat as GL takes it; flags bit 0: allocate with immutable storage.
struct GLESFormatRecord
{
    GLenum internalFormat;
    GLenum externalFormat;
    GLenum type;
    uint32_t flags;
};

struct GLESVertexFormatRecord
{
    GLenum type;
    uint32_t flags;  // bit 0 integer attribute, bit 1 normalized
};

// The conversions of engine enumerations to GL that depend on the driver, built once from the
// capabilities and the device level by the API layer's Init, read-only afterwards (by the thread
// that owns the GL context). Before Build every record is zero.
class GLESTranslationTables
{
public:
    static constexpr uint32_t kFormatFlagImmutableStorage = 1;
    static constexpr uint32_t kVertexFlagInteger = 1;
    static constexpr uint32_t kVertexFlagNormalized = 2;

    struct SamplerDimensionEntry
    {
        GLenum type;
        int dimension;
    };

    GLESTranslationTables();

    void Build(const GraphicsCaps& caps, uint32_t level);

    const GLESFormatRecord& GetFormat(int32_t format) const;
    const GLESVertexFormatRecord& GetVertexFormat(int index) const;
    GLenum GetObjectLabelType(int kind) const;
    // 0 draw, 1 read.
    GLenum GetFramebufferTarget(int which) const;
    // The dimension of a GLSL sampler type; -1 for a type outside the map.
    int GetSamplerDimension(GLenum samplerType) const;

    // The texture dimension of a GL texture target, -1 for one outside the tables.
    static int GetTargetDimension(GLenum target);
    // The GL target of a texture dimension (2 to 7), 0 for another.
    static GLenum GetDefaultTarget(int dimension);
    static bool IsMultisampleSampler(GLenum samplerType);
    // The GraphicsFormat that a GL internal format made outside the engine stands for; 8 (RGBA8)
    // for one the tables do not know.
    static int32_t GetGraphicsFormatForInternalFormat(GLenum internalFormat);

private:
    GLenum m_FramebufferTargets[2];
    // The sampler-type map, ordered by type.
    SamplerDimensionEntry m_SamplerDimensions[kGLESSamplerTypeCount];
    GLESFormatRecord m_Formats[kGraphicsFormatCount];
    GLESVertexFormatRecord m_VertexFormats[kGLESVertexFormatCount];
    GLenum m_ObjectLabelTypes[kGLESObjectLabelKindCount];
};

// The constant conversions, indexed by the engine's values.
extern const GLenum kGLESBlendFactor[11];
extern const GLenum kGLESBlendOperation[36];
extern const GLenum kGLESCompareFunction[9];
extern const GLenum kGLESStencilOperation[8];
extern const GLenum kGLESPrimitiveTopology[6];
extern const GLenum kGLESShaderStage[6];
extern const GLbitfield kGLESBlitMask[4];
extern const GLenum kGLESReadBuffer[11];
extern const GLenum kGLESTextureWrap[4];
extern const GLenum kGLESMagnificationFilter[3];
extern const GLenum kGLESMinificationFilter[3];
extern const GLenum kGLESMinificationFilterMipmapped[3];
extern const GLenum kGLESSwizzleSource[6];
extern const GLenum kGLESSRGBDecode[2];
