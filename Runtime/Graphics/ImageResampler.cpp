/*
 * Resizes images along two routes that share only the ResampleImage description. One hands the job
 * to the stb resampler, compiled into this unit, whose working memory passes through the two
 * callbacks below. The other builds a weight table per axis, filters the source rows to the output
 * width into an intermediate float buffer, then blends those rows into the output rows. Nothing is
 * kept between calls, and both routes report failure as false.
 */
#include "Runtime/Graphics/ImageResampler.h"
#include <cmath>
#include <vector>
#include "Runtime/Memory/MemoryManager.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
// These macros must stand before the include: the implementation picks up its allocator and assert
// hooks while it is being compiled.
#define STBIR_MALLOC(size, context) ResamplerAllocate((size), (context))
#define STBIR_FREE(pointer, context) ResamplerFree((pointer), (context))
#define STBIR_ASSERT(condition) ((void)0)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#pragma clang diagnostic ignored "-Wimplicit-int-float-conversion"
#endif
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

void* ResamplerAllocate(size_t size, void*)
{
    return ZELKO_MALLOC_ALIGNED(kMemTempAlloc, size, 16);
}

void ResamplerFree(void* pointer, void*)
{
    ZELKO_FREE(kMemTempAlloc, pointer);
}

bool ResampleWithLibrary(const ResampleImage& src, const ResampleImage& dst, bool isFloat, int channels, int alphaChannel, bool sRGB,
                         int filterHorizontal, int filterVertical)
{
    // The flag tells the library that colour is already multiplied by alpha, so it filters the
    // channels as they are instead of multiplying before and dividing after.
    const int flags = STBIR_FLAG_ALPHA_PREMULTIPLIED;
    return stbir_resize(src.pixels, src.width, src.height, src.rowBytes, dst.pixels, dst.width, dst.height, dst.rowBytes,
                        isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8, channels, alphaChannel < 0 ? STBIR_ALPHA_CHANNEL_NONE : alphaChannel,
                        flags, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, stbir_filter(filterHorizontal), stbir_filter(filterVertical),
                        sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

namespace
{
// Expects x >= 0, as Kernel passes it. The two pieces meet at 1/6 for x = 1, and with no negative
// values the result blurs but cannot overshoot.
float CubicBSpline(float x)
{
    if (x < 1.0f)
        return (4.0f + x * x * (3.0f * x - 6.0f)) / 6.0f;
    if (x < 2.0f)
        return (8.0f + x * (-12.0f + x * (6.0f - x))) / 6.0f;
    return 0.0f;
}

// Also for x >= 0: 16/18 at the centre, 1/18 at x = 1, and negative from x = 8/7 to 2, which keeps
// edges crisper than the B-spline.
float Mitchell(float x)
{
    if (x < 1.0f)
        return (16.0f + x * x * (21.0f * x - 36.0f)) / 18.0f;
    if (x < 2.0f)
        return (32.0f + x * (-60.0f + x * (36.0f - 7.0f * x))) / 18.0f;
    return 0.0f;
}

// Mitchell lifted so that it never goes negative, then scaled back to unit area: shrinking an HDR
// image with negative lobes would ring into negative light around bright pixels.
float HDRShrink(float x)
{
    // The lift of 2/27 exceeds Mitchell's deepest dip of about 0.036. Over the support of width 4
    // it adds 8/27 of area, which the factor 27/35 takes out again.
    if (x < 2.0f)
        return (Mitchell(x) + 2.0f / 27.0f) * (27.0f / 35.0f);
    return 0.0f;
}

float Kernel(int kernel, float x)
{
    x = std::fabs(x);
    switch (kernel)
    {
        case 3: return CubicBSpline(x);
        case 5: return Mitchell(x);
        default: return HDRShrink(x);
    }
}

// Normalised weights of one axis: for each output pixel its taps as clamped input indices and
// weights, taps of output n at [n x stride, n x stride + count[n]).
struct AxisWeights
{
    std::vector<int> count;
    std::vector<int> index;
    std::vector<float> weights;
    int stride = 0;
};

AxisWeights ComputeWeights(int inSize, int outSize, int kernel)
{
    AxisWeights axis;
    const float scale = float(outSize) / float(inSize);
    // When shrinking, the kernel is stretched over the input so that no input pixel is skipped: 8
    // to 4 pixels gives scale 0.5 and a radius of 4 input pixels.
    const float radius = scale < 1.0f ? 2.0f / scale : 2.0f;
    // Room for the whole indices from floor(center - radius) to ceil(center + radius), at most
    // ceil(2 x radius) + 2 of them; with radius 4 that is 10.
    axis.stride = int(std::ceil(radius * 2.0f)) + 2;
    axis.count.resize(size_t(outSize));
    axis.index.assign(size_t(outSize) * size_t(axis.stride), 0);
    axis.weights.assign(size_t(outSize) * size_t(axis.stride), 0.0f);
    for (int n = 0; n < outSize; ++n)
    {
        // Pixel centres sit at half coordinates: output 0 of the 8 to 4 case is centred at input
        // 1.0, and its nonzero taps are -3 to 4.
        const float center = (float(n) + 0.5f) / scale;
        const int first = int(std::floor(center - radius));
        const int last = int(std::ceil(center + radius));
        float* w = &axis.weights[size_t(n) * size_t(axis.stride)];
        int* at = &axis.index[size_t(n) * size_t(axis.stride)];
        int taps = 0;
        float total = 0.0f;
        for (int i = first; i <= last && taps < axis.stride; ++i)
        {
            const float distance = (float(i) + 0.5f) - center;
            const float weight = Kernel(kernel, scale < 1.0f ? distance * scale : distance);
            // Zero weights take no slot, which is why a tap stores its own input index.
            if (weight == 0.0f)
                continue;
            w[taps] = weight;
            // Taps beyond the edge repeat the edge pixel; in the case above -3 to 0 all read pixel
            // 0.
            at[taps] = i < 0 ? 0 : (i >= inSize ? inSize - 1 : i);
            total += weight;
            ++taps;
        }
        // Sampled kernel values need not sum to 1, so dividing by the total keeps a constant image
        // constant.
        if (total != 0.0f)
            for (int i = 0; i < taps; ++i)
                w[i] /= total;
        axis.count[size_t(n)] = taps;
    }
    return axis;
}
}

namespace
{
// The channel count is a template argument so that the inner loops have a fixed length.
template<int kChannels>
void FilterRow(const float* in, float* out, const AxisWeights& axis, int width)
{
    for (int x = 0; x < width; ++x)
    {
        const float* w = &axis.weights[size_t(x) * size_t(axis.stride)];
        const int* at = &axis.index[size_t(x) * size_t(axis.stride)];
        const int taps = axis.count[size_t(x)];
        float sum[kChannels] = {};
        for (int i = 0; i < taps; ++i)
        {
            const float* pixel = in + at[i] * kChannels;
            for (int c = 0; c < kChannels; ++c)
                sum[c] += w[i] * pixel[c];
        }
        for (int c = 0; c < kChannels; ++c)
            out[x * kChannels + c] = sum[c];
    }
}
}

bool ResampleFloatSeparable(const ResampleImage& src, const ResampleImage& dst, int channels, int kernelHorizontal, int kernelVertical)
{
    const auto known = [](int kernel) { return kernel == 3 || kernel == 5 || kernel == kResampleKernelHDRShrink; };
    if (src.pixels == nullptr || dst.pixels == nullptr || src.width < 1 || src.height < 1 || dst.width < 1 || dst.height < 1 ||
        channels < 1 || channels > 4 || !known(kernelHorizontal) || !known(kernelVertical))
        return false;
    const AxisWeights horizontal = ComputeWeights(src.width, dst.width, kernelHorizontal);
    const AxisWeights vertical = ComputeWeights(src.height, dst.height, kernelVertical);
    // Horizontal pass over every source row, then the vertical pass into the destination.
    const size_t rowFloats = size_t(dst.width) * size_t(channels);
    std::vector<float> rows(size_t(src.height) * rowFloats);
    for (int y = 0; y < src.height; ++y)
    {
        const float* in = reinterpret_cast<const float*>(static_cast<const uint8_t*>(src.pixels) + intptr_t(y) * src.rowBytes);
        float* out = &rows[size_t(y) * rowFloats];
        switch (channels)
        {
            case 1: FilterRow<1>(in, out, horizontal, dst.width); break;
            case 2: FilterRow<2>(in, out, horizontal, dst.width); break;
            case 3: FilterRow<3>(in, out, horizontal, dst.width); break;
            default: FilterRow<4>(in, out, horizontal, dst.width); break;
        }
    }
    // From here on only the intermediate rows are read, so a destination that shares the source's
    // memory does not disturb the result.
    for (int y = 0; y < dst.height; ++y)
    {
        float* out = reinterpret_cast<float*>(static_cast<uint8_t*>(dst.pixels) + intptr_t(y) * dst.rowBytes);
        const float* w = &vertical.weights[size_t(y) * size_t(vertical.stride)];
        const int* at = &vertical.index[size_t(y) * size_t(vertical.stride)];
        const int taps = vertical.count[size_t(y)];
        for (size_t x = 0; x < rowFloats; ++x)
            out[x] = 0.0f;
        for (int i = 0; i < taps; ++i)
        {
            const float* row = &rows[size_t(at[i]) * rowFloats];
            const float weight = w[i];
            for (size_t x = 0; x < rowFloats; ++x)
                out[x] += weight * row[x];
        }
    }
    return true;
}
