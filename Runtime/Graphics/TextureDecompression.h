#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

class SharedTextureData;

// Software decompression of block-compressed texture data into an uncompressed texture format.
// The block decoders are not part of this build yet: every call answers false and writes nothing,
// so callers take their refusal paths.
bool DecompressTextureImage(int32_t srcFormat, int srcWidth, int srcHeight, const void* src, int32_t dstFormat, int dstWidth,
                            int dstHeight, void* dst);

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
