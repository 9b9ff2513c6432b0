/*
 * Checks readback requests from validation through completion to reset, against a device that
 * finishes them on demand and one that refuses them. A request is never handed a device, so a
 * GfxDeviceScope is opened before the first Init. From there Init sets up the destination and a
 * device record, RequestBuffer validates and starts the read, CompleteRequests lets the double
 * finish it, and Update reports the outcome. The live list is static and outlasts a single test,
 * so requests must be reset or destroyed before their device goes.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/AsyncReadbackRequest.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/ReadbackGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// Readback requests: their checks and texts, their destination memory and live list, and their
// flow through a device that completes them (the readback double over the recording device) and
// through the devices that cannot read back.
namespace
{
// The id is the caller's choice because one test needs a buffer with id 0, which validation
// refuses. The caller gives the buffer back with DeleteBuffer on the same device.
GfxBuffer* MakeBuffer(RecordingGfxDevice& device, uint64_t size, uint32_t id)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = 4;
    desc.id = id;
    return device.CreateBuffer(desc);
}

// Comparing the whole captured text means an accepted case, whose expected text is empty, also
// proves that nothing was logged.
std::string Errors(const LogCapture& log)
{
    return log.Text();
}

TEST(AsyncReadbackRequest, ChecksRefuseWithTheirTexts)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    GfxBuffer* buffer = MakeBuffer(device, 40, 7);
    const AsyncReadbackBufferSource tenOfFour{buffer, 10, 4};
    GfxBuffer* withoutId = MakeBuffer(device, 40, 0);
    const AsyncReadbackBufferSource noId{withoutId, 10, 4};
    const AsyncReadbackBufferSource noBuffer{nullptr, 10, 4};
    struct BufferCase
    {
        const AsyncReadbackBufferSource* source;
        int32_t size, offset;
        uint64_t bytes;
        const char* text;
    };
    // The end of the range decides: 36 bytes at offset 4 end exactly at 40 and pass, 40 bytes at 4
    // end at 44 and are refused with 0. Negative arguments are printed as unsigned 32-bit values,
    // so a size of -8 shows as 4294967288.
    const BufferCase bufferCases[] = {
        {&tenOfFour, 40, 0, 40, ""},
        {&tenOfFour, 36, 4, 36, ""},
        {&tenOfFour, 40, 4, 0, "AsyncGPUReadback - Out of bounds arguments - src offset:4 dst size:40 src size:40\n"},
        {&tenOfFour, 0, 0, 0, "AsyncGPUReadback - Out of bounds arguments - src offset:0 dst size:0 src size:40\n"},
        // In 32 bits -1 + 8 wraps to 7 and would pass.
        {&tenOfFour, 8, -1, 0, "AsyncGPUReadback - Out of bounds arguments - src offset:4294967295 dst size:8 src size:40\n"},
        {&tenOfFour, -8, 4, 0, "AsyncGPUReadback - Out of bounds arguments - src offset:4 dst size:4294967288 src size:40\n"},
        {&tenOfFour, INT32_MAX, INT32_MAX, 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:2147483647 dst size:2147483647 src size:40\n"},
        {nullptr, 4, 0, 0, "AsyncGPUReadback - ComputeBuffer is NULL\n"},
        {&noBuffer, 4, 0, 0, "AsyncGPUReadback - ComputeBufferID is invalid\n"},
        {&noId, 4, 0, 0, "AsyncGPUReadback - ComputeBufferID is invalid\n"},
    };
    for (const BufferCase& c : bufferCases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.offset);
        LogCapture log;
        EXPECT_EQ(AsyncReadbackRequest::ValidateBuffer(c.source, c.size, c.offset), c.bytes);
        EXPECT_EQ(Errors(log), c.text);
    }
    device.DeleteBuffer(buffer);
    device.DeleteBuffer(withoutId);

    AsyncReadbackTextureSource square;  // 256 x 256 RGBA32 with 9 mips
    square.textureID = 11, square.width = square.height = 256, square.mipCount = 9, square.textureFormat = 4;
    AsyncReadbackTextureSource volume = square;  // 3D, depth 8
    volume.dimension = 3, volume.depth = 8;
    AsyncReadbackTextureSource layers = square;  // 2D array of 8 layers
    layers.dimension = 5, layers.depth = 8;
    AsyncReadbackTextureSource compressed = square;
    compressed.textureFormat = 10;
    AsyncReadbackTextureSource noTexture = square;
    noTexture.textureID = 0;
    struct TextureCase
    {
        const AsyncReadbackTextureSource* source;
        int32_t mip, x, width, y, height, z, depth;
        uint64_t bytes;
        const char* text;
    };
    // Bounds are those of the chosen mip: 256 >> 2 gives 64 at mip 2, and mip 8 is the last, a
    // single 4-byte texel. A volume's depth halves as well, so at mip 1 it has 4 slices and 3 from
    // slice 1 fit while 4 do not; an array keeps its 8 layers.
    const TextureCase textureCases[] = {
        {&square, 2, 0, 64, 0, 64, 0, 1, 64 * 64 * 4, ""},
        {&square, 2, 0, 65, 0, 1, 0, 1, 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(0,0,0) dst dim:(65,1,1) src dim:(64,64,1)\n"},
        {&square, 2, -1, 2, 0, 1, 0, 1, 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(4294967295,0,0) dst dim:(2,1,1) src dim:(64,64,1)\n"},
        {&square, 0, 0, 1, 0, -1, 0, 1, 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(0,0,0) dst dim:(1,4294967295,1) src dim:(256,256,1)\n"},
        {&square, 8, 0, 1, 0, 1, 0, 1, 4, ""},
        {&volume, 1, 0, 2, 0, 2, 1, 3, 2 * 2 * 4 * 3, ""},
        {&volume, 1, 0, 2, 0, 2, 1, 4, 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(0,0,1) dst dim:(2,2,4) src dim:(128,128,4)\n"},
        {&layers, 1, 0, 2, 0, 2, 0, 8, 2 * 2 * 4 * 8, ""},
        {&square, 9, 0, 1, 0, 1, 0, 1, 0, "AsyncGPUReadback - Invalid mipIndex: 9\n"},
        {&square, 0, 0, 0, 0, 1, 0, 1, 0, "AsyncGPUReadback - width, height and depth cannot be 0\n"},
        {&compressed, 0, 0, 4, 0, 4, 0, 1, 0, "AsyncGPUReadback - Compressed texture format is not supported\n"},
        {&noTexture, 0, 0, 4, 0, 4, 0, 1, 0, "AsyncGPUReadback - TextureID is invalid\n"},
        {nullptr, 0, 0, 4, 0, 4, 0, 1, 0, "AsyncGPUReadback - Texture is NULL\n"},
    };
    for (const TextureCase& c : textureCases)
    {
        SCOPED_TRACE(testing::Message() << "mip " << c.mip << " x " << c.x << " w " << c.width << " z " << c.z << " d " << c.depth);
        LogCapture log;
        EXPECT_EQ(AsyncReadbackRequest::ValidateTexture(c.source, c.mip, c.x, c.width, c.y, c.height, c.z, c.depth, 4), c.bytes);
        EXPECT_EQ(Errors(log), c.text);
    }
}

TEST(AsyncReadbackRequest, DestinationIsInlineUpTo64BytesAndRequestsStayListedUntilReset)
{
    ReadbackGfxDevice device;
    GfxDeviceScope scope(device);
    {
        // The inner block is there for the destructors: small is never reset by hand and large is
        // initialised again, yet after the block the list is empty and the device holds no
        // records.
        AsyncReadbackRequest small, large;
        small.Init(64, true);
        large.Init(65, true);
        EXPECT_TRUE(small.UsesInlineStorage());
        EXPECT_FALSE(large.UsesInlineStorage());
        EXPECT_NE(large.GetDestination(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(large.GetDestination()) % 16, 0u);
        EXPECT_EQ(large.GetDestinationLabel().identifier, kMemTempBackgroundJobAlloc.identifier);
        EXPECT_EQ(large.GetCapacity(), 65u);
        // An inline destination still takes a device record, so both requests count.
        EXPECT_EQ(device.GetLiveReadbackData(), 2);
        // Newest first; a reset unlinks and gives the device record back.
        ASSERT_EQ(AsyncReadbackRequest::GetFirstLive(), &large);
        EXPECT_EQ(large.GetNextLive(), &small);
        large.Reset();
        EXPECT_EQ(AsyncReadbackRequest::GetFirstLive(), &small);
        EXPECT_EQ(device.GetLiveReadbackData(), 1);
        EXPECT_EQ(large.GetDestination(), nullptr);
        // Reset leaves the object reusable: a second Init allocates afresh and puts it back at the
        // head of the list.
        large.Init(200, false);
        EXPECT_EQ(large.GetDestinationLabel().identifier, kMemDefault.identifier);
        EXPECT_EQ(AsyncReadbackRequest::GetFirstLive(), &large);
    }
    EXPECT_EQ(AsyncReadbackRequest::GetFirstLive(), nullptr);
    EXPECT_EQ(device.GetLiveReadbackData(), 0);
}

TEST(AsyncReadbackRequest, ABufferIsReadWhenTheDeviceCompletesAndAResetWaitsForOneInFlight)
{
    ReadbackGfxDevice device;
    GfxDeviceScope scope(device);
    GfxBuffer* buffer = MakeBuffer(device, 40, 9);
    std::vector<uint8_t> bytes(40);
    // Tripling the index keeps the bytes distinct (the largest is 3 * 39 = 117), so a copy from
    // the wrong offset shows; from offset 8 the expected bytes run from 24 to 57.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(3 * i);
    device.UpdateBuffer(buffer, bytes.data(), 0);
    const AsyncReadbackBufferSource source{buffer, 10, 4};

    AsyncReadbackRequest request;
    request.Init(16, true);
    {
        LogCapture log;
        // The range is valid for the 40-byte source, so only the 16-byte destination can refuse
        // it.
        EXPECT_EQ(request.RequestBuffer(&source, 40, 0), kAsyncReadbackError);
        EXPECT_EQ(Errors(log), "AsyncGPUReadback - Not enough space in the destination buffer: 40/16\n");
    }
    EXPECT_EQ(device.CountCalls("RequestAsyncReadback"), 0);

    EXPECT_EQ(request.RequestBuffer(&source, 12, 8), 1);
    EXPECT_EQ(request.GetLayerSize(), 12u);
    EXPECT_EQ(request.GetDesc().source, 9u);
    EXPECT_EQ(request.GetDesc().height, 1);
    // Update returns 1 while the read is pending, 0 once it has succeeded and kAsyncReadbackError
    // after a failure; the destination is read only after the 0.
    EXPECT_EQ(request.Update(false), 1) << "still in flight";
    device.CompleteRequests(true);
    EXPECT_EQ(request.Update(false), 0);
    const uint8_t* read = static_cast<const uint8_t*>(request.GetDestination());
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(read[i], uint8_t(3 * (8 + i))) << i;

    // A refused request on the same record reads as failed, not as the earlier one's success.
    {
        LogCapture log;
        EXPECT_EQ(request.RequestBuffer(&source, 8, 36), kAsyncReadbackError);
        EXPECT_EQ(request.GetStatus(), kAsyncReadbackError);
    }

    // A request still in flight when it is reset is waited for first.
    device.CompleteRequests(false);
    EXPECT_EQ(request.RequestBuffer(&source, 4, 36), 1);
    // Clearing the record leaves only Reset's own calls in the text. Their order matters: the wait
    // has to precede the deletion, or the device record would go while the read is still in
    // flight.
    device.ClearCalls();
    request.Reset();
    EXPECT_EQ(device.CallsText(), "UpdateAsyncReadback(wait)\nDeleteAsyncReadbackData()\n");

    // Without device data the request was disposed of.
    LogCapture log;
    // The range itself is valid, so the refusal comes from the device data that Reset gave back.
    EXPECT_EQ(request.RequestBuffer(&source, 4, 0), kAsyncReadbackError);
    EXPECT_EQ(Errors(log), "AsyncGPUReadback - Buffer has been disposed\n");
    EXPECT_EQ(request.Update(false), kAsyncReadbackError);
    device.DeleteBuffer(buffer);
}

TEST(AsyncReadbackRequest, DevicesWithoutReadbackRefuseEveryRequest)
{
    NullGfxDevice device;
    GfxDeviceScope scope(device);
    GfxBuffer* buffer = device.CreateBuffer(GfxBufferDesc{40, 4, 0, 0, 4, 3});
    const AsyncReadbackBufferSource source{buffer, 10, 4};
    AsyncReadbackRequest request;
    request.Init(40, true);
    // Device data exists even here, which separates this refusal from the one for a disposed
    // request.
    ASSERT_TRUE(request.HasDeviceData());
    // A request that never started reports the same status as a failed one, so the status alone
    // cannot tell them apart.
    EXPECT_EQ(request.GetStatus(), kAsyncReadbackError) << "not started";
    LogCapture log;
    EXPECT_EQ(request.RequestBuffer(&source, 40, 0), kAsyncReadbackError);
    EXPECT_EQ(request.Update(false), kAsyncReadbackError);
    // The text holds one line although both calls failed, so polling a refused request does not
    // repeat the message.
    EXPECT_EQ(Errors(log), "This GfxDevice does not support asynchronous readback\n");
    request.Reset();
    device.DeleteBuffer(buffer);
}
}
