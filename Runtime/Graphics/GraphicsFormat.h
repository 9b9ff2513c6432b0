#pragma once
#include <cstdint>

// Graphics formats (0 to 146, 0 = none), their descriptions and their texture and render-texture
// counterparts. Plain functions over constant tables: any thread.

constexpr int32_t kGraphicsFormatCount = 147;
constexpr int32_t kTextureFormatCount = 66;
constexpr int32_t kRenderTextureFormatCount = 28;
// The render-texture format value that stands for none.
constexpr int32_t kRenderTextureFormatNone = 28;

// The texture format whose linear or sRGB variant the format is, or 0 when it has none.
int32_t GetGraphicsFormatTextureFormat(int32_t format);
// The render-texture format that renders into the format, or kRenderTextureFormatNone.
int32_t GetGraphicsFormatRenderTextureFormat(int32_t format);
// The graphics format of a texture format: its sRGB variant when asked and one exists, else the
// linear one; 0 for a format outside the table.
int32_t GetGraphicsFormatForTextureFormat(int32_t textureFormat, bool sRGB);
// The same for a render-texture format.
int32_t GetGraphicsFormatForRenderTextureFormat(int32_t renderTextureFormat, bool sRGB);
// Whether the format is the sRGB variant of a texture or render-texture format.
bool IsGraphicsFormatSRGB(int32_t format);

// Property flags of a format's description.
enum GraphicsFormatFlags : uint32_t
{
    kGraphicsFormatFlagCompressed = 0x1,
    kGraphicsFormatFlagPacked = 0x2,
    kGraphicsFormatFlagSRGB = 0x4,
    kGraphicsFormatFlagNormalized = 0x8,
    kGraphicsFormatFlagUnsigned = 0x10,
    kGraphicsFormatFlagSigned = 0x20,
    kGraphicsFormatFlagInteger = 0x40,
    kGraphicsFormatFlagFloat = 0x80,
    kGraphicsFormatFlagDepth = 0x100,
    kGraphicsFormatFlagStencil = 0x200,
    // The block footprint is also the smallest image (PVRTC, ETC, ETC2, EAC).
    kGraphicsFormatFlagMinimumBlockSize = 0x400,
    // A format a device renders to is also marked with usage 7.
    kGraphicsFormatFlagRenderUsage7 = 0x1000,
};

// The constant description of one graphics format. fallbackFormat is the next format to try when
// this one is unsupported (0 ends the chain; every compressed format falls back to an uncompressed
// one).
struct GraphicsFormatDesc
{
    uint8_t blockSize;  // bytes of one block (of one pixel when uncompressed)
    uint8_t blockWidth, blockHeight, blockDepth;
    uint32_t fallbackFormat;
    uint8_t colorComponents, alphaComponents;
    uint32_t flags;  // GraphicsFormatFlags
};

// The description of a format in 0-146; format 0's for anything outside.
const GraphicsFormatDesc& GetGraphicsFormatDesc(int32_t format);
uint32_t GetGraphicsFormatBlockSize(int32_t format);
uint32_t GetGraphicsFormatColorComponents(int32_t format);
uint32_t GetGraphicsFormatAlphaComponents(int32_t format);
bool IsGraphicsFormatCompressed(int32_t format);
bool IsGraphicsFormatDepth(int32_t format);
bool IsGraphicsFormatStencil(int32_t format);
