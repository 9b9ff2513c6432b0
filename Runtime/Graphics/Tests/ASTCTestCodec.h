#pragma once
// The system codec's entry points have C linkage only when this is set.
#define ASTCENC_DYNAMIC_LIBRARY 1
#include <astcenc.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>

// The ASTC fixtures of the decompression tests: pictures made here, encoded by the codec's own
// compressor, and the codec's own decompression to compare with.
namespace ASTCTestCodec
{
// A width x height RGBA picture: gradients, a diagonal edge and, with alpha, a transparent ramp.
inline std::vector<uint8_t> Picture(int width, int height, bool alpha)
{
    std::vector<uint8_t> rgba(size_t(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgba[size_t((y * width + x) * 4)];
            p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = x > y ? 220 : 30;
            p[3] = alpha ? uint8_t((x + y) * 255 / (width + height)) : 255;
        }
    return rgba;
}

inline astcenc_context* MakeCodecContext(int side, unsigned flags)
{
    astcenc_config config;
    EXPECT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, unsigned(side), unsigned(side), 1, ASTCENC_PRE_FASTEST, flags, &config), ASTCENC_SUCCESS);
    astcenc_context* context = nullptr;
    EXPECT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    return context;
}

// The picture's blocks, encoded by the codec's own compressor.
inline std::vector<uint8_t> EncodeASTC(std::vector<uint8_t> rgba, int width, int height, int side)
{
    const size_t blocks = size_t((width + side - 1) / side) * size_t((height + side - 1) / side);
    std::vector<uint8_t> data(blocks * 16);
    astcenc_context* context = MakeCodecContext(side, 0);
    void* slices[1] = {rgba.data()};
    astcenc_image image = {unsigned(width), unsigned(height), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    EXPECT_EQ(astcenc_compress_image(context, &image, &identity, data.data(), data.size(), 0), ASTCENC_SUCCESS);
    astcenc_context_free(context);
    return data;
}

// The codec's own decompression of the blocks, rows width x 4 bytes apart.
inline std::vector<uint8_t> CodecDecode(const std::vector<uint8_t>& blocks, int width, int height, int side)
{
    std::vector<uint8_t> rgba(size_t(width * height * 4));
    astcenc_context* context = MakeCodecContext(side, ASTCENC_FLG_DECOMPRESS_ONLY);
    void* slices[1] = {rgba.data()};
    astcenc_image image = {unsigned(width), unsigned(height), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    EXPECT_EQ(astcenc_decompress_image(context, blocks.data(), blocks.size(), &image, &identity, 0), ASTCENC_SUCCESS);
    astcenc_context_free(context);
    return rgba;
}
}
