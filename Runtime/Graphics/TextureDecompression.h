#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

class SharedTextureData;

// Software decompression of block-compressed texture data, for devices that cannot sample a format.
// Decoded families: PVRTC (30-33) into RGBA32 whatever the destination format; ETC1 and ETC2 (34,
// 45-47) into destination format 4; unsigned EAC R (41) and RG (43) into one or two bytes a pixel
// for destinations 63 and 62, RGBA32 otherwise; ASTC (48-59) through the ASTC kit into RGBA32.
// Every other format is not decoded. The destination holds rows of dstWidth pixels, dstWidth >= width and
// dstHeight >= height. The functions share no state: any thread may call them.

// Whether a compressed texture format must be decoded on the CPU: the device cannot sample its
// graphics format (the format alone, not its fallbacks). False for every uncompressed format.
bool IsSoftwareDecompressionNeeded(int32_t textureFormat, bool sRGB);
// One console line naming the family being decompressed.
void PrintDecompressionWarning(int32_t textureFormat);
// Decodes one srcWidth x srcHeight image (one level of one slice) into dst. False, dst untouched,
// for a family that is not decoded, for a PVRTC image whose sides are not powers of two and for
// an ASTC image wider than its destination or one the kit fails on.
bool DecompressTextureImage(int32_t srcFormat, int srcWidth, int srcHeight, const void* src, int32_t dstFormat, int dstWidth,
                            int dstHeight, void* dst);

// The ASTC branch: blocks of blockWidth x blockHeight decoded into an image of the level's size,
// then min(dstHeight, height) rows of width x 4 bytes copied dstWidth x 4 bytes apart. False,
// copying nothing, when dstWidth < width or the kit fails.
bool DecompressASTCImage(const void* src, int width, int height, int dstWidth, int dstHeight, void* dst, int blockWidth, int blockHeight);
// Makes the ASTC decoder on first use; concurrent first calls make it once.
void InitASTCDecoderOnce();
bool IsASTCDecoderInitialised();
// The ASTC kit's error hook: one console line with the kit's file and line.
void ReportASTCInternalError(const char* file, int line);

// Turns one crunch file of imageCount images (1 to 6) into block data laid out image after image,
// each with its full mip chain, mipCount levels of it decoded from the largest down. On success
// dataSize becomes the decoded bytes and format the blocks' texture format (when the kit's
// format is one of the five it maps). The kit's refusals are logged; a file the kit cannot open
// (this build carries no crunch decoder) fails quietly. Any thread.
bool DecompressCrunch(const uint8_t* data, uint64_t& dataSize, int32_t& format, int mipCount, int width, int height, int imageCount,
                      dynamic_array<uint8_t>& decoded);

// The crunch glue: DecompressCrunch that logs "Decrunching failed." when it fails.
bool DecrunchTextureData(const uint8_t* data, uint64_t& dataSize, int32_t& format, int mipCount, int width, int height, int imageCount,
                         dynamic_array<uint8_t>& decrunched);
// The same over a texture's crunched CPU data: a new record (one reference) of the decoded blocks
// in the same layout of images and levels, or null (logged) when it cannot be decoded.
SharedTextureData* DecrunchTextureData(const SharedTextureData& crunched, MemLabelId label);
