/*
 * Dilates and halves images on the CPU through one shared pipeline for 8-bit and half-float
 * texels. ProcessGIAlbedo and ProcessGIEmission hand ProcessGIImage the two step functions for
 * their texel type. The pipeline runs the dilation passes first, alternating between the image and
 * a scratch buffer, then downsamples in place and copies the result out. Nothing is kept between
 * calls.
 */
#include "Runtime/GI/GIImageProcessing.h"
#include <cstring>
#include <utility>
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Scratch of this size or less lives on the stack.
constexpr size_t kStackScratchBytes = 2048;

// Texel access of the two formats: channel values in [0, 1] (8-bit) or as floats (half).
struct GIImage8Texels
{
    using Texel = uint8_t;
    static float Read(const uint8_t* texel, int c) { return float(texel[c]) * (1.0f / 255.0f); }
    // Truncates: 0.5 gives 127.5 and is stored as 127. The values written are means of channels in
    // [0, 1], so the product fits a byte.
    static void Write(uint8_t* texel, int c, float value) { texel[c] = uint8_t(value * 255.0f); }
};
struct GIImageHalfTexels
{
    using Texel = uint16_t;
    static float Read(const uint16_t* texel, int c) { return HalfToFloat(texel[c]); }
    static void Write(uint16_t* texel, int c, float value) { texel[c] = FloatToHalf(value); }
};

// Reads only from in and writes only to out, so a texel filled in this pass cannot feed its
// neighbours until the next one. Coverage grows by one texel per pass.
template<class Texels>
void DilateGIImage(const typename Texels::Texel* in, typename Texels::Texel* out, int w, int h, const int32_t* chartMap)
{
    using Texel = typename Texels::Texel;
    for (int y = 0; y < h; ++y)
    {
        // The neighbourhood is cut off at the image's borders and does not wrap round.
        const int y0 = y > 0 ? y - 1 : y, y1 = y + 1 < h ? y + 1 : y;
        for (int x = 0; x < w; ++x)
        {
            const size_t index = size_t(y) * size_t(w) + size_t(x);
            const Texel* texel = in + index * 4;
            Texel* target = out + index * 4;
            // Tests the stored bits without converting, since an alpha of +0 is stored as 0 in
            // both formats.
            if (texel[3] != 0)
            {
                std::memcpy(target, texel, 4 * sizeof(Texel));
                continue;
            }
            const int x0 = x > 0 ? x - 1 : x, x1 = x + 1 < w ? x + 1 : x;
            const int32_t chart = chartMap != nullptr ? chartMap[index] : 0;
            float weight = 0.0f, sum[3] = {0.0f, 0.0f, 0.0f};
            int count = 0;
            for (int ny = y0; ny <= y1; ++ny)
                for (int nx = x0; nx <= x1; ++nx)
                {
                    const size_t n = size_t(ny) * size_t(w) + size_t(nx);
                    if (n == index || (chartMap != nullptr && chartMap[n] != chart))
                        continue;
                    const Texel* neighbour = in + n * 4;
                    const float a = Texels::Read(neighbour, 3);
                    // The negated test also skips a NaN alpha, which a half-float image can hold.
                    if (!(a > 0.0f))
                        continue;
                    ++count;
                    weight += a;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += Texels::Read(neighbour, c) * a;
                }
            // Each counted neighbour has an alpha above 0, so past this point weight is above 0
            // too and can be divided by.
            if (count == 0)
            {
                std::memset(target, 0, 4 * sizeof(Texel));
                continue;
            }
            // Neighbours with red 0.2 at alpha 1 and red 0.8 at alpha 0.5 give sum 0.6 and weight
            // 1.5: red becomes 0.4 and alpha 1.5 / 2 = 0.75.
            for (int c = 0; c < 3; ++c)
                Texels::Write(target, c, sum[c] / weight);
            Texels::Write(target, 3, weight / float(count));
        }
    }
}

template<class Texel, class Mean>
void DownsampleGIImage(Texel* image, int w, int h, Mean mean)
{
    const int ow = w / 2, oh = h / 2;
    // Output row y is written after input rows 2y and 2y + 1 were read, and lies at or before them.
    for (int y = 0; y < oh; ++y)
    {
        const Texel* row0 = image + size_t(2 * y) * size_t(w) * 4;
        const Texel* row1 = row0 + size_t(w) * 4;
        Texel* out = image + size_t(y) * size_t(ow) * 4;
        // Writing in place also works within a row: output texel x overwrites input texel x, whose
        // channel was read at this step or an earlier one.
        for (int x = 0; x < ow; ++x)
            for (int c = 0; c < 4; ++c)
                out[x * 4 + c] = mean(row0[x * 8 + c], row0[x * 8 + 4 + c], row1[x * 8 + c], row1[x * 8 + 4 + c]);
    }
}

template<class Texel, class Dilate, class Downsample>
bool ProcessGIImage(Texel* image, int w, int h, Texel* output, int dilationPasses, int downsamples, bool process, const int32_t* chartMap,
                    Dilate dilate, Downsample downsample)
{
    const size_t bytes = size_t(w) * size_t(h) * 4 * sizeof(Texel);
    // Nothing is halved on this path, so output must hold the full w x h texels.
    if (!process)
    {
        std::memcpy(output, image, bytes);
        return true;
    }
    Texel* current = image;
    if (dilationPasses > 0)
    {
        alignas(16) uint8_t stack[kStackScratchBytes];
        // The limit is inclusive: a 16 x 16 half-float image takes exactly 2048 bytes and stays on
        // the stack.
        Texel* scratch = bytes <= sizeof(stack) ? reinterpret_cast<Texel*>(stack) : static_cast<Texel*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
        // Leaves before the image or the output has been touched.
        if (scratch == nullptr)
            return false;
        Texel* other = scratch;
        for (int pass = 0; pass < dilationPasses; ++pass)
        {
            dilate(current, other, w, h, chartMap);
            std::swap(current, other);
        }
        // After an odd number of passes the result is in the scratch buffer and has to be copied
        // back before that is freed. After an even number it is already in the image.
        if (current != image)
            std::memcpy(image, current, bytes);
        // Must mirror the test that chose the buffer. It frees scratch and not current or other,
        // which the swaps may have exchanged.
        if (bytes > sizeof(stack))
            ZELKO_FREE(kMemTempAlloc, scratch);
        current = image;
    }
    // Stops early once a side is below 2: an 8 x 2 image asked for three downsamples ends as 4 x
    // 1.
    for (int i = 0; i < downsamples && w >= 2 && h >= 2; ++i)
    {
        downsample(current, w, h);
        w /= 2;
        h /= 2;
    }
    std::memcpy(output, current, size_t(w) * size_t(h) * 4 * sizeof(Texel));
    return true;
}
}

void DilateGIImage8(const uint8_t* in, uint8_t* out, int w, int h, const int32_t* chartMap)
{
    DilateGIImage<GIImage8Texels>(in, out, w, h, chartMap);
}

void DilateGIImageHalf(const uint16_t* in, uint16_t* out, int w, int h, const int32_t* chartMap)
{
    DilateGIImage<GIImageHalfTexels>(in, out, w, h, chartMap);
}

void DownsampleGIImage8(uint8_t* image, int w, int h)
{
    // The sum is taken as unsigned because four bytes reach 1020. The shift rounds down, so 1, 1,
    // 1, 0 gives 0.
    DownsampleGIImage(image, w, h, [](uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return uint8_t((unsigned(a) + b + c + d) >> 2); });
}

void DownsampleGIImageHalf(uint16_t* image, int w, int h)
{
    DownsampleGIImage(image, w, h, [](uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        return FloatToHalf((HalfToFloat(a) + HalfToFloat(b) + HalfToFloat(c) + HalfToFloat(d)) * 0.25f);
    });
}

bool ProcessGIAlbedo(uint8_t* image, int w, int h, uint8_t* output, int dilationPasses, int downsamples, bool process, const int32_t* chartMap)
{
    return ProcessGIImage(image, w, h, output, dilationPasses, downsamples, process, chartMap, &DilateGIImage8, &DownsampleGIImage8);
}

bool ProcessGIEmission(uint16_t* image, int w, int h, uint16_t* output, int dilationPasses, int downsamples, bool process, const int32_t* chartMap)
{
    return ProcessGIImage(image, w, h, output, dilationPasses, downsamples, process, chartMap, &DilateGIImageHalf, &DownsampleGIImageHalf);
}
