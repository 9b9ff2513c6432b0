#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// Graphics formats (0 to 146, 0 = none): one constant description record per format, the
// correspondence with texture and render-texture formats, display names, byte-size rules and the
// slice converter the devices use. The tables are constant data: any thread.

constexpr int32_t kGraphicsFormatCount = 147;
constexpr int32_t kTextureFormatCount = 66;
constexpr int32_t kRenderTextureFormatCount = 28;
// The render-texture format value that stands for none.
constexpr int32_t kRenderTextureFormatNone = 28;

// Property flags of a format's description.
enum GraphicsFormatFlags : uint32_t
{
    kGraphicsFormatFlagCompressed = 0x1,
    // The display name starts with the name field instead of channel letters.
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

// Channel selectors of a description's swizzle.
enum GraphicsFormatSwizzle : uint32_t
{
    kFormatSwizzleR = 0,
    kFormatSwizzleG = 1,
    kFormatSwizzleB = 2,
    kFormatSwizzleA = 3,
    kFormatSwizzle0 = 4,
    kFormatSwizzle1 = 5,
};

// The constant description of one graphics format. fallbackFormat is the next format to try when
// this one is unsupported (0 ends the chain; every compressed format falls back to an uncompressed
// one); alphaFormat is the family member that carries alpha; textureFormat is 0 and
// renderTextureFormat kRenderTextureFormatNone when the format has no such counterpart.
struct GraphicsFormatDesc
{
    uint8_t blockSize;  // bytes of one block (of one pixel when uncompressed)
    uint8_t blockWidth, blockHeight, blockDepth;
    uint32_t swizzle[4];  // GraphicsFormatSwizzle for R, G, B, A
    uint32_t fallbackFormat;
    uint32_t alphaFormat;
    uint32_t textureFormat;
    uint32_t renderTextureFormat;
    uint8_t colorComponents, alphaComponents;
    const char* name;
    uint32_t flags;  // GraphicsFormatFlags
};

// The queries read the description of a format in 0-146 (format 0's for any other value, which
// the engine's own callers never pass). They are one table read each, inline below.
const GraphicsFormatDesc& GetGraphicsFormatDesc(int32_t format);
uint32_t GetGraphicsFormatBlockSize(int32_t format);
uint32_t GetGraphicsFormatColorComponents(int32_t format);
uint32_t GetGraphicsFormatAlphaComponents(int32_t format);
int32_t GetGraphicsFormatTextureFormat(int32_t format);
int32_t GetGraphicsFormatRenderTextureFormat(int32_t format);
bool IsGraphicsFormatCompressed(int32_t format);
bool IsGraphicsFormatSRGB(int32_t format);
bool IsGraphicsFormatInteger(int32_t format);
bool IsGraphicsFormatFloat(int32_t format);
bool IsGraphicsFormatDepth(int32_t format);
bool IsGraphicsFormatStencil(int32_t format);
bool IsGraphicsFormat32BitFloat(int32_t format);
bool IsGraphicsFormatHalfFloat(int32_t format);
// The 16-bit packed colour formats 66-72.
bool IsGraphicsFormatPacked16BitColor(int32_t format);
// The smallest image side: the block footprint for PVRTC, ETC, ETC2 and EAC, else 1.
int GetGraphicsFormatMinimumSize(int32_t format);
// width x blockSize / blockWidth truncated toward zero, for rows whose size fits in signed 32
// bits (the callers' image sides are far below that); 0 when blockWidth is 0.
int32_t ComputeGraphicsFormatRowBytes(int32_t width, int32_t format);
uint64_t ComputeGraphicsFormatImageSize(int32_t width, int32_t height, int32_t format);
uint64_t ComputeGraphicsFormatVolumeSize(int32_t width, int32_t height, int32_t depth, int32_t format);

// Converts depth slices of srcFormat into dstFormat (rows dstRowBytes apart): uncompressed
// sources through the image copier, compressed ones through the software decompressor; a
// compressed family the decompressor refuses is reported and its destination cleared to zero.
void ConvertGraphicsFormatImageWithPitch(int32_t srcFormat, const void* src, int32_t dstFormat, void* dst, int32_t dstRowBytes,
                                         int32_t width, int32_t height, int32_t depth);
void ConvertGraphicsFormatImage(int32_t srcFormat, const void* src, int32_t dstFormat, void* dst, int32_t width, int32_t height,
                                int32_t depth);

// The display name used in messages ("RGBA8 UNorm", "RGB Compressed DXT1 sRGB").
core::string GetGraphicsFormatName(int32_t format);
// Prints that the format is decompressed in software because the device cannot sample it.
void WarnGraphicsFormatDecompression(int32_t format);

// The graphics format of a texture format 0-65: its sRGB entry when asked and it has one, else
// its linear entry (inline below).
int32_t GetGraphicsFormat(int32_t textureFormat, bool sRGB);
// The same for a render-texture format 0-27.
int32_t GetGraphicsFormatOfRenderTextureFormat(int32_t renderTextureFormat, bool sRGB);
// Checked forms for values that come from outside (scripts, stored data): 0 outside the table.
int32_t GetGraphicsFormatForTextureFormat(int32_t textureFormat, bool sRGB);
int32_t GetGraphicsFormatForRenderTextureFormat(int32_t renderTextureFormat, bool sRGB);

// The format-usage code the capability test is asked for a render target with a sample count.
struct MSAAFormatUsage
{
    int32_t usage;
    int32_t sampleCount;
};
constexpr int kMSAAFormatUsageCount = 4;
// Index 0-3 of the sample count, 0 (single sample) for a count other than 1, 2, 4 or 8.
int FindMSAASampleCountIndex(int sampleCount);
const MSAAFormatUsage& GetMSAAFormatUsage(int index);

// The usage bits a device marks a format with when it fills its capability record: a format it
// renders to (usage 3) that carries kGraphicsFormatFlagRenderUsage7 is also marked with usage 7.
uint32_t AddImpliedGraphicsFormatUsage(int32_t format, uint32_t usageBits);

// ---- Inline table reads ----

namespace GraphicsFormatTables
{
// What the per-pixel queries read of one format, in two bytes so that the record is indexed by
// the format with no multiply.
struct QueryRecord
{
    uint8_t blockSize;
    bool compressed;
};

struct Tables
{
    GraphicsFormatDesc descs[kGraphicsFormatCount];
    QueryRecord queries[kGraphicsFormatCount];
    // ceil(blockSize x 2^32 / blockWidth) (0 when blockWidth is 0): (width x it) >> 32 is exactly
    // width x blockSize / blockWidth for every row that fits in 32 bits, as the excess stays below
    // 1 / blockWidth while blockWidth - 1 <= 2 x blockSize (checked when the table is built), so
    // row sizes take no division.
    uint64_t rowMultipliers[kGraphicsFormatCount];
    // Per texture format 0-65: [0] its linear graphics format, [1] its graphics format when sRGB
    // is asked (the linear one where it has no sRGB entry), so the answer is one indexed read.
    int16_t textureFormatPairs[kTextureFormatCount][2];
};
// Constant data, complete before any static initializer runs.
extern const Tables kTables;

inline size_t Index(int32_t format)
{
    // An unsigned compare folds both bounds into one test; outside values read format 0's record
    // (None: no texture format, no render-texture format, no flags) rather than past the table.
    // A full-width index lets every table read scale it in its address, with no widening move.
    const size_t index = uint32_t(format);
    return index < size_t(kGraphicsFormatCount) ? index : 0;
}

inline const QueryRecord& Query(int32_t format)
{
    return kTables.queries[Index(format)];
}

inline uint64_t RowMultiplier(int32_t format)
{
    return kTables.rowMultipliers[Index(format)];
}

}

inline const GraphicsFormatDesc& GetGraphicsFormatDesc(int32_t format)
{
    return GraphicsFormatTables::kTables.descs[GraphicsFormatTables::Index(format)];
}

inline uint32_t GetGraphicsFormatBlockSize(int32_t format)
{
    return GraphicsFormatTables::Query(format).blockSize;
}

inline bool IsGraphicsFormatCompressed(int32_t format)
{
    return GraphicsFormatTables::Query(format).compressed;
}

inline int32_t ComputeGraphicsFormatRowBytes(int32_t width, int32_t format)
{
    const uint64_t multiplier = GraphicsFormatTables::RowMultiplier(format);
    // Truncation toward zero: a negative width gives the negated size of the positive one.
    // Hint measured by bench/TextureFormatBench.cpp (FormatQueries).
    if (width < 0) [[unlikely]]
        return -int32_t((uint64_t(0u - uint32_t(width)) * multiplier) >> 32);
    return int32_t((uint64_t(uint32_t(width)) * multiplier) >> 32);
}

inline int32_t GetGraphicsFormat(int32_t textureFormat, bool sRGB)
{
    const size_t index = uint32_t(textureFormat);
    const size_t row = index < size_t(kTextureFormatCount) ? index : 0;
    return GraphicsFormatTables::kTables.textureFormatPairs[row][sRGB ? 1 : 0];
}
