#pragma once
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

// Software decompression of block-compressed texture data into an uncompressed texture format.
// The block decoders are not part of this build yet: every call answers false and writes nothing,
// so callers take their refusal paths.
bool DecompressTextureImage(int32_t srcFormat, int srcWidth, int srcHeight, const void* src, int32_t dstFormat, int dstWidth,
                            int dstHeight, void* dst);

// Turns crunched texture data into the block format it packs (data size and format updated).
// This build has no crunch decoder: it logs "Decrunching failed." and answers false.
bool DecrunchTextureData(const uint8_t* data, uint64_t& dataSize, int32_t& format, int mipCount, int width, int height, int imageCount,
                         dynamic_array<uint8_t>& decrunched);
