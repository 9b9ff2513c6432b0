// The software decompressor and the region reader over any blocks, formats and sizes. Input: the
// texture format, the width and height (two bytes each, little-endian, up to 256), the destination
// choice (4, 63 or 62), a rectangle for the region reader (four bytes), then the blocks. The
// blocks are copied into a buffer of exactly the size the format's size rule gives (zeros past the
// input's end) and the destination is exactly the image rounded up to whole blocks, so any read or
// write past them is a finding.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
constexpr size_t kHeaderBytes = 10;

int BlockSide(int32_t format)
{
    return format >= 48 && format <= 59 ? GetASTCBlockSide(format) : 4;
}

int RoundUp(int value, int side)
{
    return (value + side - 1) / side * side;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const int32_t format = int32_t(data[0] % 70);
    const int width = 1 + (data[1] | data[2] << 8) % 256;
    const int height = 1 + (data[3] | data[4] << 8) % 256;
    const int32_t dstChoices[3] = {kTexFormatRGBA32, 63, 62};
    const int32_t dstFormat = dstChoices[data[5] % 3];
    const uint64_t srcBytes = ComputeImageByteSize(width, height, format);
    if (srcBytes == 0 || srcBytes > (1u << 20))
        return 0;
    std::vector<uint8_t> src(size_t(srcBytes), 0);
    std::memcpy(src.data(), data + kHeaderBytes, std::min(src.size(), size - kHeaderBytes));

    const bool isPVRTC = format >= 30 && format <= 33;
    const int side = BlockSide(format);
    const int dstWidth = isPVRTC ? width : RoundUp(width, side), dstHeight = isPVRTC ? height : RoundUp(height, side);
    const size_t pixelBytes = format == 41 && dstFormat == 63 ? 1 : (format == 43 && dstFormat == 62 ? 2 : 4);
    std::vector<uint8_t> dst(size_t(dstWidth) * size_t(dstHeight) * pixelBytes);
    DecompressTextureImage(format, width, height, src.data(), dstFormat, dstWidth, dstHeight, dst.data());

    const int x = data[6] % width, y = data[7] % height;
    const int rectWidth = 1 + data[8] % (width - x), rectHeight = 1 + data[9] % (height - y);
    std::vector<ColorRGBA32> colors(size_t(rectWidth) * size_t(rectHeight));
    GetImagePixels32(src.data(), width, height, format, x, y, rectWidth, rectHeight, colors.data());
    return 0;
}
