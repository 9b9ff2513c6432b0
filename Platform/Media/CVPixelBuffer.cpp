#include "Platform/Media/CVPixelBuffer.h"
#include <limits>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace mediasw
{
namespace
{
const size_t kRowAlignment = 64;
// Beyond this a picture is not a video frame but a malformed size.
const uint64_t kLargestPictureBytes = uint64_t(1) << 31;
// What released pictures' storage the pool keeps for the next ones of their size: a playing clip
// makes a picture a frame, and fresh storage of that size costs its page faults each time.
const size_t kPooledBytes = size_t(64) << 20;

// At most this many sizes' storage waits, in a fixed table: the pool itself needs no memory.
const size_t kPooledCount = 16;

struct StoragePool
{
    std::mutex mutex;
    std::pair<size_t, uint8_t*> free[kPooledCount] = {};
    size_t count = 0;
    size_t bytes = 0;
};

// Never destroyed: pictures may go after the statics at exit.
StoragePool& Pool()
{
    static StoragePool pool;
    return pool;
}

uint8_t* TakeStorage(size_t size)
{
    StoragePool& pool = Pool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (size_t i = pool.count; i-- > 0;)
            if (pool.free[i].first == size)
            {
                uint8_t* storage = pool.free[i].second;
                pool.free[i] = pool.free[--pool.count];
                pool.bytes -= size;
                return storage;
            }
    }
    return new uint8_t[size];
}

void GiveStorage(uint8_t* storage, size_t size)
{
    if (storage == nullptr)
        return;
    StoragePool& pool = Pool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.bytes + size <= kPooledBytes && pool.count < kPooledCount)
        {
            pool.free[pool.count++] = std::make_pair(size, storage);
            pool.bytes += size;
            return;
        }
    }
    delete[] storage;
}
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

void CVPixelBuffer::ReleasePooledStorage()
{
    StoragePool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (size_t i = 0; i < pool.count; ++i)
        delete[] pool.free[i].second;
    pool.count = 0;
    pool.bytes = 0;
}

CVPixelBuffer::CVPixelBuffer(uint32_t width, uint32_t height, size_t bytesPerRow)
    : m_Width(width), m_Height(height), m_BytesPerRow(bytesPerRow), m_Pixels(TakeStorage(bytesPerRow * height))
{
}

CVPixelBuffer::~CVPixelBuffer()
{
    GiveStorage(m_Pixels, dataSize());
}
}
