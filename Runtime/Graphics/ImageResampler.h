#pragma once
#include <cstddef>
#include <cstdint>

// The high-quality resampler behind ResizeImage: the packaged resampling library (its
// implementation and allocation callbacks live in this unit, so every caller of the library in
// the program allocates alike) and a separable float resampler of our own for the kernel the
// library lacks. Re-entrant; working memory comes from "TempAlloc".

// Kernels by the library's numbering (1 box, 2 triangle, 3 cubic B-spline, 4 Catmull-Rom,
// 5 Mitchell) and 6, the high-dynamic-range shrinking kernel (Mitchell + 2/27) x 27/35.
constexpr int kResampleKernelHDRShrink = 6;

// One image as the resampler reads or writes it.
struct ResampleImage
{
    void* pixels;
    int width;
    int height;
    int rowBytes;
};

// The library's full resize: premultiplied input, clamped edges, the colour space and a filter
// per axis. isFloat selects 32-bit float channels, else 8-bit; alphaChannel -1 for none.
bool ResampleWithLibrary(const ResampleImage& src, const ResampleImage& dst, bool isFloat, int channels, int alphaChannel, bool sRGB,
                         int filterHorizontal, int filterVertical);
// Our own separable resampler for float images, with the library's conventions: pixel-centre
// sampling, support 2, clamped edges, weights normalised per output pixel. Kernels 3, 5 and 6.
bool ResampleFloatSeparable(const ResampleImage& src, const ResampleImage& dst, int channels, int kernelHorizontal, int kernelVertical);

// The allocation callbacks the library runs with: 16-byte aligned "TempAlloc" memory.
void* ResamplerAllocate(size_t size, void* context);
void ResamplerFree(void* pointer, void* context);
