#pragma once
#include <cstdint>

// CPU decoders of ETC1, ETC2 and unsigned EAC block images into 8-bit pixels. An image of width x
// height pixels is read as ceil(width / 4) x ceil(height / 4) blocks in row-major order and written
// into a destination of dstWidth x dstHeight pixels, rows dstWidth pixels apart; blocks are clipped
// at the destination's edges, so a destination rounded up to whole blocks receives every pixel of
// them and one of the image's own size receives exactly its pixels. Any bit pattern decodes. Pure
// functions with stack scratch only: any number may run at once on different buffers.

// Sources 34 (ETC1) and 45 (ETC2 RGB) into destination 4 (RGBA32): R, G, B and A = 255.
void DecompressETCImage(int32_t dstFormat, void* dst, const void* src, int width, int height, int dstWidth, int dstHeight);
// Source 46 (ETC2 RGB with 1-bit alpha) into destination 4: R, G, B, A.
void DecompressETC2PunchthroughImage(int32_t dstFormat, void* dst, const void* src, int width, int height, int dstWidth,
                                     int dstHeight);
// Source 47 (ETC2 RGBA) into destination 4: alpha from the first half of each block, colour from the second.
void DecompressETC2RGBAImage(int32_t dstFormat, void* dst, const void* src, int width, int height, int dstWidth, int dstHeight);

// EAC R (source 41) into one byte a pixel (destination 63).
void DecompressEACRImage8(void* dst, const void* src, int width, int height, int dstWidth, int dstHeight);
// EAC R into four bytes a pixel: (R, 0, 0, 255).
void DecompressEACRImageRGBA(void* dst, const void* src, int width, int height, int dstWidth, int dstHeight);
// EAC RG (source 43) into two bytes a pixel (destination 62): R, G.
void DecompressEACRGImage16(void* dst, const void* src, int width, int height, int dstWidth, int dstHeight);
// EAC RG into four bytes a pixel: (R, G, 0, 255).
void DecompressEACRGImageRGBA(void* dst, const void* src, int width, int height, int dstWidth, int dstHeight);
