// The Metal device's asynchronous readbacks: a request encodes its copy into a staging buffer of
// exactly the requested bytes and commits; the buffer's completion handler, on the timeline
// thread, converts the bytes into the destination and marks the record complete, and the device
// thread takes the completion as the record's status at the next update. A record deleted in
// flight waits for its handler first, which would otherwise write into freed memory.
#include <atomic>
#include <sched.h>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/AsyncReadbackRequest.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

using namespace metalsw;

// The device's record of a request: the base's status, kept on the device thread, and whether
// the handler of the request in flight has run, which the handler sets (release) after writing
// the destination and the device thread reads (acquire).
struct AsyncReadbackDataMetal : GfxAsyncReadbackData
{
    std::atomic<bool> completed{true};
};

namespace
{
AsyncReadbackDataMetal* AsMetalReadback(GfxAsyncReadbackData* data)
{
    return static_cast<AsyncReadbackDataMetal*>(data);
}

void WaitForHandler(AsyncReadbackDataMetal& data)
{
    while (!data.completed.load(std::memory_order_acquire))
        sched_yield();
}

// The slices a readback counts in a texture of that type.
uint64_t ReadbackSlicesOf(const MTLTexture& texture, bool volume)
{
    if (volume)
        return texture.depth() * std::max<NSUInteger>(texture.arrayLength(), 1);
    switch (texture.textureType())
    {
    case MTLTextureType1DArray:
    case MTLTextureType2DArray: return texture.arrayLength();
    case MTLTextureTypeCube: return 6;
    default: return 1;
    }
}
}

GfxAsyncReadbackData* GfxDeviceMetal::CreateAsyncReadbackData()
{
    return ZELKO_NEW(AsyncReadbackDataMetal, kMemGfxDevice)();
}

void GfxDeviceMetal::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (data == nullptr)
        return;
    AsyncReadbackDataMetal* metal = AsMetalReadback(data);
    WaitForHandler(*metal);
    ZELKO_DELETE(metal, kMemGfxDevice);
}

void GfxDeviceMetal::UpdateAsyncReadback(GfxAsyncReadbackData* data, bool wait)
{
    if (data == nullptr || data->status != 1)
        return;
    AsyncReadbackDataMetal& metal = *AsMetalReadback(data);
    if (wait)
        WaitForHandler(metal);
    if (metal.completed.load(std::memory_order_acquire))
        data->status = 0;
}

void GfxDeviceMetal::RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackDesc& desc)
{
    if (data == nullptr)
        return;
    AsyncReadbackDataMetal& record = *AsMetalReadback(data);
    // A record is requested again only once its handler has run.
    WaitForHandler(record);
    EndPass(false);
    if (desc.kind < 0 || desc.kind > 5)
    {
        data->status = kAsyncReadbackError;
        return;
    }
    MTLBuffer* staging = nullptr;
    std::function<void()> deliver;
    if (desc.kind == 0)
    {
        const auto found = m_ComputeBuffers.find(uint32_t(desc.source));
        if (found == m_ComputeBuffers.end() || found->second == nullptr)
            return;
        BufferMetal& buffer = *found->second;
        MTLBuffer* native = buffer.GetNativeBuffer();
        if (native == nullptr || !AsyncReadbackRequest::CheckDesc(desc, buffer.desc.size, 1, 1, 1))
            return;
        staging = GetMetalDevice()->newBufferWithLength(NSUInteger(desc.width), 0);
        if (staging == nullptr)
            return;
        MTLBlitCommandEncoder* blit = GetBlitEncoder();
        if (blit == nullptr)
            return Release(staging);
        blit->copyFromBuffer(native, NSUInteger(buffer.GetAllocation().offset + buffer.GetDataOffset() + uint64_t(desc.x)), staging, 0,
                             NSUInteger(desc.width));
        blit->endEncoding();
        void* destination = desc.destination;
        const size_t bytes = size_t(desc.width);
        deliver = [staging, destination, bytes] { memcpy(destination, staging->contents(), bytes); };
    }
    else
    {
        const MetalTextureRecord* found = GetMetalTextureRecord(TextureID(uint32_t(desc.source)));
        MTLTexture* texture = found != nullptr ? (found->resolvedTexture != nullptr ? found->resolvedTexture : found->texture) : nullptr;
        if (texture == nullptr)
            return;
        const bool volume = desc.kind == 2;
        if (!AsyncReadbackRequest::CheckDesc(desc, texture->width(), texture->height(), ReadbackSlicesOf(*texture, volume),
                                             int32_t(texture->mipmapLevelCount())))
            return;
        // Sizes in 64 bits; a pixel format no CPU image holds, or a requested format with no
        // size, cannot be converted.
        const int32_t sourceFormat = PixelFormatImageFormat(texture->pixelFormat());
        const int32_t destinationFormat = GetGraphicsFormatTextureFormat(desc.graphicsFormat);
        const uint64_t pixelBytes = PixelFormatBytesPerPixel(texture->pixelFormat());
        const uint64_t rowBytes = pixelBytes * uint64_t(desc.width), imageBytes = rowBytes * uint64_t(desc.height);
        const uint64_t destinationRow = uint64_t(GetTextureFormatRowBytes(desc.width, destinationFormat));
        if (sourceFormat == 0 || destinationFormat <= 0 || pixelBytes == 0 || destinationRow == 0 || imageBytes * uint64_t(desc.depth) > UINT32_MAX)
        {
            ErrorString("Metal: the readback's formats cannot be converted; the request is refused");
            data->status = kAsyncReadbackError;
            return;
        }
        staging = GetMetalDevice()->newBufferWithLength(NSUInteger(imageBytes * uint64_t(desc.depth)), 0);
        MTLBlitCommandEncoder* blit = staging != nullptr ? GetBlitEncoder() : nullptr;
        if (blit == nullptr)
            return Release(staging);
        const NSUInteger mip = NSUInteger(desc.mipLevel);
        if (volume)
            blit->copyFromTexture(texture, 0, mip, MTLOrigin{NSUInteger(desc.x), NSUInteger(desc.y), NSUInteger(desc.z)},
                                  MTLSize{NSUInteger(desc.width), NSUInteger(desc.height), NSUInteger(desc.depth)}, staging, 0, NSUInteger(rowBytes),
                                  NSUInteger(imageBytes));
        else
            for (int k = 0; k < desc.depth; ++k)
                blit->copyFromTexture(texture, NSUInteger(desc.z + k), mip, MTLOrigin{NSUInteger(desc.x), NSUInteger(desc.y), 0},
                                      MTLSize{NSUInteger(desc.width), NSUInteger(desc.height), 1}, staging, NSUInteger(uint64_t(k) * imageBytes),
                                      NSUInteger(rowBytes), NSUInteger(imageBytes));
        blit->endEncoding();
        uint8_t* destination = static_cast<uint8_t*>(desc.destination);
        const int width = desc.width, height = desc.height, slices = desc.depth;
        deliver = [=] {
            for (int k = 0; k < slices; ++k)
            {
                ImageView from, to;
                from.Init(width, height, int(rowBytes), sourceFormat, static_cast<uint8_t*>(staging->contents()) + uint64_t(k) * imageBytes);
                to.Init(width, height, int(destinationRow), destinationFormat, destination + uint64_t(k) * destinationRow * uint64_t(height));
                CopyImage(from, to);
            }
        };
    }
    record.completed.store(false, std::memory_order_relaxed);
    AsyncReadbackDataMetal* target = &record;
    m_CommandBuffer->addCompletedHandler([staging, deliver, target](MTLCommandBuffer*) {
        deliver();
        Release(staging);
        target->completed.store(true, std::memory_order_release);
    });
    data->status = 1;
    Commit(0);
}
