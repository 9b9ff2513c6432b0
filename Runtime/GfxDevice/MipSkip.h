#pragma once
#include <cstdint>

// Which top levels of a mip chain an upload leaves out: the requested skip (the master texture
// limit), never making a level under 8 pixels on a side the top one, then as many more as bring
// the top level within the device's largest texture side. Advances the data offset past the
// skipped levels and halves the sizes per level (never below 1). True when the top level then
// fits the device. Any thread, reads the graphics caps.
bool ComputeMipSkip(int requestedSkip, int32_t textureFormat, int mipCount, uint64_t& dataOffset, int& width, int& height,
                    int& skippedLevels, int extraReduction);

// The same skip over the level data itself: data is moved past the skipped levels.
bool SkipMipLevelsForUpload(int requestedSkip, int32_t textureFormat, int mipCount, const uint8_t*& data, int& width, int& height,
                            int& skippedLevels, int extraReduction);

// The texture format a compressed format decodes into on the CPU: BC6H (24) into four half floats
// (17) where the device samples four 16-bit floats, every other format into RGBA32 (4). Any thread,
// reads the graphics caps.
int32_t GetDecompressionFormat(int32_t compressedFormat);
