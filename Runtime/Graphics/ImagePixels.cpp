/*
 * Converts pixels between their stored formats and colours, moves rectangles of colours in and out
 * of raw image memory, and computes the vectors for decoding encoded textures. A rectangle read is
 * checked against the image first. Block-compressed data is then decoded into a temporary RGBA32
 * buffer and copied out, while other formats are unpacked pixel by pixel straight from the image.
 * A rectangle write makes all its checks before packing the first pixel, so a refusal leaves the
 * image untouched. Single-pixel writes instead wrap or clamp their coordinates. No state is kept
 * between calls, and formats are told apart by number throughout.
 */
#include "Runtime/Graphics/ImagePixels.h"
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
const char kUnsupportedRead[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed "
    "formats.";
const char kUnsupportedWrite[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// Reciprocals of the largest 4-, 5- and 6-bit values (15, 31 and 63), so a full field reads as
// about 1.0.
constexpr float k4BitToFloat = 0.06666667f;
constexpr float k5BitToFloat = 0.032258064f;
constexpr float k6BitToFloat = 0.015873017f;

// Goes through memcpy because a pixel address need not be aligned for a 16-bit load; the bytes are
// taken in the machine's own order.
uint16_t Read16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint32_t Read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The index counts floats, not bytes: index 2 reads bytes 8 to 11 from p.
float ReadFloat(const uint8_t* p, int index)
{
    float v;
    std::memcpy(&v, p + 4 * index, 4);
    return v;
}

float ReadHalf(const uint8_t* p, int index)
{
    return HalfToFloat(Read16(p + 2 * index));
}

void Write16(uint8_t* p, uint32_t v)
{
    const uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
}

// Stores the values back to back from p, so the length of the list decides how many bytes of the
// pixel are written.
void WriteFloats(uint8_t* p, std::initializer_list<float> values)
{
    int i = 0;
    for (float v : values)
        std::memcpy(p + 4 * i++, &v, 4);
}

void WriteHalves(uint8_t* p, std::initializer_list<float> values)
{
    int i = 0;
    for (float v : values)
        Write16(p + 2 * i++, FloatToHalf(v));
}

// Repeats the four bits in both halves of the byte: 8 becomes 0x88 (136) and 15 becomes 255. v
// must not exceed 15.
uint8_t Bits4ToByte(uint32_t v)
{
    return uint8_t(v * 17);
}

// Fills the low three bits with the top bits of v so that the full range is reached: 16 gives 128
// + 4 = 132 and 31 gives 255, where a plain shift would stop at 248.
uint8_t Bits5ToByte(uint32_t v)
{
    return uint8_t((v << 3) | (v >> 2));
}

// The same bit replication for six bits: 32 gives 128 + 2 = 130 and 63 gives 255.
uint8_t Bits6ToByte(uint32_t v)
{
    return uint8_t((v << 2) | (v >> 4));
}

float Clamp01OrZero(float x)
{
    // The negated comparison is also true for NaN, which therefore becomes 0 instead of reaching
    // the integer conversion in ToBits.
    return !(x > 0.0f) ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// clamp(x) x (2^bits - 1) + 0.5, truncated.
uint32_t ToBits(float x, uint32_t bits)
{
    // With 4 bits, 0.5 gives 7.5 + 0.5 = 8 and 1.0 gives 15. The clamp keeps the result within its
    // field, so callers can shift and combine fields without masking.
    return uint32_t(Clamp01OrZero(x) * float((1u << bits) - 1u) + 0.5f);
}

// The float reading of the float formats (false for the others).
bool ReadFloatPixel(const uint8_t* p, int32_t format, ColorRGBAf& out)
{
    switch (format)
    {
        // Alpha is stored ahead of red, green and blue here, unlike in the other four-channel
        // cases of this switch.
        case 6: out = ColorRGBAf(ReadFloat(p, 1), ReadFloat(p, 2), ReadFloat(p, 3), ReadFloat(p, 0)); return true;
        // Channels that the format doesn't store read as 1, for colour as well as alpha.
        case 15: out = ColorRGBAf(ReadHalf(p, 0), 1.0f, 1.0f, 1.0f); return true;
        case 16: out = ColorRGBAf(ReadHalf(p, 0), ReadHalf(p, 1), 1.0f, 1.0f); return true;
        case 17: out = ColorRGBAf(ReadHalf(p, 0), ReadHalf(p, 1), ReadHalf(p, 2), ReadHalf(p, 3)); return true;
        case 18: out = ColorRGBAf(ReadFloat(p, 0), 1.0f, 1.0f, 1.0f); return true;
        case 19: out = ColorRGBAf(ReadFloat(p, 0), ReadFloat(p, 1), 1.0f, 1.0f); return true;
        case 20: out = ColorRGBAf(ReadFloat(p, 0), ReadFloat(p, 1), ReadFloat(p, 2), ReadFloat(p, 3)); return true;
        case 22: out = UnpackRGB9E5(Read32(p)); return true;
        case 23: out = ColorRGBAf(ReadFloat(p, 0), ReadFloat(p, 1), ReadFloat(p, 2), 1.0f); return true;
        default: return false;
    }
}

// Maps any coordinate to 0..n-1. With n = 4, clamping takes -3 to 0 and 9 to 3, while wrapping
// takes -1 to 3 and 9 to 1. An empty axis gives 0, so the caller must know that a pixel exists
// there.
int AddressPixel(int c, int n, bool clamp)
{
    if (c >= 0 && c < n)
        return c;
    if (clamp)
        return n < 1 ? 0 : (c < 0 ? 0 : n - 1);
    // The remainder below can't be taken with a divisor of 0.
    if (n == 0)
        return 0;
    // In 64 bits: c comes from scripts and c + n may not fit.
    const int64_t r = int64_t(c) % n;
    // The remainder keeps the sign of c, so a negative one is moved up by n: -5 with n = 4 leaves
    // -1, which becomes 3.
    return int(r < 0 ? r + n : r);
}

// The out-of-bounds refusal of the rectangle reads: the last matching message wins.
bool CheckReadRectangle(int imageWidth, int imageHeight, int x, int y, int width, int height)
{
    ZELKO_FAIL_IF(width < 1 || height < 1, false, "Width and height must be positive");
    // The sums are made in 64 bits so that a large x plus width can't wrap around and pass the
    // bounds test.
    const int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
    if (x >= 0 && y >= 0 && right <= imageWidth && bottom <= imageHeight)
        return true;
    char message[256] = {};
    if (x < 0)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d < 0)", y);
    if (right > imageWidth)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d + %d > %d)", x, width, imageWidth);
    if (bottom > imageHeight)
        std::snprintf(message, 255, "Texture rectangle is out of bounds (%d + %d > %d)", y, height, imageHeight);
    ErrorString(message);
    return false;
}

// PVRTC blocks are blended with their neighbours when decoded, so these formats are read only as
// whole images.
bool IsPVRTC(int32_t format)
{
    return format >= 30 && format <= 33;
}

// Formats whose blocks decode independently, which lets a block-aligned part be decoded without
// the rest of the image.
bool IsRegionDecodable(int32_t format)
{
    return format == 34 || (format >= 41 && format <= 59) || format == 64 || format == 65;
}

// For PVRTC the full image width stands in for the block side, so rounding to blocks keeps the
// whole row in the region.
int RegionBlockSize(int32_t format, int imageWidth)
{
    return IsPVRTC(format) ? imageWidth : GetASTCBlockSide(format);
}

// Decodes the block-aligned region that covers the rectangle into RGBA32 and hands each requested
// pixel to emit(index, bytes).
template<class Emit>
bool ReadCompressedRegion(const uint8_t* pixels, int imageWidth, int imageHeight, int32_t format, int x, int y, int width, int height,
                          Emit emit)
{
    const int block = RegionBlockSize(format, imageWidth);
    // The block side is a divisor in the rounding below, so a value under 1 has to leave here.
    if (block < 1)
        return false;
    // Rounds the corner down to a block boundary: with 4-pixel blocks, x = 5 starts the region at
    // 4.
    const int startX = x / block * block, startY = y / block * block;
    // Rounds the extent up to whole blocks, counted from the aligned start. With x = 5, width = 6
    // and 4-pixel blocks, (5 + 6 - 4 + 3) / 4 * 4 = 8, so pixels 4 to 11 are decoded to cover 5 to
    // 10.
    const int decodedWidth = int((int64_t(x) + width - startX + block - 1) / block * block);
    const int decodedHeight = int((int64_t(y) + height - startY + block - 1) / block * block);
    const uint64_t bytes = ComputeImageByteSize(decodedWidth, decodedHeight, kTexFormatRGBA32);
    uint8_t* decoded = static_cast<uint8_t*>(ZELKO_MALLOC_NULL(kMemTempAlloc, size_t(bytes)));
    if (decoded == nullptr)
        return false;
    bool ok = true;
    // A whole image is decoded in one call. Its buffer may still be larger than the image, since
    // the decoded size is rounded up to blocks: 10 x 10 with 4-pixel blocks needs 12 x 12.
    const bool whole = IsPVRTC(format) || (x == 0 && y == 0 && width == imageWidth && height == imageHeight);
    if (whole)
        ok = DecompressTextureImage(format, imageWidth, imageHeight, pixels, kTexFormatRGBA32, decodedWidth, decodedHeight, decoded);
    else
    {
        // An image narrower than a block still stores a full block per row, so the width used for
        // offsets is at least one block.
        const int blockRowWidth = imageWidth > block ? imageWidth : block;
        // Blocks of the region are contiguous only within one block row, so each pass decodes a
        // strip one block high and the source offset is worked out afresh.
        for (int row = 0; ok && row < decodedHeight; row += block)
        {
            // Skips the full block rows above the strip, then the blocks to its left. This holds
            // because startX, startY and row are all multiples of the block side: with 4-pixel
            // blocks, startX = 8 skips two blocks.
            const uint64_t offset = ComputeImageByteSize(blockRowWidth, startY + row, format) + ComputeImageByteSize(startX, block, format);
            ok = DecompressTextureImage(format, decodedWidth, block, pixels + offset, kTexFormatRGBA32, decodedWidth, block,
                                        decoded + size_t(row) * size_t(decodedWidth) * 4);
        }
    }
    if (ok)
    {
        // Steps from the aligned corner to the requested one: x = 5 in a region starting at 4
        // skips one pixel per row. Source rows are decodedWidth apart, while the emitted indices
        // are packed by width.
        const uint8_t* first = decoded + (size_t(x - startX) + size_t(decodedWidth) * size_t(y - startY)) * 4;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                emit(size_t(row) * size_t(width) + size_t(column), first + (size_t(row) * size_t(decodedWidth) + size_t(column)) * 4);
    }
    else
        ErrorString("Failed to decompress texture data for reading its pixels");
    // The buffer belongs to this function and is released on success and failure alike. After a
    // failed decode nothing has been emitted, so the caller's array is unchanged.
    ZELKO_FREE(kMemTempAlloc, decoded);
    return ok;
}

// The uncompressed formats that rectangle reads accept, a smaller set than the single-pixel
// unpackers handle. A format added here needs a case in both unpackers, because the read loop has
// no way to stop on an unpacking error.
bool IsPixelReadFormat(int32_t format)
{
    switch (format)
    {
        case 1: case 3: case 4: case 5: case 7: case 14: case 17: case 20: case 22: return true;
        default: return false;
    }
}

// Shared body of the float and the 8-bit rectangle reads. The read functor unpacks one stored
// pixel, and fromBytes converts one decoded RGBA32 pixel. The output must hold width * height
// entries; it is filled row by row without gaps, starting with row y.
template<class Output, class Read, class FromBytes>
bool GetImagePixelsAs(const uint8_t* pixels, int imageWidth, int imageHeight, int32_t format, int x, int y, int width, int height,
                      Output* out, Read read, FromBytes fromBytes)
{
    // Has to come first: the pointer arithmetic and block rounding below rely on a rectangle that
    // lies inside the image.
    if (!CheckReadRectangle(imageWidth, imageHeight, x, y, width, height))
        return false;
    const bool wholeImage = x == 0 && y == 0 && width == imageWidth && height == imageHeight;
    // A partial PVRTC rectangle doesn't take this branch and goes on to the checks below.
    if (IsRegionDecodable(format) || (IsPVRTC(format) && wholeImage))
        return ReadCompressedRegion(pixels, imageWidth, imageHeight, format, x, y, width, height,
                                    [&](size_t index, const uint8_t* rgba) { out[index] = fromBytes(rgba); });
    ZELKO_FAIL_IF(IsCompressedTextureFormat(format), false,
                  "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).");
    ZELKO_FAIL_IF(!IsPixelReadFormat(format), false, kUnsupportedRead);
    const int bpp = GetTextureFormatBytesPerPixel(format);
    for (int row = 0; row < height; ++row)
    {
        // Rows are taken to be imageWidth pixels apart with no padding. The size_t arithmetic
        // keeps large images from overflowing an int.
        const uint8_t* in = pixels + (size_t(y + row) * size_t(imageWidth) + size_t(x)) * size_t(bpp);
        for (int column = 0; column < width; ++column)
            read(in + size_t(column) * size_t(bpp), format, out[size_t(row) * size_t(width) + size_t(column)]);
    }
    return true;
}
}

// Stores three 9-bit mantissas with one shared 5-bit exponent taken from the largest channel. For
// 1.0 the exponent is 0 and the step 1/256, giving mantissa 256 and stored exponent 16. Smaller
// channels use the same step and so lose precision.
uint32_t PackRGB9E5(float r, float g, float b)
{
    // The largest value the layout can hold: mantissa 511 times the top step of 128.
    constexpr float kMax = 65408.0f;
    // Negative values and NaN become 0, since the layout has no sign.
    const auto clampChannel = [](float v) { return !(v > 0.0f) ? 0.0f : (v > kMax ? kMax : v); };
    r = clampChannel(r);
    g = clampChannel(g);
    b = clampChannel(b);
    const float largest = r > g ? (r > b ? r : b) : (g > b ? g : b);
    // Reads the power of two directly from the float's exponent bits. Zero yields -127, which the
    // next test raises to -16, the lowest exponent that can be stored.
    int exponent = int((FloatAsBits(largest) >> 23) & 0xFF) - 127;
    if (exponent < -16)
        exponent = -16;
    float step = std::ldexp(1.0f, exponent - 8);
    int stored = exponent + 16;
    // Rounding can carry the largest mantissa to 512, which the 9-bit mask would turn into 0. The
    // step is doubled instead: 1.999 * 256 rounds to 512, so it is stored as 256 with step 1/128.
    // The clamp to kMax keeps this from happening at the top exponent, so the stored value stays
    // within 31.
    if (std::floor(double(largest) / double(step) + 0.5) == 512.0)
    {
        step *= 2.0f;
        stored = exponent + 17;
    }
    const auto mantissa = [step](float v) { return uint32_t(std::floor(v / step + 0.5f)) & 0x1FFu; };
    return mantissa(r) | (mantissa(g) << 9) | (mantissa(b) << 18) | (uint32_t(stored) << 27);
}

ColorRGBAf UnpackRGB9E5(uint32_t packed)
{
    // Undoes the packing: the stored exponent is the true one plus 16 and the step is 2^(exponent
    // - 8), hence the 24. A stored 16 gives 1/256, and mantissa 256 reads back as 1.0.
    const float step = std::ldexp(1.0f, int(packed >> 27) - 24);
    return ColorRGBAf(float(packed & 0x1FF) * step, float((packed >> 9) & 0x1FF) * step, float((packed >> 18) & 0x1FF) * step, 1.0f);
}

// Reads one pixel as 8-bit channels, with 255 for channels the format lacks. Narrow fields are
// widened by bit replication, and float formats are read as floats and then converted. An unknown
// format logs an error and leaves out as it was.
void UnpackPixelToColor32(const uint8_t* p, int32_t format, ColorRGBA32& out)
{
    switch (format)
    {
        case 1: out = ColorRGBA32(255, 255, 255, p[0]); return;
        // Alpha sits in the top four bits: 0x8F00 reads as red 255, green 0, blue 0 and alpha 136.
        case 2: { const uint32_t v = Read16(p); out = ColorRGBA32(Bits4ToByte((v >> 8) & 0xF), Bits4ToByte((v >> 4) & 0xF), Bits4ToByte(v & 0xF), Bits4ToByte(v >> 12)); return; }
        case 3: out = ColorRGBA32(p[0], p[1], p[2], 255); return;
        case 4: out = ColorRGBA32(p[0], p[1], p[2], p[3]); return;
        case 5: out = ColorRGBA32(p[1], p[2], p[3], p[0]); return;
        case 7: { const uint32_t v = Read16(p); out = ColorRGBA32(Bits5ToByte(v >> 11), Bits6ToByte((v >> 5) & 0x3F), Bits5ToByte(v & 0x1F), 255); return; }
        case 8: out = ColorRGBA32(p[2], p[1], p[0], 255); return;
        case 13: { const uint32_t v = Read16(p); out = ColorRGBA32(Bits4ToByte(v >> 12), Bits4ToByte((v >> 8) & 0xF), Bits4ToByte((v >> 4) & 0xF), Bits4ToByte(v & 0xF)); return; }
        case 14: out = ColorRGBA32(p[2], p[1], p[0], p[3]); return;
        case 62: out = ColorRGBA32(p[0], p[1], 255, 255); return;
        case 63: out = ColorRGBA32(p[0], 255, 255, 255); return;
        case 1000: out = ColorRGBA32(p[3], p[2], p[1], p[0]); return;
        case 1001: out = ColorRGBA32(p[0], p[0], p[0], 255); return;
        // The single top bit is alpha, read as either 0 or 255.
        case 1002: { const uint32_t v = Read16(p); out = ColorRGBA32(Bits5ToByte((v >> 10) & 0x1F), Bits5ToByte((v >> 5) & 0x1F), Bits5ToByte(v & 0x1F), (v & 0x8000) != 0 ? 255 : 0); return; }
        default: break;
    }
    ColorRGBAf color;
    if (ReadFloatPixel(p, format, color))
    {
        out = ConvertToColorRGBA(color);
        return;
    }
    ErrorString(kUnsupportedRead);
}

void UnpackPixelToColor(const uint8_t* p, int32_t format, ColorRGBAf& out)
{
    // Float formats are tried first so that their values arrive unclamped and without passing
    // through 8 bits.
    if (ReadFloatPixel(p, format, out))
        return;
    switch (format)
    {
        // The packed 16-bit formats scale their fields directly, which is more exact than going
        // through bytes: a 5-bit 16 gives 16/31 = 0.516, against 132/255 = 0.518.
        case 2: { const uint32_t v = Read16(p); out = ColorRGBAf(float((v >> 8) & 0xF) * k4BitToFloat, float((v >> 4) & 0xF) * k4BitToFloat, float(v & 0xF) * k4BitToFloat, float(v >> 12) * k4BitToFloat); return; }
        case 7: { const uint32_t v = Read16(p); out = ColorRGBAf(float(v >> 11) * k5BitToFloat, float((v >> 5) & 0x3F) * k6BitToFloat, float(v & 0x1F) * k5BitToFloat, 1.0f); return; }
        case 13: { const uint32_t v = Read16(p); out = ColorRGBAf(float(v >> 12) * k4BitToFloat, float((v >> 8) & 0xF) * k4BitToFloat, float((v >> 4) & 0xF) * k4BitToFloat, float(v & 0xF) * k4BitToFloat); return; }
        case 1002: { const uint32_t v = Read16(p); out = ColorRGBAf(float((v >> 10) & 0x1F) * k5BitToFloat, float((v >> 5) & 0x1F) * k5BitToFloat, float(v & 0x1F) * k5BitToFloat, (v & 0x8000) != 0 ? 1.0f : 0.0f); return; }
        // These formats store whole bytes, so the 8-bit reader loses nothing. Each one listed here
        // must have a case there, or bytes would be used without having been set.
        case 1: case 3: case 4: case 5: case 8: case 14: case 62: case 63: case 1000: case 1001:
        {
            ColorRGBA32 bytes;
            UnpackPixelToColor32(p, format, bytes);
            out = ColorRGBAf(float(bytes.r) / 255.0f, float(bytes.g) / 255.0f, float(bytes.b) / 255.0f, float(bytes.a) / 255.0f);
            return;
        }
        default: ErrorString(kUnsupportedRead); return;
    }
}

// Writes one colour in the given format and drops the channels it doesn't store. The float and
// half cases don't clamp, while the packed-field cases limit each channel to 0..1. An unknown
// format logs an error and writes nothing.
void PackColorToPixel(uint8_t* p, const ColorRGBAf& c, int32_t format)
{
    const auto byte = [](float v) { return NormalizedFloatToByte(v); };
    switch (format)
    {
        case 1: p[0] = byte(c.a); return;
        case 2: Write16(p, (ToBits(c.a, 4) << 12) | (ToBits(c.r, 4) << 8) | (ToBits(c.g, 4) << 4) | ToBits(c.b, 4)); return;
        case 3: p[0] = byte(c.r); p[1] = byte(c.g); p[2] = byte(c.b); return;
        case 4: p[0] = byte(c.r); p[1] = byte(c.g); p[2] = byte(c.b); p[3] = byte(c.a); return;
        case 5: p[0] = byte(c.a); p[1] = byte(c.r); p[2] = byte(c.g); p[3] = byte(c.b); return;
        case 6: WriteFloats(p, {c.a, c.r, c.g, c.b}); return;
        case 7: Write16(p, (ToBits(c.r, 5) << 11) | (ToBits(c.g, 6) << 5) | ToBits(c.b, 5)); return;
        case 8: p[0] = byte(c.b); p[1] = byte(c.g); p[2] = byte(c.r); return;
        case 13: Write16(p, (ToBits(c.r, 4) << 12) | (ToBits(c.g, 4) << 8) | (ToBits(c.b, 4) << 4) | ToBits(c.a, 4)); return;
        case 14: p[0] = byte(c.b); p[1] = byte(c.g); p[2] = byte(c.r); p[3] = byte(c.a); return;
        case 15: WriteHalves(p, {c.r}); return;
        case 16: WriteHalves(p, {c.r, c.g}); return;
        case 17: WriteHalves(p, {c.r, c.g, c.b, c.a}); return;
        case 18: WriteFloats(p, {c.r}); return;
        case 19: WriteFloats(p, {c.r, c.g}); return;
        case 20: WriteFloats(p, {c.r, c.g, c.b, c.a}); return;
        // Alpha is lost here, and the shared-exponent packing turns negative channels into 0.
        case 22: { const uint32_t v = PackRGB9E5(c.r, c.g, c.b); std::memcpy(p, &v, 4); return; }
        case 23: WriteFloats(p, {c.r, c.g, c.b}); return;
        case 62: p[0] = byte(c.r); p[1] = byte(c.g); return;
        case 63: p[0] = byte(c.r); return;
        case 1000: p[0] = byte(c.a); p[1] = byte(c.b); p[2] = byte(c.g); p[3] = byte(c.r); return;
        // Stores only a luminance. The weights add up to 1, so grey keeps its level, but a colour
        // can't be recovered on reading.
        case 1001: p[0] = byte(c.r * 0.299f + c.g * 0.587f + c.b * 0.114f); return;
        // One-bit alpha is set from 0.5 upwards: 0.5 + 0.5 truncates to 1, while 0.4 + 0.5
        // truncates to 0.
        case 1002: Write16(p, (ToBits(c.r, 5) << 10) | (ToBits(c.g, 5) << 5) | ToBits(c.b, 5) | (ToBits(c.a, 1) << 15)); return;
        default: ErrorString(kUnsupportedWrite); return;
    }
}

// Coordinates outside the image are not an error: each axis is clamped or wrapped on its own. The
// row address comes from the view, so its row spacing is respected.
void SetImagePixel(const ImageView& image, int x, int y, bool clampX, bool clampY, const ColorRGBAf& color)
{
    if (image.GetData() == nullptr)
        return;
    x = AddressPixel(x, image.GetWidth(), clampX);
    y = AddressPixel(y, image.GetHeight(), clampY);
    PackColorToPixel(image.GetRow(y) + intptr_t(x) * GetTextureFormatBytesPerPixel(image.GetFormat()), color, image.GetFormat());
}

// Compressed images yield multiples of 1/255, since they are decoded to 8 bits first; float
// formats keep their full range.
bool GetImagePixels(const uint8_t* pixels, int imageWidth, int imageHeight, int32_t format, int x, int y, int width, int height,
                    ColorRGBAf* outColors)
{
    return GetImagePixelsAs(
        pixels, imageWidth, imageHeight, format, x, y, width, height, outColors,
        [](const uint8_t* p, int32_t f, ColorRGBAf& out) { UnpackPixelToColor(p, f, out); },
        [](const uint8_t* rgba) {
            return ColorRGBAf(float(rgba[0]) / 255.0f, float(rgba[1]) / 255.0f, float(rgba[2]) / 255.0f, float(rgba[3]) / 255.0f);
        });
}

// The 8-bit counterpart of GetImagePixels, with the same checks and output order; decoded
// compressed pixels are copied without conversion.
bool GetImagePixels32(const uint8_t* pixels, int imageWidth, int imageHeight, int32_t format, int x, int y, int width, int height,
                      ColorRGBA32* outColors)
{
    return GetImagePixelsAs(
        pixels, imageWidth, imageHeight, format, x, y, width, height, outColors,
        [](const uint8_t* p, int32_t f, ColorRGBA32& out) { UnpackPixelToColor32(p, f, out); },
        [](const uint8_t* rgba) { return ColorRGBA32(rgba[0], rgba[1], rgba[2], rgba[3]); });
}

bool SetImagePixels(uint8_t* pixels, int imageWidth, int imageHeight, int32_t format, int x, int y, int width, int height,
                    int colorCount, const ColorRGBAf* colors)
{
    ZELKO_FAIL_IF(IsCompressedTextureFormat(format), false, kUnsupportedWrite);
    ZELKO_FAIL_IF(width <= 0 || height <= 0, false, "Width and height must be positive");
    // The product is made in 64 bits because 65536 * 65536 would overflow an int and could let a
    // short array through.
    ZELKO_FAIL_IF(int64_t(colorCount) < int64_t(width) * int64_t(height) || colors == nullptr, false,
                  "Array size must be at least width*height");
    ZELKO_FAIL_IF(x < 0 || y < 0 || int64_t(x) + width > imageWidth || int64_t(y) + height > imageHeight, false,
                  "Texture rectangle is out of bounds");
    switch (format)
    {
        // Checked once before the loop, so an unsupported format gives one error rather than one
        // per pixel. The set is narrower than what PackColorToPixel can write.
        case 1: case 3: case 4: case 5: case 7: case 15: case 16: case 17: case 18: case 19: case 20: case 22: break;
        default: ErrorString(kUnsupportedWrite); return false;
    }
    const size_t bpp = size_t(GetTextureFormatBytesPerPixel(format));
    for (int row = 0; row < height; ++row)
    {
        // As in the rectangle reads, image rows are assumed to be unpadded, and the colours are
        // packed by width with row y first.
        uint8_t* out = pixels + (size_t(y + row) * size_t(imageWidth) + size_t(x)) * bpp;
        for (int column = 0; column < width; ++column)
            PackColorToPixel(out + size_t(column) * bpp, colors[size_t(row) * size_t(width) + size_t(column)], format);
    }
    return true;
}

// ---- Texture decode vectors ----

namespace
{
// 5^2.2 and 2^2.2 (one unit in the last place above the nearest float) as the shaders expect them.
constexpr float kDoubleLDRDecodeLinear = 4.5947938f;
constexpr float kRGBMDecodeLinear = 34.493244f;
constexpr float kGammaExponent = 2.2f;

// The same sRGB curve the property sheets store gamma-marked values with.
float GammaToLinearValue(float s)
{
    return ShaderPropertySheet::GammaToLinear(s);
}

// The usage modes that share the factor-5 decoding; both vector functions branch on this test, so
// they stay in agreement.
bool IsRGBMMode(int usageMode)
{
    return usageMode == 2 || usageMode == 5 || usageMode == 9;
}

bool IsDoubleLDRMode(int usageMode)
{
    return usageMode == 1 || usageMode == 7;
}

constexpr int kNormalMapMode = 4;
}

Vector4f TextureDecodeVector(int usageMode, int colorSpace)
{
    const bool linear = colorSpace == 1;
    if (IsRGBMMode(usageMode))
        return linear ? Vector4f(kRGBMDecodeLinear, kGammaExponent, 0.0f, 1.0f) : Vector4f(5.0f, 1.0f, 0.0f, 1.0f);
    if (IsDoubleLDRMode(usageMode))
        return Vector4f(linear ? kDoubleLDRDecodeLinear : 2.0f, 1.0f, 0.0f, 0.0f);
    if (usageMode == kNormalMapMode)
        return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

// Folds an intensity v into the multiplier. For the factor-5 modes in linear space, v = 1 gives
// 34.49, the same as the plain vector. Modes without a branch here ignore v.
Vector4f TextureDecodeVectorWithIntensity(int usageMode, int colorSpace, int valueColorSpace, float v)
{
    const bool linear = colorSpace == 1;
    // f is used by mode 0 and by the gamma-space factor-5 case; the other branches work from v and
    // choose their conversion by colorSpace.
    const float f = valueColorSpace == 1 ? GammaToLinearValue(v) : v;
    if (usageMode == 0)
        return Vector4f(f, 1.0f, 0.0f, 0.0f);
    // In linear space the doubling comes before the curve. The curve isn't a straight line, so
    // doubling its result would give a different multiplier.
    if (IsDoubleLDRMode(usageMode))
        return Vector4f(linear ? GammaToLinearValue(2.0f * v) : 2.0f * v, 1.0f, 0.0f, 0.0f);
    if (IsRGBMMode(usageMode))
        return linear ? Vector4f(GammaToLinearValue(v) * kRGBMDecodeLinear, kGammaExponent, 0.0f, 1.0f) : Vector4f(5.0f * f, 1.0f, 0.0f, 1.0f);
    return TextureDecodeVector(usageMode, colorSpace);
}
