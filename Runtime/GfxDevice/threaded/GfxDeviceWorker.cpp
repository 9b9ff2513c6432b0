#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/ClientStateObjects.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Consumed space goes back to the writer at least this often, so a long run of commands without
// a stop never starves it.
const int kCommandsPerRelease = 64;
const uint64_t kWorkerTempAllocatorSize = 0x40000;

// A rectangle, a colour and a matrix each travel in one cell (16, 16 and 64 bytes), so that a
// ring wraps them whole.
static_assert(sizeof(GfxDisplayRect) == 16, "a rectangle is one 16-byte cell");
static_assert(sizeof(ColorRGBAf) == 16, "a colour is one 16-byte cell");
static_assert(sizeof(Matrix4x4f) == 64, "a matrix is one 64-byte cell");
static_assert(sizeof(GfxTextureParams) == 40, "texture parameters are one 40-byte cell");

GfxDisplayRect ReadRect(GfxCommandReader& reader)
{
    return reader.Read<GfxDisplayRect>();
}

Matrix4x4f ReadMatrix(GfxCommandReader& reader)
{
    return reader.Read<Matrix4x4f>();
}

// The creation command of a client state record: the real object made from the description
// goes into the record.
template<class Record, class Create>
void CreateRealState(GfxCommandReader& reader, Create create)
{
    Record* record = static_cast<Record*>(reader.ReadPointer());
    record->realState = create(record->sourceState);
}

// The real object behind the client record a setter names (null for none).
template<class Record>
auto RealState(GfxCommandReader& reader) -> decltype(Record::realState)
{
    const Record* record = static_cast<const Record*>(reader.ReadPointer());
    return record != nullptr ? record->realState : nullptr;
}
}

GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* commandStream) : m_CommandStream(commandStream)
{
    m_PresentSemaphore.Create();
    m_FenceSemaphore.Create();
    m_CompletionSemaphore.Create();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread != nullptr)
    {
        // The client has had the shut-down command answered: the loop is over or ending.
        m_Thread->WaitForExit(true);
        ZELKO_DELETE(m_Thread, kMemGfxThread);
        m_Thread = nullptr;
    }
    if (m_RealDevice == nullptr)
        return;
    if (IsRealGfxDevicePresent() && &GetRealGfxDeviceAlias() == m_RealDevice)
    {
        // The engine's own destruction of its real device, from the thread that destroys it.
        SetRealGfxDeviceThreadOwnership(GetCurrentGfxThreadID());
        DestroyRealGfxDevice();
    }
    else
    {
        // While the whole device still exists, so that its buffer writes end and its chunk commits.
        m_RealDevice->CompleteAllGeometryJobs();
        ZELKO_DELETE(m_RealDevice, kMemGfxDevice);
    }
    m_RealDevice = nullptr;
}

void GfxDeviceWorker::StartThread()
{
    if (m_Thread != nullptr || m_RealDevice == nullptr || m_CommandStream == nullptr)
        return;
    m_Thread = ZELKO_NEW(Thread, kMemGfxThread)();
    m_Thread->SetName("ZelkoGfxDeviceWorker");
    m_Thread->SetTempAllocatorSize(kWorkerTempAllocatorSize);
    // The device's context can be current on one thread only.
    m_RealDevice->ReleaseThreadOwnership();
    m_Thread->SetPriority(GetThreadPriority());
    m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, 0, GetThreadProcessor());
}

void* GfxDeviceWorker::ThreadEntry(void* data)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(data);
    worker.m_RealDevice->AcquireThreadOwnership();
    if (IsRealGfxDevicePresent() && &GetRealGfxDeviceAlias() == worker.m_RealDevice)
        SetRealGfxDeviceThreadOwnership(GetCurrentGfxThreadID());
    if (worker.m_RealDevice->IsThreadable())
        static_cast<GfxThreadableDevice*>(worker.m_RealDevice)->OnClientAttached(1);
    worker.RunCommands(*worker.m_CommandStream);
    return nullptr;
}

GfxDeviceStats GfxDeviceWorker::GetFrameStatsSnapshot()
{
    Mutex::AutoLock lock(m_StatsMutex);
    return m_StatsSnapshot;
}

void GfxDeviceWorker::AdvanceCpuFence()
{
    uint32_t next = m_CpuFence.load(std::memory_order_relaxed) + 1;
    // 0 means "no fence yet": after the largest value comes 1.
    if (next == 0)
        next = 1;
    m_CpuFence.store(next, std::memory_order_release);
    m_FenceSemaphore.Signal();
}

void GfxDeviceWorker::RunCommands(ThreadedStreamBuffer& stream)
{
    ThreadedStreamBuffer* previous = m_CurrentStream;
    m_CurrentStream = &stream;
    GfxCommandReader reader(stream);
    int sinceRelease = 0;
    // The commands that stop hand their space back themselves.
    while (!RunCommand(reader))
    {
        if (++sinceRelease == kCommandsPerRelease)
        {
            reader.Release();
            sinceRelease = 0;
        }
    }
    m_CurrentStream = previous;
}

void GfxDeviceWorker::HandleUnknownCommand(uint32_t id, ThreadedStreamBuffer& stream)
{
    (void)stream;
    ErrorString(Format("Gfx command not handled: %d (Last command: %d)", int(id), int(m_LastCommand)).c_str());
}

bool GfxDeviceWorker::RunCommand(GfxCommandReader& reader)
{
    const uint32_t id = reader.ReadCommand();
    GfxDevice& device = *m_RealDevice;
    bool stop = false;
    switch (id)
    {
        case kGfxCmd_InvalidateState:
            device.InvalidateState();
            break;
        case kGfxCmd_SetMaxBufferedFrames:
            device.SetMaxBufferedFrames(reader.Read<int32_t>());
            break;
        case kGfxCmd_Clear:
        {
            const uint32_t flags = reader.Read<uint32_t>();
            const ColorRGBAf color = reader.Read<ColorRGBAf>();
            const float depth = reader.Read<float>();
            const int32_t stencil = reader.Read<int32_t>();
            device.Clear(flags, color, depth, stencil);
            break;
        }
        case kGfxCmd_SetUserBackfaceMode:
            device.SetUserBackfaceMode(reader.ReadBool());
            break;
        case kGfxCmd_SetForceCullMode:
            device.SetForceCullMode(reader.Read<int32_t>());
            break;
        case kGfxCmd_SetInvertProjectionMatrix:
            device.SetInvertProjectionMatrix(reader.Read<uint32_t>() != 0);
            break;
        case kGfxCmd_BlendBarrier:
            device.BlendBarrier();
            break;
        case kGfxCmd_CreateBlendState:
            CreateRealState<ClientBlendState>(reader, [&](const GfxBlendState& s) { return device.CreateBlendState(s); });
            break;
        case kGfxCmd_CreateDepthState:
            CreateRealState<ClientDepthState>(reader, [&](const GfxDepthState& s) { return device.CreateDepthState(s); });
            break;
        case kGfxCmd_CreateStencilState:
            CreateRealState<ClientStencilState>(reader, [&](const GfxStencilState& s) { return device.CreateStencilState(s); });
            break;
        case kGfxCmd_CreateRasterState:
            CreateRealState<ClientRasterState>(reader, [&](const GfxRasterState& s) { return device.CreateRasterState(s); });
            break;
        case kGfxCmd_SetBlendState:
            device.SetBlendState(RealState<ClientBlendState>(reader));
            break;
        case kGfxCmd_SetDepthState:
            device.SetDepthState(RealState<ClientDepthState>(reader));
            break;
        case kGfxCmd_SetStencilState:
        {
            const DeviceStencilState* real = RealState<ClientStencilState>(reader);
            device.SetStencilState(real, reader.Read<int32_t>());
            break;
        }
        case kGfxCmd_SetRasterState:
            device.SetRasterState(RealState<ClientRasterState>(reader));
            break;
        case kGfxCmd_DrawBuffers:
        {
            GfxBuffer* indexBuffer = static_cast<GfxBuffer*>(reader.ReadPointer());
            const uint32_t channels = reader.Read<uint32_t>();
            const int32_t streamCount = reader.Read<int32_t>();
            const int32_t rangeCount = reader.Read<int32_t>();
            VertexDeclaration* declaration = static_cast<VertexDeclaration*>(reader.ReadPointer());
            m_Streams.resize_uninitialized(size_t(streamCount > 0 ? streamCount : 0));
            for (VertexStreamSource& stream : m_Streams)
                stream = reader.ReadAligned<VertexStreamSource>();
            m_Ranges.resize_uninitialized(size_t(rangeCount > 0 ? rangeCount : 0));
            for (DrawBuffersRange& range : m_Ranges)
                range = reader.Read<DrawBuffersRange>();
            device.DrawBuffers(indexBuffer, m_Streams.data(), streamCount, m_Ranges.data(), rangeCount, declaration, channels);
            break;
        }
        case kGfxCmd_UpdateConstantBuffer:
        {
            const int id = int(int64_t(reader.ReadAligned<uint64_t>()));
            const uint64_t size = reader.Read<uint64_t>();
            const void* data = size != 0 ? reader.ReadDataBlock(uint32_t(size), false) : nullptr;
            device.UpdateConstantBuffer(id, data, int(size));
            // The inline bytes are read: their space goes back to the writer.
            reader.Release();
            break;
        }
        case kGfxCmd_SetSRGBWrite:
            device.SetSRGBWrite(reader.ReadBool());
            break;
        case kGfxCmd_SetWorldMatrix:
            device.SetWorldMatrix(ReadMatrix(reader));
            break;
        case kGfxCmd_SetViewMatrix:
            device.SetViewMatrix(ReadMatrix(reader));
            break;
        case kGfxCmd_SetProjectionMatrix:
            device.SetProjectionMatrix(ReadMatrix(reader));
            break;
        case kGfxCmd_UpdateViewProjectionMatrix:
            device.UpdateViewProjectionMatrix();
            break;
        case kGfxCmd_SetStereoMatrix:
        {
            const int32_t eye = reader.Read<int32_t>();
            const int32_t kind = reader.Read<int32_t>();
            device.SetStereoMatrix(eye, kind, ReadMatrix(reader));
            break;
        }
        case kGfxCmd_UpdateStereoViewProjection:
            reader.Read<int32_t>();  // the eye: the operation updates both
            device.UpdateStereoViewProjection();
            break;
        case kGfxCmd_SetStereoEyeMask:
            device.SetStereoEyeMask(reader.Read<int32_t>());
            break;
        case kGfxCmd_SaveStereoConstants:
            device.SaveStereoConstants();
            break;
        case kGfxCmd_RestoreStereoConstants:
            device.RestoreStereoConstants();
            break;
        case kGfxCmd_SetInvertFrontFace:
            device.SetInvertFrontFace(reader.ReadBool());
            break;
        case kGfxCmd_SetStereoViewport:
        {
            const int32_t eye = reader.Read<int32_t>();
            device.SetStereoViewport(eye, ReadRect(reader));
            break;
        }
        case kGfxCmd_SetStereoScissorRect:
        {
            GfxDisplayRect rects[2];
            rects[0] = ReadRect(reader);
            rects[1] = ReadRect(reader);
            device.SetStereoScissorRects(rects);
            break;
        }
        case kGfxCmd_SetTextures:
        {
            const ShaderType stage = ShaderType(reader.Read<int32_t>());
            const int32_t count = reader.Read<int32_t>();
            m_Bindings.resize_uninitialized(size_t(count > 0 ? count : 0));
            for (TextureBinding& binding : m_Bindings)
                binding = reader.Read<TextureBinding>();
            device.SetTextures(stage, count, m_Bindings.data());
            break;
        }
        case kGfxCmd_SetTextureParams:
        {
            const TextureID texture = TextureID(reader.Read<uint32_t>());
            device.SetTextureParams(texture, reader.Read<GfxTextureParams>());
            break;
        }
        case kGfxCmd_CompleteAllGeometryJobs:
            // The geometry-job table of the real device's base, not the device's own operation.
            device.GfxDevice::CompleteAllGeometryJobs();
            break;
        case kGfxCmd_CompleteGeometryJob:
            device.GfxDevice::CompleteGeometryJob(reader.Read<uint32_t>());
            break;
        case kGfxCmd_EndDynamicBatch:
            device.EndDynamicBatch(reader.Read<int32_t>());
            break;
        case kGfxCmd_AddBatchStatistic:
            device.AddBatchStatistic();
            break;
        case kGfxCmd_UnregisterNativeTexture:
            device.UnregisterNativeTexture(TextureID(reader.Read<uint32_t>()));
            break;
        case kGfxCmd_DeleteTexture:
            device.DeleteTexture(TextureID(reader.Read<uint32_t>()));
            break;
        case kGfxCmd_CopyTexture:
        {
            const TextureID source = TextureID(reader.Read<uint32_t>());
            device.CopyTexture(source, TextureID(reader.Read<uint32_t>()));
            break;
        }
        case kGfxCmd_SetViewport:
            device.SetViewport(ReadRect(reader));
            break;
        case kGfxCmd_SetScissorRect:
            device.SetScissorRect(ReadRect(reader));
            break;
        case kGfxCmd_DisableScissor:
            device.DisableScissor();
            break;
        case kGfxCmd_BeginFrame:
            device.BeginFrame();
            break;
        case kGfxCmd_EndFrame:
            device.EndFrame();
            break;
        case kGfxCmd_PresentFrameOnDisplay:
        {
            const bool signal = (reader.Read<uint8_t>() & 1) != 0;
            const int32_t display = reader.Read<int32_t>();
            reader.Read<int32_t>();  // the client's present count, for its own pacing
            if (display == -1)
                device.PresentFrame();
            else
                device.PresentFrameOnDisplay(display);
            reader.Release();
            if (signal)
                m_PresentSemaphore.Signal();
            break;
        }
        case kGfxCmd_Flush:
            device.Flush();
            break;
        case kGfxCmd_FinishRendering:
            device.FinishRendering();
            reader.Release();
            m_CompletionSemaphore.Signal();
            break;
        case kGfxCmd_InsertCPUFence:
            AdvanceCpuFence();
            break;
        case kGfxCmd_ResetFrameStats:
            device.ResetFrameStats();
            break;
        case kGfxCmd_BeginFrameStats:
            device.BeginFrameStats();
            break;
        case kGfxCmd_EndFrameStats:
            device.EndFrameStats();
            break;
        case kGfxCmd_SaveFrameStats:
            device.SaveFrameStats();
            break;
        case kGfxCmd_RestoreFrameStats:
            device.RestoreFrameStats();
            break;
        case kGfxCmd_SynchronizeFrameStats:
        {
            Mutex::AutoLock lock(m_StatsMutex);
            m_StatsSnapshot = device.GetFrameStats();
            break;
        }
        case kGfxCmd_ReleaseThreadOwnership:
            // The client gave the device back: this thread takes it again.
            device.AcquireThreadOwnership();
            if (IsRealGfxDevicePresent() && &GetRealGfxDeviceAlias() == m_RealDevice)
                SetRealGfxDeviceThreadOwnership(GetCurrentGfxThreadID());
            m_CompletionSemaphore.Signal();
            break;
        case kGfxCmd_AcquireThreadOwnership:
            // The client takes the device: this thread lets it go and waits for it back.
            device.ReleaseThreadOwnership();
            m_CompletionSemaphore.Signal();
            break;
        case kGfxCmd_WorkerShutdown:
            // The client frees the stream once it hears of this: nothing touches it afterwards.
            reader.Release();
            m_CompletionSemaphore.Signal();
            stop = true;
            break;
        case kGfxCmd_EndDisplayList:
            reader.Release();
            stop = true;
            break;
        default:
            HandleUnknownCommand(id, reader.GetStream());
            return false;
    }
    m_LastCommand = id;
    return stop;
}
