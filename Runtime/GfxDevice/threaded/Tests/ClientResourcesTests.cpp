#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/Tests/ReadbackGfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/ClientComputeHandles.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
GfxBuffer* MakeVertexBuffer(GfxDevice& device, uint64_t size)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = 1;
    desc.stride = 16;
    return device.CreateBuffer(desc);
}

// The client in a mode over a recording device of its own.
struct ClientOverRecording
{
    explicit ClientOverRecording(bool threaded) : real(ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)()), client(real, threaded) {}
    // The real device's view once the worker has run everything sent (read between brackets).
    template<class Check>
    void AfterReplay(Check check)
    {
        client.AcquireThreadOwnership();
        check(*real);
        client.ReleaseThreadOwnership();
    }
    uint32_t Written() { return client.IsThreaded() ? client.GetCommandWriter().GetStream().GetWriteTotal() : 0; }

    GraphicsCapsScope caps;
    RecordingGfxDevice* real;
    GfxDeviceClient client;
};
}

// A buffer written through BeginBufferWrite and EndBufferWrite, or updated whole or in ranges,
// holds the same bytes on the real device in both modes; threaded, the write goes through staging
// that its end copies into the stream and frees, and offset 0 with size 0 stages the whole buffer.
TEST(ClientResources, BufferWritesAndUpdatesReachTheRealBufferInBothModes)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        ClientOverRecording fixture(threaded);
        GfxDeviceClient& client = fixture.client;
        GfxBuffer* whole = MakeVertexBuffer(client, 64);
        GfxBuffer* part = MakeVertexBuffer(client, 64);
        GfxBuffer* updated = MakeVertexBuffer(client, 32);
        uint8_t* memory = static_cast<uint8_t*>(client.BeginBufferWrite(whole, 0, 0));
        ASSERT_NE(memory, nullptr);
        for (int i = 0; i < 64; ++i)
            memory[i] = uint8_t(i + 1);
        EXPECT_EQ(client.GetOpenBufferWriteCount(), threaded ? 1u : 0u);
        client.EndBufferWrite(whole, 64);
        EXPECT_EQ(client.GetOpenBufferWriteCount(), 0u);
        uint8_t* middle = static_cast<uint8_t*>(client.BeginBufferWrite(part, 16, 32));
        ASSERT_NE(middle, nullptr);
        memset(middle, 0xAB, 32);
        client.EndBufferWrite(part, 8);
        uint8_t bytes[32];
        for (int i = 0; i < 32; ++i)
            bytes[i] = uint8_t(200 - i);
        client.UpdateBuffer(updated, bytes, 0);
        // The caller's memory may change at once: the update travelled with its own copy.
        bytes[0] = 7;
        memset(bytes + 16, 0, 8);
        const GfxBufferRange range{16, 8};
        client.UpdateBufferRanges(updated, bytes, &range, 1);
        fixture.AfterReplay([&](RecordingGfxDevice& real) {
            const std::vector<uint8_t>& a = real.GetBuffer(whole)->bytes;
            ASSERT_GE(a.size(), 64u);
            EXPECT_EQ(a[0], 1);
            EXPECT_EQ(a[63], 64);
            const std::vector<uint8_t>& b = real.GetBuffer(part)->bytes;
            ASSERT_GE(b.size(), 24u);
            EXPECT_EQ(b[16], 0xAB);
            EXPECT_EQ(b[23], 0xAB);
            const std::vector<uint8_t>& c = real.GetBuffer(updated)->bytes;
            ASSERT_GE(c.size(), 32u);
            EXPECT_EQ(c[0], 200);
            EXPECT_EQ(c[16], 0);
            EXPECT_EQ(c[24], 200 - 24);
            EXPECT_EQ(real.CountCalls("UpdateBufferRanges"), 1);
        });
        client.DeleteBuffer(whole);
        client.DeleteBuffer(part);
        client.DeleteBuffer(updated);
        fixture.AfterReplay([&](RecordingGfxDevice& real) { EXPECT_EQ(real.CountCalls("DeleteBuffer"), 3); });
    }
}

// The writes a staging cannot serve: an end of 0 bytes sends nothing, an end of more bytes than
// were staged is refused and sends nothing, a range outside the buffer gets no memory, and a
// buffer deleted in the middle of a write takes its staging with it; the staging goes every time.
TEST(ClientResources, StagedWritesRefuseWhatTheirStagingDoesNotHoldAndAlwaysFreeIt)
{
    ClientOverRecording fixture(true);
    GfxDeviceClient& client = fixture.client;
    GfxBuffer* buffer = MakeVertexBuffer(client, 64);
    {
        const uint32_t before = fixture.Written();
        ASSERT_NE(client.BeginBufferWrite(buffer, 0, 16), nullptr);
        client.EndBufferWrite(buffer, 0);
        EXPECT_EQ(fixture.Written(), before);
        EXPECT_EQ(client.GetOpenBufferWriteCount(), 0u);
    }
    {
        LogCapture log;
        const uint32_t before = fixture.Written();
        ASSERT_NE(client.BeginBufferWrite(buffer, 8, 16), nullptr);
        client.EndBufferWrite(buffer, 17);
        EXPECT_EQ(fixture.Written(), before);
        EXPECT_EQ(client.GetOpenBufferWriteCount(), 0u);
        EXPECT_EQ(log.Text(), "EndBufferWrite: 17 bytes written into a write of 16 bytes; nothing is uploaded\n");
    }
    {
        LogCapture log;
        EXPECT_EQ(client.BeginBufferWrite(buffer, 60, 8), nullptr);
        EXPECT_EQ(client.BeginBufferWrite(buffer, 65, 0), nullptr);
        EXPECT_EQ(log.CountLines("Illegal offset/size in BeginBufferWrite()"), 2);
        EXPECT_EQ(client.GetOpenBufferWriteCount(), 0u);
    }
    ASSERT_NE(client.BeginBufferWrite(buffer, 0, 0), nullptr);
    EXPECT_EQ(client.GetOpenBufferWriteCount(), 1u);
    client.DeleteBuffer(buffer);
    EXPECT_EQ(client.GetOpenBufferWriteCount(), 0u);
    fixture.AfterReplay([&](RecordingGfxDevice& real) {
        EXPECT_EQ(real.CountCalls("EndBufferWrite"), 0);
        EXPECT_EQ(real.CountCalls("DeleteBuffer"), 1);
    });
}

// More than 16 compute constant buffers in one call are refused with an error in both modes (the
// caller's ids come back 0); up to 16 reach the real device.
// Compute programs and constant buffers are the client's handles: a program's address holds the
// real program (made at once, or by the worker, which the caller never waits for), a buffer's id
// names a handle that holds the real buffer. The real device sees its own objects in every call,
// the same calls in both modes as directly, and every destroy clears the caller's handles.
TEST(ClientResources, ComputeHandlesStandForTheRealObjectsInBothModes)
{
    const std::string code = "kernel";
    ComputeKernelResources declared;
    declared.threadGroupSize[0] = 8;
    ComputeKernelConstantBuffer block;
    block.size = 16;
    declared.constantBuffers.push_back(block);
    auto calls = [&](GfxDevice& device, ComputeKernelResources& resolved, int* ids) {
        ComputeProgram* program = device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(code.data()), code.size());
        device.ResolveComputeProgramResources(program, resolved, false);
        const uint32_t sizes[2] = {16, 32};
        device.CreateComputeConstantBuffers(2, sizes, ids);
        const uint8_t values[48] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
        const uint32_t offsets[2] = {0, 16};
        const int bindings[2] = {0, 1};
        device.UpdateComputeConstantBuffers(2, ids, 3, values, sizes, offsets, bindings);
        device.DispatchComputeProgram(program, 4, 2, 1);
        device.DestroyComputeProgram(program);
        EXPECT_EQ(program, nullptr);
        device.DestroyComputeConstantBuffers(2, ids);
    };
    std::string direct;
    std::vector<int> directUploads;
    {
        GraphicsCapsScope caps;
        RecordingGfxDevice device;
        device.AddComputeKernelSource(code, declared);
        GfxDeviceScope scope(device);
        ComputeKernelResources resolved;
        int ids[2] = {-1, -1};
        calls(device, resolved, ids);
        direct = device.CallsText();
        for (const auto& upload : device.GetComputeConstantUploads())
            directUploads.push_back(upload.id);
    }
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        ClientOverRecording fixture(threaded);
        fixture.real->AddComputeKernelSource(code, declared);
        GfxDeviceClient& client = fixture.client;
        ComputeKernelResources resolved;
        int ids[2] = {-1, -1};
        calls(client, resolved, ids);
        // The waited resolve answered through the handle's program.
        EXPECT_EQ(resolved.threadGroupSize[0], 8u);
        EXPECT_EQ(resolved.constantBuffers.size(), 1u);
        EXPECT_EQ(ids[0], 0);
        EXPECT_EQ(ids[1], 0);
        // A handle is no real program: the client's program handle holds it.
        ComputeProgram* program = client.CreateComputeProgram(reinterpret_cast<const uint8_t*>(code.data()), code.size());
        ASSERT_NE(program, nullptr);
        client.FinishRendering();
        EXPECT_NE(reinterpret_cast<ClientComputeProgram*>(program)->real, nullptr);
        EXPECT_NE(reinterpret_cast<ClientComputeProgram*>(program)->real, program);
        client.DestroyComputeProgram(program);
        client.FinishRendering();
        fixture.AfterReplay([&](RecordingGfxDevice& real) {
            std::string calls = real.CallsText();
            // The calls of the second program and the finishes come after the direct sequence.
            EXPECT_EQ(calls.compare(0, direct.size(), direct), 0) << calls;
            std::vector<int> uploads;
            for (const auto& upload : real.GetComputeConstantUploads())
                uploads.push_back(upload.id);
            EXPECT_EQ(uploads, directUploads);
        });
    }
    // A program the device refuses is none without a worker, as directly.
    ClientOverRecording fixture(false);
    EXPECT_EQ(fixture.client.CreateComputeProgram(reinterpret_cast<const uint8_t*>("unknown"), 7), nullptr);
}

TEST(ClientResources, ComputeConstantBuffersAboveSixteenACallAreRefusedInBothModes)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        ClientOverRecording fixture(threaded);
        GfxDeviceClient& client = fixture.client;
        uint32_t sizes[17];
        int ids[17];
        for (int i = 0; i < 17; ++i)
        {
            sizes[i] = 64;
            ids[i] = -1;
        }
        LogCapture log;
        client.CreateComputeConstantBuffers(17, sizes, ids);
        for (int id : ids)
            EXPECT_EQ(id, 0);
        client.DestroyComputeConstantBuffers(17, ids);
        client.UpdateComputeConstantBuffers(17, ids, 1, sizes, sizes, sizes, ids);
        EXPECT_EQ(log.CountLines("compute constant buffers in one call; at most 16 are handled"), 3);
        EXPECT_EQ(log.CountLines("CreateComputeConstantBuffers: 17 compute constant buffers"), 1);
        client.CreateComputeConstantBuffers(16, sizes, ids);
        client.DestroyComputeConstantBuffers(16, ids);
        fixture.AfterReplay([&](RecordingGfxDevice& real) {
            EXPECT_EQ(real.CountCalls("CreateComputeConstantBuffers"), 1);
            EXPECT_EQ(real.CountCalls("DestroyComputeConstantBuffers"), 1);
            EXPECT_EQ(real.CountCalls("UpdateComputeConstantBuffers"), 0);
        });
    }
}

namespace
{
struct TempBlockFill
{
    uint8_t* block;
    int size;
};

void FillTempBlock(void* data)
{
    TempBlockFill& fill = *static_cast<TempBlockFill*>(data);
    for (int i = 0; i < fill.size; ++i)
        fill.block[i] = uint8_t(40 + i);
}
}

// Temporary constant-buffer blocks, one filled by a job behind a fence and one by the caller,
// reach their buffers with their bytes in both modes; threaded, the worker uploads and frees
// them (an unfreed block would show as a leak under the sanitizers).
TEST(ClientResources, TemporaryConstantBufferBlocksReachTheirBuffersAndAreFreedInBothModes)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        ClientOverRecording fixture(threaded);
        GfxDeviceClient& client = fixture.client;
        const int sizes[2] = {24, 8};
        const int ids[2] = {31, 32};
        void* blocks[2] = {};
        client.AllocateTempConstantBufferMemory(blocks, sizes, 2);
        ASSERT_NE(blocks[0], nullptr);
        ASSERT_NE(blocks[1], nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % 16, 0u);
        memset(blocks[1], 7, 8);
        TempBlockFill fill{static_cast<uint8_t*>(blocks[0]), 24};
        JobFence fence;
        ScheduleJob(fence, &FillTempBlock, &fill);
        client.UpdateAndFreeTempConstantBuffers(&fence, blocks, ids, sizes, 2);
        // The fill has ended by the time the call returns: its record may go.
        fill.block = nullptr;
        // Without blocks: nothing reaches the device.
        client.UpdateAndFreeTempConstantBuffers(nullptr, nullptr, nullptr, nullptr, 0);
        fixture.AfterReplay([&](RecordingGfxDevice& real) {
            const auto& uploads = real.GetConstantBufferUploads();
            ASSERT_EQ(uploads.size(), 2u);
            EXPECT_EQ(uploads[0].id, 31);
            ASSERT_EQ(uploads[0].bytes.size(), 24u);
            EXPECT_EQ(uploads[0].bytes[0], 40);
            EXPECT_EQ(uploads[0].bytes[23], 63);
            EXPECT_EQ(uploads[1].id, 32);
            EXPECT_EQ(uploads[1].bytes, std::vector<uint8_t>(8, 7));
        });
    }
}

namespace
{
struct ReadbackResults
{
    int32_t afterRequest = 0;
    int32_t afterPoll = 0;
    int32_t afterWait = 0;
    int32_t failed = 0;
    uint8_t bytes[8] = {};
};

// A buffer read back through one record (requested, polled while the device holds it back, then
// waited for), and a request for nothing through a second record, which fails.
void MakeReadbackCalls(GfxDevice& device, ReadbackResults& results)
{
    GfxBufferDesc desc;
    desc.size = 16;
    desc.target = 0x10;
    desc.stride = 4;
    desc.id = 77;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = uint8_t(100 + i);
    device.UpdateBuffer(buffer, bytes, 0);
    GfxAsyncReadbackData* data = device.CreateAsyncReadbackData();
    GfxAsyncReadbackData* other = device.CreateAsyncReadbackData();
    AsyncReadbackDesc request;
    request.source = 77;
    request.destination = results.bytes;
    request.x = 4;
    request.width = 8;
    request.height = request.depth = 1;
    device.RequestAsyncReadback(data, request);
    results.afterRequest = data->status;
    device.UpdateAsyncReadback(data, false);
    results.afterPoll = data->status;
    device.UpdateAsyncReadback(data, true);
    results.afterWait = data->status;
    AsyncReadbackDesc nothing = request;
    nothing.source = 5;
    device.RequestAsyncReadback(other, nothing);
    device.UpdateAsyncReadback(other, true);
    results.failed = other->status;
    device.DeleteAsyncReadbackData(data);
    device.DeleteAsyncReadbackData(other);
    device.DeleteBuffer(buffer);
}
}

namespace
{
// The calls without the update of the refused request: a worker that has answered the request
// before the update leaves nothing to ask, and the client then sends nothing.
std::string WithoutRefusedUpdate(std::string calls)
{
    const size_t refused = calls.find("RequestAsyncReadback(5,");
    const size_t update = refused != std::string::npos ? calls.find("UpdateAsyncReadback(wait)\n", refused) : std::string::npos;
    if (update != std::string::npos)
        calls.erase(update, strlen("UpdateAsyncReadback(wait)\n"));
    return calls;
}
}

// Asynchronous readbacks give the engine the client's own records while a worker runs: the
// request is pending at once, a poll the device cannot answer leaves it pending, a wait brings
// the bytes and the real record's status, a request the device refuses fails; the real device
// sees the calls a direct run makes and keeps no record after the deletions.
TEST(ClientResources, AsyncReadbacksAnswerThroughTheClientsRecordsInEveryMode)
{
    GraphicsCapsScope caps;
    ReadbackResults direct;
    std::string directCalls;
    {
        ReadbackGfxDevice device;
        GfxDeviceScope scope(device);
        MakeReadbackCalls(device, direct);
        directCalls = device.CallsText();
    }
    EXPECT_EQ(direct.afterRequest, 1);
    EXPECT_EQ(direct.afterPoll, 1);
    EXPECT_EQ(direct.afterWait, 0);
    EXPECT_EQ(direct.failed, kAsyncReadbackError);
    EXPECT_EQ(direct.bytes[0], 104);
    EXPECT_EQ(direct.bytes[7], 111);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        ReadbackGfxDevice* real = ZELKO_NEW(ReadbackGfxDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        ReadbackResults results;
        MakeReadbackCalls(client, results);
        client.FinishRendering();
        EXPECT_EQ(results.afterRequest, direct.afterRequest);
        EXPECT_EQ(results.afterPoll, direct.afterPoll);
        EXPECT_EQ(results.afterWait, direct.afterWait);
        EXPECT_EQ(results.failed, direct.failed);
        EXPECT_EQ(memcmp(results.bytes, direct.bytes, sizeof(results.bytes)), 0);
        client.AcquireThreadOwnership();
        EXPECT_EQ(WithoutRefusedUpdate(real->CallsText()), WithoutRefusedUpdate(directCalls) + "FinishRendering()\n");
        EXPECT_EQ(real->GetLiveReadbackData(), 0);
        client.ReleaseThreadOwnership();
    }
}

namespace
{
// A job's input, alive until the job is completed, as the engine's callers keep theirs.
struct FillJobData : GeometryJobData
{
    uint8_t value = 0;
};

void FillVertices(void* userData)
{
    FillJobData& job = *static_cast<FillJobData*>(userData);
    if (job.vertexData != nullptr)
        memset(job.vertexData, job.value, job.vertexSize);
}
}

// Geometry jobs write into the real buffers in every mode; threaded, their records travel as one
// command (the caller's array is reused at once) and a completion is a command;
// completing a job that is not scheduled any more sends nothing.
TEST(ClientResources, GeometryJobsFillTheRealBuffersAndTravelAsCommands)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        ClientOverRecording fixture(threaded);
        GfxDeviceClient& client = fixture.client;
        GfxBuffer* first = MakeVertexBuffer(client, 32);
        GfxBuffer* second = MakeVertexBuffer(client, 48);
        FillJobData jobs[2];
        jobs[0].value = 0x11;
        jobs[1].value = 0x22;
        GeometryJobInstruction instructions[2];
        GfxBuffer* buffers[2] = {first, second};
        for (int i = 0; i < 2; ++i)
        {
            instructions[i].jobIndex = uint32_t(7 + i);
            instructions[i].data = &jobs[i];
            instructions[i].vertexBuffer = buffers[i];
            instructions[i].vertexSize = uint32_t(buffers[i]->desc.size);
        }
        client.ScheduleGeometryJobs(&FillVertices, instructions, 2);
        // The caller's records are its own again.
        memset(static_cast<void*>(instructions), 0, sizeof(instructions));
        client.CompleteGeometryJob(7);
        client.CompleteAllGeometryJobs();
        const uint32_t written = fixture.Written();
        client.CompleteGeometryJob(8);
        EXPECT_EQ(fixture.Written(), written) << "a job no longer scheduled sends nothing";
        client.FinishRendering();
        fixture.AfterReplay([&](RecordingGfxDevice& real) {
            const std::vector<uint8_t>& a = real.GetBuffer(first)->bytes;
            const std::vector<uint8_t>& b = real.GetBuffer(second)->bytes;
            ASSERT_GE(a.size(), 32u);
            ASSERT_GE(b.size(), 48u);
            EXPECT_EQ(a[0], 0x11);
            EXPECT_EQ(a[31], 0x11);
            EXPECT_EQ(b[47], 0x22);
            EXPECT_FALSE(real.GetGeometryJobTable().IsJobInUse(7));
            EXPECT_FALSE(real.GetGeometryJobTable().IsJobInUse(8));
        });
        client.DeleteBuffer(first);
        client.DeleteBuffer(second);
    }
}
