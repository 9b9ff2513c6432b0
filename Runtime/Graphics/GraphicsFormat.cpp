#include "Runtime/Graphics/GraphicsFormat.h"

namespace
{
struct FormatPair
{
    int16_t linear;
    int16_t sRGB;
};

const FormatPair kTextureFormatGraphicsFormats[kTextureFormatCount] = {
    {0, 0}, {54, 0}, {67, 0}, {7, 3}, {8, 4}, {88, 87}, {89, 0}, {69, 0}, {58, 56}, {21, 0},
    {97, 96}, {99, 98}, {101, 100}, {66, 0}, {59, 57}, {45, 0}, {46, 0}, {48, 0}, {49, 0}, {50, 0},
    {52, 0}, {141, 0}, {73, 0}, {51, 0}, {106, 0}, {109, 108}, {102, 0}, {104, 0}, {97, 96}, {101, 100},
    {111, 110}, {115, 114}, {113, 112}, {117, 116}, {118, 119}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {125, 0}, {126, 0}, {127, 0}, {128, 0}, {120, 119}, {122, 121}, {124, 123}, {130, 129}, {132, 131},
    {134, 133}, {136, 135}, {138, 137}, {140, 139}, {130, 129}, {132, 131}, {134, 133}, {136, 135}, {138, 137}, {140, 139},
    {118, 0}, {124, 0}, {6, 0}, {5, 0}, {118, 119}, {124, 123},
};

const FormatPair kRenderTextureGraphicsFormats[kRenderTextureFormatCount] = {
    {8, 4}, {144, 0}, {48, 0}, {145, 0}, {69, 0}, {67, 0}, {71, 0}, {142, 0}, {75, 0}, {143, 0},
    {24, 0}, {52, 0}, {50, 0}, {46, 0}, {49, 0}, {45, 0}, {5, 0}, {44, 0}, {42, 0}, {41, 0},
    {59, 57}, {146, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0}, {86, 85}, {84, 83},
};

// The first entry (lowest index) whose linear or sRGB format is the format, or -1.
int32_t FindFirst(const FormatPair* pairs, int32_t count, int32_t format)
{
    if (format <= 0 || format >= kGraphicsFormatCount)
        return -1;
    for (int32_t i = 0; i < count; ++i)
        if (pairs[i].linear == format || pairs[i].sRGB == format)
            return i;
    return -1;
}

// Formats 1-52: thirteen families of R, RG, RGB and RGBA members, described by rule.
struct FormatFamily
{
    uint8_t bytesPerComponent;
    uint32_t flags;
    // The RGB and smaller members fall back to this (0: the family's RGBA member); the RGBA
    // member to rgbaFallback.
    uint32_t memberFallback;
    uint32_t rgbaFallback;
    bool noFallback;
};

constexpr FormatFamily kFormatFamilies[13] = {
    {1, 0x1C, 0, 0, false}, {1, 0x18, 0, 0, false}, {1, 0x28, 0, 0, false}, {1, 0x50, 0, 0, false},
    {1, 0x60, 0, 0, false}, {2, 0x18, 0, 0, false}, {2, 0x28, 0, 0, false}, {2, 0x50, 0, 0, false},
    {2, 0x60, 0, 0, false}, {4, 0x50, 0, 0, true}, {4, 0x60, 0, 0, true}, {2, 0xA0, 48, 52, false},
    {4, 0xA0, 52, 0, false},
};

constexpr GraphicsFormatDesc Block(uint8_t bytes, uint8_t width, uint8_t height, uint32_t fallback, uint8_t color,
                                   uint8_t alpha, uint32_t flags)
{
    return GraphicsFormatDesc{bytes, width, height, 1, fallback, color, alpha, flags};
}

constexpr GraphicsFormatDesc Pixel(uint8_t bytes, uint32_t fallback, uint8_t color, uint8_t alpha, uint32_t flags)
{
    return Block(bytes, 1, 1, fallback, color, alpha, flags);
}

// Formats 53 to 146 (those 1-52 are made by rule).
constexpr GraphicsFormatDesc kOtherFormats[kGraphicsFormatCount - 53] = {
    Pixel(1, 8, 1, 0, 0x18), Pixel(1, 8, 0, 1, 0x18), Pixel(2, 54, 0, 1, 0x18),                // 53-55
    Pixel(3, 3, 3, 0, 0x1C), Pixel(4, 4, 3, 1, 0x101C), Pixel(3, 7, 3, 0, 0x18),               // 56-58
    Pixel(4, 8, 3, 1, 0x18), Pixel(3, 11, 3, 0, 0x28), Pixel(4, 12, 3, 1, 0x28),               // 59-61
    Pixel(3, 15, 3, 0, 0x50), Pixel(4, 16, 3, 1, 0x50), Pixel(3, 19, 3, 0, 0x60),              // 62-64
    Pixel(4, 20, 3, 1, 0x60), Pixel(2, 8, 3, 1, 0x101A), Pixel(2, 66, 3, 1, 0x101A),           // 65-67
    Pixel(2, 7, 3, 0, 0x101A), Pixel(2, 68, 3, 0, 0x101A), Pixel(2, 8, 3, 1, 0x101A),          // 68-70
    Pixel(2, 70, 3, 1, 0x101A), Pixel(2, 71, 3, 1, 0x101A), Pixel(4, 47, 3, 0, 0x92),          // 71-73
    Pixel(4, 47, 3, 0, 0x92), Pixel(4, 0, 3, 1, 0x1A), Pixel(4, 0, 3, 1, 0x52),                // 74-76
    Pixel(4, 0, 3, 1, 0x62), Pixel(4, 75, 3, 1, 0x1A), Pixel(4, 76, 3, 1, 0x52),               // 77-79
    Pixel(4, 77, 3, 1, 0x62), Pixel(4, 0, 3, 1, 0x1E), Pixel(4, 0, 3, 1, 0x1A),                // 80-82
    Pixel(4, 0, 3, 0, 0x1E), Pixel(4, 0, 3, 0, 0x1A), Pixel(8, 0, 3, 1, 0x1E),                 // 83-85
    Pixel(8, 0, 3, 1, 0x1A), Pixel(4, 4, 3, 1, 0x1C), Pixel(4, 8, 3, 1, 0x18),                 // 86-88
    Pixel(16, 52, 3, 1, 0xA0), Pixel(2, 0, 1, 0, 0x10A), Pixel(3, 0, 1, 0, 0x10A),             // 89-91
    Pixel(4, 0, 2, 0, 0x30A), Pixel(4, 0, 1, 0, 0x182), Pixel(8, 0, 2, 0, 0x382),              // 92-94
    Pixel(1, 0, 1, 0, 0x242),                                                                   // 95
    Block(8, 4, 4, 4, 3, 0, 0x1D), Block(8, 4, 4, 8, 3, 0, 0x19),                              // 96, 97 DXT1
    Block(16, 4, 4, 4, 3, 1, 0x1D), Block(16, 4, 4, 8, 3, 1, 0x19),                            // 98, 99 DXT3
    Block(16, 4, 4, 4, 3, 1, 0x1D), Block(16, 4, 4, 8, 3, 1, 0x19),                            // 100, 101 DXT5
    Block(8, 4, 4, 8, 1, 0, 0x19), Block(8, 4, 4, 12, 1, 0, 0x29),                             // 102, 103 BC4
    Block(16, 4, 4, 8, 2, 0, 0x19), Block(16, 4, 4, 12, 2, 0, 0x29),                           // 104, 105 BC5
    Block(16, 4, 4, 48, 3, 0, 0x91), Block(16, 4, 4, 48, 3, 0, 0xA1),                          // 106, 107 BC6H
    Block(16, 4, 4, 4, 3, 1, 0x1D), Block(16, 4, 4, 8, 3, 1, 0x19),                            // 108, 109 BC7
    Block(32, 16, 8, 4, 3, 0, 0x41D), Block(32, 16, 8, 8, 3, 0, 0x419),                        // 110, 111 PVRTC
    Block(32, 8, 8, 4, 3, 0, 0x41D), Block(32, 8, 8, 8, 3, 0, 0x419),                          // 112, 113
    Block(32, 16, 8, 4, 3, 1, 0x41D), Block(32, 16, 8, 8, 3, 1, 0x419),                        // 114, 115
    Block(32, 8, 8, 4, 3, 1, 0x41D), Block(32, 8, 8, 8, 3, 1, 0x419),                          // 116, 117
    Block(8, 4, 4, 8, 3, 0, 0x419),                                                             // 118 ETC
    Block(8, 4, 4, 4, 3, 0, 0x41D), Block(8, 4, 4, 8, 3, 0, 0x419),                            // 119, 120 ETC2
    Block(8, 4, 4, 4, 3, 1, 0x41D), Block(8, 4, 4, 8, 3, 1, 0x419),                            // 121, 122
    Block(16, 4, 4, 4, 3, 1, 0x41D), Block(16, 4, 4, 8, 3, 1, 0x419),                          // 123, 124
    Block(8, 4, 4, 5, 1, 0, 0x419), Block(8, 4, 4, 10, 1, 0, 0x429),                           // 125, 126 EAC
    Block(16, 4, 4, 6, 2, 0, 0x419), Block(16, 4, 4, 10, 2, 0, 0x429),                         // 127, 128
    Block(16, 4, 4, 4, 3, 1, 0x1D), Block(16, 4, 4, 8, 3, 1, 0x19),                            // 129, 130 ASTC
    Block(16, 5, 5, 4, 3, 1, 0x1D), Block(16, 5, 5, 8, 3, 1, 0x19),                            // 131, 132
    Block(16, 6, 6, 4, 3, 1, 0x1D), Block(16, 6, 6, 8, 3, 1, 0x19),                            // 133, 134
    Block(16, 8, 8, 4, 3, 1, 0x1D), Block(16, 8, 8, 8, 3, 1, 0x19),                            // 135, 136
    Block(16, 10, 10, 4, 3, 1, 0x1D), Block(16, 10, 10, 8, 3, 1, 0x19),                        // 137, 138
    Block(16, 12, 12, 4, 3, 1, 0x1D), Block(16, 12, 12, 8, 3, 1, 0x19),                        // 139, 140
    GraphicsFormatDesc{2, 2, 2, 2, 0, 3, 0, 0x0},                                               // 141 YUV
    Pixel(2, 66, 3, 1, 0x1A), Pixel(2, 66, 3, 1, 0x1A), Pixel(2, 66, 3, 1, 0x11A),             // 142-144
    Pixel(2, 66, 3, 1, 0x11A), GraphicsFormatDesc{2, 2, 2, 2, 0, 3, 0, 0x0},                   // 145, 146
};

struct GraphicsFormatTable
{
    GraphicsFormatDesc descs[kGraphicsFormatCount];

    constexpr GraphicsFormatTable() : descs()
    {
        for (int32_t format = 1; format <= 52; ++format)
        {
            const int32_t family = (format - 1) / 4;
            const uint8_t channels = uint8_t((format - 1) % 4 + 1);
            const FormatFamily& f = kFormatFamilies[family];
            const uint32_t rgbaMember = uint32_t(4 * family + 4);
            uint32_t fallback = 0;
            if (!f.noFallback)
            {
                if (channels < 4)
                    fallback = f.memberFallback != 0 ? f.memberFallback : rgbaMember;
                else
                    fallback = f.rgbaFallback;
            }
            uint32_t flags = f.flags;
            if (format == 4 || format == 8 || format == 48 || format == 52)
                flags |= kGraphicsFormatFlagRenderUsage7;
            descs[format] = Pixel(uint8_t(channels * f.bytesPerComponent), fallback, channels < 3 ? channels : 3,
                                  channels == 4 ? 1 : 0, flags);
        }
        for (int32_t format = 53; format < kGraphicsFormatCount; ++format)
            descs[format] = kOtherFormats[format - 53];
    }
};

// Built at compile time, so static initializers may read it.
constexpr GraphicsFormatTable kGraphicsFormatTable;
}

const GraphicsFormatDesc& GetGraphicsFormatDesc(int32_t format)
{
    if (format < 0 || format >= kGraphicsFormatCount)
        format = 0;
    return kGraphicsFormatTable.descs[format];
}

uint32_t GetGraphicsFormatBlockSize(int32_t format)
{
    return GetGraphicsFormatDesc(format).blockSize;
}

uint32_t GetGraphicsFormatColorComponents(int32_t format)
{
    return GetGraphicsFormatDesc(format).colorComponents;
}

uint32_t GetGraphicsFormatAlphaComponents(int32_t format)
{
    return GetGraphicsFormatDesc(format).alphaComponents;
}

bool IsGraphicsFormatCompressed(int32_t format)
{
    return (GetGraphicsFormatDesc(format).flags & kGraphicsFormatFlagCompressed) != 0;
}

bool IsGraphicsFormatDepth(int32_t format)
{
    return (GetGraphicsFormatDesc(format).flags & kGraphicsFormatFlagDepth) != 0;
}

bool IsGraphicsFormatStencil(int32_t format)
{
    return (GetGraphicsFormatDesc(format).flags & kGraphicsFormatFlagStencil) != 0;
}

int32_t GetGraphicsFormatTextureFormat(int32_t format)
{
    const int32_t found = FindFirst(kTextureFormatGraphicsFormats, kTextureFormatCount, format);
    return found > 0 ? found : 0;
}

int32_t GetGraphicsFormatRenderTextureFormat(int32_t format)
{
    const int32_t found = FindFirst(kRenderTextureGraphicsFormats, kRenderTextureFormatCount, format);
    return found >= 0 ? found : kRenderTextureFormatNone;
}

int32_t GetGraphicsFormatForTextureFormat(int32_t textureFormat, bool sRGB)
{
    if (textureFormat <= 0 || textureFormat >= kTextureFormatCount)
        return 0;
    const FormatPair& pair = kTextureFormatGraphicsFormats[textureFormat];
    return sRGB && pair.sRGB != 0 ? pair.sRGB : pair.linear;
}

int32_t GetGraphicsFormatForRenderTextureFormat(int32_t renderTextureFormat, bool sRGB)
{
    if (renderTextureFormat < 0 || renderTextureFormat >= kRenderTextureFormatCount)
        return 0;
    const FormatPair& pair = kRenderTextureGraphicsFormats[renderTextureFormat];
    return sRGB && pair.sRGB != 0 ? pair.sRGB : pair.linear;
}

bool IsGraphicsFormatSRGB(int32_t format)
{
    if (format <= 0 || format >= kGraphicsFormatCount)
        return false;
    for (const FormatPair& pair : kTextureFormatGraphicsFormats)
        if (pair.sRGB == format)
            return true;
    for (const FormatPair& pair : kRenderTextureGraphicsFormats)
        if (pair.sRGB == format)
            return true;
    return false;
}
