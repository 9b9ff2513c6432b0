#pragma once
#include <cstdint>

// Texture formats by their stored numbers, and what the texture code, the image toolkit, the
// blitter and the devices ask about them. Plain functions over constant tables: any thread.
enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGB9e5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    // Image-only layouts that no texture stores.
    kTexFormatABGR32 = 1000,
    kTexFormatLuminance8 = 1001,
    kTexFormatARGB1555 = 1002,
};

// Formats a render texture may have that the format classes below distinguish.
constexpr int32_t kRTFormatDepth = 1;
constexpr int32_t kRTFormatShadowMap = 3;

// Bytes of one pixel of an uncompressed format (values 0-68 and 1000-1002), 0 for the others.
int GetTextureFormatBytesPerPixel(int32_t format);
// width x bytes per pixel.
int GetTextureFormatRowBytes(int width, int32_t format);

// Formats a 2D, array or 3D texture may have (1-34, 41-65).
bool IsValidTextureFormat(int32_t format);
// Block-compressed formats: their pixels are not addressable one by one.
bool IsCompressedTextureFormat(int32_t format);
bool IsCompressedCrunchTextureFormat(int32_t format);
// Pixels per block side as the texture size rules round them: 4 or 1 (1 for PVRTC and ASTC).
int GetTextureFormatBlockSize(int32_t format);
// Pixels per block side of an ASTC format (5, 6, 8, 10 or 12; 4 for every other format).
int GetASTCBlockSide(int32_t format);
// The smallest width and height a software decode of one level produces: 16, 8, 4 or 1.
int GetMinDecodeBlockSize(int32_t format);
// Whether pixels can be read back from the device into the format on the given renderer.
bool IsReadPixelsFormatSupported(int32_t format, int rendererId);
bool IsHDRTextureFormat(int32_t format);
bool IsHalfTextureFormat(int32_t format);
bool IsFloatTextureFormat(int32_t format);
bool HasAlphaTextureFormat(int32_t format);
// The plain format a crunched one decodes to; every other format maps to itself.
int32_t GetUncrunchedTextureFormat(int32_t format);
bool IsDepthRenderTextureFormat(int32_t renderTextureFormat);
bool IsFloatRenderTextureFormat(int32_t renderTextureFormat);

// One channel of a pixel word (little-endian): integer formats give its width, bit position and
// mask; float and half formats give 1, the element index and 1 << index. Absent: all zero.
struct PixelChannelLayout
{
    uint32_t bits;
    uint32_t shift;
    uint32_t mask;
};

// How an uncompressed format lays out its channels, for the image blitter's conversions.
struct PixelFormatDescriptor
{
    uint8_t isNormalizedInteger;
    uint8_t isFloat;
    uint8_t isHalf;
    uint32_t bytesPerPixel;
    PixelChannelLayout luminance;
    PixelChannelLayout alpha, red, green, blue;
};

// The descriptor of an uncompressed format; format 4's for every value without one.
const PixelFormatDescriptor& GetPixelFormatDescriptor(int32_t format);

// Spare zeroed bytes after the pixels of an owned image, so vector kernels may read past the end.
constexpr int OwnedImagePaddingBytes = 16;
