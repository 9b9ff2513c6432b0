#pragma once
#include <cstdint>

// The blitter's first, pixel-by-pixel road, kept as the reference its kernels are compared with:
// each pixel decoded through the format descriptors (integer formats to four 8-bit channels,
// floating-point formats to four floats) and encoded again, one pixel at a time. Covers the
// addressable formats; Luminance8 has no descriptor fields and is not converted here.
void ConvertPixelsOneByOne(const uint8_t* src, int32_t srcFormat, uint8_t* dst, int32_t dstFormat, int count);
