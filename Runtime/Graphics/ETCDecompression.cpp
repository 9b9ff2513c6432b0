#include "Runtime/Graphics/ETCDecompression.h"
#include <cstddef>

namespace
{
const int kETC1Modifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
const int kETC2Distances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12}, {-2, -4, -6, -13, 1, 3, 5, 12},
    {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10}, {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},
    {-2, -6, -8, -10, 1, 5, 7, 9},  {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},   {-3, -5, -7, -9, 2, 4, 6, 8}};

constexpr int kRGBA32 = 4;

// One decoded block: row y, pixel x, then R, G, B, A.
typedef uint8_t ScratchBlock[4][4][4];

inline uint8_t Clamp255(int v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The count bits of word whose most significant one is bit high.
inline int Field(uint64_t word, int high, int count)
{
    return int((word >> (high - count + 1)) & ((1u << count) - 1));
}

inline int Bit(uint64_t word, int bit)
{
    return int((word >> bit) & 1);
}

inline int Extend4(int v)
{
    return v * 17;
}
inline int Extend5(int v)
{
    return (v << 3) | (v >> 2);
}
inline int Extend6(int v)
{
    return (v << 2) | (v >> 4);
}
inline int Extend7(int v)
{
    return (v << 1) | (v >> 6);
}
inline int Signed3(int v)
{
    return v >= 4 ? v - 8 : v;
}

// The two-bit index of pixel (x, y): high bit at 16 + p, low bit at p, p = 4x + y.
inline int ColorIndex(uint64_t word, int x, int y)
{
    const int p = 4 * x + y;
    return (Bit(word, 16 + p) << 1) | Bit(word, p);
}

inline void Store(uint8_t* px, int r, int g, int b, int a)
{
    px[0] = Clamp255(r);
    px[1] = Clamp255(g);
    px[2] = Clamp255(b);
    px[3] = uint8_t(a);
}

// Individual and differential modes: two base colours, each with its table over a half of the block.
// Without the opaque flag of a punch-through block, index 2 is transparent and the modifier of an
// even index is 0.
void DecodeHalves(uint64_t word, const int base[2][3], bool transparentIndices, ScratchBlock& out)
{
    const int tables[2] = {Field(word, 39, 3), Field(word, 36, 3)};
    const bool flip = Bit(word, 32) != 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int half = flip ? (y >= 2) : (x >= 2);
            const int index = ColorIndex(word, x, y);
            if (transparentIndices && index == 2)
            {
                Store(out[y][x], 0, 0, 0, 0);
                continue;
            }
            int modifier = kETC1Modifiers[tables[half]][index & 1];
            if (index & 2)
                modifier = -modifier;
            if (transparentIndices && (index & 1) == 0)
                modifier = 0;
            Store(out[y][x], base[half][0] + modifier, base[half][1] + modifier, base[half][2] + modifier, 255);
        }
}

// T and H modes: the index picks one of four paint colours.
void DecodePaints(uint64_t word, const int paints[4][3], bool transparentIndices, ScratchBlock& out)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = ColorIndex(word, x, y);
            if (transparentIndices && index == 2)
                Store(out[y][x], 0, 0, 0, 0);
            else
                Store(out[y][x], paints[index][0], paints[index][1], paints[index][2], 255);
        }
}

void DecodeTMode(uint64_t word, bool transparentIndices, ScratchBlock& out)
{
    const int r1 = Extend4((Field(word, 60, 2) << 2) | Field(word, 57, 2));
    const int g1 = Extend4(Field(word, 55, 4));
    const int b1 = Extend4(Field(word, 51, 4));
    const int r2 = Extend4(Field(word, 47, 4));
    const int g2 = Extend4(Field(word, 43, 4));
    const int b2 = Extend4(Field(word, 39, 4));
    const int d = kETC2Distances[(Field(word, 35, 2) << 1) | Bit(word, 32)];
    const int paints[4][3] = {{r1, g1, b1}, {r2 + d, g2 + d, b2 + d}, {r2, g2, b2}, {r2 - d, g2 - d, b2 - d}};
    DecodePaints(word, paints, transparentIndices, out);
}

void DecodeHMode(uint64_t word, bool transparentIndices, ScratchBlock& out)
{
    const int r1 = Extend4(Field(word, 62, 4));
    const int g1 = Extend4((Field(word, 58, 3) << 1) | Bit(word, 52));
    const int b1 = Extend4((Bit(word, 51) << 3) | Field(word, 49, 3));
    const int r2 = Extend4(Field(word, 46, 4));
    const int g2 = Extend4(Field(word, 42, 4));
    const int b2 = Extend4(Field(word, 38, 4));
    const bool firstNotLess = ((r1 << 16) | (g1 << 8) | b1) >= ((r2 << 16) | (g2 << 8) | b2);
    const int d = kETC2Distances[(Bit(word, 34) << 2) | (Bit(word, 32) << 1) | (firstNotLess ? 1 : 0)];
    const int paints[4][3] = {{r1 + d, g1 + d, b1 + d}, {r1 - d, g1 - d, b1 - d}, {r2 + d, g2 + d, b2 + d}, {r2 - d, g2 - d, b2 - d}};
    DecodePaints(word, paints, transparentIndices, out);
}

void DecodePlanar(uint64_t word, ScratchBlock& out)
{
    const int o[3] = {Extend6(Field(word, 62, 6)), Extend7((Bit(word, 56) << 6) | Field(word, 54, 6)),
                      Extend6((Bit(word, 48) << 5) | (Field(word, 44, 2) << 3) | Field(word, 41, 3))};
    const int h[3] = {Extend6((Field(word, 38, 5) << 1) | Bit(word, 32)), Extend7(Field(word, 31, 7)), Extend6(Field(word, 24, 6))};
    const int v[3] = {Extend6(Field(word, 18, 6)), Extend7(Field(word, 12, 7)), Extend6(Field(word, 5, 6))};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            int c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = (x * (h[i] - o[i]) + y * (v[i] - o[i]) + 4 * o[i] + 2) >> 2;
            Store(out[y][x], c[0], c[1], c[2], 255);
        }
}

// An ETC1 or ETC2 colour block. A punch-through block is always differential (bit 33 is its opaque
// flag instead); planar blocks are always opaque.
void DecodeColorScratch(uint64_t word, bool punchthrough, ScratchBlock& out)
{
    const bool flag = Bit(word, 33) != 0;
    const bool transparentIndices = punchthrough && !flag;
    if (!punchthrough && !flag)
    {
        const int base[2][3] = {{Extend4(Field(word, 63, 4)), Extend4(Field(word, 55, 4)), Extend4(Field(word, 47, 4))},
                                {Extend4(Field(word, 59, 4)), Extend4(Field(word, 51, 4)), Extend4(Field(word, 43, 4))}};
        DecodeHalves(word, base, false, out);
        return;
    }
    const int r = Field(word, 63, 5), g = Field(word, 55, 5), b = Field(word, 47, 5);
    const int r2 = r + Signed3(Field(word, 58, 3));
    const int g2 = g + Signed3(Field(word, 50, 3));
    const int b2 = b + Signed3(Field(word, 42, 3));
    if (r2 < 0 || r2 > 31)
        DecodeTMode(word, transparentIndices, out);
    else if (g2 < 0 || g2 > 31)
        DecodeHMode(word, transparentIndices, out);
    else if (b2 < 0 || b2 > 31)
        DecodePlanar(word, out);
    else
    {
        const int base[2][3] = {{Extend5(r), Extend5(g), Extend5(b)}, {Extend5(r2), Extend5(g2), Extend5(b2)}};
        DecodeHalves(word, base, transparentIndices, out);
    }
}

// An EAC block: each pixel's 8-bit value in channel of the scratch block.
void DecodeEACScratch(uint64_t word, int channel, ScratchBlock& out)
{
    const int base = Field(word, 63, 8);
    const int multiplier = Field(word, 55, 4);
    const int* modifiers = kEACModifiers[Field(word, 51, 4)];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int p = 4 * x + y;
            out[y][x][channel] = Clamp255(base + modifiers[Field(word, 47 - 3 * p, 3)] * multiplier);
        }
}

// Copies channels [first, first + count) of the scratch block's pixels into the destination bytes
// at offset of each destination pixel.
void CopyOut(const ScratchBlock& scratch, int first, int count, int offset, uint8_t* dst, int pitch, int across, int rows,
             int pixelSize)
{
    for (int y = 0; y < rows; ++y)
    {
        uint8_t* row = dst + y * pitch + offset;
        for (int x = 0; x < across; ++x)
            for (int c = 0; c < count; ++c)
                row[x * pixelSize + c] = scratch[y][x][first + c];
    }
}

// Every decoder: (block word, destination of the block's top-left pixel, row pitch in bytes, block
// width, block height, pixels across, rows, destination pixel size in bytes).
typedef void (*BlockDecoder)(uint64_t, uint8_t*, int, int, int, int, int, int);
typedef uint64_t (*BlockReader)(const uint8_t*, int);

void DecodeETC2RGBBlock(uint64_t word, uint8_t* dst, int pitch, int, int, int across, int rows, int pixelSize)
{
    ScratchBlock scratch;
    DecodeColorScratch(word, false, scratch);
    CopyOut(scratch, 0, 4, 0, dst, pitch, across, rows, pixelSize);
}

void DecodeETC2PunchthroughBlock(uint64_t word, uint8_t* dst, int pitch, int, int, int across, int rows, int pixelSize)
{
    ScratchBlock scratch;
    DecodeColorScratch(word, true, scratch);
    CopyOut(scratch, 0, 4, 0, dst, pitch, across, rows, pixelSize);
}

void DecodeETC2ColorBlock(uint64_t word, uint8_t* dst, int pitch, int, int, int across, int rows, int pixelSize)
{
    ScratchBlock scratch;
    DecodeColorScratch(word, false, scratch);
    CopyOut(scratch, 0, 3, 0, dst, pitch, across, rows, pixelSize);
}

void DecodeEACAlphaBlock(uint64_t word, uint8_t* dst, int pitch, int, int, int across, int rows, int pixelSize)
{
    ScratchBlock scratch;
    DecodeEACScratch(word, 3, scratch);
    CopyOut(scratch, 3, 1, 3, dst, pitch, across, rows, pixelSize);
}

void DecodeEACBlock8(uint64_t word, uint8_t* dst, int pitch, int, int, int across, int rows, int pixelSize)
{
    ScratchBlock scratch;
    DecodeEACScratch(word, 0, scratch);
    CopyOut(scratch, 0, 1, 0, dst, pitch, across, rows, pixelSize);
}

void DecodeEACRBlock(uint64_t word, uint8_t* dst, int pitch, int, int, int across, int rows, int pixelSize)
{
    ScratchBlock scratch;
    DecodeEACScratch(word, 0, scratch);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            scratch[y][x][1] = 0;
            scratch[y][x][2] = 0;
            scratch[y][x][3] = 255;
        }
    CopyOut(scratch, 0, 4, 0, dst, pitch, across, rows, pixelSize);
}

void DecodeEACGBlock(uint64_t word, uint8_t* dst, int pitch, int, int, int across, int rows, int pixelSize)
{
    ScratchBlock scratch;
    DecodeEACScratch(word, 1, scratch);
    CopyOut(scratch, 1, 1, 1, dst, pitch, across, rows, pixelSize);
}

void DecodeNothing(uint64_t, uint8_t*, int, int, int, int, int, int)
{
}

inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word = (word << 8) | p[i];
    return word;
}

uint64_t ReadBlock64(const uint8_t* src, int k)
{
    return ReadBigEndian64(src + size_t(k) * 8);
}
uint64_t ReadBlockFirstHalf(const uint8_t* src, int k)
{
    return ReadBigEndian64(src + size_t(k) * 16);
}
uint64_t ReadBlockSecondHalf(const uint8_t* src, int k)
{
    return ReadBigEndian64(src + size_t(k) * 16 + 8);
}
uint64_t ReadNothing(const uint8_t*, int)
{
    return 0;
}

// Walks the image block by block, clipping each block at the destination's edges (a destination
// smaller than the image is written only inside itself).
template <BlockReader readFirst, BlockDecoder decodeFirst, BlockReader readSecond, BlockDecoder decodeSecond>
void DecodeBlockImage(int pixelSize, uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight)
{
    if (dst == nullptr || src == nullptr || width < 1 || height < 1)
        return;
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const int pitch = dstWidth * pixelSize;
    for (int by = 0; by < blocksY; ++by)
    {
        const int rows = dstHeight - 4 * by < 4 ? dstHeight - 4 * by : 4;
        if (rows <= 0)
            break;
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const int across = dstWidth - 4 * bx < 4 ? dstWidth - 4 * bx : 4;
            if (across <= 0)
                break;
            const int k = by * blocksX + bx;
            uint8_t* block = dst + size_t(4 * by) * size_t(pitch) + size_t(4 * bx) * size_t(pixelSize);
            const uint64_t first = readFirst(src, k);
            const uint64_t second = readSecond(src, k);
            decodeFirst(first, block, pitch, 4, 4, across, rows, pixelSize);
            decodeSecond(second, block, pitch, 4, 4, across, rows, pixelSize);
        }
    }
}

template <BlockReader readFirst, BlockDecoder decodeFirst, BlockReader readSecond = ReadNothing, BlockDecoder decodeSecond = DecodeNothing>
void DecodeBlockImage32(void* dst, const void* src, int width, int height, int dstWidth, int dstHeight)
{
    DecodeBlockImage<readFirst, decodeFirst, readSecond, decodeSecond>(4, static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src),
                                                                        width, height, dstWidth, dstHeight);
}

template <BlockReader readFirst, BlockDecoder decodeFirst, BlockReader readSecond, BlockDecoder decodeSecond>
void DecodeBlockImage16(void* dst, const void* src, int width, int height, int dstWidth, int dstHeight)
{
    DecodeBlockImage<readFirst, decodeFirst, readSecond, decodeSecond>(2, static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src),
                                                                        width, height, dstWidth, dstHeight);
}
}

// The ETC entries decode only into RGBA32, the one destination their callers ask for; any other
// destination is left untouched.
void DecompressETCImage(int32_t dstFormat, void* dst, const void* src, int width, int height, int dstWidth, int dstHeight)
{
    if (dstFormat == kRGBA32)
        DecodeBlockImage32<ReadBlock64, DecodeETC2RGBBlock>(dst, src, width, height, dstWidth, dstHeight);
}

void DecompressETC2PunchthroughImage(int32_t dstFormat, void* dst, const void* src, int width, int height, int dstWidth,
                                     int dstHeight)
{
    if (dstFormat == kRGBA32)
        DecodeBlockImage32<ReadBlock64, DecodeETC2PunchthroughBlock>(dst, src, width, height, dstWidth, dstHeight);
}

void DecompressETC2RGBAImage(int32_t dstFormat, void* dst, const void* src, int width, int height, int dstWidth, int dstHeight)
{
    if (dstFormat == kRGBA32)
        DecodeBlockImage32<ReadBlockFirstHalf, DecodeEACAlphaBlock, ReadBlockSecondHalf, DecodeETC2ColorBlock>(dst, src, width, height,
                                                                                                              dstWidth, dstHeight);
}

void DecompressEACRImage8(void* dst, const void* src, int width, int height, int dstWidth, int dstHeight)
{
    DecodeBlockImage<ReadBlock64, DecodeEACBlock8, ReadNothing, DecodeNothing>(1, static_cast<uint8_t*>(dst),
                                                                               static_cast<const uint8_t*>(src), width, height,
                                                                               dstWidth, dstHeight);
}

void DecompressEACRImageRGBA(void* dst, const void* src, int width, int height, int dstWidth, int dstHeight)
{
    DecodeBlockImage32<ReadBlock64, DecodeEACRBlock>(dst, src, width, height, dstWidth, dstHeight);
}

void DecompressEACRGImage16(void* dst, const void* src, int width, int height, int dstWidth, int dstHeight)
{
    DecodeBlockImage16<ReadBlockFirstHalf, DecodeEACBlock8, ReadBlockSecondHalf, DecodeEACGBlock>(dst, src, width, height, dstWidth,
                                                                                                  dstHeight);
}

void DecompressEACRGImageRGBA(void* dst, const void* src, int width, int height, int dstWidth, int dstHeight)
{
    DecodeBlockImage32<ReadBlockFirstHalf, DecodeEACRBlock, ReadBlockSecondHalf, DecodeEACGBlock>(dst, src, width, height, dstWidth,
                                                                                                  dstHeight);
}
