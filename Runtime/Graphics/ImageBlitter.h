#pragma once
#include <cstdint>
#include "Runtime/Graphics/BlitSpan.h"

class ImageView;
struct ColorRGBA32;

// The image blitter: copies pixels between image views on the CPU a row at a time through the
// kernels of its tables, converting between the uncompressed formats and scaling by point
// sampling or bilinear filtering at 16.16 fixed-point positions, with conversion fused into the
// row passes. Views are never allocated or freed here; source and destination must not share
// pixel memory. The tables are filled by InitBlitterTables at start-up and read-only afterwards;
// nothing else is shared, so blits on different images may run on any threads at once.
//
// Integer formats convert to encode(destination, decode(source)) through four 8-bit channels;
// floating-point formats (float, half, shared exponent) convert channel by channel with 1.0 for
// missing channels; the mixed pairs go through ARGB32. Floating-point images always scale
// bilinearly, and only within one format.

// Copies src into dst: mode 1 point-samples and mode 2 filters bilinearly to dst's size; any other
// mode (or equal sizes) copies the overlapping top-left rectangle. A view with a width or height of
// 0 or less or without pixels makes the call do nothing; a route without kernels, or a scaled side
// of 65536 pixels or more, is refused with an error and leaves dst untouched.
void BlitImage(const ImageView& src, const ImageView& dst, int mode);
// Places src with its top-left corner at (x, y) of dst, clipped to dst, converting as mode 0.
void BlitImageAt(const ImageView& src, const ImageView& dst, int x, int y);
// The same two, reading src bottom row first.
void BlitImageFlipped(const ImageView& src, const ImageView& dst, int mode);
void BlitImageAtFlipped(const ImageView& src, const ImageView& dst, int x, int y);
// Writes color into the selected fields of every pixel (mask bit 0: red, green and blue, bit 1:
// alpha), each field taking the top bits of its colour byte; the other bits keep their values.
// Floating-point formats are refused with an error; formats without channel fields are left alone.
void ClearImage(const ImageView& view, const ColorRGBA32& color, uint32_t channelMask);
// Swaps the rows top to bottom in place, leaving the middle row and the bytes after each row's
// pixels alone.
void FlipImageInPlace(const ImageView& view);

// Whether the blitter treats a format as floating point (float, half and shared-exponent formats).
bool IsBlitFloatFormat(int32_t format);
// The kernel lookups behind the blits (cells without a kernel give an invalid reference).
BlitKernelRef FindKernelInTable(int32_t srcFormat, const int32_t* listA, int countA, int32_t dstFormat, const int32_t* listB, int countB,
                                const BlitKernelRef* table);
BlitKernelRef FindIntegerConversionKernel(int32_t srcFormat, int32_t dstFormat);
BlitKernelRef FindFloatConversionKernel(int32_t srcFormat, int32_t dstFormat);
BlitKernelRef FindScaleKernel(int32_t format, int mode);
BlitKernelRef FindArgb32ToFloatKernel(int32_t srcFormat, int32_t dstFormat);
BlitKernelRef FindFloatToArgb32Kernel(int32_t srcFormat);
BlitKernelRef FindFloatBilinearKernel(int32_t format);
// Fills the kernel tables and the luminance weights; run once by the start-up initialisers.
void InitBlitterTables();
