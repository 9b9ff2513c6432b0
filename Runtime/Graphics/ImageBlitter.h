#pragma once
#include <cstdint>

class ImageView;
struct ColorRGBA32;

// The image blitter: copies pixels between image views on the CPU, converting between the
// uncompressed formats through their pixel-format descriptors and scaling by point sampling or
// bilinear filtering in 16.16 fixed point. Views are never allocated or freed here; every call is
// re-entrant and keeps no state.
//
// Integer formats convert through four 8-bit channels A, R, G, B (narrow fields widened by bit
// replication, missing alpha 255, missing colour 255 except for alpha-only formats, whose colour
// is 0); floating-point formats (float, half, shared exponent) convert channel by channel with 1.0
// for missing channels; the mixed pairs go through ARGB32.

// Copies src into dst: mode 1 point-samples and mode 2 filters bilinearly to dst's size; any other
// mode (or equal sizes) copies the overlapping top-left rectangle.
void BlitImage(const ImageView& src, const ImageView& dst, int mode);
// Places src with its top-left corner at (x, y) of dst, clipped to dst, converting as mode 0.
void BlitImageAt(const ImageView& src, const ImageView& dst, int x, int y);
// The same two, reading src bottom row first.
void BlitImageFlipped(const ImageView& src, const ImageView& dst, int mode);
void BlitImageAtFlipped(const ImageView& src, const ImageView& dst, int x, int y);
// Writes color in the view's format into every pixel, keeping the channels not selected (mask bit
// 0: colour channels, bit 1: alpha). Floating-point formats are refused with an error.
void ClearImage(const ImageView& view, const ColorRGBA32& color, uint32_t channelMask);
// Swaps the rows top to bottom in place.
void FlipImageInPlace(const ImageView& view);
