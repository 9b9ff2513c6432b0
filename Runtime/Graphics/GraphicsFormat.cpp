/*
 * Describes graphics formats 0 to 146 in tables built at compile time, and answers questions about
 * their components, flags, sizes, names and matching texture or render-texture formats. Formats 1
 * to 52 are made from family rules and the later ones from written rows; BuildTables then copies
 * the records into kTables and adds values derived from them. The pixel converters use the same
 * size functions to step from slice to slice, and hand each slice to the decompressor or to the
 * image copy. The tables never change at run time, so lookups need no set-up call.
 */
#include "Runtime/Graphics/GraphicsFormat.h"
#include <cstring>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Texture format 0 doubles as the mark for no counterpart; its own row in kFormatPairs is {0, 0},
// so converting it back gives format 0, None.
constexpr uint32_t kNoTexture = 0;
// This value is also written into the byte-wide renderTexture field of FamilyCounterpart inside
// braces, so it must fit in 8 bits or the table does not compile.
constexpr uint32_t kNoRT = uint32_t(kRenderTextureFormatNone);

// The graphics formats that one render-texture or texture format stands for. A 0 in sRGB means
// there is no separate sRGB format, and ReadPair then gives the linear one.
struct FormatPair
{
    int16_t linear;
    int16_t sRGB;
};

// The render-texture rows stand directly ahead of the texture-format rows, so the texture formats
// are rows 28-93 of one table.
constexpr FormatPair kFormatPairs[kRenderTextureFormatCount + kTextureFormatCount] = {
    // render-texture formats 0-27
    {8, 4}, {144, 0}, {48, 0}, {145, 0}, {69, 0}, {67, 0}, {71, 0}, {142, 0}, {75, 0}, {143, 0},
    {24, 0}, {52, 0}, {50, 0}, {46, 0}, {49, 0}, {45, 0}, {5, 0}, {44, 0}, {42, 0}, {41, 0},
    {59, 57}, {146, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0}, {86, 85}, {84, 83},
    // texture formats 0-65
    {0, 0}, {54, 0}, {67, 0}, {7, 3}, {8, 4}, {88, 87}, {89, 0}, {69, 0}, {58, 56}, {21, 0},
    {97, 96}, {99, 98}, {101, 100}, {66, 0}, {59, 57}, {45, 0}, {46, 0}, {48, 0}, {49, 0}, {50, 0},
    {52, 0}, {141, 0}, {73, 0}, {51, 0}, {106, 0}, {109, 108}, {102, 0}, {104, 0}, {97, 96}, {101, 100},
    {111, 110}, {115, 114}, {113, 112}, {117, 116}, {118, 119}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {125, 0}, {126, 0}, {127, 0}, {128, 0}, {120, 119}, {122, 121}, {124, 123}, {130, 129}, {132, 131},
    {134, 133}, {136, 135}, {138, 137}, {140, 139}, {130, 129}, {132, 131}, {134, 133}, {136, 135}, {138, 137}, {140, 139},
    {118, 0}, {124, 0}, {6, 0}, {5, 0}, {118, 119}, {124, 123},
};
constexpr const FormatPair* kRenderTextureRows = kFormatPairs;
// Skips the 28 render-texture rows, so a texture format indexes its own rows from 0: texture
// format 4 is row 32 of the whole table, {8, 4}. Adding a render-texture format moves this start
// along with the count, but its row must go in ahead of the texture rows.
constexpr const FormatPair* kTextureRows = kFormatPairs + kRenderTextureFormatCount;

// FindMSAASampleCountIndex and GetMSAAFormatUsage both fall back to row 0, so the first row is
// also the answer for unknown input.
constexpr MSAAFormatUsage kMSAAFormatUsages[kMSAAFormatUsageCount] = {{3, 1}, {9, 2}, {10, 4}, {11, 8}};

// Any letter not listed gives the constant-one selector, which is how the '1' in strings such as
// "RGB1" is read.
constexpr uint32_t Selector(char letter)
{
    switch (letter)
    {
        case 'R': return kFormatSwizzleR;
        case 'G': return kFormatSwizzleG;
        case 'B': return kFormatSwizzleB;
        case 'A': return kFormatSwizzleA;
        case '0': return kFormatSwizzle0;
        default: return kFormatSwizzle1;
    }
}

// One record from the way the tables write it: selectors as four letters, "-" counterparts as
// kNoTexture and kNoRT.
constexpr GraphicsFormatDesc Desc(uint8_t bytes, uint8_t bw, uint8_t bh, uint8_t bd, const char (&selectors)[5], uint32_t fallback,
                                  uint32_t alpha, uint32_t texture, uint32_t renderTexture, uint8_t color, uint8_t alphaCount,
                                  const char* name, uint32_t flags)
{
    // The record is filled by position, so this order has to match the field order of
    // GraphicsFormatDesc. The array reference parameter accepts only a literal of four letters and
    // its terminator, which keeps the four selector reads in range.
    return GraphicsFormatDesc{bytes,
                              bw,
                              bh,
                              bd,
                              {Selector(selectors[0]), Selector(selectors[1]), Selector(selectors[2]), Selector(selectors[3])},
                              fallback,
                              alpha,
                              texture,
                              renderTexture,
                              color,
                              alphaCount,
                              name,
                              flags};
}

// A format whose block is a single texel. The component counts come before the fallback here but
// after the render texture in Desc; since all of these are integers, arguments given in the wrong
// order would still compile.
constexpr GraphicsFormatDesc Pixel(uint8_t bytes, const char (&selectors)[5], uint8_t color, uint8_t alphaCount, uint32_t fallback,
                                   uint32_t alpha, uint32_t texture, uint32_t renderTexture, const char* name, uint32_t flags)
{
    return Desc(bytes, 1, 1, 1, selectors, fallback, alpha, texture, renderTexture, color, alphaCount, name, flags);
}

// A block-compressed format: side is the block's width and sideY its height, the depth is 1, and
// there is no render-texture counterpart.
constexpr GraphicsFormatDesc Blocks(uint8_t bytes, uint8_t side, uint8_t sideY, const char (&selectors)[5], uint8_t color,
                                    uint8_t alphaCount, uint32_t fallback, uint32_t alpha, uint32_t texture, const char* name,
                                    uint32_t flags)
{
    return Desc(bytes, side, sideY, 1, selectors, fallback, alpha, texture, kNoRT, color, alphaCount, name, flags);
}

// Formats 53 to 146 (those 1-52 are made by rule below).
constexpr GraphicsFormatDesc kOtherFormats[kGraphicsFormatCount - 53] = {
    Pixel(1, "000R", 1, 0, 8, 8, kNoTexture, kNoRT, "", 0x18),              // 53 Luminance8 UNorm
    Pixel(1, "000R", 0, 1, 8, 54, 1, kNoRT, "", 0x18),                      // 54 Alpha8 UNorm
    Pixel(2, "000R", 0, 1, 54, 55, kNoTexture, kNoRT, "", 0x18),            // 55 Alpha16 UNorm
    Pixel(3, "BGR1", 3, 0, 3, 57, 8, kNoRT, "", 0x1C),                      // 56 BGR8 sRGB
    Pixel(4, "BGRA", 3, 1, 4, 57, 14, 20, "", 0x101C),                      // 57 BGRA8 sRGB
    Pixel(3, "BGR1", 3, 0, 7, 59, 8, kNoRT, "", 0x18),                      // 58 BGR8 UNorm
    Pixel(4, "BGRA", 3, 1, 8, 59, 14, 20, "", 0x18),                        // 59 BGRA8 UNorm
    Pixel(3, "BGR1", 3, 0, 11, 61, kNoTexture, kNoRT, "", 0x28),            // 60 BGR8 SNorm
    Pixel(4, "BGRA", 3, 1, 12, 61, kNoTexture, kNoRT, "", 0x28),            // 61 BGRA8 SNorm
    Pixel(3, "BGR1", 3, 0, 15, 63, kNoTexture, kNoRT, "", 0x50),            // 62 BGR8 UInt
    Pixel(4, "BGRA", 3, 1, 16, 63, kNoTexture, kNoRT, "", 0x50),            // 63 BGRA8 UInt
    Pixel(3, "BGR1", 3, 0, 19, 65, kNoTexture, kNoRT, "", 0x60),            // 64 BGR8 SInt
    Pixel(4, "BGRA", 3, 1, 20, 65, kNoTexture, kNoRT, "", 0x60),            // 65 BGRA8 SInt
    Pixel(2, "BGRA", 3, 1, 8, 66, 13, kNoRT, "RGBA4", 0x101A),              // 66
    Pixel(2, "BGRA", 3, 1, 66, 67, 2, 5, "BGRA4", 0x101A),                  // 67
    Pixel(2, "RGB1", 3, 0, 7, 66, kNoTexture, kNoRT, "R5G6B5", 0x101A),     // 68
    Pixel(2, "RGB1", 3, 0, 68, 67, 7, 4, "B5G6B5", 0x101A),                 // 69
    Pixel(2, "RGBA", 3, 1, 8, 66, kNoTexture, kNoRT, "RGB5A1", 0x101A),     // 70
    Pixel(2, "BGRA", 3, 1, 70, 67, kNoTexture, 6, "BGR5A1", 0x101A),        // 71
    Pixel(2, "RGBA", 3, 1, 71, 66, kNoTexture, kNoRT, "A1RGB5", 0x101A),    // 72
    Pixel(4, "RGB1", 3, 0, 47, 48, 22, kNoRT, "RGB9E5", 0x92),              // 73
    Pixel(4, "RGB1", 3, 0, 47, 48, kNoTexture, 22, "RG11B10", 0x92),        // 74
    Pixel(4, "RGBA", 3, 1, 0, 75, kNoTexture, 8, "RGB10A2", 0x1A),          // 75
    Pixel(4, "RGBA", 3, 1, 0, 76, kNoTexture, kNoRT, "RGB10A2", 0x52),      // 76
    Pixel(4, "RGBA", 3, 1, 0, 77, kNoTexture, kNoRT, "RGB10A2", 0x62),      // 77
    Pixel(4, "BGRA", 3, 1, 75, 78, kNoTexture, 8, "BGR10A2", 0x1A),         // 78
    Pixel(4, "BGRA", 3, 1, 76, 79, kNoTexture, kNoRT, "BGR10A2", 0x52),     // 79
    Pixel(4, "BGRA", 3, 1, 77, 80, kNoTexture, kNoRT, "BGR10A2", 0x62),     // 80
    Pixel(4, "BGRA", 3, 1, 0, 81, kNoTexture, kNoRT, "BGR10A2XR", 0x1E),    // 81
    Pixel(4, "BGRA", 3, 1, 0, 82, kNoTexture, kNoRT, "BGR10A2XR", 0x1A),    // 82
    Pixel(4, "BGR1", 3, 0, 0, 85, kNoTexture, kNoRT, "BGR10XR", 0x1E),      // 83
    Pixel(4, "BGR1", 3, 0, 0, 86, kNoTexture, 27, "BGR10XR", 0x1A),         // 84
    Pixel(8, "BGRA", 3, 1, 0, 85, kNoTexture, kNoRT, "BGRA10XR", 0x1E),     // 85
    Pixel(8, "BGRA", 3, 1, 0, 86, kNoTexture, 26, "BGRA10XR", 0x1A),        // 86
    Pixel(4, "ARGB", 3, 1, 4, 87, 5, kNoRT, "", 0x1C),                      // 87 ARGB8 sRGB
    Pixel(4, "ARGB", 3, 1, 8, 88, 5, kNoRT, "", 0x18),                      // 88 ARGB8 UNorm
    Pixel(16, "ARGB", 3, 1, 52, 89, 6, kNoRT, "", 0xA0),                    // 89 ARGB32 SFloat
    Pixel(2, "RGBA", 1, 0, 0, 0, kNoTexture, kNoRT, "D16 UNorm", 0x10A),                    // 90
    Pixel(3, "RGBA", 1, 0, 0, 0, kNoTexture, kNoRT, "D24 UNorm", 0x10A),                    // 91
    Pixel(4, "RGBA", 2, 0, 0, 0, kNoTexture, kNoRT, "D24 UNorm S8 UInt", 0x30A),            // 92
    Pixel(4, "RGBA", 1, 0, 0, 0, kNoTexture, kNoRT, "D32 SFloat", 0x182),                   // 93
    Pixel(8, "RGBA", 2, 0, 0, 0, kNoTexture, kNoRT, "D32 SFloat S8 UInt", 0x382),           // 94
    Pixel(1, "RGBA", 1, 0, 0, 0, kNoTexture, kNoRT, "S8 UInt", 0x242),                      // 95
    Blocks(8, 4, 4, "RGB1", 3, 0, 4, 100, 10, "DXT1", 0x1D),                // 96
    Blocks(8, 4, 4, "RGB1", 3, 0, 8, 101, 10, "DXT1", 0x19),                // 97
    Blocks(16, 4, 4, "RGBA", 3, 1, 4, 98, 11, "DXT3", 0x1D),                // 98
    Blocks(16, 4, 4, "RGBA", 3, 1, 8, 99, 11, "DXT3", 0x19),                // 99
    Blocks(16, 4, 4, "RGBA", 3, 1, 4, 100, 12, "DXT5", 0x1D),               // 100
    Blocks(16, 4, 4, "RGBA", 3, 1, 8, 101, 12, "DXT5", 0x19),               // 101
    Blocks(8, 4, 4, "R001", 1, 0, 8, 0, 26, "BC4", 0x19),                   // 102
    Blocks(8, 4, 4, "R001", 1, 0, 12, 0, kNoTexture, "BC4", 0x29),          // 103
    Blocks(16, 4, 4, "RG01", 2, 0, 8, 0, 27, "BC5", 0x19),                  // 104
    Blocks(16, 4, 4, "RG01", 2, 0, 12, 0, kNoTexture, "BC5", 0x29),         // 105
    Blocks(16, 4, 4, "RGB1", 3, 0, 48, 0, 24, "BC6H", 0x91),                // 106
    Blocks(16, 4, 4, "RGB1", 3, 0, 48, 0, kNoTexture, "BC6H", 0xA1),        // 107
    Blocks(16, 4, 4, "RGBA", 3, 1, 4, 108, 25, "BC7", 0x1D),                // 108
    Blocks(16, 4, 4, "RGBA", 3, 1, 8, 109, 25, "BC7", 0x19),                // 109
    Blocks(32, 16, 8, "RGB1", 3, 0, 4, 114, 30, "PVRTC 2BPP", 0x41D),       // 110
    Blocks(32, 16, 8, "RGB1", 3, 0, 8, 115, 30, "PVRTC 2BPP", 0x419),       // 111
    Blocks(32, 8, 8, "RGB1", 3, 0, 4, 116, 32, "PVRTC 4BPP", 0x41D),        // 112
    Blocks(32, 8, 8, "RGB1", 3, 0, 8, 117, 32, "PVRTC 4BPP", 0x419),        // 113
    Blocks(32, 16, 8, "RGBA", 3, 1, 4, 114, 31, "PVRTC 2BPP", 0x41D),       // 114
    Blocks(32, 16, 8, "RGBA", 3, 1, 8, 115, 31, "PVRTC 2BPP", 0x419),       // 115
    Blocks(32, 8, 8, "RGBA", 3, 1, 4, 116, 33, "PVRTC 4BPP", 0x41D),        // 116
    Blocks(32, 8, 8, "RGBA", 3, 1, 8, 117, 33, "PVRTC 4BPP", 0x419),        // 117
    Blocks(8, 4, 4, "RGB1", 3, 0, 8, 124, 34, "ETC", 0x419),                // 118
    Blocks(8, 4, 4, "RGB1", 3, 0, 4, 123, 45, "ETC2", 0x41D),               // 119
    Blocks(8, 4, 4, "RGB1", 3, 0, 8, 124, 45, "ETC2", 0x419),               // 120
    Blocks(8, 4, 4, "RGBA", 3, 1, 4, 123, 46, "ETC2 punchthrough", 0x41D),  // 121
    Blocks(8, 4, 4, "RGBA", 3, 1, 8, 124, 46, "ETC2 punchthrough", 0x419),  // 122
    Blocks(16, 4, 4, "RGBA", 3, 1, 4, 123, 47, "ETC2", 0x41D),              // 123
    Blocks(16, 4, 4, "RGBA", 3, 1, 8, 124, 47, "ETC2", 0x419),              // 124
    Blocks(8, 4, 4, "R001", 1, 0, 5, 0, 41, "EAC", 0x419),                  // 125
    Blocks(8, 4, 4, "R001", 1, 0, 10, 0, 42, "EAC", 0x429),                 // 126
    Blocks(16, 4, 4, "RG01", 2, 0, 6, 0, 43, "EAC", 0x419),                 // 127
    Blocks(16, 4, 4, "RG01", 2, 0, 10, 0, 44, "EAC", 0x429),                // 128
    Blocks(16, 4, 4, "RGBA", 3, 1, 4, 129, 48, "ASTC4X4", 0x1D),            // 129
    Blocks(16, 4, 4, "RGBA", 3, 1, 8, 130, 48, "ASTC4X4", 0x19),            // 130
    Blocks(16, 5, 5, "RGBA", 3, 1, 4, 131, 49, "ASTC5X5", 0x1D),            // 131
    Blocks(16, 5, 5, "RGBA", 3, 1, 8, 132, 49, "ASTC5X5", 0x19),            // 132
    Blocks(16, 6, 6, "RGBA", 3, 1, 4, 133, 50, "ASTC6X6", 0x1D),            // 133
    Blocks(16, 6, 6, "RGBA", 3, 1, 8, 134, 50, "ASTC6X6", 0x19),            // 134
    Blocks(16, 8, 8, "RGBA", 3, 1, 4, 135, 51, "ASTC8X8", 0x1D),            // 135
    Blocks(16, 8, 8, "RGBA", 3, 1, 8, 136, 51, "ASTC8X8", 0x19),            // 136
    Blocks(16, 10, 10, "RGBA", 3, 1, 4, 137, 52, "ASTC10X10", 0x1D),        // 137
    Blocks(16, 10, 10, "RGBA", 3, 1, 8, 138, 52, "ASTC10X10", 0x19),        // 138
    Blocks(16, 12, 12, "RGBA", 3, 1, 4, 139, 53, "ASTC12X12", 0x1D),        // 139
    Blocks(16, 12, 12, "RGBA", 3, 1, 8, 140, 53, "ASTC12X12", 0x19),        // 140
    Desc(2, 2, 2, 2, "0001", 0, 0, 21, kNoRT, 3, 0, "YUV", 0x0),            // 141
    Pixel(2, "RGBA", 3, 1, 66, 142, 13, 7, "RGBA4", 0x1A),                  // 142
    Pixel(2, "RGBA", 3, 1, 66, 143, 13, 9, "RGBA4", 0x1A),                  // 143
    Pixel(2, "RGBA", 3, 1, 66, 0, 13, 1, "RGBA4", 0x11A),                   // 144
    Pixel(2, "RGBA", 3, 1, 66, 0, 13, 3, "RGBA4", 0x11A),                   // 145
    Desc(2, 2, 2, 2, "0001", 0, 0, kNoTexture, 21, 3, 0, "Video", 0x0),     // 146
};

// Formats 1-52: thirteen families of R, RG, RGB and RGBA members, described by rule.
struct FormatFamily
{
    // Multiplied by the channel count to give the texel size: 2 bytes in an RG member make 4.
    uint8_t bytesPerComponent;
    // Shared by the four members; the constructor adds the render-usage flag to single formats
    // afterwards.
    uint32_t flags;
    // Fallbacks of the R, RG and RGB members (0: the family's RGBA member) and of the RGBA member.
    uint32_t memberFallback;
    // Here 0 really means no fallback, unlike in memberFallback, because the RGBA member has no
    // wider member of its own family to go to.
    uint32_t rgbaFallback;
    // Needed because a memberFallback of 0 already means the RGBA member; only this field can
    // leave the R, RG and RGB members without a fallback, as in the families of formats 37 to 44.
    bool noFallback;
};

// The position is the family number, and family n covers formats 4n + 1 to 4n + 4. Inserting a row
// would renumber every family after it.
constexpr FormatFamily kFormatFamilies[13] = {
    {1, 0x1C, 0, 0, false}, {1, 0x18, 0, 0, false}, {1, 0x28, 0, 0, false}, {1, 0x50, 0, 0, false},
    {1, 0x60, 0, 0, false}, {2, 0x18, 0, 0, false}, {2, 0x28, 0, 0, false}, {2, 0x50, 0, 0, false},
    {2, 0x60, 0, 0, false}, {4, 0x50, 0, 0, true},  {4, 0x60, 0, 0, true},  {2, 0xA0, 48, 52, false},
    {4, 0xA0, 52, 0, false},
};

// Texture and render-texture counterparts of formats 1-52 (most have none).
struct FamilyCounterpart
{
    // The key that the constructor searches for; the rows need not be in order, but each format
    // should appear once, because a later match replaces an earlier one.
    uint8_t format;
    // Several formats may name the same texture format, so the way back is not exact: format 1
    // names 63, whose pair gives 5 with or without sRGB.
    uint8_t texture;
    // Here 0 is a real render-texture format, used by formats 4 and 8, so absence needs kNoRT.
    uint8_t renderTexture;
};

constexpr FamilyCounterpart kFamilyCounterparts[] = {
    {1, 63, 16}, {2, 62, 25}, {3, 3, kNoRT}, {4, 4, 0},       {5, 63, 16},  {6, 62, 25},  {7, 3, kNoRT},
    {8, 4, 0},   {21, 9, kNoRT}, {22, 0, 23}, {24, 0, 10},    {32, 0, 24},  {41, 0, 19},  {42, 0, 18},
    {44, 0, 17}, {45, 15, 15},   {46, 16, 13}, {48, 17, 2},   {49, 18, 14}, {50, 19, 12}, {51, 23, kNoRT},
    {52, 20, 11},
};

// Wraps the array in a type so that a constexpr constructor can fill it with loops while
// compiling.
struct GraphicsFormatTable
{
    GraphicsFormatDesc descs[kGraphicsFormatCount];

    constexpr GraphicsFormatTable() : descs()
    {
        // None has a block of zero size in every direction, so code that divides by a block
        // dimension must handle it first, as BuildTables does.
        descs[0] = Desc(0, 0, 0, 0, "RGBA", 0, 0, kNoTexture, kNoRT, 0, 0, "None", 0);
        constexpr const char* kSelectors[4] = {"R001", "RG01", "RGB1", "RGBA"};
        for (int32_t format = 1; format <= 52; ++format)
        {
            // Format 46 gives family 45 / 4 = 11 and channels 45 % 4 + 1 = 2: the RG member of the
            // family with 2-byte components, 4 bytes per texel. Its RGBA member is 4 * 11 + 4 =
            // 48.
            const int32_t family = (format - 1) / 4;
            const int32_t channels = (format - 1) % 4 + 1;
            const FormatFamily& f = kFormatFamilies[family];
            const uint32_t rgbaMember = uint32_t(4 * family + 4);
            uint32_t fallback = 0;
            // Narrow members go to the family's chosen fallback or else to its RGBA member, and
            // the RGBA member goes to rgbaFallback. Format 46 therefore falls back to 48, 48 to
            // 52, and 52 to 0, where the chain ends.
            if (!f.noFallback)
                fallback = channels < 4 ? (f.memberFallback != 0 ? f.memberFallback : rgbaMember) : f.rgbaFallback;
            uint32_t flags = f.flags;
            // These four RGBA members carry the flag that makes AddImpliedGraphicsFormatUsage add
            // usage bit 7 to a render target.
            if (format == 4 || format == 8 || format == 48 || format == 52)
                flags |= kGraphicsFormatFlagRenderUsage7;
            uint32_t texture = kNoTexture, renderTexture = kNoRT;
            // Formats without a row keep the two marks for no counterpart set above.
            for (const FamilyCounterpart& c : kFamilyCounterparts)
                if (c.format == format)
                {
                    texture = c.texture;
                    renderTexture = c.renderTexture;
                }
            const char* s = kSelectors[channels - 1];
            GraphicsFormatDesc& d = descs[format];
            d.blockSize = uint8_t(channels * f.bytesPerComponent);
            d.blockWidth = d.blockHeight = d.blockDepth = 1;
            for (int i = 0; i < 4; ++i)
                d.swizzle[i] = Selector(s[i]);
            d.fallbackFormat = fallback;
            // The member with alpha that has the same component type; an RGBA member names itself.
            d.alphaFormat = rgbaMember;
            d.textureFormat = texture;
            d.renderTextureFormat = renderTexture;
            // The fourth channel is counted as alpha, so RGBA is stored as 3 colour components and
            // 1 alpha component, and the two counts add up to the channel count.
            d.colorComponents = uint8_t(channels < 3 ? channels : 3);
            d.alphaComponents = uint8_t(channels == 4 ? 1 : 0);
            d.name = "";
            d.flags = flags;
        }
        // The rows of kOtherFormats carry no format number of their own, so their order alone
        // decides which format each describes; a missing row would shift all those after it.
        for (int32_t format = 53; format < kGraphicsFormatCount; ++format)
            descs[format] = kOtherFormats[format - 53];
    }
};

// Built at compile time, so static initializers may read it.
constexpr GraphicsFormatTable kGraphicsFormatTable;

// Works only on constants and value-initialized storage, so the whole result can be computed by
// the compiler. Entries that are skipped below stay zero.
constexpr GraphicsFormatTables::Tables BuildTables()
{
    GraphicsFormatTables::Tables tables{};
    for (int32_t format = 0; format < kGraphicsFormatCount; ++format)
    {
        const GraphicsFormatDesc& desc = kGraphicsFormatTable.descs[format];
        tables.descs[format] = desc;
        GraphicsFormatTables::QueryRecord& query = tables.queries[format];
        query.blockSize = desc.blockSize;
        // Stores the test as a bool, so a reader of the query record needs neither the full
        // description nor the flag mask.
        query.compressed = (desc.flags & kGraphicsFormatFlagCompressed) != 0;
        const uint64_t blockWidth = desc.blockWidth;
        // Format 0 has no block width; skipping it avoids a division by zero and leaves its
        // multiplier at 0.
        if (blockWidth == 0)
            continue;
        // The bound that keeps the rounded-up multiplier exact for every 32-bit row; a format
        // breaking it stops the build here, as the table is built at compile time.
        if (blockWidth - 1 > 2 * uint64_t(desc.blockSize))
            throw "a row multiplier would not be exact";
        // Bytes per texel of a row as a fixed-point number with 32 fraction bits, rounded up. A
        // block 4 wide and 8 bytes long gives exactly 2 * 2^32; one 5 wide and 16 bytes long gives
        // 68719476736 / 5, rounded up to 13743895348. Widening blockSize to 64 bits before the
        // shift keeps its bits from being lost.
        tables.rowMultipliers[format] = ((uint64_t(desc.blockSize) << 32) + blockWidth - 1) / blockWidth;
    }
    for (int32_t t = 0; t < kTextureFormatCount; ++t)
    {
        tables.textureFormatPairs[t][0] = kTextureRows[t].linear;
        // The missing sRGB entries are resolved here, so a lookup can index by the sRGB choice
        // without testing for 0: texture format 1 stores {54, 54}, while texture format 4 stores
        // {8, 4}.
        tables.textureFormatPairs[t][1] = kTextureRows[t].sRGB != 0 ? kTextureRows[t].sRGB : kTextureRows[t].linear;
    }
    return tables;
}

}

namespace GraphicsFormatTables
{
// constinit demands that BuildTables be evaluated at compile time. Reaching its throw is then a
// build error and not an exception at start-up, and static initializers in other source files can
// read the table whatever order they run in.
constinit const Tables kTables = BuildTables();
}

namespace
{
bool HasFlag(int32_t format, uint32_t flag)
{
    return (GetGraphicsFormatDesc(format).flags & flag) != 0;
}

// Asking for sRGB is a preference: with {8, 4} it gives 4, but with {54, 0} it still gives 54.
int32_t ReadPair(const FormatPair& pair, bool sRGB)
{
    return sRGB && pair.sRGB != 0 ? pair.sRGB : pair.linear;
}

// Divides the bytes of a whole block by its component count and drops the remainder, so it is an
// actual component size only where the components are equal and the block is one texel. Format 74,
// with 4 bytes for 3 components, gives 1. Format 0 has no components and gives 0 instead of
// dividing by zero.
uint32_t BytesPerComponent(const GraphicsFormatDesc& desc)
{
    const uint32_t components = uint32_t(desc.colorComponents) + desc.alphaComponents;
    return components == 0 ? 0 : desc.blockSize / components;
}

// Rounds up, so that a partly filled block counts as a whole one: 10 texels in blocks of 4 give 13
// / 4 = 3. The divisor must not be 0.
uint64_t CeilDiv(uint64_t value, uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}
}

uint32_t GetGraphicsFormatColorComponents(int32_t format)
{
    return GetGraphicsFormatDesc(format).colorComponents;
}

uint32_t GetGraphicsFormatAlphaComponents(int32_t format)
{
    return GetGraphicsFormatDesc(format).alphaComponents;
}

// The result 0 means that there is no texture counterpart. An sRGB format and its linear twin may
// share one result, as formats 4 and 8 both give 4, so the colour space has to be carried
// separately.
int32_t GetGraphicsFormatTextureFormat(int32_t format)
{
    return int32_t(GetGraphicsFormatDesc(format).textureFormat);
}

// Absence is reported as kRenderTextureFormatNone and not as 0, which is a valid render-texture
// format.
int32_t GetGraphicsFormatRenderTextureFormat(int32_t format)
{
    return int32_t(GetGraphicsFormatDesc(format).renderTextureFormat);
}

bool IsGraphicsFormatSRGB(int32_t format)
{
    return HasFlag(format, kGraphicsFormatFlagSRGB);
}

bool IsGraphicsFormatInteger(int32_t format)
{
    return HasFlag(format, kGraphicsFormatFlagInteger);
}

bool IsGraphicsFormatFloat(int32_t format)
{
    return HasFlag(format, kGraphicsFormatFlagFloat);
}

bool IsGraphicsFormatDepth(int32_t format)
{
    return HasFlag(format, kGraphicsFormatFlagDepth);
}

bool IsGraphicsFormatStencil(int32_t format)
{
    return HasFlag(format, kGraphicsFormatFlagStencil);
}

// Both tests are needed, since integer formats can also have 4-byte components. The size is the
// average from BytesPerComponent, so a float format of 4 bytes for 3 components gives 1 and is
// neither 32-bit nor half float.
bool IsGraphicsFormat32BitFloat(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    return (desc.flags & kGraphicsFormatFlagFloat) != 0 && BytesPerComponent(desc) == 4;
}

bool IsGraphicsFormatHalfFloat(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    return (desc.flags & kGraphicsFormatFlagFloat) != 0 && BytesPerComponent(desc) == 2;
}

bool IsGraphicsFormatPacked16BitColor(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    // Formats 141 to 146 also have 2-byte blocks and 3 colour components, so the upper limit is
    // what keeps them out; formats 66 to 72 remain.
    return desc.colorComponents >= 3 && desc.blockSize == 2 && format <= 140;
}

// The smallest width and height that an image is sized for. Formats without the flag accept a
// single texel; a flagged one needs the longest side of its block in both directions, so a 16 by 8
// block gives 16.
int GetGraphicsFormatMinimumSize(int32_t format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if ((desc.flags & kGraphicsFormatFlagMinimumBlockSize) == 0)
        return 1;
    uint8_t side = desc.blockWidth > desc.blockHeight ? desc.blockWidth : desc.blockHeight;
    return side > desc.blockDepth ? side : desc.blockDepth;
}

uint64_t ComputeGraphicsFormatImageSize(int32_t width, int32_t height, int32_t format)
{
    if (width < 1 || height < 1)
        return 0;
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    const int32_t minimum = GetGraphicsFormatMinimumSize(format);
    // Widened to 64 bits before any product: 16384 by 16384 texels of 16 bytes is 2^32 bytes, one
    // more than 32 bits can hold.
    const uint64_t w = uint64_t(width < minimum ? minimum : width);
    const uint64_t h = uint64_t(height < minimum ? minimum : height);
    // These formats are sized by bits per texel, with each side at least one block long. Format
    // 112 has 32 * 8 / 8 / 8 = 4 bits, so a 4 by 4 image is counted as 8 by 8 and takes (4 * 64 +
    // 7) / 8 = 32 bytes, one full block.
    if (format >= 110 && format <= 128)
    {
        const uint64_t bitsPerPixel = (uint32_t(desc.blockSize) * 8u / desc.blockWidth) / desc.blockHeight;
        return (bitsPerPixel * (w > desc.blockWidth ? w : desc.blockWidth) * (h > desc.blockHeight ? h : desc.blockHeight) + 7) / 8;
    }
    // Without the compressed flag, blockSize counts once per texel whatever the block dimensions
    // say; format 141 has a 2 by 2 by 2 block but takes 2 bytes for each texel.
    if ((desc.flags & kGraphicsFormatFlagCompressed) == 0)
        return w * h * desc.blockSize;
    // Both sides round up to whole blocks: with 5 by 5 blocks of 16 bytes, a 12 by 7 image takes 3
    // * 2 * 16 = 96 bytes.
    return CeilDiv(w, desc.blockWidth) * CeilDiv(h, desc.blockHeight) * desc.blockSize;
}

// The slices are sized one by one and multiplied, with no rounding of depth to blocks. A negative
// depth counts as 0, because the conversion to unsigned would otherwise make it enormous.
uint64_t ComputeGraphicsFormatVolumeSize(int32_t width, int32_t height, int32_t depth, int32_t format)
{
    return ComputeGraphicsFormatImageSize(width, height, format) * uint64_t(depth < 0 ? 0 : depth);
}

// Converts depth slices one after another, reading the source as tightly packed. A compressed
// source takes the decompressor's route, which does not use dstRowBytes; other sources are copied
// through image views, where dstRowBytes is the destination's row pitch. With a depth of 0 or
// less, neither route writes anything.
void ConvertGraphicsFormatImageWithPitch(int32_t srcFormat, const void* src, int32_t dstFormat, void* dst, int32_t dstRowBytes,
                                         int32_t width, int32_t height, int32_t depth)
{
    const uint64_t srcSliceBytes = ComputeGraphicsFormatImageSize(width, height, srcFormat);
    const uint64_t dstSliceBytes = ComputeGraphicsFormatImageSize(width, height, dstFormat);
    const uint8_t* in = static_cast<const uint8_t*>(src);
    uint8_t* out = static_cast<uint8_t*>(dst);
    // Both routes know only texture formats, in which the sRGB and linear twins can be the same
    // number: from format 4 to format 8 both sides become 4, so no colour-space change is
    // requested.
    const int32_t srcTexture = GetGraphicsFormatTextureFormat(srcFormat);
    const int32_t dstTexture = GetGraphicsFormatTextureFormat(dstFormat);
    if (IsGraphicsFormatCompressed(srcFormat))
    {
        // Every slice is decoded; a family the decompressor cannot decode reaches the device as
        // zeros rather than as whatever the destination held.
        bool reported = false;
        for (int32_t slice = 0; slice < depth; ++slice)
        {
            if (!DecompressTextureImage(srcTexture, width, height, in, dstTexture, width, height, out))
            {
                if (!reported)
                    ErrorString(Format("Cannot decompress texture data of format %s (%d) into %s (%d)", GetGraphicsFormatName(srcFormat).c_str(),
                                       int(srcFormat), GetGraphicsFormatName(dstFormat).c_str(), int(dstFormat))
                                    .c_str());
                // Limits the message to one per call, while each slice that fails is still
                // cleared.
                reported = true;
                std::memset(out, 0, size_t(dstSliceBytes));
            }
            in += srcSliceBytes;
            out += dstSliceBytes;
        }
        return;
    }
    const int32_t srcRowBytes = ComputeGraphicsFormatRowBytes(width, srcFormat);
    for (int32_t slice = 0; slice < depth; ++slice)
    {
        ImageView source, destination;
        // The view takes a writable pointer, so the const is cast away; this view serves only as
        // the source of the copy.
        source.Init(width, height, srcRowBytes, srcTexture, const_cast<uint8_t*>(in));
        destination.Init(width, height, dstRowBytes, dstTexture, out);
        CopyImage(source, destination, kImageCopyModeCopy);
        in += srcSliceBytes;
        out += dstSliceBytes;
    }
}

void ConvertGraphicsFormatImage(int32_t srcFormat, const void* src, int32_t dstFormat, void* dst, int32_t width, int32_t height,
                                int32_t depth)
{
    // The same conversion with the destination rows packed tightly, at the row size of dstFormat
    // for this width.
    ConvertGraphicsFormatImageWithPitch(srcFormat, src, dstFormat, dst, ComputeGraphicsFormatRowBytes(width, dstFormat), width, height,
                                        depth);
}

// Builds the name from up to three parts: the letters or the table's own name, then the bits per
// component or the compression name, then the number type. Format 59 gives "BGRA", then 4 * 8 / 4
// = 8, then its type.
core::string GetGraphicsFormatName(int32_t format)
{
    if (format == 0)
        return "None";
    // Its only selector letter is R, so the general path would start the name with "R8".
    if (format == 53)
        return "Luminance8 UNorm";
    if (format == 141 || format == 146)
        return "YUV";
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    core::string name;
    // Packed formats use the name from the table, since one width for all components could be
    // false: 2 bytes shared by 3 components would come out as 5 bits each.
    if ((desc.flags & kGraphicsFormatFlagPacked) != 0)
        name += desc.name;
    else if (desc.alphaComponents == 1 && desc.colorComponents == 0)
        name += "Alpha";
    else
    {
        static const char kLetters[] = "RGBA";
        // The comparison relies on the R, G, B and A selectors having the values 0 to 3, which
        // also index kLetters. The constant selectors lie above them and are left out, so "RG01"
        // becomes "RG".
        for (uint32_t selector : desc.swizzle)
            if (selector <= kFormatSwizzleA)
                name += kLetters[selector];
    }
    if ((desc.flags & kGraphicsFormatFlagCompressed) != 0)
    {
        name += " Compressed ";
        name += desc.name;
    }
    else if ((desc.flags & kGraphicsFormatFlagPacked) == 0)
    {
        const uint32_t components = uint32_t(desc.colorComponents) + desc.alphaComponents;
        // Format 55 has 2 bytes and one alpha component, which makes "Alpha16". The test for 0
        // components guards the division.
        name += Format("%u", components == 0 ? 0u : uint32_t(desc.blockSize) * 8u / components);
    }
    const uint32_t f = desc.flags;
    // The table names of the depth and stencil formats already spell out their types, as in "D24
    // UNorm S8 UInt", and one suffix could not describe both parts.
    if ((f & (kGraphicsFormatFlagDepth | kGraphicsFormatFlagStencil)) == 0)
    {
        const auto both = [f](uint32_t a, uint32_t b) { return (f & a) != 0 && (f & b) != 0; };
        // Tested first, so an sRGB format is labelled by its colour space and its number type is
        // left out. If no combination matches, the name simply has no suffix.
        if ((f & kGraphicsFormatFlagSRGB) != 0)
            name += " sRGB";
        else if (both(kGraphicsFormatFlagFloat, kGraphicsFormatFlagUnsigned))
            name += " UFloat";
        else if (both(kGraphicsFormatFlagFloat, kGraphicsFormatFlagSigned))
            name += " SFloat";
        else if (both(kGraphicsFormatFlagNormalized, kGraphicsFormatFlagUnsigned))
            name += " UNorm";
        else if (both(kGraphicsFormatFlagNormalized, kGraphicsFormatFlagSigned))
            name += " SNorm";
        else if (both(kGraphicsFormatFlagInteger, kGraphicsFormatFlagUnsigned))
            name += " UInt";
        else if (both(kGraphicsFormatFlagInteger, kGraphicsFormatFlagSigned))
            name += " SInt";
    }
    return name;
}

void WarnGraphicsFormatDecompression(int32_t format)
{
    PrintfConsole("WARNING: %s format is not supported, decompressing texture\n", GetGraphicsFormatName(format).c_str());
}

// The asserting form for callers that must pass a valid render-texture format; the lookup it calls
// still checks the range itself and gives 0 for a bad value.
int32_t GetGraphicsFormatOfRenderTextureFormat(int32_t renderTextureFormat, bool sRGB)
{
    Assert(renderTextureFormat >= 0 && renderTextureFormat < kRenderTextureFormatCount);
    return GetGraphicsFormatForRenderTextureFormat(renderTextureFormat, sRGB);
}

int32_t GetGraphicsFormatForTextureFormat(int32_t textureFormat, bool sRGB)
{
    // The unsigned comparison covers both ends at once: -1 becomes 4294967295 and fails it too.
    // The result is then 0, None.
    if (uint32_t(textureFormat) >= uint32_t(kTextureFormatCount))
        return 0;
    return ReadPair(kTextureRows[textureFormat], sRGB);
}

int32_t GetGraphicsFormatForRenderTextureFormat(int32_t renderTextureFormat, bool sRGB)
{
    if (uint32_t(renderTextureFormat) >= uint32_t(kRenderTextureFormatCount))
        return 0;
    return ReadPair(kRenderTextureRows[renderTextureFormat], sRGB);
}

// A sample count that no row lists gives 0, the same as a match on the first row, so the result
// can be used as an index but does not show whether the count was found.
int FindMSAASampleCountIndex(int sampleCount)
{
    for (int i = 0; i < kMSAAFormatUsageCount; ++i)
        if (kMSAAFormatUsages[i].sampleCount == sampleCount)
            return i;
    return 0;
}

const MSAAFormatUsage& GetMSAAFormatUsage(int index)
{
    Assert(index >= 0 && index < kMSAAFormatUsageCount);
    // Repeats the range check of the assertion, so that a bad index reads row 0 and not memory
    // outside the table if execution goes on.
    return kMSAAFormatUsages[uint32_t(index) < uint32_t(kMSAAFormatUsageCount) ? index : 0];
}

// Only adds bits and never clears any. For format 8, which carries the flag, a mask of 8 (bit 3)
// becomes 8 + 128 = 136; without bit 3 the mask comes back unchanged.
uint32_t AddImpliedGraphicsFormatUsage(int32_t format, uint32_t usageBits)
{
    constexpr uint32_t kRenderTarget = 1u << 3;
    constexpr uint32_t kUsage7 = 1u << 7;
    if ((usageBits & kRenderTarget) != 0 && HasFlag(format, kGraphicsFormatFlagRenderUsage7))
        usageBits |= kUsage7;
    return usageBits;
}
