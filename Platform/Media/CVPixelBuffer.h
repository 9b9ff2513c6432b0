#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mediasw
{
constexpr uint32_t kCVPixelFormatType_32BGRA = 0x42475241u; // 'BGRA'

// A counted CPU picture of 32-bit BGRA pixels, rows top first and bytesPerRow apart (the width
// times 4, rounded up to 64 bytes). Made by the layer's decoders and by the texture caches;
// shared by reference between threads, written only by its maker before it is shared. Its bytes
// start undefined: the maker fills them.
class CVPixelBuffer
{
public:
    // Null for a width or height of 0 or bytes that would not fit in memory.
    static std::shared_ptr<CVPixelBuffer> Create(uint32_t width, uint32_t height);
    // Frees the storage that released pictures left for the next ones.
    static void ReleasePooledStorage();

    uint32_t width() const { return m_Width; }
    uint32_t height() const { return m_Height; }
    uint32_t pixelFormatType() const { return kCVPixelFormatType_32BGRA; }
    size_t bytesPerRow() const { return m_BytesPerRow; }
    ~CVPixelBuffer();
    CVPixelBuffer(const CVPixelBuffer&) = delete;
    CVPixelBuffer& operator=(const CVPixelBuffer&) = delete;

    uint8_t* baseAddress() { return m_Pixels; }
    const uint8_t* baseAddress() const { return m_Pixels; }
    size_t dataSize() const { return m_BytesPerRow * m_Height; }

private:
    CVPixelBuffer(uint32_t width, uint32_t height, size_t bytesPerRow);

    uint32_t m_Width;
    uint32_t m_Height;
    size_t m_BytesPerRow;
    // Not cleared: every maker writes the whole picture (a decoded frame is 3.5 MB at 720p). The
    // storage of released pictures waits in a small process-wide pool for the next of its size.
    uint8_t* m_Pixels;
};
typedef std::shared_ptr<CVPixelBuffer> CVPixelBufferRef;
}
