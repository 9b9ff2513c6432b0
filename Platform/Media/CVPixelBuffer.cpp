#include "Platform/Media/CVPixelBuffer.h"
#include <limits>
#include <new>

namespace mediasw
{
namespace
{
const size_t kRowAlignment = 64;
// Beyond this a picture is not a video frame but a malformed size.
const uint64_t kLargestPictureBytes = uint64_t(1) << 31;
}

std::shared_ptr<CVPixelBuffer> CVPixelBuffer::Create(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return nullptr;
    const uint64_t row = (uint64_t(width) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    if (row * height > kLargestPictureBytes)
        return nullptr;
    try
    {
        return std::shared_ptr<CVPixelBuffer>(new CVPixelBuffer(width, height, size_t(row)));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

CVPixelBuffer::CVPixelBuffer(uint32_t width, uint32_t height, size_t bytesPerRow)
    : m_Width(width), m_Height(height), m_BytesPerRow(bytesPerRow), m_Pixels(bytesPerRow * height)
{
}
}
