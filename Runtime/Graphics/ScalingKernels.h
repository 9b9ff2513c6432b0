#pragma once
#include "Runtime/Graphics/PixelFormatConversions.h"

// The kernels that produce one destination row of a resized image from 16.16 source positions:
// point sampling copies the pixel at x >> 16; integer bilinear kernels blend the fields of two
// pixels of two rows in their own packed layout with fixed-point weights (8 bits for 8-bit
// channels, 5 for RGB565, 4 for 4-bit fields, 16 for RG16); floating-point kernels blend in 32-bit
// float arithmetic. Bilinear kernels read pixel k + 1 even at weight 0, so a source row needs one
// readable pixel after its last. Tables are constant-initialised and rewritten with the same
// values at start-up only: read-only afterwards, any thread.
struct BlitScaleTables
{
    // By bytes per pixel - 1.
    BlitKernelRef point[4];
    // By position in kBlitIntegerFormats; none for ARGB1555 and the placeholder.
    BlitKernelRef integerBilinear[kBlitIntegerFormatCount];
    // By position in kBlitFloatFormats.
    BlitKernelRef floatBilinear[kBlitFloatFormatCount];
};
extern BlitScaleTables gBlitScaleTables;

void FillBlitScaleTables();
