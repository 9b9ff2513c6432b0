#pragma once
#include <array>
#include <cstdint>
#include "Runtime/Graphics/BlitSpan.h"

// The kernels that convert one row of pixels between two uncompressed formats, in the tables the
// image blitter looks them up in. Integer formats convert to encode(destination, decode(source))
// through four 8-bit channels A, R, G, B; floating-point formats (float, half and shared exponent)
// convert channel by channel with 1.0 for the channels the source lacks; ARGB32 is the bridge
// between the two families. Every direct kernel gives exactly the bytes of its two-step route.
// The tables and the luminance weights are constant-initialised and written again, with the same
// values, by the start-up initialisers only; afterwards they are read-only, so any thread may blit.

// The integer formats of the integer conversion table, by position (-1 matches no format).
inline constexpr int32_t kBlitIntegerFormats[15] = {-1, 5, 1001, 1, 7, 3, 1002, 2, 8, 1000, 13, 14, 4, 63, 62};
constexpr int kBlitIntegerFormatCount = 15;
// The floating-point formats, by position: RFloat, RGFloat, RGBFloat, RGBAFloat, ARGBFloat, RHalf,
// RGHalf, RGBAHalf, RGB9e5Float.
inline constexpr int32_t kBlitFloatFormats[9] = {18, 19, 23, 20, 6, 15, 16, 17, 22};
constexpr int kBlitFloatFormatCount = 9;

// Position of format in a list, -1 when absent.
constexpr int FindBlitFormatIndex(const int32_t* list, int count, int32_t format)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == format)
            return i;
    return -1;
}

// Entry v: v x 0.299, v x 0.587 and v x 0.114 in float arithmetic, truncated, and a zero byte; the
// luminance of (R, G, B) is entry[R][0] + entry[G][1] + entry[B][2], at most 254.
typedef std::array<std::array<uint8_t, 4>, 256> LuminanceWeightTable;
extern LuminanceWeightTable gLuminanceWeights;

struct BlitConversionTables
{
    // Source position x 15 + destination position in kBlitIntegerFormats.
    BlitKernelRef integer[kBlitIntegerFormatCount * kBlitIntegerFormatCount];
    // Source position x 9 + destination position in kBlitFloatFormats.
    BlitKernelRef floats[kBlitFloatFormatCount * kBlitFloatFormatCount];
    // By the floating-point format's position.
    BlitKernelRef argb32ToFloat[kBlitFloatFormatCount];
    BlitKernelRef floatToArgb32[kBlitFloatFormatCount];
};
extern BlitConversionTables gBlitConversionTables;

// Writes the tables and the luminance weights (the same values they are initialised with).
void FillBlitConversionTables();
