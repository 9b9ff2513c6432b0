#include <gtest/gtest.h>
#include <pthread.h>
#include <chrono>
#include <thread>
#include <cstring>
#include <functional>
#include <string>
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/ClientRenderSurfaces.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/FrameTimingRecord.h"

namespace
{
// A worker over a recording device of its own, reading a growable stream that a test fills.
class WorkerFixture
{
public:
    WorkerFixture() : m_Stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread), m_Writer(m_Stream), m_Worker(&m_Stream)
    {
        m_Device = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
        m_Worker.SetRealDevice(m_Device);
    }
    // Ends the stream and replays it.
    void Replay()
    {
        m_Writer.WriteCommand(kGfxCmd_EndDisplayList);
        m_Writer.Publish();
        m_Worker.RunCommands(m_Stream);
    }

    ThreadedStreamBuffer m_Stream;
    GfxCommandWriter m_Writer;
    GfxDeviceWorker m_Worker;
    RecordingGfxDevice* m_Device = nullptr;
};

// A worker on its own thread over a ring the test writes, with a device of the test's kind (the
// worker destroys it).
template<class Device>
struct WorkerThreadFixture
{
    WorkerThreadFixture()
    {
        worker.SetRealDevice(device);
        worker.StartThread();
    }
    // Writes a command the worker answers on its completion semaphore and waits for the answer.
    void RunAndWait(GfxCommand id)
    {
        writer.WriteCommand(id);
        writer.Publish();
        worker.GetCompletionSemaphore().WaitForSignal();
    }

    ThreadedStreamBuffer ring{ThreadedStreamBuffer::kModeThreaded, 0x10000, kMemGfxThread};
    GfxCommandWriter writer{ring};
    Device* device = ZELKO_NEW(Device, kMemGfxDevice)();
    GfxDeviceWorker worker{&ring};
};

class FenceStartWorker : public GfxDeviceWorker
{
public:
    FenceStartWorker(ThreadedStreamBuffer* stream, uint32_t fence) : GfxDeviceWorker(stream) { SetCompletedCpuFence(fence); }
};

// A recording device that notes, beside its calls, which thread held it and the name of the
// thread that began a frame.
class OwnershipNotingDevice : public RecordingGfxDevice
{
public:
    void AcquireThreadOwnership() override { Record("AcquireThreadOwnership", std::string(IsMainThreadHere() ? "main" : "worker")); }
    void ReleaseThreadOwnership() override { Record("ReleaseThreadOwnership", std::string(IsMainThreadHere() ? "main" : "worker")); }
    void BeginFrame() override
    {
        RecordingGfxDevice::BeginFrame();
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        m_FrameThreadName = name;
    }
    std::string m_FrameThreadName;
    pthread_t m_MainThread = pthread_self();

private:
    bool IsMainThreadHere() const { return pthread_equal(pthread_self(), m_MainThread) != 0; }
};

void WriteRect(GfxCommandWriter& writer, int x, int y, int width, int height)
{
    writer.Write(GfxDisplayRect{x, y, width, height});
}

void WriteMatrix(GfxCommandWriter& writer, const Matrix4x4f& matrix)
{
    writer.Write(matrix);
}

TextureBinding Binding(int index, TextureID texture)
{
    TextureBinding binding;
    binding.textureIndex = index;
    binding.samplerIndex = index + 1;
    binding.multisampled = 0;
    binding.textureID = texture;
    return binding;
}

Matrix4x4f SampleMatrix(float offset)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = offset + float(i);
    return m;
}
}

// Each built command, written with its payload and replayed by the worker, leaves the calls and
// the device record that the same operation made directly leaves.
TEST(GfxDeviceWorker, ReplayedCommandsLeaveWhatTheDirectCallsLeave)
{
    GraphicsCapsScope caps;
    struct Case
    {
        const char* name;
        std::function<void(GfxCommandWriter&)> write;
        std::function<void(GfxDevice&)> call;
    };
    const Case cases[] = {
        {"InvalidateState", [](GfxCommandWriter& w) { w.WriteCommand(kGfxCmd_InvalidateState); }, [](GfxDevice& d) { d.InvalidateState(); }},
        {"SetMaxBufferedFrames",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetMaxBufferedFrames);
             w.Write<int32_t>(3);
         },
         [](GfxDevice& d) { d.SetMaxBufferedFrames(3); }},
        {"Clear",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_Clear);
             w.Write<uint32_t>(kGfxClearColor);
             const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
             w.Write(ColorRGBAf(color[0], color[1], color[2], color[3]));
             w.Write<float>(0.5f);
             w.Write<int32_t>(7);
         },
         [](GfxDevice& d) { d.Clear(kGfxClearColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 0.5f, 7); }},
        {"SetUserBackfaceMode",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetUserBackfaceMode);
             w.WriteBool(true);
         },
         [](GfxDevice& d) { d.SetUserBackfaceMode(true); }},
        {"SetForceCullMode",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetForceCullMode);
             w.Write<int32_t>(2);
         },
         [](GfxDevice& d) { d.SetForceCullMode(2); }},
        {"SetInvertProjectionMatrix",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
             w.Write<uint32_t>(1);
         },
         [](GfxDevice& d) { d.SetInvertProjectionMatrix(true); }},
        {"SetSRGBWrite",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetSRGBWrite);
             w.WriteBool(true);
         },
         [](GfxDevice& d) { d.SetSRGBWrite(true); }},
        {"matrices",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetWorldMatrix);
             WriteMatrix(w, SampleMatrix(1.0f));
             w.WriteCommand(kGfxCmd_SetViewMatrix);
             WriteMatrix(w, SampleMatrix(20.0f));
             w.WriteCommand(kGfxCmd_SetProjectionMatrix);
             WriteMatrix(w, SampleMatrix(40.0f));
             w.WriteCommand(kGfxCmd_UpdateViewProjectionMatrix);
         },
         [](GfxDevice& d) {
             d.SetWorldMatrix(SampleMatrix(1.0f));
             d.SetViewMatrix(SampleMatrix(20.0f));
             d.SetProjectionMatrix(SampleMatrix(40.0f));
             d.UpdateViewProjectionMatrix();
         }},
        {"viewport and scissor",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetViewport);
             WriteRect(w, 1, 2, 300, 200);
             w.WriteCommand(kGfxCmd_SetScissorRect);
             WriteRect(w, 4, 5, 60, 70);
             w.WriteCommand(kGfxCmd_DisableScissor);
         },
         [](GfxDevice& d) {
             d.SetViewport(GfxDisplayRect{1, 2, 300, 200});
             d.SetScissorRect(GfxDisplayRect{4, 5, 60, 70});
             d.DisableScissor();
         }},
        {"stereo",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetStereoMatrix);
             w.Write<int32_t>(1);
             w.Write<int32_t>(kStereoMatrixKind4);
             WriteMatrix(w, SampleMatrix(5.0f));
             w.WriteCommand(kGfxCmd_UpdateStereoViewProjection);
             w.Write<int32_t>(1);
             w.WriteCommand(kGfxCmd_SetStereoEyeMask);
             w.Write<int32_t>(2);
             w.WriteCommand(kGfxCmd_SaveStereoConstants);
             w.WriteCommand(kGfxCmd_RestoreStereoConstants);
             w.WriteCommand(kGfxCmd_SetInvertFrontFace);
             w.WriteBool(true);
             w.WriteCommand(kGfxCmd_SetStereoViewport);
             w.Write<int32_t>(1);
             WriteRect(w, 10, 20, 30, 40);
             w.WriteCommand(kGfxCmd_SetStereoScissorRect);
             WriteRect(w, 1, 1, 8, 8);
             WriteRect(w, 2, 2, 9, 9);
         },
         [](GfxDevice& d) {
             d.SetStereoMatrix(1, kStereoMatrixKind4, SampleMatrix(5.0f));
             d.UpdateStereoViewProjection(1);
             d.SetStereoEyeMask(2);
             d.SaveStereoConstants();
             d.RestoreStereoConstants();
             d.SetInvertFrontFace(true);
             d.SetStereoViewport(1, GfxDisplayRect{10, 20, 30, 40});
             const GfxDisplayRect rects[2] = {{1, 1, 8, 8}, {2, 2, 9, 9}};
             d.SetStereoScissorRects(rects);
         }},
        {"textures",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetTextures);
             w.Write<int32_t>(int32_t(kShaderFragment));
             w.Write<int32_t>(2);
             w.Write(Binding(0, TextureID(31)));
             w.Write(Binding(3, TextureID(32)));
             GfxTextureParams params;
             params.filterMode = 2;
             params.anisoLevel = 4;
             w.WriteCommand(kGfxCmd_SetTextureParams);
             w.Write<uint32_t>(31);
             w.Write(params);
             w.WriteCommand(kGfxCmd_CopyTexture);
             w.Write<uint32_t>(31);
             w.Write<uint32_t>(32);
             w.WriteCommand(kGfxCmd_UnregisterNativeTexture);
             w.Write<uint32_t>(32);
             w.WriteCommand(kGfxCmd_DeleteTexture);
             w.Write<uint32_t>(31);
         },
         [](GfxDevice& d) {
             const TextureBinding bindings[2] = {Binding(0, TextureID(31)), Binding(3, TextureID(32))};
             d.SetTextures(kShaderFragment, 2, bindings);
             GfxTextureParams params;
             params.filterMode = 2;
             params.anisoLevel = 4;
             d.SetTextureParams(TextureID(31), params);
             d.CopyTexture(TextureID(31), TextureID(32));
             d.UnregisterNativeTexture(TextureID(32));
             d.DeleteTexture(TextureID(31));
         }},
        {"batches and geometry jobs",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_AddBatchStatistic);
             w.WriteCommand(kGfxCmd_CompleteGeometryJob);
             w.Write<uint32_t>(5);
             w.WriteCommand(kGfxCmd_CompleteAllGeometryJobs);
         },
         [](GfxDevice& d) {
             d.AddBatchStatistic();
             d.GfxDevice::CompleteGeometryJob(5);
             d.GfxDevice::CompleteAllGeometryJobs();
         }},
        {"draw",
         [](GfxCommandWriter& w) {
             VertexStreamSource streams[2];
             streams[0].stride = 24;
             streams[1].stride = 12;
             DrawBuffersRange ranges[2];
             ranges[0].vertexCount = 3;
             ranges[1].vertexCount = 6;
             ranges[1].instanceCount = 2;
             w.WriteCommand(kGfxCmd_DrawBuffers);
             w.WritePointer(nullptr);
             w.Write<uint32_t>(5);
             w.Write<int32_t>(2);
             w.Write<int32_t>(2);
             w.WritePointer(nullptr);
             w.WriteAligned(streams[0]);
             w.WriteAligned(streams[1]);
             w.Write(ranges[0]);
             w.Write(ranges[1]);
         },
         [](GfxDevice& d) {
             VertexStreamSource streams[2];
             streams[0].stride = 24;
             streams[1].stride = 12;
             DrawBuffersRange ranges[2];
             ranges[0].vertexCount = 3;
             ranges[1].vertexCount = 6;
             ranges[1].instanceCount = 2;
             d.DrawBuffers(nullptr, streams, 2, ranges, 2, nullptr, 5);
         }},
        {"constant-buffer and instancing-buffer binds",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetConstantBuffers);
             w.WriteAligned<uint64_t>(2);
             for (uint64_t cell : {7, 9, 0, 3})
                 w.WriteAligned<uint64_t>(cell);
             w.Write<int32_t>(0);
             w.WriteCommand(kGfxCmd_SetInstancingConstantBuffers);
             w.Write<int32_t>(1);
             w.Write<int32_t>(16);
             w.WriteAligned<uint64_t>(0x1234);
             w.WriteAligned<uint64_t>(0x5678);
         },
         [](GfxDevice& d) {
             const int ids[2] = {7, 9};
             const int bindings[2] = {0, 3};
             d.SetConstantBuffers(2, ids, bindings);
             const uint64_t declared = 0x1234, replacement = 0x5678;
             d.SetInstancingConstantBuffers(&declared, &replacement, 1, 16);
         }},
        {"kept setters",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetGlobalDepthBias);
             w.Write<float>(0.5f);
             w.Write<float>(1.5f);
             w.WriteCommand(kGfxCmd_SetSinglePassStereoMode);
             w.Write<int32_t>(0);
             w.WriteCommand(kGfxCmd_SetBuiltinMatrixParam);
             w.Write<int32_t>(kShaderMatView);
             WriteMatrix(w, SampleMatrix(3.0f));
         },
         [](GfxDevice& d) {
             d.SetGlobalDepthBias(0.5f, 1.5f);
             d.SetSinglePassStereoMode(0);
             d.SetBuiltinMatrixParam(kShaderMatView, SampleMatrix(3.0f));
         }},
        {"world matrix with its type and with its inverse",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_SetWorldMatrixWithInverse);
             w.WriteBool(false);
             w.Write<int32_t>(4);
             WriteMatrix(w, SampleMatrix(2.0f));
             w.WriteCommand(kGfxCmd_SetWorldMatrixWithInverse);
             w.WriteBool(true);
             w.Write<int32_t>(0);
             WriteMatrix(w, SampleMatrix(6.0f));
             WriteMatrix(w, SampleMatrix(-6.0f));
         },
         [](GfxDevice& d) {
             d.SetWorldMatrixAndType(SampleMatrix(2.0f), 4);
             d.SetWorldMatrixWithInverse(SampleMatrix(6.0f), SampleMatrix(-6.0f), 0);
         }},
        {"shader bind with a stream, property sheet, parameters",
         [](GfxCommandWriter& w) {
             static GpuProgram program;
             w.WriteCommand(kGfxCmd_SetShadersMainThread);
             for (int s = 0; s < kShaderTypeCount; ++s)
                 w.WritePointer(s == kShaderFragment ? &program : nullptr);
             for (int s = 0; s < kShaderTypeCount; ++s)
                 w.WritePointer(nullptr);
             const uint8_t values[6] = {9, 8, 7, 6, 5, 4};
             w.Write<uint32_t>(sizeof(values));
             w.WriteDataBlock(values, sizeof(values), false);
             ShaderPropertySheet sheet;
             sheet.SetFloat(FastPropertyName(8), 0, 0.25f);
             w.WriteCommand(kGfxCmd_SetShaderProperties);
             w.WriteAligned<uint64_t>(sheet.GetSerializedSize());
             sheet.SerializeTo(w.ReserveDataBlock(uint32_t(sheet.GetSerializedSize())));
             w.WriteCommand(kGfxCmd_DestroyGpuProgramParameters);
             w.WritePointer(nullptr);
         },
         [](GfxDevice& d) {
             static GpuProgram program;
             GfxShaderSet shaders;
             shaders.programs[kShaderFragment] = &program;
             shaders.streamSizes[kShaderFragment] = 6;
             const uint8_t values[6] = {9, 8, 7, 6, 5, 4};
             const uint8_t* streams[kShaderTypeCount] = {};
             streams[kShaderFragment] = values;
             static_cast<GfxThreadableDevice&>(d).SetShadersThreadable(shaders, streams);
             ShaderPropertySheet sheet;
             sheet.SetFloat(FastPropertyName(8), 0, 0.25f);
             d.SetShaderProperties(sheet);
             d.DestroyGpuProgramParameters(nullptr);
         }},
        {"frame",
         [](GfxCommandWriter& w) {
             w.WriteCommand(kGfxCmd_BeginFrame);
             w.WriteCommand(kGfxCmd_ResetFrameStats);
             w.WriteCommand(kGfxCmd_BeginFrameStats);
             w.WriteCommand(kGfxCmd_EndFrameStats);
             w.WriteCommand(kGfxCmd_SaveFrameStats);
             w.WriteCommand(kGfxCmd_RestoreFrameStats);
             w.WriteCommand(kGfxCmd_EndFrame);
             w.WriteCommand(kGfxCmd_Flush);
         },
         [](GfxDevice& d) {
             d.BeginFrame();
             d.ResetFrameStats();
             d.BeginFrameStats();
             d.EndFrameStats();
             d.SaveFrameStats();
             d.RestoreFrameStats();
             d.EndFrame();
             d.Flush();
         }},
        {"SurfaceLifeCycle",
         [](GfxCommandWriter& w) {
             // A proxy as the client hands it out; the worker makes, uses and frees what it stands for.
             ClientRenderSurface* proxy = ClientRenderSurfaces::AllocProxy(true, kMemGfxThread);
             proxy->width = 8;
             proxy->height = 4;
             ClientRenderSurface* other = ClientRenderSurfaces::AllocProxy(true, kMemGfxThread);
             other->width = 2;
             other->height = 2;
             for (ClientRenderSurface* p : {proxy, other})
             {
                 w.WriteCommand(kGfxCmd_AllocRenderSurface);
                 w.WritePointer(p);
                 w.WriteBool(true);
                 w.WriteCommand(kGfxCmd_CreateColorRenderSurfacePlatform);
                 w.WriteAligned(ClientRenderSurfaces::SurfaceCreationCell{5, 0, uint64_t(reinterpret_cast<uintptr_t>(p))});
                 w.WriteAligned(static_cast<const RenderSurfaceBase&>(*p));
             }
             RenderTargetSetup setup = {};
             setup.color[0] = proxy;
             setup.colorCount = 1;
             setup.cubemapFace = -1;
             w.WriteCommand(kGfxCmd_SetRenderTargets);
             w.WriteAligned(setup);
             w.WriteCommand(kGfxCmd_ScaleRenderSurface);
             w.WritePointer(proxy);
             w.Write<float>(0.5f);
             w.Write<float>(0.25f);
             w.WriteCommand(kGfxCmd_CopyRenderSurfaceDesc);
             w.WritePointer(proxy);
             w.WritePointer(other);
             w.WriteCommand(kGfxCmd_SetBackBufferSurfaces);
             w.WritePointer(other);
             w.WritePointer(nullptr);
             for (ClientRenderSurface* p : {proxy, other})
             {
                 w.WriteCommand(kGfxCmd_DestroyRenderSurfacePlatform);
                 w.WritePointer(p);
                 w.WriteCommand(kGfxCmd_DeallocRenderSurface);
                 w.WritePointer(p);
             }
         },
         [](GfxDevice& d) {
             RenderSurfaceBase* surface = d.AllocRenderSurface(true);
             surface->width = 8;
             surface->height = 4;
             RenderSurfaceBase* other = d.AllocRenderSurface(true);
             other->width = 2;
             other->height = 2;
             d.CreateColorRenderSurfacePlatform(surface, 5);
             d.CreateColorRenderSurfacePlatform(other, 5);
             RenderTargetSetup setup = {};
             setup.color[0] = surface;
             setup.colorCount = 1;
             setup.cubemapFace = -1;
             d.SetRenderTargets(setup);
             d.ScaleRenderSurface(surface, 0.5f, 0.25f);
             d.CopyRenderSurfaceDesc(surface, other);
             d.SetBackBufferSurfaces(other, nullptr);
             for (RenderSurfaceBase* s : {surface, other})
             {
                 d.DestroyRenderSurfacePlatform(s);
                 d.DeallocRenderSurface(s);
             }
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingGfxDevice direct;
        c.call(direct);
        WorkerFixture replayed;
        c.write(replayed.m_Writer);
        replayed.Replay();
        EXPECT_EQ(replayed.m_Device->CallsText(), direct.CallsText());
        GfxDeviceState expected, actual;
        direct.SaveDeviceState(expected);
        replayed.m_Device->SaveDeviceState(actual);
        EXPECT_EQ(memcmp(&actual.builtins.matrices, &expected.builtins.matrices, sizeof(actual.builtins.matrices)), 0);
        EXPECT_EQ(memcmp(&actual.world, &expected.world, sizeof(actual.world)), 0);
        EXPECT_EQ(actual.invertProjection, expected.invertProjection);
        EXPECT_EQ(actual.forceCullMode, expected.forceCullMode);
        EXPECT_EQ(actual.userBackfaceFlip, expected.userBackfaceFlip);
        EXPECT_EQ(replayed.m_Device->GetMaxBufferedFrames(), direct.GetMaxBufferedFrames());
        EXPECT_EQ(replayed.m_Device->GetSRGBWrite(), direct.GetSRGBWrite());
        EXPECT_EQ(replayed.m_Device->GetViewport().width, direct.GetViewport().width);
        EXPECT_EQ(replayed.m_Device->GetStereoEyeMask(), direct.GetStereoEyeMask());
        {
            const Matrix4x4f replayedMatrix = replayed.m_Device->GetStereoMatrix(1, kStereoMatrixKind4), directMatrix = direct.GetStereoMatrix(1, kStereoMatrixKind4);
            EXPECT_EQ(memcmp(&replayedMatrix, &directMatrix, sizeof(Matrix4x4f)), 0);
        }
        EXPECT_EQ(replayed.m_Device->GetFrameStats().batches, direct.GetFrameStats().batches);
        EXPECT_EQ(actual.globalSlopeDepthBias, expected.globalSlopeDepthBias);
        EXPECT_EQ(replayed.m_Device->GetLastShaderStream(kShaderFragment), direct.GetLastShaderStream(kShaderFragment));
        EXPECT_EQ(replayed.m_Device->GetShaderPropertyCalls(), direct.GetShaderPropertyCalls());
        ASSERT_EQ(replayed.m_Device->GetBufferDraws().size(), direct.GetBufferDraws().size());
        for (size_t i = 0; i < direct.GetBufferDraws().size(); ++i)
        {
            const RecordingGfxDevice::BufferDraw& a = replayed.m_Device->GetBufferDraws()[i];
            const RecordingGfxDevice::BufferDraw& b = direct.GetBufferDraws()[i];
            ASSERT_EQ(a.streams.size(), b.streams.size());
            ASSERT_EQ(a.ranges.size(), b.ranges.size());
            EXPECT_EQ(a.channels, b.channels);
            for (size_t r = 0; r < a.ranges.size(); ++r)
                EXPECT_EQ(memcmp(&a.ranges[r], &b.ranges[r], sizeof(DrawBuffersRange)), 0);
            for (size_t k = 0; k < a.streams.size(); ++k)
                EXPECT_EQ(a.streams[k].stride, b.streams[k].stride);
        }
    }
}

TEST(GfxDeviceWorker, PresentsOnTheDisplayAskedAndSignalsOnlyWhenAsked)
{
    GraphicsCapsScope caps;
    WorkerFixture fixture;
    GfxCommandWriter& w = fixture.m_Writer;
    // Signal, display, the client's count, then the shell's tag (frame and bits: 1 suppressed, 2
    // given) and the player loop's timing of the frame.
    w.WriteCommand(kGfxCmd_PresentFrameOnDisplay);
    w.Write<uint8_t>(1);
    w.Write<int32_t>(-1);
    w.Write<int32_t>(1);
    w.WriteAligned<int64_t>(195);
    w.Write<uint8_t>(2);
    w.WriteAligned(FrameTimingRecord{});
    w.WriteCommand(kGfxCmd_PresentFrameOnDisplay);
    w.Write<uint8_t>(0);
    w.Write<int32_t>(0);
    w.Write<int32_t>(2);
    w.WriteAligned<int64_t>(-1);
    w.Write<uint8_t>(0);
    w.WriteAligned(FrameTimingRecord{});
    fixture.Replay();
    EXPECT_EQ(fixture.m_Device->CountCalls("PresentFrame"), 2);
    EXPECT_TRUE(fixture.m_Worker.GetPresentSemaphore().TryWaitForSignal());
    EXPECT_FALSE(fixture.m_Worker.GetPresentSemaphore().TryWaitForSignal());
}

TEST(GfxDeviceWorker, CpuFencesCountUpSignalAndSkipZeroWhenTheyWrap)
{
    GraphicsCapsScope caps;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    GfxCommandWriter writer(stream);
    FenceStartWorker worker(&stream, 0xFFFFFFFEu);
    worker.SetRealDevice(ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)());
    // 0xFFFFFFFF, then 1: 0 is never a fence.
    for (int i = 0; i < 2; ++i)
        writer.WriteCommand(kGfxCmd_InsertCPUFence);
    writer.WriteCommand(kGfxCmd_EndDisplayList);
    writer.Publish();
    worker.RunCommands(stream);
    EXPECT_EQ(worker.GetCompletedCpuFence(), 1u);
    int signals = 0;
    while (worker.GetFenceSemaphore().TryWaitForSignal())
        ++signals;
    EXPECT_EQ(signals, 2);

    GfxDeviceWorker fresh(&stream);
    EXPECT_EQ(fresh.GetCompletedCpuFence(), 0u);
}

TEST(GfxDeviceWorker, FinishAndShutDownSignalCompletionAndShutDownStopsReading)
{
    GraphicsCapsScope caps;
    WorkerFixture fixture;
    GfxCommandWriter& w = fixture.m_Writer;
    w.WriteCommand(kGfxCmd_FinishRendering);
    w.WriteCommand(kGfxCmd_WorkerShutdown);
    // Never reached: the shut-down stops the reading.
    w.WriteCommand(kGfxCmd_BeginFrame);
    w.WriteCommand(kGfxCmd_EndDisplayList);
    w.Publish();
    fixture.m_Worker.RunCommands(fixture.m_Stream);
    EXPECT_EQ(fixture.m_Device->CountCalls("FinishRendering"), 1);
    EXPECT_EQ(fixture.m_Device->CountCalls("BeginFrame"), 0);
    EXPECT_TRUE(fixture.m_Worker.GetCompletionSemaphore().TryWaitForSignal());
    EXPECT_TRUE(fixture.m_Worker.GetCompletionSemaphore().TryWaitForSignal());
    EXPECT_FALSE(fixture.m_Worker.GetCompletionSemaphore().TryWaitForSignal());
    EXPECT_EQ(fixture.m_Worker.GetLastCommand(), uint32_t(kGfxCmd_WorkerShutdown));
}

TEST(GfxDeviceWorker, UnknownIdsAreLoggedAndTheNextWordIsReadAsTheNextId)
{
    GraphicsCapsScope caps;
    WorkerFixture fixture;
    GfxCommandWriter& w = fixture.m_Writer;
    w.WriteCommand(kGfxCmd_BeginFrame);
    w.Write<uint32_t>(10049);
    w.Write<uint32_t>(42);
    w.WriteCommand(kGfxCmd_EndFrame);
    LogCapture log;
    fixture.Replay();
    EXPECT_EQ(log.Text(), "Gfx command not handled: 10049 (Last command: 10093)\n"
                          "Gfx command not handled: 42 (Last command: 10093)\n");
    EXPECT_EQ(fixture.m_Device->CallsText(), "BeginFrame()\nEndFrame()\n");
}

TEST(GfxDeviceWorker, SynchronisingCopiesTheRealDevicesStatisticsIntoTheSnapshot)
{
    GraphicsCapsScope caps;
    WorkerFixture fixture;
    fixture.m_Device->AddBatchStatistic();
    fixture.m_Device->AddBatchStatistic();
    fixture.m_Writer.WriteCommand(kGfxCmd_SynchronizeFrameStats);
    fixture.Replay();
    EXPECT_EQ(fixture.m_Worker.GetFrameStatsSnapshot().batches, 2);
}

TEST(GfxDeviceWorker, ItsThreadReplaysTheRingAndHandsTheDeviceOverOnTheOwnershipCommands)
{
    GraphicsCapsScope caps;
    WorkerThreadFixture<OwnershipNotingDevice> fixture;
    GfxCommandWriter& writer = fixture.writer;
    OwnershipNotingDevice* device = fixture.device;
    ASSERT_TRUE(fixture.worker.HasThread());
    auto runAndWait = [&](GfxCommand id) { fixture.RunAndWait(id); };

    writer.WriteCommand(kGfxCmd_BeginFrame);
    writer.WriteCommand(kGfxCmd_SetViewport);
    WriteRect(writer, 0, 0, 64, 48);
    runAndWait(kGfxCmd_FinishRendering);
    // The main thread takes the device (the worker lets it go) and gives it back.
    runAndWait(kGfxCmd_AcquireThreadOwnership);
    runAndWait(kGfxCmd_ReleaseThreadOwnership);
    EXPECT_EQ(device->CallsText(), "ReleaseThreadOwnership(main)\nAcquireThreadOwnership(worker)\nBeginFrame()\nSetViewport(0, 0, 64, 48)\n"
                                   "FinishRendering()\nReleaseThreadOwnership(worker)\nAcquireThreadOwnership(worker)\n");
    // The system keeps 15 characters of a thread's name.
    EXPECT_EQ(device->m_FrameThreadName, std::string("ZelkoGfxDeviceWorker").substr(0, 15));
    runAndWait(kGfxCmd_WorkerShutdown);
}

// The worker's frame time leaves out the time its thread was blocked waiting for commands: over
// an interval in which it only waits, the time it counts as worked is below the time it waited.
// The wait is made by holding the next command back; it is held longer until the wait shows.
TEST(GfxDeviceWorker, TheFrameTimeLeavesOutTheTimeBlockedWaitingForCommands)
{
    GraphicsCapsScope caps;
    WorkerThreadFixture<RecordingGfxDevice> fixture;
    GfxCommandWriter& writer = fixture.writer;
    RecordingGfxDevice* device = fixture.device;
    auto runAndWait = [&](GfxCommand id) { fixture.RunAndWait(id); };
    double waited = 0.0;
    float worked = 0.0f;
    for (int holdMs = 40; holdMs <= 640 && waited < 0.02; holdMs *= 2)
    {
        runAndWait(kGfxCmd_AcquireThreadOwnership);
        device->ResetFrameStats();
        runAndWait(kGfxCmd_ReleaseThreadOwnership);
        writer.WriteCommand(kGfxCmd_BeginFrameStats);
        writer.Publish();
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        writer.WriteCommand(kGfxCmd_EndFrameStats);
        runAndWait(kGfxCmd_FinishRendering);
        waited = double(TicksToNanoseconds(GfxDeviceWorker::GetWaitTicks())) * 1e-9;
        runAndWait(kGfxCmd_AcquireThreadOwnership);
        worked = device->GetFrameStats().gpuSeconds;
        runAndWait(kGfxCmd_ReleaseThreadOwnership);
    }
    ASSERT_GT(waited, 0.02);
    EXPECT_LT(double(worked), waited);
    EXPECT_GT(double(worked), -0.001);
    runAndWait(kGfxCmd_WorkerShutdown);
}
