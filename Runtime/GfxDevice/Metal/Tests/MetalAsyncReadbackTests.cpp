/*
 * Checks the device's readback requests end to end: fill a source, request a region into a zeroed
 * buffer, then compare the bytes and the record's status. Status 1 is a request in flight, 0 a
 * finished one, and kAsyncReadbackError the state of a new record. A refused request leaves the
 * status alone, so what a refusal shows depends on what the record went through before.
 * HoldTimeline before a request keeps its command buffer from completing, which makes the state in
 * flight observable until ResumeTimeline.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat.h"

// Asynchronous readbacks: a buffer's bytes and a texture's region converted into the requested
// format arrive when the command buffer completed on the timeline, not before; the regions the
// checks allow to the byte and to the pixel; compressed formats refused; the faces of a cube; a
// record deleted in flight waits for its handler (which would write into freed memory otherwise).
namespace
{
using namespace metalsw;

// Textures from MakeTexture stay registered until TearDown, which deletes their records before the
// base fixture is torn down.
class MetalAsyncReadback : public MetalDeviceFixture
{
protected:
    void TearDown() override
    {
        for (TextureID id : ids)
            DeleteTextureRecord(id);
        MetalDeviceFixture::TearDown();
    }
    // A BGRA8 texture of the type whose slice s, pixel (x, y) holds (b, g, r, a) = (x, y, s, 255).
    TextureID MakeTexture(MTLTextureType type, NSUInteger side, NSUInteger mips = 1)
    {
        MTLTextureDescriptor d;
        d.pixelFormat = MTLPixelFormatBGRA8Unorm;
        d.textureType = type;
        d.width = d.height = side;
        d.mipmapLevelCount = mips;
        MTLTexture* texture = shell.device->newTextureWithDescriptor(&d);
        for (NSUInteger s = 0; s < texture->sliceCount(); ++s)
            for (NSUInteger level = 0; level < mips; ++level)
            {
                // Each level gets the pattern in its own coordinates, not a reduced copy of level
                // 0, so in a 64-wide mip 2 the blue byte runs from 0 to 63.
                const NSUInteger w = texture->levelSize(level).width, h = texture->levelSize(level).height;
                uint8_t* bytes = texture->imageBytes(s, level);
                for (NSUInteger y = 0; y < h; ++y)
                    for (NSUInteger x = 0; x < w; ++x)
                    {
                        uint8_t* p = bytes + (y * w + x) * 4;
                        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(s), p[3] = 255;
                    }
            }
        const TextureID id(8100 + uint32_t(ids.size()));
        RegisterTexture(id, texture);
        texture->release();
        ids.push_back(id);
        return id;
    }
    static AsyncReadbackDesc TextureDesc(TextureID id, int kind, int x, int y, int z, int width, int height, int depth, int mip, void* destination)
    {
        AsyncReadbackDesc desc;
        desc.source = uint32_t(id);
        desc.destination = destination;
        // RGBA is requested from a BGRA source, so a missing conversion shows as x and the slice
        // number changing places.
        desc.graphicsFormat = GetGraphicsFormat(kTexFormatRGBA32, false);
        desc.kind = kind;
        desc.x = x, desc.y = y, desc.z = z;
        desc.width = width, desc.height = height, desc.depth = depth;
        desc.mipLevel = mip;
        return desc;
    }

    std::vector<TextureID> ids;
};
}

TEST_F(MetalAsyncReadback, ABufferArrivesWhenItsCommandBufferCompletedAndARangeOneBytePastItIsRefused)
{
    GfxBufferDesc bufferDesc;
    bufferDesc.size = 64;
    bufferDesc.target = 0x4;
    bufferDesc.id = 4711;
    GfxBuffer* buffer = device->CreateBuffer(bufferDesc);
    device->UpdateBuffer(buffer, nullptr, 0);
    std::vector<uint8_t> bytes(64);
    // The values run from 1 to 190, so none wraps or repeats. Byte 16 is 49, which makes a 0 at
    // the start of the destination a sign that nothing was copied yet.
    for (int i = 0; i < 64; ++i)
        bytes[i] = uint8_t(3 * i + 1);
    device->SetComputeBufferData(buffer, bytes.data(), 64, 0);
    GfxAsyncReadbackData* data = device->CreateAsyncReadbackData();
    EXPECT_EQ(data->status, kAsyncReadbackError);
    std::vector<uint8_t> destination(64, 0);
    AsyncReadbackDesc desc;
    desc.source = 4711;
    desc.destination = destination.data();
    // For a buffer, x is the offset in bytes and width the number of bytes, so 16 + 48 = 64 just
    // fits.
    desc.x = 16;
    desc.width = 49;
    desc.height = desc.depth = 1;
    device->RequestAsyncReadback(data, desc);
    EXPECT_EQ(data->status, kAsyncReadbackError) << "16 + 49 bytes leave the buffer";
    device->UpdateAsyncReadback(data, true);
    EXPECT_EQ(data->status, kAsyncReadbackError) << "a refused request returns at once";

    // Held before the request; otherwise the command buffer could complete before status 1 is
    // checked.
    HoldTimeline();
    desc.width = 48;
    device->RequestAsyncReadback(data, desc);
    ASSERT_EQ(data->status, 1);
    // False only polls. A wait could not end here, because the timeline is resumed further down on
    // this same thread.
    device->UpdateAsyncReadback(data, false);
    EXPECT_EQ(data->status, 1);
    EXPECT_EQ(destination[0], 0) << "nothing arrives before the command buffer ran";
    ResumeTimeline();
    // With true the update returns once the request is done, so the bytes can be compared right
    // after it.
    device->UpdateAsyncReadback(data, true);
    EXPECT_EQ(data->status, 0);
    EXPECT_EQ(memcmp(destination.data(), bytes.data() + 16, 48), 0);
    device->DeleteAsyncReadbackData(data);
    device->DeleteBuffer(buffer);
}

TEST_F(MetalAsyncReadback, TextureRegionsAreConvertedAndTheirMipAndSlicesBoundTheRegion)
{
    const TextureID flat = MakeTexture(MTLTextureType2D, 256, 3);
    GfxAsyncReadbackData* data = device->CreateAsyncReadbackData();
    // Mip 2 of 256 x 256 is 64 x 64: a 65-wide region is refused, the whole level arrives as RGBA.
    std::vector<uint8_t> destination(64 * 64 * 4 * 6, 0);
    device->RequestAsyncReadback(data, TextureDesc(flat, 1, 0, 0, 0, 65, 64, 1, 2, destination.data()));
    EXPECT_EQ(data->status, kAsyncReadbackError);
    device->RequestAsyncReadback(data, TextureDesc(flat, 1, 0, 0, 0, 64, 64, 1, 2, destination.data()));
    ASSERT_EQ(data->status, 1);
    device->UpdateAsyncReadback(data, true);
    EXPECT_EQ(data->status, 0);
    // Blue holds x and red the slice, so after conversion pixel (3, 5) reads 0, 5, 3, 255.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const uint8_t* p = &destination[(size_t(y) * 64 + x) * 4];
            ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, y, x, 255})) << x << ", " << y;
        }

    // A compressed format is refused.
    AsyncReadbackDesc compressed = TextureDesc(flat, 1, 0, 0, 0, 4, 4, 1, 0, destination.data());
    compressed.graphicsFormat = GetGraphicsFormat(TextureFormat(45), false);
    // Guards the numeric format above: if it were not a compressed one, the refusal below would
    // prove nothing.
    ASSERT_TRUE(IsGraphicsFormatCompressed(compressed.graphicsFormat));
    device->RequestAsyncReadback(data, compressed);
    EXPECT_EQ(data->status, 0) << "a refused request leaves the record as it was";

    // A cube's six faces, one image each.
    const TextureID cube = MakeTexture(MTLTextureTypeCube, 4);
    std::vector<uint8_t> faces(4 * 4 * 4 * 6, 0);
    device->RequestAsyncReadback(data, TextureDesc(cube, 3, 0, 0, 0, 4, 4, 7, 0, faces.data()));
    EXPECT_EQ(data->status, 0) << "seven faces are one too many";
    device->RequestAsyncReadback(data, TextureDesc(cube, 3, 0, 0, 0, 4, 4, 6, 0, faces.data()));
    ASSERT_EQ(data->status, 1);
    device->UpdateAsyncReadback(data, true);
    // A face takes 4 * 4 * 4 = 64 bytes. Pixel (2, 1) starts 24 bytes in, so face 5 is read at
    // byte 344, where red holds the slice number.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(faces[size_t(face) * 64 + (1 * 4 + 2) * 4 + 0], face) << face;
    device->DeleteAsyncReadbackData(data);
}

TEST_F(MetalAsyncReadback, ARecordDeletedInFlightWaitsForItsHandler)
{
    const TextureID flat = MakeTexture(MTLTextureType2D, 16);
    GfxAsyncReadbackData* data = device->CreateAsyncReadbackData();
    std::vector<uint8_t> destination(16 * 16 * 4, 0);
    HoldTimeline();
    device->RequestAsyncReadback(data, TextureDesc(flat, 1, 0, 0, 0, 16, 16, 1, 0, destination.data()));
    ASSERT_EQ(data->status, 1);
    std::atomic<bool> deleted{false};
    // Deletion gets its own thread because it blocks while the handler is outstanding; on this
    // thread it would never reach ResumeTimeline. The thread may start before or after the resume,
    // and the result has to be the same.
    std::thread deleter([&] {
        device->DeleteAsyncReadbackData(data);
        deleted.store(true);
    });
    ResumeTimeline();
    deleter.join();
    // The byte checked next is at (5 * 16 + 3) * 4 + 2 = 334, the blue of pixel (3, 5), which
    // holds x.
    EXPECT_TRUE(deleted.load());
    // The handler ran before the record went: the bytes are there.
    EXPECT_EQ(destination[(5 * 16 + 3) * 4 + 2], 3);
}
