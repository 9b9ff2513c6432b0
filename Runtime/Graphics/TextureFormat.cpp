/*
 * Answers questions about a texture format from its number alone: bytes per pixel, block sizes,
 * alpha, HDR, and where each channel sits in a pixel. It keeps no changing state; constant tables
 * are indexed by format number and the predicates test ranges of such numbers. A new or renumbered
 * format therefore means going through each table and range here. Numbers outside the tables get a
 * default answer instead of a read past the end.
 */
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
constexpr int32_t kBytesPerPixelCount = 69;

// Every format that IsCompressedTextureFormat accepts has 0 here, so a size worked out as width
// times this value is 0 for it and must come from its blocks instead.
constexpr int32_t kBytesPerPixel[kBytesPerPixelCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2,      // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8,       // 10-19
    16, 2, 4, 12, 0, 0, 0, 0, 0, 0,     // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // 50-59
    0, 0, 2, 1, 0, 0, 0, 0, 0,          // 60-68
};
// Formats 1000-1002.
constexpr int32_t kImageOnlyBytesPerPixel[3] = {4, 1, 2};

// Both ends are included.
bool InRange(int32_t format, int32_t first, int32_t last)
{
    return format >= first && format <= last;
}

constexpr PixelChannelLayout kNoChannel = {0, 0, 0};

// Describes a bit field in a packed pixel: Bits(5, 11) has the mask ((1 << 5) - 1) << 11 = 0xF800.
// Shifting a 32-bit value by 32 is undefined, so that width starts from 0 instead, and 0 - 1 wraps
// to all ones.
constexpr PixelChannelLayout Bits(uint32_t bits, uint32_t shift)
{
    return PixelChannelLayout{bits, shift, ((bits >= 32 ? 0u : (1u << bits)) - 1u) << shift};
}

// Here index and mask count whole channels, not bits: Element(2) is the third value of the pixel,
// with mask 4.
constexpr PixelChannelLayout Element(uint32_t index)
{
    return PixelChannelLayout{1, index, 1u << index};
}

// This and the two makers below take the channels alpha first, then red, green and blue, and set
// exactly one of the three leading flags. Formats 21 and 22 set none of them, so the table spells
// them out.
constexpr PixelFormatDescriptor Integer(uint32_t bytes, PixelChannelLayout a, PixelChannelLayout r, PixelChannelLayout g,
                                        PixelChannelLayout b)
{
    return PixelFormatDescriptor{1, 0, 0, bytes, kNoChannel, a, r, g, b};
}

constexpr PixelFormatDescriptor Float(uint32_t bytes, PixelChannelLayout a, PixelChannelLayout r, PixelChannelLayout g,
                                      PixelChannelLayout b)
{
    return PixelFormatDescriptor{0, 1, 0, bytes, kNoChannel, a, r, g, b};
}

constexpr PixelFormatDescriptor Half(uint32_t bytes, PixelChannelLayout a, PixelChannelLayout r, PixelChannelLayout g,
                                     PixelChannelLayout b)
{
    return PixelFormatDescriptor{0, 0, 1, bytes, kNoChannel, a, r, g, b};
}

// Besides formats 0, 4, 9 and 10 to 12, this is the fallback of GetPixelFormatDescriptor.
constexpr PixelFormatDescriptor kRGBA32Descriptor = Integer(4, Bits(8, 24), Bits(8, 0), Bits(8, 8), Bits(8, 16));

// Formats 0-23; the rest of the described formats (62, 63, 1000, 1002) are looked up apart.
constexpr PixelFormatDescriptor kDescriptors[24] = {
    kRGBA32Descriptor,                                                                   // 0
    Integer(1, Bits(8, 0), kNoChannel, kNoChannel, kNoChannel),                          // 1
    Integer(2, Bits(4, 12), Bits(4, 8), Bits(4, 4), Bits(4, 0)),                         // 2
    Integer(3, kNoChannel, Bits(8, 0), Bits(8, 8), Bits(8, 16)),                         // 3
    kRGBA32Descriptor,                                                                   // 4
    Integer(4, Bits(8, 0), Bits(8, 8), Bits(8, 16), Bits(8, 24)),                        // 5
    Float(16, Element(0), Element(1), Element(2), Element(3)),                           // 6
    Integer(2, kNoChannel, Bits(5, 11), Bits(6, 5), Bits(5, 0)),                         // 7
    Integer(3, kNoChannel, Bits(8, 16), Bits(8, 8), Bits(8, 0)),                         // 8
    kRGBA32Descriptor,                                                                   // 9
    kRGBA32Descriptor, kRGBA32Descriptor, kRGBA32Descriptor,                             // 10-12
    Integer(2, Bits(4, 0), Bits(4, 12), Bits(4, 8), Bits(4, 4)),                         // 13
    Integer(4, Bits(8, 24), Bits(8, 16), Bits(8, 8), Bits(8, 0)),                        // 14
    Half(2, kNoChannel, Element(0), kNoChannel, kNoChannel),                             // 15
    Half(4, kNoChannel, Element(0), Element(1), kNoChannel),                             // 16
    Half(8, Element(3), Element(0), Element(1), Element(2)),                             // 17
    Float(4, kNoChannel, Element(0), kNoChannel, kNoChannel),                            // 18
    Float(8, kNoChannel, Element(0), Element(1), kNoChannel),                            // 19
    Float(16, Element(3), Element(0), Element(1), Element(2)),                           // 20
    PixelFormatDescriptor{0, 0, 0, 2, kNoChannel, kNoChannel, kNoChannel, kNoChannel, kNoChannel},  // 21
    PixelFormatDescriptor{0, 0, 0, 4, kNoChannel, kNoChannel, Bits(9, 0), Bits(9, 9), Bits(9, 18)},  // 22
    Float(12, kNoChannel, Element(0), Element(1), Element(2)),                           // 23
};
// These four have numbers past the 24 table entries, so GetPixelFormatDescriptor picks them by
// name.
constexpr PixelFormatDescriptor kRG16Descriptor = Integer(2, kNoChannel, Bits(8, 0), Bits(8, 8), kNoChannel);
constexpr PixelFormatDescriptor kR8Descriptor = Integer(1, kNoChannel, Bits(8, 0), kNoChannel, kNoChannel);
constexpr PixelFormatDescriptor kABGR32Descriptor = Integer(4, Bits(8, 0), Bits(8, 24), Bits(8, 16), Bits(8, 8));
constexpr PixelFormatDescriptor kARGB1555Descriptor = Integer(2, Bits(1, 15), Bits(5, 10), Bits(5, 5), Bits(5, 0));
}

int GetTextureFormatBytesPerPixel(int32_t format)
{
    if (format >= 1000 && format <= 1002)
        return kImageOnlyBytesPerPixel[format - 1000];
    // Values outside the enumeration have no pixels rather than a read past the table.
    if (format < 0 || format >= kBytesPerPixelCount)
        return 0;
    return kBytesPerPixel[format];
}

int GetTextureFormatRowBytes(int width, int32_t format)
{
    // Rows have no padding: 5 pixels of format 3 take 15 bytes.
    return width * GetTextureFormatBytesPerPixel(format);
}

bool IsValidTextureFormat(int32_t format)
{
    // Format 0 and the gap from 35 to 40 are refused, and so are 66 to 68 and 1000 to 1002,
    // although the byte tables cover them.
    return InRange(format, 1, 34) || InRange(format, 41, 65);
}

bool IsCompressedTextureFormat(int32_t format)
{
    // Formats 60 and 61 do not count as compressed, even though they have 0 bytes per pixel.
    return InRange(format, 10, 12) || InRange(format, 24, 34) || InRange(format, 41, 59) || format == 64 || format == 65;
}

bool IsCompressedCrunchTextureFormat(int32_t format)
{
    return format == 28 || format == 29 || format == 64 || format == 65;
}

int GetTextureFormatBlockSize(int32_t format)
{
    // PVRTC (30 to 33) and ASTC (48 to 59) give 1 here; ASTC sides come from GetASTCBlockSide.
    const bool fourByFour = InRange(format, 10, 12) || InRange(format, 24, 29) || format == 34 || InRange(format, 41, 47) ||
                            format == 64 || format == 65;
    return fourByFour ? 4 : 1;
}

// The default of 4 serves formats 48 and 54 but is also returned for formats that are not ASTC, so
// the caller has to know the family first.
int GetASTCBlockSide(int32_t format)
{
    switch (format)
    {
        case 49: case 55: return 5;
        case 50: case 56: return 6;
        case 51: case 57: return 8;
        case 52: case 58: return 10;
        case 53: case 59: return 12;
        default: return 4;
    }
}

// Not the same as GetTextureFormatBlockSize: formats 30 to 33, 60 and 61 give 16 or 8 here instead
// of 1, while 28 and 29 give 1 instead of 4.
int GetMinDecodeBlockSize(int32_t format)
{
    if (format == 30 || format == 31)
        return 16;
    if (InRange(format, 32, 33) || InRange(format, 60, 61))
        return 8;
    if (InRange(format, 10, 12) || InRange(format, 24, 27) || format == 34 || InRange(format, 41, 47) || format == 64 || format == 65)
        return 4;
    return 1;
}

bool IsReadPixelsFormatSupported(int32_t format, int rendererId)
{
    switch (format)
    {
        case 3:
        case 4:
        case 5:
        case 6:
        case 17:
        case 20:
        case 62: return true;
        // Only this format depends on the renderer; the others get the same answer on each.
        case 7: return rendererId == 8 || rendererId == 11 || rendererId == 16;
        default: return false;
    }
}

bool IsHDRTextureFormat(int32_t format)
{
    // Format 21 is left out between its neighbours 20 and 22. Format 24 is the only compressed one
    // in the set.
    return format == 6 || InRange(format, 15, 20) || InRange(format, 22, 24);
}

bool IsHalfTextureFormat(int32_t format)
{
    return InRange(format, 15, 17);
}

bool IsFloatTextureFormat(int32_t format)
{
    // Shares no format with IsHalfTextureFormat. The two together make up the HDR set without 22
    // and 24.
    return format == 6 || InRange(format, 18, 20) || format == 23;
}

bool HasAlphaTextureFormat(int32_t format)
{
    switch (format)
    {
        case 1: case 2: case 4: case 5: case 6: case 11: case 12: case 13: case 14: case 17: case 20: case 25: case 29: case 31:
        case 33: case 46: case 47: case 61: case 65: return true;
        // The second ASTC run has alpha and the first, 48 to 53, does not, though both use the
        // same block sizes.
        default: return InRange(format, 54, 59);
    }
}

// Other formats come back unchanged, so callers need not test for crunch first.
int32_t GetUncrunchedTextureFormat(int32_t format)
{
    switch (format)
    {
        case 28: return 10;
        case 29: return 12;
        case 64: return 34;
        case 65: return 47;
        default: return format;
    }
}

bool IsDepthRenderTextureFormat(int32_t renderTextureFormat)
{
    return renderTextureFormat == kRTFormatDepth || renderTextureFormat == kRTFormatShadowMap;
}

bool IsFloatRenderTextureFormat(int32_t renderTextureFormat)
{
    // Render texture formats are numbered apart from texture formats, so 2 here is not entry 2 of
    // the tables above.
    return renderTextureFormat == 2 || InRange(renderTextureFormat, 11, 15) || renderTextureFormat == 22;
}

// Always returns a descriptor, and the reference stays valid because it points at constant static
// data. A format without its own entry, such as 34, gets the RGBA32 one; its 4 bytes then say
// nothing about the stored size, for which GetTextureFormatBytesPerPixel gives 0.
const PixelFormatDescriptor& GetPixelFormatDescriptor(int32_t format)
{
    switch (format)
    {
        case kTexFormatRG16: return kRG16Descriptor;
        case kTexFormatR8: return kR8Descriptor;
        case kTexFormatABGR32: return kABGR32Descriptor;
        case kTexFormatARGB1555: return kARGB1555Descriptor;
        default: break;
    }
    if (format >= 0 && format < 24)
        return kDescriptors[format];
    return kRGBA32Descriptor;
}
