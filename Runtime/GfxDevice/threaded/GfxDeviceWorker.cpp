#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Consumed space goes back to the writer at least this often, so a long run of commands without
// a stop never starves it.
const int kCommandsPerRelease = 64;

GfxDisplayRect ReadRect(GfxCommandReader& reader)
{
    int32_t values[4];
    reader.ReadArray(values, 4);
    GfxDisplayRect rect;
    rect.x = values[0];
    rect.y = values[1];
    rect.width = values[2];
    rect.height = values[3];
    return rect;
}

Matrix4x4f ReadMatrix(GfxCommandReader& reader)
{
    Matrix4x4f matrix;
    reader.ReadArray(matrix.GetPtr(), 16);
    return matrix;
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
            float color[4];
            reader.ReadArray(color, 4);
            const float depth = reader.Read<float>();
            const int32_t stencil = reader.Read<int32_t>();
            device.Clear(flags, ColorRGBAf(color[0], color[1], color[2], color[3]), depth, stencil);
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
            if (signal)
                m_PresentSemaphore.Signal();
            reader.Release();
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
