#pragma once
#include <cstdint>

// Software decompression of block-compressed texture data into an uncompressed texture format.
// The block decoders are not part of this build yet: every call answers false and writes nothing,
// so callers take their refusal paths.
bool DecompressTextureImage(int32_t srcFormat, int srcWidth, int srcHeight, const void* src, int32_t dstFormat, int dstWidth,
                            int dstHeight, void* dst);
