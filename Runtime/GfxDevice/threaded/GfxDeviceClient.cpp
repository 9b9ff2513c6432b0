/*
 * Puts a client device in front of a real one. While m_Recording is set, a call becomes a command
 * written through m_Writer for the worker to run; otherwise it goes straight to m_RealDevice.
 * AcquireThreadOwnership waits for the worker to reach its command and clears m_Recording, and
 * ReleaseThreadOwnership copies the real device's state back and sets it again, so one method
 * serves both inside and outside such a bracket. Calls that need an answer take a bracket, read
 * the client's own copy, or block in PublishAndWait. The order and width of the values written
 * here are a contract with the worker's reader.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ClientComputeHandles.h"
#include "Runtime/GfxDevice/threaded/ClientRenderSurfaces.h"
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/DrawBuffersBatch.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/GfxDevice/threaded/ThreadedAsyncReadbackData.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/ShellPresentTag.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// The main ring: how far the commands may run ahead of the worker.
const uint32_t kClientRingSize = 0x800000;
// The compute constant buffers one call handles, the same with and without the worker.
const int kMaxComputeConstantBuffersPerCall = 16;
// The kind of a program that links the vertex and fragment stages in one object.
const int32_t kLinkedProgramKind = 6;

// The clock ticks the writing thread spent blocked on a full main ring since the last
// frame-statistics interval began, and when the present wait began: written by that thread only.
uint64_t s_ClientWaitTicks = 0;
uint64_t s_ClientWaitStart = 0;

// Calls come in pairs: true stamps the start of a wait, false adds the time since that stamp.
// Waits from tick 100 to 140 and from 200 to 230 leave 70 in the total. A false without its true
// would add the time since some older stamp.
void OnClientRingFull(bool waiting)
{
    const uint64_t now = GetClockTicks();
    if (waiting)
        s_ClientWaitStart = now;
    else
        s_ClientWaitTicks += now - s_ClientWaitStart;
}
}

// The total is in raw clock ticks; EndFrameStats converts it to time. BeginFrameStats zeroes it on
// its recording path. The counter is a plain variable, so read it on the thread that writes the
// commands.
uint64_t GfxDeviceClient::GetRingWaitTicks()
{
    return s_ClientWaitTicks;
}

// Everything the worker will read is built before its thread starts. The threaded flag also sets
// m_Recording: with a worker the client begins by writing commands, without one it begins by
// forwarding each call.
GfxDeviceClient::GfxDeviceClient(GfxDevice* realDevice, bool threaded)
    : GfxThreadableDevice(kMemGfxDevice), m_RealDevice(realDevice), m_Threaded(threaded), m_Recording(threaded)
{
    // Only a client with a worker has a main ring, so code that touches m_RingWriter must first
    // know that m_Threaded holds. InsertCPUFence and AcquireThreadOwnership, for example, return
    // before reaching it otherwise.
    if (m_Threaded)
    {
        // The ring is 0x800000 bytes, which is 8 MiB. A writer that fills it has to wait until the
        // worker hands consumed bytes back, and the callback set below measures that wait.
        m_Ring = ZELKO_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeThreaded, kClientRingSize, kMemGfxThread);
        // The time the main thread waits for room is no time it spent making the frame.
        m_Ring->SetWriterWaitCallback(&OnClientRingFull);
        m_RingWriter = ZELKO_NEW(GfxCommandWriter, kMemGfxThread)(*m_Ring);
        // m_Writer is the stream that ordinary commands go to, and m_RingWriter is fixed to the
        // main ring. They start out equal; fences, hand-overs and program wake-ups name
        // m_RingWriter so that they reach the worker even when m_Writer points elsewhere.
        m_Writer = m_RingWriter;
    }
    // The recording stream is made with or without a worker, because display lists are recorded in
    // both modes. It grows instead of wrapping, so what is written stays where it is relative to
    // the start of the stream.
    m_RecordingStream = ZELKO_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    m_RecordingWriter = ZELKO_NEW(GfxCommandWriter, kMemGfxThread)(*m_RecordingStream);
    m_Worker = ZELKO_NEW(GfxDeviceWorker, kMemGfxThread)(m_Ring);
    // The worker must know its device before StartThread, since its thread may begin work at once.
    m_Worker->SetRealDevice(realDevice);
    // The engine picks its program-binding path from this flag and then binds through the
    // threadable entries, which the client forwards: it must answer as the real device does.
    m_IsThreadable = m_RealDevice->IsThreadable();
    SetRenderer(m_RealDevice->GetRenderer());
    // These copies are read from the real device without a bracket. That holds only because the
    // worker's thread does not exist yet; moved below StartThread they would race with it.
    TakeRealTransforms();
    AllocBackBufferProxies();
    TakeRealTargets();
    TakeRealFrameStats();
    // With a worker, the client's built-in values are separate from the real device's, and
    // AcquireThreadOwnership copies them over at each hand-over. Without one no hand-over ever
    // happens, so the sharing is set up here once.
    if (m_Threaded)
        m_Worker->StartThread();
    else
        ShareBuiltinParamValues(*m_RealDevice);
    // The worker marks itself active on its own thread; here the device hears it is not yet.
    AcquireThreadOwnership();
    OnClientAttached(0);
    ReleaseThreadOwnership();
}

// The order matters: what needs the real device goes first, while the worker can still hand it
// over. Then the worker is told to stop and is destroyed, and the streams it was reading go last.
GfxDeviceClient::~GfxDeviceClient()
{
    // These are writes begun with BeginBufferWrite and never ended. Their bytes are dropped and
    // not uploaded.
    for (auto& entry : m_BufferStaging)
        ZELKO_FREE(kMemGfxThread, entry.second.memory);
    m_BufferStaging.clear();
    {
        // The client's dynamic buffer was made by the real device and releases its buffers there.
        const DirectCall direct(*this);
        DestroyDynamicVBO();
    }
    // A null slot belongs to an id already given back. Its handle was freed then, or is named by a
    // recorded destroy command whose handler frees it, so skipping the slot avoids freeing a
    // handle twice.
    for (ClientComputeConstantBuffer* handle : m_ComputeBuffers)
        if (handle != nullptr)
            ZELKO_FREE(kMemGfxThread, handle);
    // A recording still open is dropped with the references its calls took.
    for (ThreadedDisplayList* called : m_Contexts[1].calledLists)
        called->Release();
    m_Contexts[1].calledLists.clear();
    if (m_Threaded)
    {
        // The shutdown travels behind all earlier commands in the ring, so those run before the
        // worker stops. The wait makes sure it has been seen before the worker object is deleted
        // below.
        m_RingWriter->WriteCommand(kGfxCmd_WorkerShutdown);
        PublishAndWait();
    }
    // The worker joins its thread and destroys the real device.
    ZELKO_DELETE(m_Worker, kMemGfxThread);
    // A writer keeps a reference to its stream, so each writer is deleted before the stream it
    // writes to.
    if (m_Threaded)
    {
        ZELKO_DELETE(m_RingWriter, kMemGfxThread);
        ZELKO_DELETE(m_Ring, kMemGfxThread);
    }
    ZELKO_DELETE(m_RecordingWriter, kMemGfxThread);
    ZELKO_DELETE(m_RecordingStream, kMemGfxThread);
    FreeBackBufferProxies();
}

// Guards the stack arrays of kMaxComputeConstantBuffersPerCall entries in the callers: 16 passes,
// 17 is reported and refused. A negative or zero count is not refused here; each caller tests for
// that itself afterwards.
bool GfxDeviceClient::RefusesComputeConstantBufferCount(int count, const char* operation)
{
    if (count <= kMaxComputeConstantBuffersPerCall)
        return false;
    ErrorString(Format("%s: %d compute constant buffers in one call; at most %d are handled", operation, count, kMaxComputeConstantBuffersPerCall)
                    .c_str());
    return true;
}

// This and EndDirectCall are the two ends of a bracket in which the calling thread uses the real
// device itself. They must pair up; m_OwnershipDepth counts them, so a bracket inside another
// costs no second hand-over.
void GfxDeviceClient::HoldForDirectCall()
{
    AcquireThreadOwnership();
}

void GfxDeviceClient::EndDirectCall()
{
    ReleaseThreadOwnership();
}

// For commands without arguments. The id goes to m_Writer, so it lands in a display list when one
// is being recorded, and the worker sees it at once only if the command table asks for
// publication.
void GfxDeviceClient::WriteSimpleCommand(GfxCommand id)
{
    m_Writer->WriteCommand(id);
    m_Writer->EndCommand(id);
}

// Blocks until the worker signals completion once. The command waited for must therefore be one
// the worker answers with exactly one signal: none would block this thread for good, and an extra
// one would let a later wait return too early. Callers rely on the wait to pass pointers to their
// own stack, which the worker must be finished with by the signal.
void GfxDeviceClient::PublishAndWait()
{
    // Only the main ring reaches the worker: the commands waited for are written there.
    m_RingWriter->Publish();
    m_Worker->GetCompletionSemaphore().WaitForSignal();
}

// The cast is valid only when the device says it is threadable, so callers take the pointer from
// here and must handle null.
GfxThreadableDevice* GfxDeviceClient::RealThreadable() const
{
    return m_RealDevice->IsThreadable() ? static_cast<GfxThreadableDevice*>(m_RealDevice) : nullptr;
}

// Copies the small state that the client answers from while recording. It reads the real device
// without a bracket of its own, so the caller must already hold the device, or the worker must not
// be running yet. The matrices are not included; TakeRealTransforms adds them.
void GfxDeviceClient::TakeRealRecords()
{
    const GfxDevice& real = *m_RealDevice;
    m_State.invertProjection = real.GetInvertProjectionMatrix() ? 1 : 0;
    m_State.userBackfaceFlip = real.GetUserBackfaceFlip() ? 1 : 0;
    m_State.forceCullMode = real.GetForceCullMode();
    real.GetGlobalDepthBias(m_State.globalDepthBias, m_State.globalSlopeDepthBias);
    m_State.stereoMode = real.GetSinglePassStereoMode();
    m_State.stereoEyeMask = real.GetStereoEyeMask();
    m_State.insideFrame = real.IsInsideFrame() ? 1 : 0;
    m_StencilRef = real.GetStencilRef();
    m_MaxBufferedFrames = real.GetMaxBufferedFrames();
    m_Viewport = real.GetViewport();
    m_ScissorRect = real.GetScissorRect();
    m_ScissorEnabled = real.IsScissorEnabled();
}

// Goes through a full saved state but takes just the built-in values and the matrices from it; the
// rest comes from the getters in TakeRealRecords.
void GfxDeviceClient::TakeRealTransforms()
{
    GfxDeviceState real;
    m_RealDevice->SaveDeviceState(real);
    m_State.builtins = real.builtins;
    m_State.world = real.world;
    m_State.projection = real.projection;
    m_State.worldView = real.worldView;
    // The dirty flag must travel with the product it describes. Without it, a world-view matrix
    // that the real device had not yet recomputed would be taken here for a current one.
    m_State.worldViewDirty = real.worldViewDirty;
    TakeRealRecords();
}

// The reset count is taken together with the statistics, so that both describe the same moment of
// the real device.
void GfxDeviceClient::TakeRealFrameStats()
{
    m_Stats = m_RealDevice->GetFrameStats();
    m_FrameStatsResets = m_RealDevice->GetFrameStatsResetCount();
}

// ---- Written as commands while recording, else forwarded ----

void GfxDeviceClient::SetViewport(const GfxDisplayRect& rect)
{
    if (!m_Recording)
        return m_RealDevice->SetViewport(rect);
    // The copy lets GetViewport answer while recording without stopping the worker. The forwarding
    // path above leaves it alone: while forwarding, GetViewport asks the real device, and the end
    // of a bracket refreshes the copy through TakeRealRecords.
    m_Viewport = rect;
    m_Writer->WriteCommand(kGfxCmd_SetViewport);
    // There is no EndCommand here, so the command waits in the stream until something later
    // publishes. The state setters in this style can be written in a row at the cost of a single
    // publication.
    m_Writer->Write(rect);
}

void GfxDeviceClient::SetScissorRect(const GfxDisplayRect& rect)
{
    if (!m_Recording)
        return m_RealDevice->SetScissorRect(rect);
    m_ScissorRect = rect;
    // Setting a rectangle also turns the scissor on, and the client's record has to show that too,
    // since IsScissorEnabled answers from it while recording.
    m_ScissorEnabled = true;
    m_Writer->WriteCommand(kGfxCmd_SetScissorRect);
    m_Writer->Write(rect);
}

void GfxDeviceClient::DisableScissor()
{
    if (!m_Recording)
        return m_RealDevice->DisableScissor();
    // Just the flag drops. GetScissorRect goes on answering the last rectangle set.
    m_ScissorEnabled = false;
    WriteSimpleCommand(kGfxCmd_DisableScissor);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    // Done before the branch so that the client's surfaces are marked whether the clear is written
    // or forwarded. The last argument is true when bit 1 or bit 2 of the flags is set: 2, 4 and 6
    // all give true, 1 gives false.
    MarkActiveTargets(kSurfaceUsageCleared, (clearFlags & kGfxClearColor) != 0, (clearFlags & 6u) != 0);
    if (!m_Recording)
        return m_RealDevice->Clear(clearFlags, color, depth, stencil);
    m_Writer->WriteCommand(kGfxCmd_Clear);
    m_Writer->Write<uint32_t>(clearFlags);
    m_Writer->Write(color);
    m_Writer->Write<float>(depth);
    m_Writer->Write<int32_t>(stencil);
    m_Writer->EndCommand(kGfxCmd_Clear);
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    if (!m_Recording)
        return m_RealDevice->SetWorldMatrix(matrix);
    // The client's record is what its getters and the parameter streams written now read.
    GfxDevice::SetWorldMatrix(matrix);
    m_Writer->WriteCommand(kGfxCmd_SetWorldMatrix);
    m_Writer->Write(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    if (!m_Recording)
        return m_RealDevice->SetViewMatrix(matrix);
    GfxDevice::SetViewMatrix(matrix);
    m_Writer->WriteCommand(kGfxCmd_SetViewMatrix);
    m_Writer->Write(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    if (!m_Recording)
        return m_RealDevice->SetProjectionMatrix(matrix);
    GfxDevice::SetProjectionMatrix(matrix);
    m_Writer->WriteCommand(kGfxCmd_SetProjectionMatrix);
    m_Writer->Write(matrix);
}

void GfxDeviceClient::BeginFrame()
{
    // The client's own record changes on both paths, because EndFrame tests it before it writes
    // anything.
    SetInsideFrame(true);
    m_State.stateChanged = 1;
    if (!m_Recording)
        return m_RealDevice->BeginFrame();
    // Keeps this thread from running further ahead than the last present. The wait takes the one
    // signal that the first present since the previous BeginFrame asked for; clearing the flag
    // lets the next present ask again. A frame after which nothing was presented does not wait.
    if (m_PresentPending)
    {
        m_Worker->GetPresentSemaphore().WaitForSignal();
        m_PresentPending = false;
    }
    WriteSimpleCommand(kGfxCmd_BeginFrame);
}

void GfxDeviceClient::EndFrame()
{
    if (!m_Recording)
    {
        // The real device decides what ending the frame leaves behind, so the client copies its
        // records, the inside-frame flag included, instead of setting them itself.
        m_RealDevice->EndFrame();
        TakeRealRecords();
        return;
    }
    // A frame that was not begun has nothing to end.
    if (!IsInsideFrame())
        return;
    SetInsideFrame(false);
    m_State.stateChanged = 1;
    WriteSimpleCommand(kGfxCmd_EndFrame);
}

void GfxDeviceClient::PresentFrame()
{
    // Display -1 stands for a present that names no display; PresentFrameOnDisplay turns it back
    // into PresentFrame when it forwards.
    PresentFrameOnDisplay(-1);
}

void GfxDeviceClient::PresentFrameOnDisplay(int display)
{
    // A present starts the back buffer's marks over on both paths.
    ResetBackBufferMarks();
    if (!m_Recording)
    {
        if (display == -1)
            m_RealDevice->PresentFrame();
        else
            m_RealDevice->PresentFrameOnDisplay(display);
        return;
    }
    // Only the first present since the last frame began asks to hear of it: the next frame waits
    // for that one.
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    // The shell's word on the present is taken here, on the thread that asks for it, and made
    // with it on the worker: the frame number a capture names its file by is this frame's.
    // So is the player loop's timing of the frame, which the loop goes on changing meanwhile.
    const ZelkoPresentTag tag = TakeZelkoPresentTag();
    // The arguments go in a fixed order: the signal request, the display, the present count, the
    // frame tag with its bits, then the timing record. The 64-bit frame number and the timing
    // record start at multiples of 8, and the worker must read them with the same alignment.
    m_Writer->WriteCommand(kGfxCmd_PresentFrameOnDisplay);
    // 1 asks the worker to signal the present semaphore. Three presents before the next BeginFrame
    // write 1, 0 and 0, which matches the single wait there; a second signal would stay behind and
    // let a later frame through too soon.
    m_Writer->Write<uint8_t>(wasPending ? 0 : 1);
    m_Writer->Write<int32_t>(display);
    m_Writer->Write<int32_t>(int32_t(m_PresentCount));
    m_Writer->WriteAligned<int64_t>(tag.frame);
    // Two flags in one byte: bit 0 says the present is suppressed, bit 1 says a tag was given. A
    // suppressed present with a tag writes 3, an ordinary one with a tag writes 2.
    m_Writer->Write<uint8_t>(uint8_t((tag.suppressed ? 1 : 0) | (tag.given ? 2 : 0)));
    m_Writer->WriteAligned(GetFrameTimingRecord());
    // Published whatever the command table says. BeginFrame waits for this present's signal
    // without publishing anything first, so a present left unpublished could never answer it.
    m_Writer->Publish();
}

void GfxDeviceClient::Flush()
{
    if (!m_Recording)
        return m_RealDevice->Flush();
    WriteSimpleCommand(kGfxCmd_Flush);
}

void GfxDeviceClient::FinishRendering()
{
    // PublishAndWait publishes the main ring and nothing else, so a command that is waited for may
    // not go into a display list. The pause is taken before m_Recording is read, so that the test
    // and the writer used below fit the state it sets up. The other methods that open with a
    // RecordingPause do so for the same reason.
    const RecordingPause pause(*this);
    if (!m_Recording)
        return m_RealDevice->FinishRendering();
    m_Writer->WriteCommand(kGfxCmd_FinishRendering);
    PublishAndWait();
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    // The worker passes fences in the main ring, whatever stream is being recorded.
    m_RingWriter->WriteCommand(kGfxCmd_InsertCPUFence);
    m_RingWriter->EndCommand(kGfxCmd_InsertCPUFence);
    // The command carries no number, so the worker has to count along: one step for each fence
    // command, with the same rule for 0 as GetNextCPUFence.
    m_CpuFence = GetNextCPUFence();
    return m_CpuFence;
}

// Tells the number the next InsertCPUFence will return, without inserting anything. Zero is what a
// client without a worker answers, so the count skips it when it wraps: after 0xFFFFFFFF comes 1.
uint32_t GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Threaded)
        return 0;
    const uint32_t next = m_CpuFence + 1;
    return next == 0 ? 1 : next;
}

// Both comparisons look at the signed difference, so they survive the counter wrapping. With fence
// 2 wanted and 0xFFFFFFFE completed, the difference is 4 and the thread waits, although 2 is the
// smaller number. The wait publishes nothing itself, so the fence's command must be visible to the
// worker already.
void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // A fence ahead of the last one inserted has no command in the ring, and waiting for it would
    // not end. If the last is 7, asking for 8 is refused here.
    if (int32_t(fence - m_CpuFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    // Tested in a loop because a signal may belong to an earlier fence than the one wanted.
    while (int32_t(fence - m_Worker->GetCompletedCpuFence()) > 0)
        m_Worker->GetFenceSemaphore().WaitForSignal();
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    // Without a worker the calling thread holds the real device throughout: handing it over
    // would take the device's context from the very thread that goes on using it.
    if (!m_Threaded)
        return;
    // Only the outermost call hands the device over. A nested one just raises the depth, and the
    // matching release lowers it again.
    if (m_OwnershipDepth++ != 0)
        return;
    // The hand-overs travel in the main ring even while a display list is recorded.
    m_RingWriter->WriteCommand(kGfxCmd_AcquireThreadOwnership);
    // When this returns, the worker has run the commands that were in the main ring and has
    // reached the hand-over, so results it was to fill in, such as the real side of a handle, can
    // now be read on this thread.
    PublishAndWait();
    ResolvePendingProxies();
    m_RealDevice->AcquireThreadOwnership();
    // The ownership record is about the globally registered real device, so it is moved to this
    // thread only if that is the device this client stands for.
    if (IsRealGfxDevicePresent() && &GetRealGfxDeviceAlias() == m_RealDevice)
        SetRealGfxDeviceThreadOwnership(GetCurrentGfxThreadID());
    // From here on the same public methods forward instead of writing. This comes after the wait:
    // forwarding earlier would use the device while the worker still had it.
    m_Recording = false;
    // The built-in values the renderers wrote here while recording: the real device's direct
    // binds in the bracket read its own.
    m_RealDevice->GetBuiltinParamValues() = GetBuiltinParamValues();
}

// Reverses AcquireThreadOwnership in a strict order: copy the state while this thread still holds
// the device, let go of it, switch back to writing commands, then tell the worker to take it.
// Copying any later would read a device that the worker may already be changing.
void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    // An inner bracket ends here. The device stays with this thread, and the copies are taken
    // once, when the outermost bracket closes.
    if (--m_OwnershipDepth > 0)
        return;
    m_OwnershipDepth = 0;
    // What the bracket's direct calls changed is what the client answers from now on.
    TakeRealTransforms();
    TakeRealTargets();
    m_RealDevice->ReleaseThreadOwnership();
    m_Recording = true;
    m_RingWriter->WriteCommand(kGfxCmd_ReleaseThreadOwnership);
    // The wait holds this thread until the worker has answered, so no bracket can open again while
    // the hand-back is still on its way.
    PublishAndWait();
}

// ---- Render-state objects: one client record per distinct description ----

template<class Description, class DeviceState, class Create>
const DeviceState* GfxDeviceClient::CreateStateRecord(ClientStateCache<Description, DeviceState>& cache, const Description& description,
                                                      GfxCommand command, Create create)
{
    // Equal descriptions share one record, so a description already seen returns without a command
    // or a device call. The caller receives the client's record, not the real device's state, and
    // must pass it back through this client's setters.
    bool created = false;
    ClientStateRecord<DeviceState>* record = cache.Get(description, created);
    if (!created)
        return record;
    // While recording, the record is returned before its realState exists. The worker fills that
    // in when it runs the command, and later commands that name the record follow in order. Code
    // on this thread must not read realState until a bracket has let the worker catch up.
    if (m_Recording)
    {
        m_Writer->WriteCommand(command);
        m_Writer->WritePointer(record);
        m_Writer->EndCommand(command);
        return record;
    }
    const DirectCall direct(*this);
    record->realState = create(*m_RealDevice, description);
    return record;
}

// Turns the state pointer back into the client record that CreateStateRecord returned, so a state
// made by any other device may not be passed in. While recording, the record's address travels and
// the worker looks up the real state; in a bracket realState is already filled and is used
// directly. Null stays null on both paths.
template<class DeviceState, class Set>
void GfxDeviceClient::SetStateRecord(const DeviceState* state, GfxCommand command, Set set)
{
    const ClientStateRecord<DeviceState>* record = static_cast<const ClientStateRecord<DeviceState>*>(state);
    if (m_Recording)
    {
        m_Writer->WriteCommand(command);
        m_Writer->WritePointer(record);
        return;
    }
    const DirectCall direct(*this);
    set(*m_RealDevice, record != nullptr ? record->realState : nullptr);
}

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return CreateStateRecord(m_BlendStates, state, kGfxCmd_CreateBlendState, [](GfxDevice& d, const GfxBlendState& s) { return d.CreateBlendState(s); });
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return CreateStateRecord(m_DepthStates, state, kGfxCmd_CreateDepthState, [](GfxDevice& d, const GfxDepthState& s) { return d.CreateDepthState(s); });
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return CreateStateRecord(m_StencilStates, state, kGfxCmd_CreateStencilState,
                             [](GfxDevice& d, const GfxStencilState& s) { return d.CreateStencilState(s); });
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return CreateStateRecord(m_RasterStates, state, kGfxCmd_CreateRasterState,
                             [](GfxDevice& d, const GfxRasterState& s) { return d.CreateRasterState(s); });
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    SetStateRecord(state, kGfxCmd_SetBlendState, [](GfxDevice& d, const DeviceBlendState* real) { d.SetBlendState(real); });
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    SetStateRecord(state, kGfxCmd_SetDepthState, [](GfxDevice& d, const DeviceDepthState* real) { d.SetDepthState(real); });
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    SetStateRecord(state, kGfxCmd_SetRasterState, [](GfxDevice& d, const DeviceRasterState* real) { d.SetRasterState(real); });
}

// Written out instead of using SetStateRecord because the reference value travels behind the
// record in the same command.
void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const ClientStencilState* record = static_cast<const ClientStencilState*>(state);
    if (m_Recording)
    {
        m_Writer->WriteCommand(kGfxCmd_SetStencilState);
        m_Writer->WritePointer(record);
        m_Writer->Write<int32_t>(stencilRef);
        return;
    }
    const DirectCall direct(*this);
    m_RealDevice->SetStencilState(record != nullptr ? record->realState : nullptr, stencilRef);
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                                  int rangeCount, VertexDeclaration* declaration, uint32_t channels)
{
    // The client's calls on the real device inside a bracket come from the client itself, so a
    // draw goes as a command only while recording.
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        return m_RealDevice->DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    }
    // Counted from the first value, the cells are: index buffer at 0, channels at 8, stream count
    // at 12, range count at 16, declaration at 24 after 4 bytes of padding, then the streams.
    // Buffers and declaration go by address, so they must live until the draw has run;
    // DeleteBuffer is queued behind it for that reason.
    m_Writer->WriteCommand(kGfxCmd_DrawBuffers);
    m_Writer->WritePointer(indexBuffer);
    // Where the fixed layout has the index stride: the devices here take the channel mask.
    m_Writer->Write<uint32_t>(channels);
    m_Writer->Write<int32_t>(streamCount);
    m_Writer->Write<int32_t>(rangeCount);
    m_Writer->WritePointer(declaration);
    // Streams are written aligned to 8 and ranges with the plain 4-byte alignment. The worker
    // knows how many of each to read from the two counts written before them.
    for (int i = 0; i < streamCount; ++i)
        m_Writer->WriteAligned(streams[i]);
    for (int i = 0; i < rangeCount; ++i)
        m_Writer->Write(ranges[i]);
    m_Writer->EndCommand(kGfxCmd_DrawBuffers);
}

void GfxDeviceClient::UpdateConstantBuffer(int id, const void* data, int size)
{
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        return m_RealDevice->UpdateConstantBuffer(id, data, size);
    }
    // Null data and a size of zero or less all become an empty update, which still sends the
    // command with a count of 0 and no block. Any other data is copied into the stream, so the
    // caller may reuse its memory as soon as this returns.
    const uint64_t byteCount = data != nullptr && size > 0 ? uint64_t(size) : 0;
    m_Writer->WriteCommand(kGfxCmd_UpdateConstantBuffer);
    // The id is widened with its sign, so -1 becomes sixty-four set bits and narrows back to -1 on
    // the other side.
    m_Writer->WriteAligned<uint64_t>(uint64_t(int64_t(id)));
    m_Writer->Write<uint64_t>(byteCount);
    if (byteCount != 0)
        m_Writer->WriteDataBlock(data, uint32_t(byteCount), false);
    m_Writer->EndCommand(kGfxCmd_UpdateConstantBuffer);
}

// ---- Kept in step on the client, then forwarded ----

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        m_RealDevice->SetInvertProjectionMatrix(enable);
        // The return expression is evaluated before the bracket object goes out of scope, so the
        // records are read while this thread still holds the device. The other setters in this
        // group depend on the same order.
        return TakeRealRecords();
    }
    // A value equal to the client's record sends nothing. This depends on the record matching what
    // the real device will hold at this point in the stream, which is why a bracket ends by
    // copying the records back.
    if ((m_State.invertProjection != 0) == enable)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    m_Writer->WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
    m_Writer->Write<uint32_t>(enable ? 1 : 0);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        m_RealDevice->SetUserBackfaceMode(enable);
        return TakeRealRecords();
    }
    // The client's record is changed before the command is written, so a getter called right
    // afterwards on this thread already gives the new value although the worker has not run it
    // yet.
    m_State.userBackfaceFlip = enable ? 1 : 0;
    m_State.stateChanged = 1;
    m_Writer->WriteCommand(kGfxCmd_SetUserBackfaceMode);
    m_Writer->WriteBool(enable);
}

void GfxDeviceClient::SetForceCullMode(int cullMode)
{
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        m_RealDevice->SetForceCullMode(cullMode);
        return TakeRealRecords();
    }
    m_State.forceCullMode = cullMode;
    m_State.stateChanged = 1;
    m_Writer->WriteCommand(kGfxCmd_SetForceCullMode);
    m_Writer->Write<int32_t>(cullMode);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
        return TakeRealRecords();
    }
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    m_Writer->WriteCommand(kGfxCmd_SetGlobalDepthBias);
    m_Writer->Write<float>(bias);
    m_Writer->Write<float>(slopeBias);
}

void GfxDeviceClient::SetSinglePassStereoMode(int mode)
{
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        m_RealDevice->SetSinglePassStereoMode(mode);
        return TakeRealRecords();
    }
    // Repeating the current mode costs no command. The comparison is with the client's record, so
    // the real device is not asked.
    if (mode == m_State.stereoMode)
        return;
    m_State.stereoMode = mode;
    m_State.stateChanged = 1;
    m_Writer->WriteCommand(kGfxCmd_SetSinglePassStereoMode);
    m_Writer->Write<int32_t>(mode);
}

void GfxDeviceClient::SetStereoEyeMask(int mask)
{
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        m_RealDevice->SetStereoEyeMask(mask);
        return TakeRealRecords();
    }
    if (mask == m_State.stereoEyeMask)
        return;
    GfxDevice::SetStereoEyeMask(mask);
    m_Writer->WriteCommand(kGfxCmd_SetStereoEyeMask);
    m_Writer->Write<int32_t>(mask);
}

void GfxDeviceClient::SetStencilRef(int stencilRef)
{
    // The reference reaches the real device with each stencil state; recording, it stays here.
    if (m_Recording)
        return GfxDevice::SetStencilRef(stencilRef);
    const DirectCall direct(*this);
    m_RealDevice->SetStencilRef(stencilRef);
    TakeRealRecords();
}

void GfxDeviceClient::SetMaxBufferedFrames(int count)
{
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        m_RealDevice->SetMaxBufferedFrames(count);
        return TakeRealRecords();
    }
    GfxDevice::SetMaxBufferedFrames(count);
    m_Writer->WriteCommand(kGfxCmd_SetMaxBufferedFrames);
    m_Writer->Write<int32_t>(count);
}

void GfxDeviceClient::InvalidateState()
{
    if (m_Recording)
    {
        // The client's base record is invalidated as well as the real one, so that both devices
        // forget what they thought was set.
        GfxDevice::InvalidateState();
        return WriteSimpleCommand(kGfxCmd_InvalidateState);
    }
    const DirectCall direct(*this);
    m_RealDevice->InvalidateState();
    TakeRealRecords();
    // TakeRealRecords does not copy the changed flag, so it is raised here by hand.
    m_State.stateChanged = 1;
}

void GfxDeviceClient::ResetFrameStats()
{
    // Every frame starts its statistics over: the client's record and the real device's in turn.
    if (m_Recording)
    {
        GfxDevice::ResetFrameStats();
        return WriteSimpleCommand(kGfxCmd_ResetFrameStats);
    }
    const DirectCall direct(*this);
    m_RealDevice->ResetFrameStats();
    TakeRealFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    // The interval flag and the back-buffer marks belong to the client and are set on both paths.
    m_StatsIntervalOpen = true;
    ResetBackBufferMarks();
    if (m_Recording)
    {
        GfxDevice::BeginFrameStats();
        // The wait total starts over with the interval, so EndFrameStats takes off only the
        // waiting that happened inside it.
        s_ClientWaitTicks = 0;
        return WriteSimpleCommand(kGfxCmd_BeginFrameStats);
    }
    const DirectCall direct(*this);
    m_RealDevice->BeginFrameStats();
    TakeRealFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    m_StatsIntervalOpen = false;
    if (m_Recording)
    {
        GfxDevice::EndFrameStats();
        // Takes the time this thread was blocked on a full ring off the frame's time. The factor
        // converts nanoseconds to seconds and turns the sign: 2,000,000 ns of waiting adds -0.002
        // s.
        AddFrameStatsSeconds(double(TicksToNanoseconds(s_ClientWaitTicks)) * -1e-9);
        return WriteSimpleCommand(kGfxCmd_EndFrameStats);
    }
    const DirectCall direct(*this);
    m_RealDevice->EndFrameStats();
    TakeRealFrameStats();
}

// Goes through a bracket because the real device keeps the saved copy that RestoreFrameStats goes
// back to. The client then takes over the numbers and keeps them in m_SavedStats.
void GfxDeviceClient::SaveFrameStats()
{
    const DirectCall direct(*this);
    m_RealDevice->SaveFrameStats();
    TakeRealFrameStats();
    m_SavedStats = m_Stats;
}

void GfxDeviceClient::SynchronizeFrameStats()
{
    // With a worker the statistics are those it last took from the real device; the command has
    // it take them again for the next call. Without one the real device's are at hand.
    if (!m_Threaded)
    {
        m_RealDevice->SynchronizeFrameStats();
        return TakeRealFrameStats();
    }
    // Read without waiting for the worker, so the numbers can be older than the commands already
    // written. The command below prepares newer ones for the next caller.
    m_Stats = m_Worker->GetFrameStatsSnapshot();
    WriteSimpleCommand(kGfxCmd_SynchronizeFrameStats);
}

void GfxDeviceClient::RestoreFrameStats()
{
    const DirectCall direct(*this);
    m_RealDevice->RestoreFrameStats();
    TakeRealFrameStats();
}

void GfxDeviceClient::SaveDeviceState(GfxDeviceState& out) const
{
    const DirectCall direct(*this);
    // The real device's record is the one its draws read.
    m_RealDevice->SaveDeviceState(out);
}

void GfxDeviceClient::RestoreDeviceState(const GfxDeviceState& state)
{
    const DirectCall direct(*this);
    m_RealDevice->RestoreDeviceState(state);
    GfxDevice::RestoreDeviceState(state);
    TakeRealRecords();
}

void GfxDeviceClient::CopyStateFrom(const GfxDevice& other)
{
    const DirectCall direct(*this);
    // Copying the client onto itself would change nothing, so it ends here.
    if (&other == this)
        return;
    m_RealDevice->CopyStateFrom(other);
    TakeRealRecords();
}

// ---- Threadable binding ----

void GfxDeviceClient::OnClientAttached(int arg)
{
    const DirectCall direct(*this);
    if (GfxThreadableDevice* real = RealThreadable())
        real->OnClientAttached(arg);
}

// A real device that is not threadable gets no call at all in the forwarding case: the bind is
// dropped without a message.
void GfxDeviceClient::SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const* streams)
{
    if (m_Recording)
        return WriteShaderBind(shaders, streams);
    if (GfxThreadableDevice* real = RealThreadable())
        real->SetShadersThreadable(shaders, streams);
}

uint32_t GfxDeviceClient::GetRecordedValueStages() const
{
    // While recording every stage's values travel as streams, written now: the sheets may change
    // before the worker binds.
    if (m_Recording)
        return 0;
    const GfxThreadableDevice* real = RealThreadable();
    return real != nullptr ? real->GetRecordedValueStages() : 0;
}

// False means nothing was bound and the values have to come as streams. That is the answer while
// recording, because the sheets could change before the worker reads them, and also when the real
// device is not threadable.
bool GfxDeviceClient::SetShadersFromSheets(const GfxShaderSet& shaders, uint32_t stages, const ShaderPropertySheet* material,
                                           const ShaderPropertySheet* global, bool besideMaterial)
{
    if (m_Recording)
        return false;
    GfxThreadableDevice* real = RealThreadable();
    return real != nullptr && real->SetShadersFromSheets(shaders, stages, material, global, besideMaterial);
}

// ---- RenderState ----

void GfxDeviceClient::BlendBarrier()
{
    if (!m_Recording)
        return m_RealDevice->BlendBarrier();
    WriteSimpleCommand(kGfxCmd_BlendBarrier);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    if (!m_Recording)
        return m_RealDevice->SetSRGBWrite(enable);
    m_Writer->WriteCommand(kGfxCmd_SetSRGBWrite);
    m_Writer->WriteBool(enable);
}

// The client keeps no copy of this value, so asking for it makes the worker finish the ring and
// give up the device. Getters built this way are costly outside a bracket and should stay out of
// code that runs for each draw.
bool GfxDeviceClient::GetSRGBWrite()
{
    const DirectCall direct(*this);
    return m_RealDevice->GetSRGBWrite();
}

void GfxDeviceClient::SetWireframe(bool enable)
{
    if (!m_Recording)
        return m_RealDevice->SetWireframe(enable);
    m_Writer->WriteCommand(kGfxCmd_SetWireframe);
    m_Writer->WriteBool(enable);
}

bool GfxDeviceClient::GetWireframe() const
{
    const DirectCall direct(*this);
    return m_RealDevice->GetWireframe();
}

void GfxDeviceClient::SetWorldMatrixAndType(const Matrix4x4f& matrix, int type)
{
    if (!m_Recording)
        return m_RealDevice->SetWorldMatrixAndType(matrix, type);
    WriteWorldMatrixAndType(matrix, nullptr, type);
}

void GfxDeviceClient::SetWorldMatrixWithInverse(const Matrix4x4f& matrix, const Matrix4x4f& inverse, int type)
{
    if (!m_Recording)
        return m_RealDevice->SetWorldMatrixWithInverse(matrix, inverse, type);
    WriteWorldMatrixAndType(matrix, &inverse, type);
}

void GfxDeviceClient::WriteWorldMatrixAndType(const Matrix4x4f& matrix, const Matrix4x4f* inverse, int type)
{
    // The client's record as the base keeps it; the front-face flag travels inside the command.
    GfxDevice::SetWorldMatrix(matrix);
    // One command serves both setters. The flag written first tells the reader whether a second
    // matrix follows; reading the inverse when the flag is 0 would swallow the start of the next
    // command.
    m_Writer->WriteCommand(kGfxCmd_SetWorldMatrixWithInverse);
    m_Writer->WriteBool(inverse != nullptr);
    m_Writer->Write<int32_t>(type);
    m_Writer->Write(matrix);
    if (inverse != nullptr)
        m_Writer->Write(*inverse);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    if (!m_Recording)
        return m_RealDevice->UpdateViewProjectionMatrix();
    GfxDevice::UpdateViewProjectionMatrix();
    WriteSimpleCommand(kGfxCmd_UpdateViewProjectionMatrix);
}

void GfxDeviceClient::UpdateStereoViewProjection(int eye)
{
    if (!m_Recording)
        return m_RealDevice->UpdateStereoViewProjection(eye);
    m_Writer->WriteCommand(kGfxCmd_UpdateStereoViewProjection);
    m_Writer->Write<int32_t>(eye);
}

void GfxDeviceClient::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    if (!m_Recording)
        return m_RealDevice->SetStereoMatrix(eye, kind, matrix);
    m_Writer->WriteCommand(kGfxCmd_SetStereoMatrix);
    m_Writer->Write<int32_t>(eye);
    m_Writer->Write<int32_t>(kind);
    m_Writer->Write(matrix);
}

Matrix4x4f GfxDeviceClient::GetStereoMatrix(int eye, int kind) const
{
    const DirectCall direct(*this);
    return m_RealDevice->GetStereoMatrix(eye, kind);
}

void GfxDeviceClient::SetStereoViewport(int eye, const GfxDisplayRect& rect)
{
    if (!m_Recording)
        return m_RealDevice->SetStereoViewport(eye, rect);
    m_Writer->WriteCommand(kGfxCmd_SetStereoViewport);
    m_Writer->Write<int32_t>(eye);
    m_Writer->Write(rect);
}

void GfxDeviceClient::SetStereoScissorRects(const GfxDisplayRect* rects)
{
    if (!m_Recording)
        return m_RealDevice->SetStereoScissorRects(rects);
    // Two rectangles are read without a count, so the caller's array must hold at least two.
    m_Writer->WriteCommand(kGfxCmd_SetStereoScissorRect);
    m_Writer->Write(rects[0]);
    m_Writer->Write(rects[1]);
}

void GfxDeviceClient::DeclareStereoConstantBuffers(int leftID, int rightID, int sharedID, int size)
{
    if (!m_Recording)
        return m_RealDevice->DeclareStereoConstantBuffers(leftID, rightID, sharedID, size);
    // The fixed form's four values: u32, two i32 and a 64-bit one, after padding.
    m_Writer->WriteCommand(kGfxCmd_LinkStereoConstantBuffers);
    m_Writer->WriteAligned<uint32_t>(uint32_t(leftID));
    m_Writer->Write<int32_t>(rightID);
    m_Writer->Write<int32_t>(sharedID);
    m_Writer->WriteAligned<uint64_t>(uint64_t(int64_t(size)));
}

void GfxDeviceClient::SaveStereoConstants()
{
    if (!m_Recording)
        return m_RealDevice->SaveStereoConstants();
    WriteSimpleCommand(kGfxCmd_SaveStereoConstants);
}

void GfxDeviceClient::RestoreStereoConstants()
{
    if (!m_Recording)
        return m_RealDevice->RestoreStereoConstants();
    WriteSimpleCommand(kGfxCmd_RestoreStereoConstants);
}

// While recording, the reference points into the client's own record. Otherwise it points into the
// real device; m_Recording is false only inside an open bracket or without a worker, so the matrix
// stays in this thread's hands until that outer bracket closes. Do not keep the reference beyond
// it. The other matrix getters below work alike.
const Matrix4x4f& GfxDeviceClient::GetWorldViewMatrix() const
{
    if (m_Recording)
        return GfxDevice::GetWorldViewMatrix();
    const DirectCall direct(*this);
    return m_RealDevice->GetWorldViewMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetWorldMatrix() const
{
    if (m_Recording)
        return GfxDevice::GetWorldMatrix();
    const DirectCall direct(*this);
    return m_RealDevice->GetWorldMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetViewMatrix() const
{
    if (m_Recording)
        return GfxDevice::GetViewMatrix();
    const DirectCall direct(*this);
    return m_RealDevice->GetViewMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetProjectionMatrix() const
{
    if (m_Recording)
        return GfxDevice::GetProjectionMatrix();
    const DirectCall direct(*this);
    return m_RealDevice->GetProjectionMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetDeviceProjectionMatrix() const
{
    if (m_Recording)
        return GfxDevice::GetDeviceProjectionMatrix();
    const DirectCall direct(*this);
    return m_RealDevice->GetDeviceProjectionMatrix();
}

void GfxDeviceClient::CalculateDeviceProjection(Matrix4x4f& matrix, bool clipDepthMinusOneToOne, bool invert) const
{
    // A computation from the capabilities: asked of the real device as it stands.
    m_RealDevice->CalculateDeviceProjection(matrix, clipDepthMinusOneToOne, invert);
}

void GfxDeviceClient::SetInvertFrontFace(bool invert)
{
    if (!m_Recording)
        return m_RealDevice->SetInvertFrontFace(invert);
    m_Writer->WriteCommand(kGfxCmd_SetInvertFrontFace);
    m_Writer->WriteBool(invert);
}

GfxDisplayRect GfxDeviceClient::GetViewport() const
{
    if (m_Recording)
        return m_Viewport;
    const DirectCall direct(*this);
    return m_RealDevice->GetViewport();
}

GfxDisplayRect GfxDeviceClient::GetViewportCopy() const
{
    if (m_Recording)
        return m_Viewport;
    const DirectCall direct(*this);
    return m_RealDevice->GetViewportCopy();
}

bool GfxDeviceClient::IsScissorEnabled() const
{
    if (m_Recording)
        return m_ScissorEnabled;
    const DirectCall direct(*this);
    return m_RealDevice->IsScissorEnabled();
}

GfxDisplayRect GfxDeviceClient::GetScissorRect() const
{
    if (m_Recording)
        return m_ScissorRect;
    const DirectCall direct(*this);
    return m_RealDevice->GetScissorRect();
}

void GfxDeviceClient::GetGlobalDepthBias(float& bias, float& slopeBias) const
{
    if (m_Recording)
        return GfxDevice::GetGlobalDepthBias(bias, slopeBias);
    const DirectCall direct(*this);
    m_RealDevice->GetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceClient::SetBuiltinMatrixParam(int index, const Matrix4x4f& matrix)
{
    if (m_Recording)
    {
        // The base class keeps the client's copy, which is what AcquireThreadOwnership later hands
        // to the real device. Skipping this line would let the next bracket overwrite the real
        // device's value with an old one.
        GfxDevice::SetBuiltinMatrixParam(index, matrix);
        m_Writer->WriteCommand(kGfxCmd_SetBuiltinMatrixParam);
        m_Writer->Write<int32_t>(index);
        m_Writer->Write(matrix);
        return;
    }
    const DirectCall direct(*this);
    m_RealDevice->SetBuiltinMatrixParam(index, matrix);
}

// ---- Draw ----

void GfxDeviceClient::DrawBatchedItems(const void* record)
{
    const DrawBuffersBatch* batch = static_cast<const DrawBuffersBatch*>(record);
    if (!m_Recording || batch == nullptr)
        return m_RealDevice->DrawBatchedItems(record);
    // The record's arrays are the caller's for the call only: they travel after the record,
    // which the worker points at its copies. The counts are those the items walk.
    const uint32_t itemCount = batch->items != nullptr ? batch->itemCount : 0;
    // Works out how long each of the caller's arrays is, because the record itself does not say.
    // With items of 2, 1 and 3 ranges, 6 ranges are sent. The geometry records start at 1, for the
    // first item, and grow by one for each later item that advances.
    uint32_t rangeCount = 0, textureCount = 0, geometryCount = itemCount != 0 && batch->geometry != nullptr ? 1 : 0;
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        const DrawBuffersBatchItem& item = batch->items[i];
        rangeCount += item.rangeCount;
        textureCount += uint32_t(item.fragmentTexturesBefore) + item.vertexTexturesAfter + item.fragmentTexturesAfter;
        // The flag on item 0 is ignored because its record is already counted. With three items of
        // which just the second advances, two records are sent: one for item 0 and one shared by
        // items 1 and 2.
        if (i != 0 && geometryCount != 0 && (item.flags & DrawBuffersBatchItem::kAdvanceDrawRecord) != 0)
            ++geometryCount;
    }
    // A missing array sends a count of 0, whatever the items claim, so the writes below do not
    // read through a null pointer.
    if (batch->ranges == nullptr)
        rangeCount = 0;
    if (batch->textures == nullptr)
        textureCount = 0;
    // Multiplied in 64 bits, so a large item count cannot wrap to a small size. 1,000 items of 256
    // bytes give 256,000.
    const uint64_t constantBytes = batch->itemConstants != nullptr ? uint64_t(itemCount) * batch->itemConstantSize : 0;
    // A block beyond 0x7FFFFFFF bytes is not streamed; the real device gets the original record in
    // a bracket, where the caller's arrays can still be read directly.
    if (constantBytes > 0x7FFFFFFFu)
    {
        const DirectCall direct(*this);
        return m_RealDevice->DrawBatchedItems(record);
    }
    m_Writer->WriteCommand(kGfxCmd_DrawBuffersBatch);
    // The record is copied whole, with the caller's array addresses still in it. Those are no
    // longer good once this returns, so the reader has to replace them with the copies that
    // follow.
    m_Writer->WriteAligned(*batch);
    m_Writer->Write<uint32_t>(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i)
        m_Writer->WriteAligned(batch->items[i]);
    m_Writer->Write<uint32_t>(rangeCount);
    m_Writer->WriteArray(batch->ranges, rangeCount);
    m_Writer->Write<uint32_t>(textureCount);
    m_Writer->WriteArray(batch->textures, textureCount);
    m_Writer->Write<uint32_t>(geometryCount);
    for (uint32_t i = 0; i < geometryCount; ++i)
        m_Writer->WriteAligned(batch->geometry[i]);
    // The byte count is written even when it is 0, because the reader decides from it whether a
    // block follows.
    m_Writer->Write<uint32_t>(uint32_t(constantBytes));
    if (constantBytes != 0)
        m_Writer->WriteDataBlock(batch->itemConstants, uint32_t(constantBytes), false);
    m_Writer->EndCommand(kGfxCmd_DrawBuffersBatch);
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology, GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* declaration, uint32_t channels)
{
    if (!m_Recording || streamCount < 0 || (streamCount != 0 && streams == nullptr))
        return m_RealDevice->DrawBuffersIndirect(indexBuffer, streams, streamCount, topology, argsBuffer, argsOffset, declaration, channels);
    // The fixed cells, then the declaration the devices here draw with, then the streams.
    m_Writer->WriteCommand(kGfxCmd_DrawBuffersIndirect);
    // Counted from the first value: index buffer at 0, stream count at 8, argument buffer at 16
    // after padding, topology at 24, argument offset at 28, channels at 32, declaration at 40
    // after padding, then the streams.
    m_Writer->WritePointer(indexBuffer);
    m_Writer->Write<int32_t>(streamCount);
    m_Writer->WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(argsBuffer));
    m_Writer->Write<int32_t>(topology);
    m_Writer->Write<uint32_t>(argsOffset);
    m_Writer->Write<uint32_t>(channels);
    m_Writer->WritePointer(declaration);
    for (int i = 0; i < streamCount; ++i)
        m_Writer->WriteAligned(streams[i]);
    m_Writer->EndCommand(kGfxCmd_DrawBuffersIndirect);
}

// 48 is a multiple of 8, so records written one after the other with 8-byte alignment lie without
// gaps. A change in the record's size changes the stream, and the reader has to change with it.
static_assert(sizeof(GeometryJobInstruction) == 48, "a geometry-job record is 48 bytes in the stream");

// Keeps one bit for each job index scheduled and not yet completed. Index 70 lives in word 2 as
// bit 6, and the array grows to 3 words if it was shorter; new words start at zero. The mask is
// applied first, so bits of jobIndex outside it do not count.
void GfxDeviceClient::NoteLiveGeometryJob(uint32_t jobIndex)
{
    const uint32_t index = jobIndex & GeometryJobTable::kJobIndexMask;
    const size_t word = index / 32;
    if (word >= m_LiveGeometryJobs.size())
        m_LiveGeometryJobs.resize_initialized(word + 1, 0u);
    m_LiveGeometryJobs[word] |= 1u << (index % 32);
}

// Clears the bit and reports whether it was set, so it answers true once for each scheduling. An
// index beyond the array was never noted and answers false.
bool GfxDeviceClient::TakeLiveGeometryJob(uint32_t jobIndex)
{
    const uint32_t index = jobIndex & GeometryJobTable::kJobIndexMask;
    const size_t word = index / 32;
    const uint32_t bit = 1u << (index % 32);
    if (word >= m_LiveGeometryJobs.size() || (m_LiveGeometryJobs[word] & bit) == 0)
        return false;
    m_LiveGeometryJobs[word] &= ~bit;
    return true;
}

void GfxDeviceClient::ScheduleGeometryJobs(JobFunc jobFunction, const GeometryJobInstruction* instructions, uint32_t count)
{
    MarkNotReplayable();
    // Noted whether the schedule is written or forwarded, because CompleteGeometryJob checks the
    // bit in both states when there is a worker. A job missing here would have its completion
    // dropped.
    if (m_Threaded)
        for (uint32_t i = 0; i < count; ++i)
            NoteLiveGeometryJob(instructions[i].jobIndex);
    if (!m_Recording || count == 0 || count > 0x7FFFFFFFu)
    {
        const DirectCall direct(*this);
        return m_RealDevice->ScheduleGeometryJobs(jobFunction, instructions, count);
    }
    // The records travel copied: the caller's array is its own again once this returns. What
    // each job is handed stays the caller's until the job is completed, as on a direct device.
    m_Writer->WriteCommand(kGfxCmd_ScheduleGeometryJobs);
    m_Writer->WritePointer(reinterpret_cast<const void*>(jobFunction));
    m_Writer->Write<int32_t>(int32_t(count));
    for (uint32_t i = 0; i < count; ++i)
        m_Writer->WriteAligned(instructions[i]);
    m_Writer->EndCommand(kGfxCmd_ScheduleGeometryJobs);
}

// The jobs filling temporary memory or a dynamic-buffer chunk are scheduled by the worker on the
// real device while the caller waits: the schedule writes into the caller's records (the memory
// addresses, the jobs' pointers into the chunk, the chunk), and the caller's post-schedule
// function, which stores the fences where this thread reads them, runs here afterwards with the
// fences the worker reports, in the schedule's order.
void GfxDeviceClient::ScheduleGeometryJobsTempMemory(JobFunc jobFunction, GeometryJobPostScheduleFunc postSchedule, const GeometryJobTempInstruction* instructions, uint32_t count)
{
    if (m_Threaded)
        for (uint32_t i = 0; i < count; ++i)
            NoteLiveGeometryJob(instructions[i].jobIndex);
    if (!m_Recording || count == 0 || count > 0x7FFFFFFFu || jobFunction == nullptr || instructions == nullptr)
    {
        const DirectCall direct(*this);
        return m_RealDevice->ScheduleGeometryJobsTempMemory(jobFunction, postSchedule, instructions, count);
    }
    // The fences are stored in an array of the client's that is sized before its address is taken.
    // It must not be resized again until the worker has signalled.
    m_ScheduledFences.resize_initialized(count, JobFence());
    // This record is on the stack and goes to the worker by address, which works because
    // PublishAndWait below does not return before the worker is done. Its last field starts at 0
    // and is read afterwards as the number of fences reported.
    GeometryJobFences noted{m_ScheduledFences.data(), count, 0};
    m_Writer->WriteCommand(kGfxCmd_ScheduleGeometryJobsTempMemory);
    m_Writer->WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(jobFunction));
    m_Writer->WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(postSchedule));
    m_Writer->Write<int32_t>(int32_t(count));
    for (uint32_t i = 0; i < count; ++i)
        m_Writer->WriteAligned(instructions[i]);
    m_Writer->WritePointer(&noted);
    PublishAndWait();
    if (postSchedule == nullptr)
        return;
    // The schedule reports a fence for each instruction it took (those with a compute buffer).
    uint32_t next = 0;
    // Fences and instructions are matched by walking both in order. If instructions 0 and 2 have a
    // compute buffer and 1 has none, two fences come back: the first goes with 0, the second with
    // 2. The second bound stops the walk when fewer fences were reported than expected.
    for (uint32_t i = 0; i < count && next < noted.count; ++i)
        if (instructions[i].computeBuffer != nullptr)
            postSchedule(m_ScheduledFences[next++], instructions[i].memoryOut);
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(JobForEachFunc jobFunction, JobFunc combineFunction, GeometryJobPostScheduleFunc postSchedule, void* userData, DynamicVBOGeometryJob* jobs, uint32_t count, int topology, GeometryJobChunk* outChunk)
{
    if (!m_Recording || count > 0x7FFFFFFFu)
    {
        const DirectCall direct(*this);
        return m_RealDevice->ScheduleDynamicVBOGeometryJobs(jobFunction, combineFunction, postSchedule, userData, jobs, count, topology, outChunk);
    }
    JobFence fence;
    // The whole call yields a single fence, so the record has room for one, and noted.count tells
    // afterwards whether it was filled. If not, postSchedule is not called.
    GeometryJobFences noted{&fence, 1, 0};
    m_Writer->WriteCommand(kGfxCmd_ScheduleDynamicVBOGeometryJobs);
    m_Writer->WritePointer(userData);
    m_Writer->WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(jobFunction));
    m_Writer->WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(combineFunction));
    m_Writer->Write<int32_t>(int32_t(count));
    m_Writer->WritePointer(jobs);
    m_Writer->Write<int32_t>(topology);
    // The jobs and the chunk also go by address: the worker writes its results into the caller's
    // memory, and they are ready when the wait below ends.
    m_Writer->WritePointer(outChunk);
    m_Writer->WritePointer(&noted);
    PublishAndWait();
    if (postSchedule != nullptr && noted.count != 0)
        postSchedule(fence, userData);
}

void GfxDeviceClient::CompleteGeometryJob(uint32_t jobIndex)
{
    // With a worker, completing a job that was never scheduled, or was completed already, ends
    // here and costs neither a command nor a hand-over. The check comes before the branch so that
    // the bit is cleared on both paths.
    if (m_Threaded && !TakeLiveGeometryJob(jobIndex))
        return;
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        return m_RealDevice->CompleteGeometryJob(jobIndex);
    }
    m_Writer->WriteCommand(kGfxCmd_CompleteGeometryJob);
    m_Writer->Write<uint32_t>(jobIndex & GeometryJobTable::kJobIndexMask);
    m_Writer->EndCommand(kGfxCmd_CompleteGeometryJob);
}

void GfxDeviceClient::CompleteAllGeometryJobs()
{
    // With every bit cleared, a later CompleteGeometryJob for any of these jobs returns at once.
    std::fill(m_LiveGeometryJobs.begin(), m_LiveGeometryJobs.end(), 0u);
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        return m_RealDevice->CompleteAllGeometryJobs();
    }
    WriteSimpleCommand(kGfxCmd_CompleteAllGeometryJobs);
}

void GfxDeviceClient::SyncAsyncJobs()
{
    // Opens a bracket even while recording, so the worker first runs what is in the main ring.
    // DeleteTexture calls this each time and pays that price.
    const DirectCall direct(*this);
    m_RealDevice->SyncAsyncJobs();
}

// The batch's geometry is read by address: the caller references the meshes it adds and releases
// them through the device, after these commands.
void GfxDeviceClient::BeginDynamicBatch(uint32_t requestChannels, uint32_t batchedChannels, uint32_t vertexStride, VertexDeclaration* declaration, int maxVertices, int maxIndices, int topology)
{
    if (!m_Recording)
        return m_RealDevice->BeginDynamicBatch(requestChannels, batchedChannels, vertexStride, declaration, maxVertices, maxIndices, topology);
    m_Writer->WriteCommand(kGfxCmd_BeginDynamicBatch);
    // The record is laid out by hand. From its first value: three 4-byte values at 0, 4 and 8, the
    // declaration at 16 after padding, the two 64-bit limits at 24 and 32, the topology at 40 and
    // the closing cell at 44, 48 bytes in all.
    m_Writer->WriteAligned<uint32_t>(requestChannels);
    m_Writer->Write<uint32_t>(batchedChannels);
    m_Writer->Write<uint32_t>(vertexStride);
    m_Writer->WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(declaration));
    m_Writer->Write<int64_t>(maxVertices);
    m_Writer->Write<int64_t>(maxIndices);
    m_Writer->Write<int32_t>(topology);
    // The 48-byte record's last 4 bytes.
    m_Writer->Write<uint32_t>(0);
}

void GfxDeviceClient::AddDynamicBatchGeometry(const Matrix4x4f& worldMatrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint64_t packedLayout, uint32_t flagsWord, uint32_t extraWord)
{
    if (!m_Recording)
        return m_RealDevice->AddDynamicBatchGeometry(worldMatrix, vertexData, firstVertex, vertexCount, indices, indexCount, packedLayout, flagsWord, extraWord);
    m_Writer->WriteCommand(kGfxCmd_AddDynamicBatchGeometry);
    // With a 64-byte matrix the vertex address lies at 64, the two vertex values at 72 and 76, the
    // index address at 80 and the index count at 88. The packed layout is aligned and starts at
    // 96, so 4 bytes of padding come before it. The two addresses are read when the command runs,
    // not copied here.
    m_Writer->WriteAligned(worldMatrix);
    m_Writer->Write<uint64_t>(reinterpret_cast<uintptr_t>(vertexData));
    m_Writer->Write<uint32_t>(firstVertex);
    m_Writer->Write<uint32_t>(vertexCount);
    m_Writer->Write<uint64_t>(reinterpret_cast<uintptr_t>(indices));
    m_Writer->Write<uint32_t>(indexCount);
    m_Writer->WriteAligned<uint64_t>(packedLayout);
    m_Writer->Write<uint32_t>(flagsWord);
    m_Writer->Write<uint32_t>(extraWord);
    m_Writer->EndCommand(kGfxCmd_AddDynamicBatchGeometry);
}

void GfxDeviceClient::EndDynamicBatch(int transformType)
{
    if (!m_Recording)
        return m_RealDevice->EndDynamicBatch(transformType);
    m_Writer->WriteCommand(kGfxCmd_EndDynamicBatch);
    m_Writer->Write<int32_t>(transformType);
    m_Writer->EndCommand(kGfxCmd_EndDynamicBatch);
}

void GfxDeviceClient::AddBatchStatistic()
{
    if (!m_Recording)
        return m_RealDevice->AddBatchStatistic();
    // Counted twice on purpose: once in the client's own statistics and once, through the command,
    // in the real device's.
    GfxDevice::AddBatchStatistic();
    WriteSimpleCommand(kGfxCmd_AddBatchStatistic);
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateVertex(x, y, z);
    m_Writer->WriteCommand(kGfxCmd_ImmediateVertex);
    WriteFloats(x, y, z);
    m_Writer->EndCommand(kGfxCmd_ImmediateVertex);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateNormal(x, y, z);
    m_Writer->WriteCommand(kGfxCmd_ImmediateNormal);
    WriteFloats(x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateColor(r, g, b, a);
    m_Writer->WriteCommand(kGfxCmd_ImmediateColor);
    WriteFloats(r, g, b);
    m_Writer->Write<float>(a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateTexCoordAll(x, y, z);
    m_Writer->WriteCommand(kGfxCmd_ImmediateTexCoordAll);
    WriteFloats(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateTexCoord(unit, x, y, z);
    m_Writer->WriteCommand(kGfxCmd_ImmediateTexCoord);
    m_Writer->Write<int32_t>(unit);
    WriteFloats(x, y, z);
}

void GfxDeviceClient::ImmediateBegin(int topology, uint32_t channels)
{
    if (!m_Recording)
        return m_RealDevice->ImmediateBegin(topology, channels);
    m_Writer->WriteCommand(kGfxCmd_ImmediateBegin);
    m_Writer->Write<int32_t>(topology);
    m_Writer->Write<uint32_t>(channels);
    m_Writer->EndCommand(kGfxCmd_ImmediateBegin);
}

void GfxDeviceClient::ImmediateEnd()
{
    // The primitives are drawn when the block ends, so this is where the targets are marked as
    // drawn to, on both paths.
    MarkActiveTargets(kSurfaceUsageDrawn, true, true);
    if (!m_Recording)
        return m_RealDevice->ImmediateEnd();
    WriteSimpleCommand(kGfxCmd_ImmediateEnd);
}

void GfxDeviceClient::BeforeDrawCall()
{
    // The marks are the client's and are set before the bracket; the rest is the real device's
    // work on this thread.
    MarkActiveTargets(kSurfaceUsageDrawn, true, true);
    const DirectCall direct(*this);
    m_RealDevice->BeforeDrawCall();
}

void GfxDeviceClient::UpdateStereoConstantsForDraw()
{
    const DirectCall direct(*this);
    m_RealDevice->UpdateStereoConstantsForDraw();
}

void GfxDeviceClient::DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    if (!m_Recording)
        return m_RealDevice->DrawProcedural(topology, vertexCount, instanceCount);
    m_Writer->WriteCommand(kGfxCmd_DrawProcedural);
    m_Writer->Write<int32_t>(topology);
    m_Writer->Write<int32_t>(vertexCount);
    m_Writer->Write<int32_t>(instanceCount);
    m_Writer->EndCommand(kGfxCmd_DrawProcedural);
}

void GfxDeviceClient::DrawProceduralIndirect(int topology, GfxBuffer* args, uint32_t offset)
{
    if (!m_Recording)
        return m_RealDevice->DrawProceduralIndirect(topology, args, offset);
    m_Writer->WriteCommand(kGfxCmd_DrawProceduralIndirect);
    m_Writer->Write<int32_t>(topology);
    // Our argument buffers are objects, not numbers: the buffer travels as an address.
    m_Writer->WritePointer(args);
    m_Writer->Write<uint32_t>(offset);
    m_Writer->EndCommand(kGfxCmd_DrawProceduralIndirect);
}

void GfxDeviceClient::DrawProceduralIndexed(GfxBuffer* indices, int topology, int indexCount, int instanceCount)
{
    if (!m_Recording)
        return m_RealDevice->DrawProceduralIndexed(indices, topology, indexCount, instanceCount);
    m_Writer->WriteCommand(kGfxCmd_DrawProceduralIndexed);
    m_Writer->Write<int32_t>(topology);
    m_Writer->WritePointer(indices);
    m_Writer->Write<int32_t>(indexCount);
    m_Writer->Write<int32_t>(instanceCount);
    // A constant cell at the end of the layout. The reader takes values by position, so leaving it
    // out would make it read the next command's id in its place.
    m_Writer->Write<int32_t>(0);
    m_Writer->EndCommand(kGfxCmd_DrawProceduralIndexed);
}

void GfxDeviceClient::DrawProceduralIndexedIndirect(GfxBuffer* indices, int topology, GfxBuffer* args, uint32_t offset)
{
    if (!m_Recording)
        return m_RealDevice->DrawProceduralIndexedIndirect(indices, topology, args, offset);
    m_Writer->WriteCommand(kGfxCmd_DrawProceduralIndexedIndirect);
    m_Writer->Write<int32_t>(topology);
    m_Writer->WritePointer(indices);
    m_Writer->WritePointer(args);
    m_Writer->Write<uint32_t>(offset);
    m_Writer->EndCommand(kGfxCmd_DrawProceduralIndexedIndirect);
}

void GfxDeviceClient::BindPassForDraw(const GfxBoundPass& pass)
{
    if (!m_Recording)
        return m_RealDevice->BindPassForDraw(pass);
    // Three addresses and a pass index travel, and nothing is copied. What they point to must stay
    // alive, with the values wanted for the draw, until the worker has run the command.
    m_Writer->WriteCommand(kGfxCmd_BindPassForDraw);
    m_Writer->WritePointer(pass.material);
    m_Writer->WritePointer(pass.shader);
    m_Writer->WritePointer(pass.properties);
    m_Writer->Write<int32_t>(pass.passIndex);
}

// ---- Buffer ----

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc)
{
    // The caller needs the object at once, so creation goes through a bracket and not through the
    // stream. The address returned is the real device's own buffer, which is why later commands
    // can name it without a translation step. The other calls that return an object or a value
    // straight from a bracket work the same way.
    const DirectCall direct(*this);
    return m_RealDevice->CreateBuffer(desc);
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    // A null buffer has no size to send, and a buffer above 0x7FFFFFFF bytes is not streamed; both
    // go to the real device in a bracket.
    if (!m_Recording || buffer == nullptr || buffer->desc.size > 0x7FFFFFFFu)
    {
        const DirectCall direct(*this);
        return m_RealDevice->UpdateBuffer(buffer, data, flags);
    }
    m_Writer->WriteCommand(kGfxCmd_UpdateBuffer);
    m_Writer->WritePointer(buffer);
    // Tells the reader whether bytes follow, so an update with null data still gives a complete
    // command.
    m_Writer->WriteBool(data != nullptr);
    m_Writer->Write<uint32_t>(SentUploadFlags(flags));
    // The whole buffer's bytes, by address when bit 0 of the flags promises the memory.
    if (data != nullptr)
        WriteUploadData(data, size_t(buffer->desc.size), flags);
    m_Writer->EndCommand(kGfxCmd_UpdateBuffer);
}

void GfxDeviceClient::UpdateBufferRanges(GfxBuffer* buffer, const void* data, const GfxBufferRange* ranges, int rangeCount)
{
    if (!m_Recording || buffer == nullptr || buffer->desc.size > 0x7FFFFFFFu || rangeCount < 0)
    {
        const DirectCall direct(*this);
        return m_RealDevice->UpdateBufferRanges(buffer, data, ranges, rangeCount);
    }
    m_Writer->WriteCommand(kGfxCmd_UpdateBufferRanges);
    m_Writer->WritePointer(buffer);
    // Where the fixed layout has update flags, our operation's range count; the ranges follow.
    m_Writer->Write<int32_t>(rangeCount);
    // As in UpdateBuffer, 0 here means that no bytes follow the ranges.
    m_Writer->Write<int32_t>(data != nullptr ? 1 : 0);
    for (int i = 0; i < rangeCount; ++i)
        m_Writer->Write(ranges[i]);
    // The data is as long as the whole buffer even if the ranges cover little of it: one 16-byte
    // range in a buffer of 1 MiB still sends 1 MiB. The flags are given as 0, so the bytes are
    // copied and the caller's memory is free on return.
    if (data != nullptr)
        WriteUploadData(data, size_t(buffer->desc.size), 0);
    m_Writer->EndCommand(kGfxCmd_UpdateBufferRanges);
}

// While recording, the caller fills staging memory that belongs to the client, and EndBufferWrite
// sends what was filled. The staging is not loaded with the buffer's present contents, so the
// caller must write all the bytes it will later report as written.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (!m_Recording)
        return m_RealDevice->BeginBufferWrite(buffer, offset, size);
    if (buffer == nullptr)
        return nullptr;
    // One write can be open for each buffer. Beginning again drops the unfinished one and its
    // bytes, so the pointer from the first call is dead after this.
    FreeBufferStaging(buffer);
    const uint64_t capacity = buffer->desc.size;
    // Offset and size 0: the whole buffer.
    if (offset == 0 && size == 0)
        size = size_t(capacity);
    // The offset is compared first, so capacity - offset cannot wrap below zero. With a capacity
    // of 256 and an offset of 192, a size of 64 passes and 65 is refused. An empty buffer is
    // refused too, because its size is still 0 after the default above.
    if (size == 0 || offset > capacity || size > capacity - offset || size > 0x7FFFFFFFu)
    {
        ErrorString("Illegal offset/size in BeginBufferWrite()");
        return nullptr;
    }
    void* memory = ZELKO_MALLOC_ALIGNED(kMemGfxThread, size, 32);
    if (memory == nullptr)
        return nullptr;
    m_BufferStaging[buffer] = BufferStaging{memory, uint64_t(offset), uint64_t(size)};
    return memory;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (!m_Recording)
        return m_RealDevice->EndBufferWrite(buffer, bytesWritten);
    // Nothing is found when BeginBufferWrite was refused or never called, and ending such a write
    // does nothing.
    auto found = m_BufferStaging.find(buffer);
    if (found == m_BufferStaging.end())
        return;
    const BufferStaging staging = found->second;
    // Zero bytes written sends no command, and more than was asked for is reported and sends none
    // either. In all three cases the staging is freed below.
    if (bytesWritten > staging.size)
    {
        // The staging holds no more than the write asked for.
        ErrorString(Format("EndBufferWrite: %zu bytes written into a write of %llu bytes; nothing is uploaded", bytesWritten,
                           static_cast<unsigned long long>(staging.size))
                        .c_str());
    }
    else if (bytesWritten != 0)
    {
        m_Writer->WriteCommand(kGfxCmd_EndBufferWrite);
        m_Writer->WritePointer(buffer);
        m_Writer->Write<uint64_t>(staging.offset);
        m_Writer->Write<uint64_t>(uint64_t(bytesWritten));
        // The bytes from the start of the staging land at the offset given to BeginBufferWrite:
        // with offset 64 and 16 bytes written, buffer bytes 64 to 79 change. They are copied into
        // the stream, which is what allows the staging to be freed right after.
        m_Writer->WriteDataBlock(staging.memory, uint32_t(bytesWritten), false);
        m_Writer->EndCommand(kGfxCmd_EndBufferWrite);
    }
    FreeBufferStaging(buffer);
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    MarkNotReplayable();
    // An unfinished write's staging goes with its buffer.
    FreeBufferStaging(buffer);
    if (!m_Recording)
        return m_RealDevice->DeleteBuffer(buffer);
    // The deletion is queued behind the draws and updates that name the buffer by address, so
    // those still find it. The caller must write no further command with this address.
    m_Writer->WriteCommand(kGfxCmd_DeleteBuffer);
    m_Writer->WritePointer(buffer);
    m_Writer->EndCommand(kGfxCmd_DeleteBuffer);
}

// Does nothing for a buffer without an open write, so callers need not check first.
void GfxDeviceClient::FreeBufferStaging(GfxBuffer* buffer)
{
    auto found = m_BufferStaging.find(buffer);
    if (found == m_BufferStaging.end())
        return;
    ZELKO_FREE(kMemGfxThread, found->second.memory);
    m_BufferStaging.erase(found);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    const DirectCall direct(*this);
    return m_RealDevice->GetVertexDeclaration(channels);
}

VertexStreamSource GfxDeviceClient::GetDefaultVertexBuffer(int kind, int vertexCount)
{
    const DirectCall direct(*this);
    return m_RealDevice->GetDefaultVertexBuffer(kind, vertexCount);
}

VertexStreamSource GfxDeviceClient::GetOrCreateTempBuffer(int kind, uint32_t vertexCount, uint32_t requestedChannels, uint32_t availableChannels)
{
    const DirectCall direct(*this);
    return m_RealDevice->GetOrCreateTempBuffer(kind, vertexCount, requestedChannels, availableChannels);
}

void GfxDeviceClient::ReleaseSharedMeshData(GfxThreadSharedObject* data)
{
    // True means the release has been dealt with as a command. Only a client without a worker goes
    // on to call the real device here.
    if (WriteSharedRelease(kGfxCmd_ReleaseSharedMeshData, data))
        return;
    m_RealDevice->ReleaseSharedMeshData(data);
}

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    const DirectCall direct(*this);
    return m_RealDevice->CreateGPUSkinPoseBuffer();
}

// The pose buffers and the skin data travel by address: a pose buffer lives until its deletion has
// run, and the device takes the skin data over (it releases it once uploaded). Each of these runs
// once: a display list holding one is not called again.
void GfxDeviceClient::WriteSkinCommand(GfxCommand command, const void* first, const void* second, bool withSecond)
{
    MarkNotReplayable();
    m_Writer->WriteCommand(command);
    // Whether the second address is written depends on the command, not on the address being null.
    // Null skin data still takes its cell, because the reader expects two addresses for those
    // commands.
    m_Writer->WritePointer(first);
    if (withSecond)
        m_Writer->WritePointer(second);
    m_Writer->EndCommand(command);
}

void GfxDeviceClient::OnGPUSkinPoseBufferCreated(GPUSkinPoseBuffer* buffer)
{
    if (!m_Recording)
        return m_RealDevice->OnGPUSkinPoseBufferCreated(buffer);
    WriteSkinCommand(kGfxCmd_InitGPUSkinPoseBuffer, buffer, nullptr, false);
}

GPUSkinPoseBuffer* GfxDeviceClient::NewGPUSkinPoseBuffer()
{
    // Made at once on the real device, set up by the worker in turn with the other commands.
    GPUSkinPoseBuffer* buffer = CreateGPUSkinPoseBuffer();
    OnGPUSkinPoseBufferCreated(buffer);
    return buffer;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (!m_Recording)
        return m_RealDevice->DeleteGPUSkinPoseBuffer(buffer);
    WriteSkinCommand(kGfxCmd_DeleteGPUSkinPoseBuffer, buffer, nullptr, false);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, MatrixArrayJobOutput* skinData)
{
    if (!m_Recording)
        return m_RealDevice->UpdateSkinPoseBuffer(buffer, skinData);
    WriteSkinCommand(kGfxCmd_UpdateSkinPoseBuffer, buffer, skinData, true);
}

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource* streams, int streamCount, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex, VertexDeclaration* declaration, uint32_t channelFlags, bool flushNow)
{
    if (!m_Recording || streamCount < 0 || (streamCount != 0 && streams == nullptr))
        return m_RealDevice->SkinOnGPU(streams, streamCount, poseBuffer, destination, vertexCount, bonesPerVertex, declaration, channelFlags, flushNow);
    // The stream count is 4 bytes at an aligned start and the pose buffer follows at 8.
    // Destination is at 16, vertex count at 24, bones at 28, declaration at 32, channel flags at
    // 40 and the flush flag at 44, so the aligned streams begin at 48 without a gap.
    m_Writer->WriteCommand(kGfxCmd_SkinOnGPU);
    m_Writer->WriteAligned<int32_t>(streamCount);
    m_Writer->WritePointer(poseBuffer);
    m_Writer->Write<uint64_t>(reinterpret_cast<uintptr_t>(destination));
    m_Writer->Write<int32_t>(vertexCount);
    m_Writer->Write<int32_t>(bonesPerVertex);
    m_Writer->Write<uint64_t>(reinterpret_cast<uintptr_t>(declaration));
    m_Writer->Write<uint32_t>(channelFlags);
    m_Writer->Write<uint32_t>(flushNow ? 1u : 0u);
    for (int i = 0; i < streamCount; ++i)
        m_Writer->WriteAligned(streams[i]);
    m_Writer->EndCommand(kGfxCmd_SkinOnGPU);
}

void GfxDeviceClient::SkinOnGPUCompute(const ComputeSkinningMesh& mesh, GfxBuffer* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channels)
{
    // There is no command for this call. The pause takes it out of any display list being
    // recorded, and the bracket then runs it on this thread.
    const RecordingPause pause(*this);
    const DirectCall direct(*this);
    m_RealDevice->SkinOnGPUCompute(mesh, poseBuffer, destination, vertexCount, bonesPerVertex, channels);
}

void GfxDeviceClient::UpdateSkinBonePosesCompute(GfxBuffer* poseBuffer, MatrixArrayJobOutput* skinData)
{
    if (!m_Recording)
        return m_RealDevice->UpdateSkinBonePosesCompute(poseBuffer, skinData);
    WriteSkinCommand(kGfxCmd_UpdateSkinBonePosesCompute, poseBuffer, skinData, true);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    MarkNotReplayable();
    // A null name has no bytes for WriteString to send, so that case takes a bracket. Any other
    // name is copied into the stream with its terminator, and the caller's string may go away on
    // return.
    if (!m_Recording || name == nullptr)
    {
        const DirectCall direct(*this);
        return m_RealDevice->SetBufferName(buffer, name);
    }
    m_Writer->WriteCommand(kGfxCmd_SetBufferName);
    m_Writer->WritePointer(buffer);
    m_Writer->WriteString(name);
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    const DirectCall direct(*this);
    return m_RealDevice->GetNativeBufferPointer(buffer);
}

void GfxDeviceClient::OnBufferDeletedWithFlags(uint32_t flags)
{
    const DirectCall direct(*this);
    m_RealDevice->OnBufferDeletedWithFlags(flags);
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    // Forwards to the real device's own buffer while the calling thread holds the device, so a
    // run without a worker fills the very buffer a direct run fills.
    return ZELKO_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

// ---- Program ----

void GfxDeviceClient::SetShaderProperties(const ShaderPropertySheet& properties)
{
    // Without a worker the real device hears every call, as it does without the client.
    if (!m_Recording)
        return m_RealDevice->SetShaderProperties(properties);
    // An empty sheet sets nothing, so no command is sent for it. The forwarding path above still
    // passes it on.
    if (properties.GetPropertyCount() == 0)
        return;
    const size_t size = properties.GetSerializedSize();
    // The serialised form cannot exceed a sheet's 1 MiB of values by much: always inline.
    m_Writer->WriteCommand(kGfxCmd_SetShaderProperties);
    m_Writer->WriteAligned<uint64_t>(size);
    // The sheet is serialised straight into the stream, without a temporary copy. Nothing may be
    // published between the reservation and the end of SerializeTo, or the worker could read bytes
    // that are not written yet.
    if (void* bytes = m_Writer->ReserveDataBlock(uint32_t(size)))
        properties.SerializeTo(bytes);
}

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    // Each run of the command drops one reference while a single one is taken below, so a replayed
    // display list would release the sheet too often.
    MarkNotReplayable();
    if (!m_Recording)
        return m_RealDevice->SetShaderPropertiesShared(properties);
    if (properties.GetPropertyCount() == 0)
        return;
    // The worker drops this reference once the real device has read the sheet.
    const_cast<ShaderPropertySheet&>(properties).AddRef();
    m_Writer->WriteCommand(kGfxCmd_SetShaderPropertiesShared);
    m_Writer->WritePointer(&properties);
}

// With a worker, the request is queued beside the ring and the worker is woken to serve it while
// this thread waits. The source is copied into the request without a terminator; the outputs and
// the result are written through pointers into this caller's frame, which stays alive because of
// the wait.
GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const char* source, size_t sourceLength, GpuProgramCreateRecord& outputs)
{
    // The calling thread holds the real device (always, without a worker, even while a display
    // list is recorded): nothing to hand over.
    if (!m_Recording || !m_Threaded)
        return m_RealDevice->CreateGpuProgram(programType, source, sourceLength, outputs);
    GpuProgram* result = nullptr;
    GpuProgramCreateRequest* request = ZELKO_NEW(GpuProgramCreateRequest, kMemTempJobAlloc)();
    request->programType = programType;
    if (source != nullptr)
        request->source.assign(source, source + sourceLength);
    request->outputs = &outputs;
    request->result = &result;
    request->done.Create();
    // The request must be in the queue before the wake-up is published. In the other order the
    // worker could wake, find nothing and leave this thread waiting.
    m_Worker->EnqueueProgramRequest(*request);
    // The wake-up goes into the main ring, whatever stream is being recorded, so that the worker
    // hears of the request at once.
    m_RingWriter->WriteCommand(kGfxCmd_CreateGpuProgramWakeUp);
    m_RingWriter->Publish();
    // The request has its own semaphore, so this wait cannot take a signal meant for
    // PublishAndWait. The request is deleted right after, so the worker may not touch it once it
    // has signalled.
    request->done.WaitForSignal();
    ZELKO_DELETE(request, kMemTempJobAlloc);
    return result;
}

void GfxDeviceClient::NoteActiveStages(const GfxShaderSet& shaders)
{
    // A stage counts as active when its slot holds a program of its own kind; a linked program
    // (kind 6) stands for the vertex and fragment stages.
    uint32_t stages = 0;
    // Builds one bit for each stage. A program of kind 6 in any slot sets the vertex and fragment
    // bits together; a program whose kind fits neither its slot nor 6 sets nothing.
    for (int s = 0; s < kShaderTypeCount; ++s)
    {
        const GpuProgram* program = shaders.programs[s];
        if (program == nullptr)
            continue;
        if (program->m_Kind == s)
            stages |= 1u << s;
        else if (program->m_Kind == kLinkedProgramKind)
            stages |= (1u << kShaderVertex) | (1u << kShaderFragment);
    }
    // Replaces the earlier mask instead of adding to it, so stages missing from this set become
    // inactive. IsShaderActive answers from it while recording.
    m_ActiveStages = stages;
}

void GfxDeviceClient::WriteShaderBind(const GfxShaderSet& shaders, const uint8_t* const* streams, const DisplayListPatches* stagePatches)
{
    // Noted on every bind that is written, since each one ends up here, whether it came with ready
    // streams or from sheets.
    NoteActiveStages(shaders);
    m_Writer->WriteCommand(kGfxCmd_SetShadersMainThread);
    // All program addresses are written first, nulls included, then all parameter addresses. The
    // reader sees from the nulls which stages have a size and a block after them, so a stage
    // without a program writes nothing more.
    for (const GpuProgram* program : shaders.programs)
        m_Writer->WritePointer(program);
    for (const GpuProgramParameters* parameters : shaders.params)
        m_Writer->WritePointer(parameters);
    for (int s = 0; s < kShaderTypeCount; ++s)
    {
        if (shaders.programs[s] == nullptr)
            continue;
        // A program without values writes a size of 0 and no block. The stage's entry in
        // streamSizes counts only if the stage also has a stream.
        const uint32_t size = streams != nullptr && streams[s] != nullptr ? shaders.streamSizes[s] : 0;
        m_Writer->Write<uint32_t>(size);
        if (size == 0)
            continue;
        // A recording stream grows in place and writes a block where it stands: the stage's
        // patches lie from there.
        if (stagePatches != nullptr && m_DisplayListDepth != 0)
            m_Contexts[1].patches.AppendMoved(stagePatches[s], m_Writer->GetStream().GetWriteOffset());
        m_Writer->WriteDataBlock(streams[s], size, false);
    }
    m_Writer->EndCommand(kGfxCmd_SetShadersMainThread);
}

void GfxDeviceClient::SetShadersMainThread(const GfxShaderSet& shaders, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        return m_RealDevice->SetShadersMainThread(shaders, material, global);
    }
    // The values of every stage with a program, from its parameters and the two sheets, one
    // stage after the other in the client's scratch; then sent as a threadable bind.
    // Recording a display list, each stage notes where the values a call patches lie (from the
    // stage's first byte) and whether they leave the list unusable.
    const bool intoList = m_DisplayListDepth != 0;
    bool unusable = false;
    // A copy, because the sizes are filled in per stage and the caller's set is const.
    GfxShaderSet withStreams = shaders;
    size_t offsets[kShaderTypeCount] = {};
    m_StageValues.clear();
    for (int s = 0; s < kShaderTypeCount; ++s)
    {
        withStreams.streamSizes[s] = 0;
        if (intoList)
            m_StagePatches[s].Clear();
        if (shaders.programs[s] == nullptr || shaders.params[s] == nullptr)
            continue;
        // Offsets are kept during the loop instead of pointers, because m_StageValues may move
        // when a later stage makes it grow. If the vertex values take 48 bytes, the fragment
        // values start at offset 48.
        offsets[s] = m_StageValues.size();
        // The display-list form also collects the places that a later call patches, and its answer
        // is gathered over all the stages: one stage that cannot be replayed spoils the whole
        // list.
        if (intoList)
            unusable |= shaders.params[s]->WriteDisplayListState(material, global, m_StageValues, 0, m_StagePatches[s]);
        else
            shaders.params[s]->WriteShaderState(material, global, m_StageValues, 0, nullptr, nullptr);
        withStreams.streamSizes[s] = uint32_t(m_StageValues.size() - offsets[s]);
    }
    // Pointers are taken only now that the array has its final size. Stages without values keep a
    // null stream, which WriteShaderBind turns into a size of 0.
    const uint8_t* streams[kShaderTypeCount] = {};
    for (int s = 0; s < kShaderTypeCount; ++s)
        if (withStreams.streamSizes[s] != 0)
            streams[s] = m_StageValues.data() + offsets[s];
    if (intoList)
    {
        // Noted even when the list turns out not to be replayable.
        m_Contexts[1].shadersSet = true;
        if (unusable)
            MarkNotReplayable();
    }
    WriteShaderBind(withStreams, streams, intoList ? m_StagePatches : nullptr);
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage) const
{
    // The range is checked before the shift, so a stage outside the known ones answers false. The
    // mask describes the last bind written, which the worker may not have run yet.
    if (m_Recording)
        return stage >= 0 && stage < kShaderTypeCount && (m_ActiveStages & (1u << stage)) != 0;
    return m_RealDevice->IsShaderActive(stage);
}

void GfxDeviceClient::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    // Destruction happens once, so a list containing it may not be replayed. Being queued, it runs
    // after earlier binds that name the parameters by address, which therefore still find them.
    // DestroyGpuProgram follows the same rule.
    MarkNotReplayable();
    if (!m_Recording)
        return m_RealDevice->DestroyGpuProgramParameters(parameters);
    m_Writer->WriteCommand(kGfxCmd_DestroyGpuProgramParameters);
    m_Writer->WritePointer(parameters);
    m_Writer->EndCommand(kGfxCmd_DestroyGpuProgramParameters);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    MarkNotReplayable();
    if (!m_Recording)
        return m_RealDevice->DestroyGpuProgram(program);
    m_Writer->WriteCommand(kGfxCmd_DestroyGpuProgram);
    m_Writer->WritePointer(program);
    m_Writer->EndCommand(kGfxCmd_DestroyGpuProgram);
}

void GfxDeviceClient::SetConstantBuffers(int count, const int* ids, const int* bindIndices)
{
    if (!m_Recording)
        return m_RealDevice->SetConstantBuffers(count, ids, bindIndices);
    // A missing array or a count that is not positive becomes 0, but the command is still sent.
    // For ids 5 and 7 bound at 0 and 1 the stream holds 2, 5, 7, 0, 1: the count, the ids, then
    // the indices.
    const int n = count > 0 && ids != nullptr && bindIndices != nullptr ? count : 0;
    m_Writer->WriteCommand(kGfxCmd_SetConstantBuffers);
    m_Writer->WriteAligned<uint64_t>(uint64_t(n));
    for (int i = 0; i < n; ++i)
        m_Writer->WriteAligned<uint64_t>(uint64_t(int64_t(ids[i])));
    for (int i = 0; i < n; ++i)
        m_Writer->WriteAligned<uint64_t>(uint64_t(int64_t(bindIndices[i])));
    // The stage cell: our binds name no stage.
    m_Writer->Write<int32_t>(0);
}

// Blocks from here must be given back through UpdateAndFreeTempConstantBuffers on the same client,
// which relies on this choice of allocator. A negative size is treated as 0.
void GfxDeviceClient::AllocateTempConstantBufferMemory(void** out, const int* sizes, int count)
{
    if (!m_Threaded)
        return m_RealDevice->AllocateTempConstantBufferMemory(out, sizes, count);
    // Threaded, the blocks are the client's in every state: the worker frees them on its own
    // thread, which only a job label allows.
    for (int i = 0; i < count; ++i)
        out[i] = ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, size_t(sizes[i] > 0 ? sizes[i] : 0), 16);
}

void GfxDeviceClient::UpdateAndFreeTempConstantBuffers(JobFence* fence, void** data, const int* ids, const int* sizes, int count)
{
    // The blocks are freed when the command runs, so a second run would read and free memory that
    // is gone.
    MarkNotReplayable();
    if (!m_Threaded)
        return m_RealDevice->UpdateAndFreeTempConstantBuffers(fence, data, ids, sizes, count);
    // The jobs that fill the blocks read what their callers free once this returns: they end
    // here, and the stream's fence is empty.
    if (fence != nullptr && !fence->IsEmpty())
        SyncFence(*fence);
    // In a bracket the blocks are still the client's, so they are uploaded one by one and freed
    // here with the label they were allocated with. The real device's own update-and-free call is
    // not used, since it did not allocate them.
    if (!m_Recording)
    {
        for (int i = 0; i < count; ++i)
        {
            m_RealDevice->UpdateConstantBuffer(ids[i], data[i], sizes[i]);
            ZELKO_FREE(kMemTempJobAlloc, data[i]);
        }
        return;
    }
    m_Writer->WriteCommand(kGfxCmd_UpdateAndFreeTempConstantBuffers);
    // An empty fence fills the cell that the layout has for one; the jobs were already waited for
    // above.
    m_Writer->WriteAligned(JobFence());
    m_Writer->Write<uint64_t>(uint64_t(count > 0 ? count : 0));
    // The blocks travel by address and are not copied: from here they belong to the worker, and
    // the caller must not touch them again.
    for (int i = 0; i < count; ++i)
        m_Writer->WritePointer(data[i]);
    for (int i = 0; i < count; ++i)
        m_Writer->WriteAligned<uint64_t>(uint64_t(int64_t(ids[i])));
    for (int i = 0; i < count; ++i)
        m_Writer->WriteAligned<uint64_t>(uint64_t(sizes[i] > 0 ? sizes[i] : 0));
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    MarkNotReplayable();
    if (!m_Recording || name == nullptr)
    {
        const DirectCall direct(*this);
        return m_RealDevice->SetGpuProgramName(program, name);
    }
    m_Writer->WriteCommand(kGfxCmd_SetGpuProgramName);
    m_Writer->WritePointer(program);
    m_Writer->WriteString(name);
}

void GfxDeviceClient::SetInstancingConstantBuffers(const uint64_t* declaredKeys, const uint64_t* replacementKeys, int count, int arraySize)
{
    if (!m_Recording)
        return m_RealDevice->SetInstancingConstantBuffers(declaredKeys, replacementKeys, count, arraySize);
    // A null array or a non-positive count sends an empty list. Otherwise all the declared keys go
    // first and then all the replacements, so pair i is element i of each half.
    const int n = count > 0 && declaredKeys != nullptr && replacementKeys != nullptr ? count : 0;
    m_Writer->WriteCommand(kGfxCmd_SetInstancingConstantBuffers);
    m_Writer->Write<int32_t>(n);
    m_Writer->Write<int32_t>(arraySize);
    for (int i = 0; i < n; ++i)
        m_Writer->WriteAligned<uint64_t>(declaredKeys[i]);
    for (int i = 0; i < n; ++i)
        m_Writer->WriteAligned<uint64_t>(replacementKeys[i]);
}

// ---- Texture ----

void GfxDeviceClient::SetResourceList(int first, int count, void* const* items)
{
    if (!m_Recording || count < 0 || (count != 0 && items == nullptr))
        return m_RealDevice->SetResourceList(first, count, items);
    m_Writer->WriteCommand(kGfxCmd_SetResourceList);
    m_Writer->Write<int32_t>(first);
    m_Writer->Write<int32_t>(count);
    for (int i = 0; i < count; ++i)
        m_Writer->Write<uint64_t>(reinterpret_cast<uintptr_t>(items[i]));
}

void GfxDeviceClient::SetTextures(ShaderType stage, int count, const TextureBinding* bindings)
{
    if (!m_Recording)
        return m_RealDevice->SetTextures(stage, count, bindings);
    m_Writer->WriteCommand(kGfxCmd_SetTextures);
    m_Writer->Write<int32_t>(int32_t(stage));
    m_Writer->Write<int32_t>(count);
    for (int i = 0; i < count; ++i)
        m_Writer->Write(bindings[i]);
}

void GfxDeviceClient::SetSamplerBindings(ShaderType stage, int count, const uint64_t* samplers)
{
    const DirectCall direct(*this);
    m_RealDevice->SetSamplerBindings(stage, count, samplers);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    if (!m_Recording)
        return m_RealDevice->SetTextureParams(texture, params);
    m_Writer->WriteCommand(kGfxCmd_SetTextureParams);
    m_Writer->Write<uint32_t>(uint32_t(texture));
    m_Writer->Write(params);
    m_Writer->EndCommand(kGfxCmd_SetTextureParams);
}

void GfxDeviceClient::ReleaseSharedTextureData(GfxThreadSharedObject* data)
{
    if (WriteSharedRelease(kGfxCmd_ReleaseSharedTextureData, data))
        return;
    m_RealDevice->ReleaseSharedTextureData(data);
}

TextureID GfxDeviceClient::CreateTextureID()
{
    const DirectCall direct(*this);
    return m_RealDevice->CreateTextureID();
}

void GfxDeviceClient::EnsureSurfaceTextureID(RenderSurfaceBase* surface)
{
    const DirectCall direct(*this);
    m_RealDevice->EnsureSurfaceTextureID(surface);
}

void GfxDeviceClient::FreeTextureID(TextureID texture)
{
    const DirectCall direct(*this);
    m_RealDevice->FreeTextureID(texture);
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, void* nativeTexture)
{
    if (!m_Recording)
        return m_RealDevice->RegisterNativeTexture(texture, nativeTexture);
    m_Writer->WriteCommand(kGfxCmd_RegisterNativeTexture);
    m_Writer->WriteAligned<uint32_t>(uint32_t(texture));
    m_Writer->WritePointer(nativeTexture);
    // The texture dimension cell: our registration does not take one.
    m_Writer->Write<int32_t>(0);
    m_Writer->EndCommand(kGfxCmd_RegisterNativeTexture);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (!m_Recording)
        return m_RealDevice->UnregisterNativeTexture(texture);
    m_Writer->WriteCommand(kGfxCmd_UnregisterNativeTexture);
    m_Writer->Write<uint32_t>(uint32_t(texture));
    m_Writer->EndCommand(kGfxCmd_UnregisterNativeTexture);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int mipCount, uint32_t uploadFlags)
{
    MarkNotReplayable();
    // Data that CanSendData turns down goes to the real device in a bracket. The size below is
    // written in a 32-bit cell, so anything that cell cannot hold has to be caught here.
    if (!m_Recording || !CanSendData(data, dataSize))
    {
        const DirectCall direct(*this);
        return m_RealDevice->UploadTexture2D(texture, dimension, format, data, dataSize, width, height, mipCount, uploadFlags);
    }
    m_Writer->WriteCommand(kGfxCmd_UploadTexture2D);
    m_Writer->Write<uint32_t>(uint32_t(texture));
    m_Writer->Write<int32_t>(dimension);
    m_Writer->Write<int32_t>(int32_t(dataSize));
    m_Writer->Write<int32_t>(width);
    m_Writer->Write<int32_t>(height);
    m_Writer->Write<int32_t>(int32_t(format));
    m_Writer->Write<int32_t>(mipCount);
    m_Writer->Write<uint32_t>(SentUploadFlags(uploadFlags));
    m_Writer->Write<int32_t>(0);
    // With bit 0 of the flags set, the bytes may go by address, and the caller must then keep its
    // memory valid until the worker has uploaded them. Without it they are copied, and the memory
    // is free on return.
    WriteUploadData(data, dataSize, uploadFlags);
    m_Writer->EndCommand(kGfxCmd_UploadTexture2D);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y, int width, int height)
{
    MarkNotReplayable();
    if (!m_Recording || !CanSendData(data, dataSize))
    {
        const DirectCall direct(*this);
        return m_RealDevice->UploadTextureSubData2D(texture, format, data, dataSize, mipLevel, x, y, width, height);
    }
    m_Writer->WriteCommand(kGfxCmd_UploadTextureSubData2D);
    m_Writer->Write<uint32_t>(uint32_t(texture));
    m_Writer->Write<int32_t>(int32_t(dataSize));
    m_Writer->Write<int32_t>(int32_t(format));
    m_Writer->Write<int32_t>(mipLevel);
    m_Writer->Write<int32_t>(x);
    m_Writer->Write<int32_t>(y);
    m_Writer->Write<int32_t>(width);
    m_Writer->Write<int32_t>(height);
    // No flags are taken here, so 0 is passed and the pixels are copied into the stream.
    WriteUploadData(data, dataSize, 0);
    m_Writer->EndCommand(kGfxCmd_UploadTextureSubData2D);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int faceDataSize, int size, int mipCount, uint32_t uploadFlags)
{
    MarkNotReplayable();
    if (!m_Recording || !CanSendData(data, dataSize))
    {
        const DirectCall direct(*this);
        return m_RealDevice->UploadTextureCube(texture, format, data, dataSize, faceDataSize, size, mipCount, uploadFlags);
    }
    m_Writer->WriteCommand(kGfxCmd_UploadTextureCube);
    m_Writer->Write<uint32_t>(uint32_t(texture));
    m_Writer->Write<int32_t>(int32_t(dataSize));
    m_Writer->Write<int32_t>(int32_t(format));
    // The size of one face is sent beside the total, so the reader need not derive it from the mip
    // chain.
    m_Writer->Write<int32_t>(faceDataSize);
    m_Writer->Write<int32_t>(size);
    m_Writer->Write<int32_t>(mipCount);
    m_Writer->Write<uint32_t>(SentUploadFlags(uploadFlags));
    WriteUploadData(data, dataSize, uploadFlags);
    m_Writer->EndCommand(kGfxCmd_UploadTextureCube);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth, int mipCount, uint32_t uploadFlags)
{
    MarkNotReplayable();
    if (!m_Recording || !CanSendData(data, dataSize))
    {
        const DirectCall direct(*this);
        return m_RealDevice->UploadTexture3D(texture, format, data, dataSize, width, height, depth, mipCount, uploadFlags);
    }
    m_Writer->WriteCommand(kGfxCmd_UploadTexture3D);
    m_Writer->Write<uint32_t>(uint32_t(texture));
    m_Writer->Write<int32_t>(int32_t(dataSize));
    m_Writer->Write<int32_t>(int32_t(format));
    m_Writer->Write<int32_t>(width);
    m_Writer->Write<int32_t>(height);
    m_Writer->Write<int32_t>(depth);
    m_Writer->Write<int32_t>(mipCount);
    m_Writer->Write<uint32_t>(SentUploadFlags(uploadFlags));
    WriteUploadData(data, dataSize, uploadFlags);
    m_Writer->EndCommand(kGfxCmd_UploadTexture3D);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    MarkNotReplayable();
    // A job still reading the texture finishes before the texture goes.
    SyncAsyncJobs();
    if (!m_Recording)
        return m_RealDevice->DeleteTexture(texture);
    m_Writer->WriteCommand(kGfxCmd_DeleteTexture);
    m_Writer->Write<uint32_t>(uint32_t(texture));
    m_Writer->EndCommand(kGfxCmd_DeleteTexture);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth, int mipCount, uint32_t uploadFlags)
{
    MarkNotReplayable();
    // The stream carries the size of one slice and the slice count.
    const bool whole = depth > 0 && dataSize % size_t(depth) == 0;
    // The total has to divide evenly by depth: 4,096 bytes in 4 slices send 1,024, while 4,098
    // bytes in 4 go to the real device, because the remainder would be lost. Testing depth > 0
    // first keeps the remainder from dividing by zero.
    if (!m_Recording || !whole || !CanSendData(data, dataSize))
    {
        const DirectCall direct(*this);
        return m_RealDevice->UploadTexture2DArray(texture, format, data, dataSize, width, height, depth, mipCount, uploadFlags);
    }
    m_Writer->WriteCommand(kGfxCmd_UploadTexture2DArray);
    m_Writer->WriteAligned<uint32_t>(uint32_t(texture));
    // This 64-bit value follows the 4-byte texture id directly, without padding, so it starts 4
    // bytes into the record. The reader has to use the unaligned read for it as well.
    m_Writer->Write<uint64_t>(uint64_t(dataSize / size_t(depth)));
    m_Writer->Write<int32_t>(width);
    m_Writer->Write<int32_t>(height);
    m_Writer->Write<int32_t>(depth);
    m_Writer->Write<int32_t>(mipCount);
    m_Writer->Write<int32_t>(int32_t(format));
    m_Writer->Write<uint32_t>(SentUploadFlags(uploadFlags));
    WriteUploadData(data, dataSize, uploadFlags);
    m_Writer->EndCommand(kGfxCmd_UploadTexture2DArray);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count, int mipCount, uint32_t uploadFlags)
{
    MarkNotReplayable();
    // The stream carries the size of one face and the cube count.
    const size_t faces = count > 0 ? size_t(count) * 6 : 0;
    // Each cube has 6 faces, so 2 cubes have 12, and 12,288 bytes send 1,024 for each face. A
    // count that is not positive gives 0 faces and takes the direct path before the remainder is
    // worked out.
    const bool whole = faces > 0 && dataSize % faces == 0;
    if (!m_Recording || !whole || !CanSendData(data, dataSize))
    {
        const DirectCall direct(*this);
        return m_RealDevice->UploadTextureCubeArray(texture, format, data, dataSize, size, count, mipCount, uploadFlags);
    }
    m_Writer->WriteCommand(kGfxCmd_UploadTextureCubeArray);
    m_Writer->WriteAligned<uint32_t>(uint32_t(texture));
    m_Writer->Write<uint64_t>(uint64_t(dataSize / faces));
    m_Writer->Write<int32_t>(size);
    m_Writer->Write<int32_t>(count);
    m_Writer->Write<int32_t>(mipCount);
    m_Writer->Write<int32_t>(int32_t(format));
    m_Writer->Write<uint32_t>(SentUploadFlags(uploadFlags));
    m_Writer->Write<uint32_t>(0);
    WriteUploadData(data, dataSize, uploadFlags);
    m_Writer->EndCommand(kGfxCmd_UploadTextureCubeArray);
}

void GfxDeviceClient::GenerateMips(TextureID texture)
{
    if (!m_Recording)
        return m_RealDevice->GenerateMips(texture);
    m_Writer->WriteCommand(kGfxCmd_GenerateTextureMips);
    m_Writer->Write<uint32_t>(uint32_t(texture));
    m_Writer->EndCommand(kGfxCmd_GenerateTextureMips);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    MarkNotReplayable();
    if (!m_Recording)
        return m_RealDevice->CopyTexture(source, destination);
    m_Writer->WriteCommand(kGfxCmd_CopyTexture);
    m_Writer->Write<uint32_t>(uint32_t(source));
    m_Writer->Write<uint32_t>(uint32_t(destination));
    m_Writer->EndCommand(kGfxCmd_CopyTexture);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement, int destinationMip)
{
    MarkNotReplayable();
    if (!m_Recording)
        return m_RealDevice->CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement, destinationMip);
    // The order in this array is the order in the stream: six arguments, then two constant cells
    // that complete the eight.
    const int32_t values[8] = {int32_t(source), sourceElement, sourceMip, int32_t(destination), destinationElement, destinationMip, 0, 0};
    m_Writer->WriteCommand(kGfxCmd_CopyTextureElement);
    m_Writer->WriteArray(values, 8);
    m_Writer->EndCommand(kGfxCmd_CopyTextureElement);
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height, TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    MarkNotReplayable();
    if (!m_Recording)
        return m_RealDevice->CopyTextureRegion(source, sourceElement, sourceMip, x, y, width, height, destination, destinationElement, destinationMip,
                                               destinationX, destinationY);
    // Twelve arguments in stream order, then two constant cells. Reordering the entries changes
    // the format and has to be matched in the reader.
    const int32_t values[14] = {int32_t(source), sourceElement, sourceMip, x, y, width, height, int32_t(destination), destinationElement,
                                destinationMip, destinationX, destinationY, 0, 0};
    m_Writer->WriteCommand(kGfxCmd_CopyTextureRegion);
    m_Writer->WriteArray(values, 14);
    m_Writer->EndCommand(kGfxCmd_CopyTextureRegion);
}

void GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int& tileWidth, int& tileHeight)
{
    const RecordingPause pause(*this);
    if (!m_Recording)
        return m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, tileWidth, tileHeight);
    // The worker fills the tile size here while this thread waits.
    int32_t tile[2] = {tileWidth, tileHeight};
    m_Writer->WriteCommand(kGfxCmd_CreateSparseTexture);
    m_Writer->WriteAligned<uint32_t>(uint32_t(texture));
    m_Writer->Write<int32_t>(width);
    m_Writer->Write<int32_t>(height);
    m_Writer->Write<int32_t>(format);
    m_Writer->Write<int32_t>(mipCount);
    m_Writer->WritePointer(tile);
    PublishAndWait();
    tileWidth = tile[0];
    tileHeight = tile[1];
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const void* data, size_t dataSize, int stride)
{
    MarkNotReplayable();
    if (!m_Recording || !CanSendData(data, dataSize))
    {
        const DirectCall direct(*this);
        return m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mip, data, dataSize, stride);
    }
    m_Writer->WriteCommand(kGfxCmd_UploadSparseTextureTile);
    m_Writer->Write<uint32_t>(uint32_t(texture));
    m_Writer->Write<int32_t>(tileX);
    m_Writer->Write<int32_t>(tileY);
    m_Writer->Write<int32_t>(mip);
    m_Writer->Write<int32_t>(int32_t(dataSize));
    m_Writer->Write<int32_t>(stride);
    WriteUploadData(data, dataSize, 0);
    m_Writer->EndCommand(kGfxCmd_UploadSparseTextureTile);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    MarkNotReplayable();
    if (!m_Recording || name == nullptr)
    {
        const DirectCall direct(*this);
        return m_RealDevice->SetTextureName(texture, name);
    }
    m_Writer->WriteCommand(kGfxCmd_SetTextureName);
    m_Writer->Write<uint32_t>(uint32_t(texture));
    m_Writer->WriteString(name);
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    const DirectCall direct(*this);
    return m_RealDevice->GetNativeTexturePointer(texture);
}

void GfxDeviceClient::InvokePluginTextureEvent(void* texture, const GfxPluginTextureEvent& event)
{
    if (!m_Recording)
    {
        // The event is const and names a client surface, which the real device does not know. A
        // copy with the backing surface put in its place is passed on. The recorded form below
        // sends the event as given, with the client's surface still in it.
        GfxPluginTextureEvent real = event;
        real.surface = ClientRenderSurfaces::Backing(event.surface);
        return m_RealDevice->InvokePluginTextureEvent(texture, real);
    }
    m_Writer->WriteCommand(kGfxCmd_InvokePluginTextureEvent);
    m_Writer->WritePointer(texture);
    m_Writer->WriteAligned(event);
    m_Writer->EndCommand(kGfxCmd_InvokePluginTextureEvent);
}

void GfxDeviceClient::UpdateTextureByPluginCallback(TextureID texture, void* callback, int eventID, void* data)
{
    if (!m_Recording)
        return m_RealDevice->UpdateTextureByPluginCallback(texture, callback, eventID, data);
    // The caller's record lives for the call only (a block on its stack): its 32 bytes travel,
    // and the worker hands the device its own copy. Then the callback and event, which our
    // operation takes beside the record.
    GfxPluginTextureEvent record;
    // Exactly sizeof(record) bytes are read from data, so the caller's block must be at least that
    // large. With null data an unfilled record still travels, and the flag written last tells the
    // reader not to use it.
    if (data != nullptr)
        memcpy(&record, data, sizeof(record));
    m_Writer->WriteCommand(kGfxCmd_UpdateTextureByPluginCallback);
    m_Writer->WriteAligned<uint64_t>(texture);
    m_Writer->WriteAligned(record);
    m_Writer->WritePointer(callback);
    m_Writer->Write<int32_t>(eventID);
    m_Writer->WriteBool(data != nullptr);
    m_Writer->EndCommand(kGfxCmd_UpdateTextureByPluginCallback);
}

void GfxDeviceClient::ProcessAsyncTextureUploads(int timeSliceMs, int arg)
{
    // In a bracket: the manager's uploads read its ring buffer by address, which it reuses as
    // soon as each upload returns. With nothing pending there is nothing to hand the device over
    // for (the ring's new size waits for the next upload).
    if (m_Recording)
    {
        const AsyncUploadManager* manager = AsyncUploadManager::Get();
        if (manager == nullptr || manager->GetPendingCount() == 0)
            return;
    }
    const DirectCall direct(*this);
    m_RealDevice->ProcessAsyncTextureUploads(timeSliceMs, arg);
}

void GfxDeviceClient::WaitForAsyncTextureUpload(const volatile int* request, int progressValue, int arg)
{
    const DirectCall direct(*this);
    m_RealDevice->WaitForAsyncTextureUpload(request, progressValue, arg);
}

// ---- Compute ----

uint32_t GfxDeviceClient::AllocateUniqueID()
{
    const DirectCall direct(*this);
    return m_RealDevice->AllocateUniqueID();
}

void GfxDeviceClient::ReleaseUniqueID(uint32_t id)
{
    const DirectCall direct(*this);
    m_RealDevice->ReleaseUniqueID(id);
}

void GfxDeviceClient::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    MarkNotReplayable();
    // As with textures, data that cannot be streamed goes through a bracket. The bytes that can
    // are copied, since no flag here promises that the caller's memory lasts.
    if (!m_Recording || !CanSendData(data, size))
    {
        const DirectCall direct(*this);
        return m_RealDevice->SetComputeBufferData(buffer, data, size, offset);
    }
    m_Writer->WriteCommand(kGfxCmd_SetComputeBufferData);
    m_Writer->WritePointer(buffer);
    m_Writer->WriteAligned<uint64_t>(uint64_t(size));
    m_Writer->WriteAligned<uint64_t>(uint64_t(offset));
    WriteUploadData(data, size, 0);
    m_Writer->EndCommand(kGfxCmd_SetComputeBufferData);
}

void GfxDeviceClient::GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    const RecordingPause pause(*this);
    if (!m_Recording)
        return m_RealDevice->GetComputeBufferData(buffer, destination, size, offset);
    // The worker writes straight into the caller's memory while this thread waits.
    m_Writer->WriteCommand(kGfxCmd_GetComputeBufferData);
    // Size and offset go as 64-bit values and the destination by address. Because of the wait
    // below, the bytes are in place when this returns.
    m_Writer->WritePointer(buffer);
    m_Writer->WriteAligned<uint64_t>(uint64_t(size));
    m_Writer->WriteAligned<uint64_t>(uint64_t(offset));
    m_Writer->WritePointer(destination);
    PublishAndWait();
}

void GfxDeviceClient::SetComputeBufferCounter(GfxBuffer* buffer, uint32_t value)
{
    if (!m_Recording)
        return m_RealDevice->SetComputeBufferCounter(buffer, value);
    m_Writer->WriteCommand(kGfxCmd_SetComputeBufferCounter);
    m_Writer->WritePointer(buffer);
    m_Writer->Write<uint32_t>(value);
}

void GfxDeviceClient::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset)
{
    if (!m_Recording)
        return m_RealDevice->CopyComputeBufferCount(source, destination, offset);
    m_Writer->WriteCommand(kGfxCmd_CopyComputeBufferCount);
    m_Writer->WritePointer(source);
    m_Writer->WritePointer(destination);
    m_Writer->Write<uint32_t>(offset);
}

GfxAsyncReadbackData* GfxDeviceClient::CreateAsyncReadbackData()
{
    // Without a worker the record is the real device's own. The other readback methods test
    // m_Threaded in the same way, and that is how they know which kind of record they were given.
    if (!m_Threaded)
        return m_RealDevice->CreateAsyncReadbackData();
    // Threaded, every record is the client's: one made inside a bracket may be used while
    // recording and the other way round.
    ThreadedAsyncReadbackData* data = ZELKO_NEW(ThreadedAsyncReadbackData, kMemGfxThread)();
    if (!m_Recording)
    {
        data->realData = m_RealDevice->CreateAsyncReadbackData();
        return data;
    }
    // The record goes back to the caller before its realData exists; the worker creates that when
    // the command runs. Requests written later follow in order and find it there.
    m_Writer->WriteCommand(kGfxCmd_CreateAsyncReadbackData);
    m_Writer->WritePointer(data);
    m_Writer->EndCommand(kGfxCmd_CreateAsyncReadbackData);
    return data;
}

void GfxDeviceClient::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (!m_Threaded)
        return m_RealDevice->DeleteAsyncReadbackData(data);
    if (data == nullptr)
        return;
    ThreadedAsyncReadbackData* record = static_cast<ThreadedAsyncReadbackData*>(data);
    if (!m_Recording)
    {
        // The real part goes first, since its address is stored in the record deleted after it.
        m_RealDevice->DeleteAsyncReadbackData(record->realData);
        ZELKO_DELETE(record, kMemGfxThread);
        return;
    }
    // The worker deletes both once the commands before have run.
    m_Writer->WriteCommand(kGfxCmd_DeleteAsyncReadbackData);
    m_Writer->WritePointer(record);
    m_Writer->EndCommand(kGfxCmd_DeleteAsyncReadbackData);
}

void GfxDeviceClient::RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackDesc& desc)
{
    if (!m_Threaded)
        return m_RealDevice->RequestAsyncReadback(data, desc);
    ThreadedAsyncReadbackData& record = *static_cast<ThreadedAsyncReadbackData*>(data);
    // Each request gets its own number, which travels with the command. A status reported for an
    // earlier request on the same record can so be told from this one's.
    ++record.requestCount;
    if (!m_Recording)
    {
        m_RealDevice->RequestAsyncReadback(record.realData, desc);
        record.PublishRealStatus(record.requestCount);
        record.RefreshStatus();
        return;
    }
    m_Writer->WriteCommand(kGfxCmd_RequestAsyncReadback);
    m_Writer->WritePointer(&record);
    m_Writer->WriteAligned(desc);
    m_Writer->Write<int32_t>(record.requestCount);
    m_Writer->EndCommand(kGfxCmd_RequestAsyncReadback);
    // A status of 1 means the request is still out: UpdateAsyncReadback writes a command for as
    // long as it finds that value and returns early otherwise.
    record.status = 1;
}

void GfxDeviceClient::UpdateAsyncReadback(GfxAsyncReadbackData* data, bool wait)
{
    const RecordingPause pause(*this);
    if (!m_Threaded)
        return m_RealDevice->UpdateAsyncReadback(data, wait);
    ThreadedAsyncReadbackData& record = *static_cast<ThreadedAsyncReadbackData*>(data);
    if (!m_Recording)
    {
        m_RealDevice->UpdateAsyncReadback(record.realData, wait);
        record.PublishRealStatus(record.requestCount);
        record.RefreshStatus();
        return;
    }
    // Takes over what the worker has reported so far. If that already settles the request, no
    // command is needed, and a caller that polls each frame stops costing anything.
    record.RefreshStatus();
    if (record.status != 1)
        return;
    m_Writer->WriteCommand(kGfxCmd_UpdateAsyncReadback);
    m_Writer->WritePointer(&record);
    m_Writer->WriteBool(wait);
    m_Writer->Write<int32_t>(record.requestCount);
    // Without a wait, the answer arrives later: the command is left for a coming publication, and
    // some later call picks up its result in RefreshStatus above.
    if (!wait)
        return;
    PublishAndWait();
    record.RefreshStatus();
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!m_Recording)
        return m_RealDevice->SetRandomWriteTargetTexture(index, texture);
    m_Writer->WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
    m_Writer->Write<int32_t>(index);
    m_Writer->Write<uint32_t>(uint32_t(texture));
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer)
{
    if (!m_Recording)
        return m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
    m_Writer->WriteCommand(kGfxCmd_SetRandomWriteTargetBuffer);
    m_Writer->Write<int32_t>(index);
    // Our buffers are objects, not numbers: the buffer travels as an address.
    m_Writer->WritePointer(buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    if (!m_Recording)
        return m_RealDevice->ClearRandomWriteTargets();
    WriteSimpleCommand(kGfxCmd_ClearRandomWriteTargets);
}

bool GfxDeviceClient::HasRandomWriteTargets() const
{
    const DirectCall direct(*this);
    return m_RealDevice->HasRandomWriteTargets();
}

namespace
{
// A ComputeProgram pointer given out by this client is really the address of its handle, and this
// undoes that cast. A program pointer taken from the real device must not be passed in.
ClientComputeProgram* ProgramHandle(ComputeProgram* program)
{
    return reinterpret_cast<ClientComputeProgram*>(program);
}
// Reads the handle's real program, which the worker fills in when the creation was recorded. Use
// it only in the forwarding state or in a bracket, when that command has run.
ComputeProgram* RealProgramOf(ComputeProgram* program)
{
    return program != nullptr ? ProgramHandle(program)->real : nullptr;
}
}

// Ids count from 1, so id 1 is slot 0. Zero, negative ids and ids past the end give null, and so
// does an id that was given back, because its slot is null.
ClientComputeConstantBuffer* GfxDeviceClient::ComputeBufferOf(int id) const
{
    return id > 0 && size_t(id) <= m_ComputeBuffers.size() ? m_ComputeBuffers[size_t(id) - 1] : nullptr;
}

// The id goes on the free list and the latest one freed is handed out first. Freeing an id twice
// is harmless to the list: the second call finds a null slot and does nothing.
void GfxDeviceClient::FreeComputeBuffer(int id)
{
    if (ClientComputeConstantBuffer* handle = ComputeBufferOf(id))
    {
        m_ComputeBuffers[size_t(id) - 1] = nullptr;
        m_FreeComputeBufferIDs.push_back(id);
        ZELKO_FREE(kMemGfxThread, handle);
    }
}

ComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    MarkNotReplayable();
    // In a bracket the device's answer is known before a handle is made. While recording it is
    // not: the caller gets a handle before the device has seen the code, so a non-null result
    // there does not prove that the program was accepted.
    if (!m_Recording || !CanSendData(code, codeSize))
    {
        ComputeProgram* real = nullptr;
        {
            const DirectCall direct(*this);
            real = m_RealDevice->CreateComputeProgram(code, codeSize);
        }
        // A program the device refuses is no program here either, as without the client.
        if (real == nullptr)
            return nullptr;
        ClientComputeProgram* handle = ZELKO_NEW_ALIGNED(ClientComputeProgram, kMemGfxThread, 16)();
        handle->real = real;
        return reinterpret_cast<ComputeProgram*>(handle);
    }
    ClientComputeProgram* handle = ZELKO_NEW_ALIGNED(ClientComputeProgram, kMemGfxThread, 16)();
    m_Writer->WriteCommand(kGfxCmd_CreateComputeProgram);
    m_Writer->WritePointer(handle);
    // The name's length: the engine's programs are made without one.
    m_Writer->Write<uint32_t>(0);
    m_Writer->WriteAligned<uint64_t>(uint64_t(codeSize));
    WriteUploadData(code, codeSize, 0);
    m_Writer->EndCommand(kGfxCmd_CreateComputeProgram);
    return reinterpret_cast<ComputeProgram*>(handle);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    // The caller's pointer is cleared at once, although a recorded destruction runs later. The
    // handle itself has to stay until then, because earlier commands name it.
    ClientComputeProgram* handle = ProgramHandle(program);
    program = nullptr;
    if (m_Recording)
    {
        // The worker destroys the program and frees the handle.
        MarkNotReplayable();
        m_Writer->WriteCommand(kGfxCmd_DestroyComputeProgram);
        m_Writer->WritePointer(handle);
        m_Writer->EndCommand(kGfxCmd_DestroyComputeProgram);
        return;
    }
    {
        // Destroyed in a bracket scope of its own, and the handle is freed only after that scope
        // has closed.
        const DirectCall direct(*this);
        m_RealDevice->DestroyComputeProgram(handle->real);
    }
    ZELKO_DELETE(handle, kMemGfxThread);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel, bool merge)
{
    if (program == nullptr)
        return;
    const RecordingPause pause(*this);
    if (!m_Recording)
    {
        const DirectCall direct(*this);
        return m_RealDevice->ResolveComputeProgramResources(RealProgramOf(program), kernel, merge);
    }
    // The worker fills the caller's record while this thread waits.
    m_Writer->WriteCommand(kGfxCmd_ResolveComputeProgramResources);
    m_Writer->WritePointer(program);
    m_Writer->WritePointer(&kernel);
    m_Writer->WriteBool(merge);
    PublishAndWait();
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const uint32_t* sizes, int* outIDs)
{
    if (RefusesComputeConstantBufferCount(count, "CreateComputeConstantBuffers"))
    {
        // On refusal every output becomes 0, which ComputeBufferOf maps to no buffer, so the
        // caller is not left with undefined ids.
        for (int i = 0; i < count; ++i)
            outIDs[i] = 0;
        return;
    }
    if (count <= 0)
        return;
    ClientComputeConstantBuffer* handles[kMaxComputeConstantBuffersPerCall];
    for (int i = 0; i < count; ++i)
    {
        handles[i] = ZELKO_NEW_ALIGNED(ClientComputeConstantBuffer, kMemGfxThread, 16)();
        handles[i]->size = int32_t(sizes[i]);
        int id;
        // Ids given back are used again before the table grows. With id 3 free and a table of 5
        // entries, two new buffers get the ids 3 and 6.
        if (!m_FreeComputeBufferIDs.empty())
        {
            id = m_FreeComputeBufferIDs.back();
            m_FreeComputeBufferIDs.pop_back();
            m_ComputeBuffers[size_t(id) - 1] = handles[i];
        }
        else
        {
            m_ComputeBuffers.push_back(handles[i]);
            id = int(m_ComputeBuffers.size());
        }
        outIDs[i] = id;
    }
    if (m_Recording)
    {
        m_Writer->WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
        m_Writer->Write<int32_t>(count);
        // Only the handles' addresses travel. Each size was stored in its handle above, so the
        // worker can find it there and store the real id beside it.
        for (int i = 0; i < count; ++i)
            m_Writer->WritePointer(handles[i]);
        m_Writer->EndCommand(kGfxCmd_CreateComputeConstantBuffers);
        return;
    }
    int real[kMaxComputeConstantBuffersPerCall] = {};
    {
        const DirectCall direct(*this);
        m_RealDevice->CreateComputeConstantBuffers(count, sizes, real);
    }
    // The real ids are known at once on this path and are stored after the bracket, so later calls
    // can translate the client's ids.
    for (int i = 0; i < count; ++i)
        handles[i]->real = real[i];
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, int* ids)
{
    if (RefusesComputeConstantBufferCount(count, "DestroyComputeConstantBuffers"))
        return;
    if (count <= 0)
        return;
    // An id that names nothing gives a null handle. It is still sent, or passed on as 0, so the
    // count and the positions match the caller's list.
    ClientComputeConstantBuffer* handles[kMaxComputeConstantBuffersPerCall] = {};
    for (int i = 0; i < count; ++i)
        handles[i] = ComputeBufferOf(ids[i]);
    // Recording, a handle's real buffer is the worker's to fill and to read.
    if (m_Recording)
    {
        // The worker destroys the buffers and frees the handles; the ids are free at once.
        MarkNotReplayable();
        m_Writer->WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
        m_Writer->Write<int32_t>(count);
        for (int i = 0; i < count; ++i)
            m_Writer->WritePointer(handles[i]);
        m_Writer->EndCommand(kGfxCmd_DestroyComputeConstantBuffers);
        // The ids can be reused before the worker has destroyed anything, because the commands
        // name handles by address and not by id. A new buffer with the same id has a handle of its
        // own.
        for (int i = 0; i < count; ++i)
            if (handles[i] != nullptr)
            {
                m_ComputeBuffers[size_t(ids[i]) - 1] = nullptr;
                m_FreeComputeBufferIDs.push_back(ids[i]);
            }
    }
    else
    {
        int real[kMaxComputeConstantBuffersPerCall] = {};
        for (int i = 0; i < count; ++i)
            real[i] = handles[i] != nullptr ? handles[i]->real : 0;
        {
            const DirectCall direct(*this);
            m_RealDevice->DestroyComputeConstantBuffers(count, real);
        }
        for (int i = 0; i < count; ++i)
            FreeComputeBuffer(ids[i]);
    }
    // Clears the caller's list on both paths, so destroying it again finds no buffers.
    for (int i = 0; i < count; ++i)
        ids[i] = 0;
}

void GfxDeviceClient::SetComputeUniform(ComputeProgram* program, const ComputeKernelUniform& parameter, size_t byteSize, const void* data)
{
    // In a bracket the worker has run every creation before it: the handle holds its program.
    const DirectCall direct(*this);
    m_RealDevice->SetComputeUniform(RealProgramOf(program), parameter, byteSize, data);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const int* ids, uint32_t dirtyMask, const void* data, const uint32_t* sizes, const uint32_t* offsets, const int* bindings)
{
    if (RefusesComputeConstantBufferCount(count, "UpdateComputeConstantBuffers"))
        return;
    if (count <= 0)
        return;
    ClientComputeConstantBuffer* handles[kMaxComputeConstantBuffersPerCall];
    for (int i = 0; i < count; ++i)
        handles[i] = ComputeBufferOf(ids[i]);
    // The values of every dirty buffer lie in one block: up to the end of the last one.
    uint64_t bytes = 0;
    // The block ends where the last dirty buffer ends. With offsets 0, 64 and 128, sizes 64, 16
    // and 32 and mask 3, buffer 2 does not count and 80 bytes are sent. Null data gives 0, and the
    // bound of 32 keeps the shift within the mask.
    for (int i = 0; data != nullptr && i < count && i < 32; ++i)
        if ((dirtyMask & (1u << i)) != 0)
            bytes = std::max<uint64_t>(bytes, uint64_t(offsets[i]) + sizes[i]);
    if (m_Recording && bytes <= 0x7FFFFFFFu)
    {
        m_Writer->WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
        m_Writer->Write<int32_t>(count);
        for (int i = 0; i < count; ++i)
            m_Writer->WritePointer(handles[i]);
        m_Writer->Write<uint32_t>(dirtyMask);
        // Size, offset and binding are sent for every buffer, dirty or not; the mask written
        // before them tells which ones have new values in the block.
        for (int i = 0; i < count; ++i)
        {
            m_Writer->Write<uint32_t>(sizes[i]);
            m_Writer->Write<uint32_t>(offsets[i]);
            m_Writer->Write<int32_t>(bindings[i]);
        }
        m_Writer->WriteAligned<uint64_t>(bytes);
        WriteUploadData(data, size_t(bytes), 0);
        m_Writer->EndCommand(kGfxCmd_UpdateComputeConstantBuffers);
        return;
    }
    int real[kMaxComputeConstantBuffersPerCall];
    for (int i = 0; i < count; ++i)
        real[i] = handles[i] != nullptr ? handles[i]->real : 0;
    const DirectCall direct(*this);
    m_RealDevice->UpdateComputeConstantBuffers(count, real, dirtyMask, data, sizes, offsets, bindings);
}

void GfxDeviceClient::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    if (!m_Recording)
        return m_RealDevice->UpdateComputeResources(bindings);
    // Each group is its count, then one array a field: the worker rebuilds the same records.
    m_Writer->WriteCommand(kGfxCmd_UpdateComputeResources);
    m_Writer->Write<uint32_t>(uint32_t(bindings.textures.size()));
    for (const ComputeResourceBindings::Texture& t : bindings.textures)
        m_Writer->Write<uint32_t>(t.texture);
    for (const ComputeResourceBindings::Texture& t : bindings.textures)
        m_Writer->Write<int32_t>(t.unit);
    for (const ComputeResourceBindings::Texture& t : bindings.textures)
        m_Writer->Write<uint32_t>(t.sampler);
    for (const ComputeResourceBindings::Texture& t : bindings.textures)
        m_Writer->Write<int32_t>(t.dimension);
    m_Writer->Write<uint32_t>(uint32_t(bindings.buffers.size()));
    for (const ComputeResourceBindings::Buffer& b : bindings.buffers)
        m_Writer->Write<uint32_t>(b.handle);
    for (const ComputeResourceBindings::Buffer& b : bindings.buffers)
        m_Writer->Write<uint32_t>(b.binding);
    for (const ComputeResourceBindings::Buffer& b : bindings.buffers)
        m_Writer->Write<int64_t>(b.counter);
    m_Writer->Write<uint32_t>(uint32_t(bindings.images.size()));
    for (const ComputeResourceBindings::Image& i : bindings.images)
        m_Writer->Write<uint32_t>(i.idOrHandle);
    for (const ComputeResourceBindings::Image& i : bindings.images)
        m_Writer->Write<uint32_t>(i.binding);
    for (const ComputeResourceBindings::Image& i : bindings.images)
        m_Writer->Write<int64_t>(i.counter);
    m_Writer->EndCommand(kGfxCmd_UpdateComputeResources);
}

void GfxDeviceClient::SetComputeProgram(ComputeProgram* program)
{
    if (!m_Recording)
        return m_RealDevice->SetComputeProgram(RealProgramOf(program));
    m_Writer->WriteCommand(kGfxCmd_SetComputeProgram);
    // The handle travels, not its real program, which this thread may not know yet. The worker
    // reads it after running the creation queued before.
    m_Writer->WritePointer(program);
}

void GfxDeviceClient::SetComputeOption(int value)
{
    if (!m_Recording)
        return m_RealDevice->SetComputeOption(value);
    m_Writer->WriteCommand(kGfxCmd_SetComputeOption);
    m_Writer->Write<int32_t>(value);
}

void GfxDeviceClient::EndComputeEncoding()
{
    const DirectCall direct(*this);
    m_RealDevice->EndComputeEncoding();
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgram* program, int x, int y, int z)
{
    // A null program reaches the real device as null, as without the client.
    if (!m_Recording)
        return m_RealDevice->DispatchComputeProgram(RealProgramOf(program), x, y, z);
    m_Writer->WriteCommand(kGfxCmd_DispatchComputeProgram);
    m_Writer->WritePointer(program);
    m_Writer->Write<int32_t>(x);
    m_Writer->Write<int32_t>(y);
    m_Writer->Write<int32_t>(z);
    m_Writer->EndCommand(kGfxCmd_DispatchComputeProgram);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset)
{
    // A null program reaches the real device as null, as without the client.
    if (!m_Recording)
        return m_RealDevice->DispatchComputeProgramIndirect(RealProgramOf(program), args, offset);
    m_Writer->WriteCommand(kGfxCmd_DispatchComputeProgramIndirect);
    m_Writer->WritePointer(program);
    m_Writer->WritePointer(args);
    m_Writer->Write<uint32_t>(offset);
    m_Writer->EndCommand(kGfxCmd_DispatchComputeProgramIndirect);
}

void GfxDeviceClient::SwitchCommandQueue(int queue)
{
    const DirectCall direct(*this);
    m_RealDevice->SwitchCommandQueue(queue);
}

// ---- Frame ----

void GfxDeviceClient::BeginPluginEvent()
{
    const DirectCall direct(*this);
    m_RealDevice->BeginPluginEvent();
}

void GfxDeviceClient::EndPluginEvent()
{
    const DirectCall direct(*this);
    m_RealDevice->EndPluginEvent();
}

int GfxDeviceClient::GetDeviceLevel() const
{
    const DirectCall direct(*this);
    return m_RealDevice->GetDeviceLevel();
}

void GfxDeviceClient::SetGraphicsCapsValue(int value)
{
    const DirectCall direct(*this);
    m_RealDevice->SetGraphicsCapsValue(value);
}

int GfxDeviceClient::GetParallelRenderJobCount(int kind) const
{
    const DirectCall direct(*this);
    return m_RealDevice->GetParallelRenderJobCount(kind);
}

int GfxDeviceClient::GetMinRenderNodesPerJob(int kind) const
{
    const DirectCall direct(*this);
    return m_RealDevice->GetMinRenderNodesPerJob(kind);
}

void GfxDeviceClient::ReleaseSharedObject(GfxThreadSharedObject* object)
{
    if (WriteSharedRelease(kGfxCmd_ReleaseSharedObject, object))
        return;
    m_RealDevice->ReleaseSharedObject(object);
}

// True means the release needs nothing more from the caller; that includes a null object, for
// which no command is written. False, which a client without a worker answers, sends the caller to
// the real device.
bool GfxDeviceClient::WriteSharedRelease(GfxCommand command, GfxThreadSharedObject* object)
{
    // With a worker the reference is dropped after every command before it has run, so the
    // commands that read the object's data by address find it alive; also inside a bracket, whose
    // direct calls may have named it too.
    if (!m_Threaded)
        return false;
    if (object != nullptr)
    {
        // Released once: a display list holding the release must not be called again.
        MarkNotReplayable();
        // Written without EndCommand, so the reference is dropped when a later publication lets
        // the worker get here. Releasing late does no harm; releasing before the earlier commands
        // have run would.
        m_Writer->WriteCommand(command);
        m_Writer->WritePointer(object);
    }
    return true;
}

bool GfxDeviceClient::IsReadyToBeginFrame()
{
    const DirectCall direct(*this);
    return m_RealDevice->IsReadyToBeginFrame();
}

void GfxDeviceClient::NewDynamicVBOFrame(uint32_t frameIndex)
{
    if (!m_Recording)
        return m_RealDevice->NewDynamicVBOFrame(frameIndex);
    m_Writer->WriteCommand(kGfxCmd_NewDynamicVBOFrame);
    m_Writer->Write<uint32_t>(frameIndex);
    m_Writer->EndCommand(kGfxCmd_NewDynamicVBOFrame);
}

bool GfxDeviceClient::IsValidState() const
{
    // Asked of the real device as it stands, without a hand-over: the engine asks several times
    // a frame.
    return m_RealDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // The lost device is brought back between frames: the frame open now ends first and a new
    // one begins once the device is back.
    CompleteAllGeometryJobs();
    // Must be read before EndFrame, which clears the flag while recording.
    const bool wasInsideFrame = IsInsideFrame();
    if (wasInsideFrame)
        EndFrame();
    bool handled = false;
    {
        const DirectCall direct(*this);
        handled = m_RealDevice->HandleInvalidState();
    }
    // The bracket has closed by now, so the new frame begins the way any other does. If the device
    // could not be brought back, the frame stays ended and the caller learns it from the false
    // returned.
    if (wasInsideFrame && handled)
        BeginFrame();
    return handled;
}

void GfxDeviceClient::ResyncStateFromContext()
{
    if (m_Recording)
    {
        // Our operation takes no context (the device's current one): the argument cell is 0. The
        // worker points the back-buffer proxies at the real device's surfaces before it answers.
        m_Writer->WriteCommand(kGfxCmd_ResyncStateFromContext);
        m_Writer->WritePointer(nullptr);
        // The two proxies go by address and the worker changes them in place, so they must not be
        // read on this thread until the wait below is over.
        m_Writer->WritePointer(m_BackBufferColorProxy);
        m_Writer->WritePointer(m_BackBufferDepthProxy);
        PublishAndWait();
        AdoptBackBufferBackings();
        return;
    }
    const DirectCall direct(*this);
    m_RealDevice->ResyncStateFromContext();
    // The real device's back-buffer surfaces may be new: the proxies follow them.
    RefreshBackBufferProxies();
}

// The ReservedHook methods have no commands. Each passes its call and result through a bracket
// unchanged, so calling one while recording stops the worker.
void GfxDeviceClient::ReservedHook1()
{
    const DirectCall direct(*this);
    m_RealDevice->ReservedHook1();
}

void GfxDeviceClient::ReservedHook2()
{
    const DirectCall direct(*this);
    m_RealDevice->ReservedHook2();
}

void GfxDeviceClient::ReservedHook3()
{
    const DirectCall direct(*this);
    m_RealDevice->ReservedHook3();
}

void GfxDeviceClient::ReservedHook4()
{
    const DirectCall direct(*this);
    m_RealDevice->ReservedHook4();
}

void GfxDeviceClient::ReservedHook5()
{
    const DirectCall direct(*this);
    m_RealDevice->ReservedHook5();
}

int GfxDeviceClient::ReservedHook6()
{
    const DirectCall direct(*this);
    return m_RealDevice->ReservedHook6();
}

void GfxDeviceClient::ReservedHook7()
{
    const DirectCall direct(*this);
    m_RealDevice->ReservedHook7();
}

void GfxDeviceClient::ReservedHook8()
{
    const DirectCall direct(*this);
    m_RealDevice->ReservedHook8();
}

void GfxDeviceClient::ReservedHook9()
{
    const DirectCall direct(*this);
    m_RealDevice->ReservedHook9();
}

int GfxDeviceClient::ReservedHook10()
{
    const DirectCall direct(*this);
    return m_RealDevice->ReservedHook10();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    const DirectCall direct(*this);
    return m_RealDevice->GetNativeGfxDevice();
}

void GfxDeviceClient::InvokePluginCallback(GfxPluginCallback callback, int eventID, void* data)
{
    if (!m_Recording)
        return m_RealDevice->InvokePluginCallback(callback, eventID, data);
    // The callback runs on the worker, which holds the device; the data goes by address.
    m_Writer->WriteCommand(kGfxCmd_InvokePluginCallback);
    // When this returns, the callback has usually not run yet, so the data must stay valid until
    // the worker gets to it. The zero written before the data address is a fixed cell of the
    // layout.
    m_Writer->WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(callback));
    m_Writer->Write<int32_t>(eventID);
    m_Writer->WriteAligned<uint64_t>(0);
    m_Writer->WritePointer(data);
    m_Writer->EndCommand(kGfxCmd_InvokePluginCallback);
}

void GfxDeviceClient::InvokeFixedPluginEvent(GfxPluginCallback callback, void* data)
{
    // Unlike InvokePluginCallback, this runs the callback through the real device on the calling
    // thread, so it is over when the call returns.
    const DirectCall direct(*this);
    m_RealDevice->InvokeFixedPluginEvent(callback, data);
}

void GfxDeviceClient::SendPluginDeviceEvent(void* eventData)
{
    if (!m_Recording)
        return m_RealDevice->SendPluginDeviceEvent(eventData);
    m_Writer->WriteCommand(kGfxCmd_SendPluginDeviceEvent);
    // The address alone is sent, so the event data has to outlive the command.
    m_Writer->WritePointer(eventData);
    m_Writer->EndCommand(kGfxCmd_SendPluginDeviceEvent);
}

void GfxDeviceClient::IssuePluginEvent(GfxPluginEventFunc callback, int eventID)
{
    if (!m_Recording)
        return m_RealDevice->IssuePluginEvent(callback, eventID);
    m_Writer->WriteCommand(kGfxCmd_IssuePluginEvent);
    m_Writer->WriteAligned<uint64_t>(reinterpret_cast<uintptr_t>(callback));
    m_Writer->Write<int32_t>(eventID);
    m_Writer->EndCommand(kGfxCmd_IssuePluginEvent);
}

void GfxDeviceClient::BeginProfileEvent(int first, int second)
{
    if (!m_Recording)
        return m_RealDevice->BeginProfileEvent(first, second);
    m_Writer->WriteCommand(kGfxCmd_BeginProfileEvent);
    m_Writer->Write<int32_t>(first);
    m_Writer->Write<int32_t>(second);
    m_Writer->EndCommand(kGfxCmd_BeginProfileEvent);
}

void GfxDeviceClient::EndProfileEvent(uint64_t first, const void* second, int third)
{
    if (!m_Recording)
        return m_RealDevice->EndProfileEvent(first, second, third);
    m_Writer->WriteCommand(kGfxCmd_EndProfileEvent);
    m_Writer->WriteAligned<uint64_t>(first);
    m_Writer->Write<uint64_t>(reinterpret_cast<uintptr_t>(second));
    m_Writer->Write<int32_t>(third);
    m_Writer->EndCommand(kGfxCmd_EndProfileEvent);
}

void GfxDeviceClient::WriteRetainedOp(GfxCommand command, GfxThreadSharedObject* object, int value)
{
    // The worker drops the reference taken here once the operation has run; a display list
    // replayed would drop it again.
    MarkNotReplayable();
    // Atomic because the worker may drop another reference to the object at the same moment.
    // Relaxed order is enough for adding one: the caller's own reference keeps the object alive
    // here. A null object takes no reference and travels as null.
    if (object != nullptr)
        std::atomic_ref<int32_t>(object->refCount).fetch_add(1, std::memory_order_relaxed);
    m_Writer->WriteCommand(command);
    m_Writer->WritePointer(object);
    m_Writer->Write<int32_t>(value);
    m_Writer->EndCommand(command);
}

void GfxDeviceClient::ExecuteRetainedOpA(GfxThreadSharedObject* object, int value)
{
    if (!m_Recording)
        return m_RealDevice->ExecuteRetainedOpA(object, value);
    WriteRetainedOp(kGfxCmd_ExecuteRetainedOpA, object, value);
}

void GfxDeviceClient::ExecuteRetainedOpB(GfxThreadSharedObject* object, int value)
{
    if (!m_Recording)
        return m_RealDevice->ExecuteRetainedOpB(object, value);
    WriteRetainedOp(kGfxCmd_ExecuteRetainedOpB, object, value);
}

void GfxDeviceClient::ForwardToVRDevice(int event, void* data)
{
    if (!m_Recording)
        return m_RealDevice->ForwardToVRDevice(event, data);
    // The event in the first cell; our data argument is an address, which follows aligned.
    m_Writer->WriteCommand(kGfxCmd_ForwardToVRDevice);
    m_Writer->Write<int32_t>(event);
    m_Writer->WritePointer(data);
    m_Writer->EndCommand(kGfxCmd_ForwardToVRDevice);
}

bool GfxDeviceClient::ReservedHook11()
{
    const DirectCall direct(*this);
    return m_RealDevice->ReservedHook11();
}

uint64_t GfxDeviceClient::GetDeviceCacheKey(const void* object) const
{
    const DirectCall direct(*this);
    return m_RealDevice->GetDeviceCacheKey(object);
}

int GfxDeviceClient::ReservedHook12()
{
    const DirectCall direct(*this);
    return m_RealDevice->ReservedHook12();
}

int GfxDeviceClient::SetActiveDisplay(int display, const GfxDisplayRect& rect)
{
    // The caller needs the device's answer, so the switch goes through a bracket and has taken
    // effect when this returns.
    const DirectCall direct(*this);
    return m_RealDevice->SetActiveDisplay(display, rect);
}

bool GfxDeviceClient::EndsFrameInPlayerLoop() const
{
    const DirectCall direct(*this);
    return m_RealDevice->EndsFrameInPlayerLoop();
}

void GfxDeviceClient::OnRenderThreadChanged(uint64_t thread)
{
    const DirectCall direct(*this);
    m_RealDevice->OnRenderThreadChanged(thread);
}

void GfxDeviceClient::SetOwningThread(uint64_t thread)
{
    const DirectCall direct(*this);
    m_RealDevice->SetOwningThread(thread);
}

// The GPU fence calls have no commands; each runs in a bracket. The worker has then run what was
// already in the main ring, so a fence inserted this way follows that work on the device.
GfxGPUFence* GfxDeviceClient::CreateGPUFence()
{
    const DirectCall direct(*this);
    return m_RealDevice->CreateGPUFence();
}

void GfxDeviceClient::InitGPUFence(GfxGPUFence** out, GfxGPUFence* source, uint64_t value)
{
    const DirectCall direct(*this);
    m_RealDevice->InitGPUFence(out, source, value);
}

void GfxDeviceClient::DestroyGPUFence(GfxGPUFence** fence)
{
    const DirectCall direct(*this);
    m_RealDevice->DestroyGPUFence(fence);
}

void GfxDeviceClient::InsertGPUFence(GfxGPUFence* fence, int stage)
{
    const DirectCall direct(*this);
    m_RealDevice->InsertGPUFence(fence, stage);
}

void GfxDeviceClient::WaitOnGPUFence(GfxGPUFence* fence, int stage)
{
    const DirectCall direct(*this);
    m_RealDevice->WaitOnGPUFence(fence, stage);
}

// Polling this while recording costs a hand-over for each call, because the client keeps no copy
// of a fence's state.
bool GfxDeviceClient::HasGPUFencePassed(GfxGPUFence* fence)
{
    const DirectCall direct(*this);
    return m_RealDevice->HasGPUFencePassed(fence);
}

void GfxDeviceClient::ReleaseGPUFence(GfxGPUFence* fence)
{
    const DirectCall direct(*this);
    m_RealDevice->ReleaseGPUFence(fence);
}

void GfxDeviceClient::SelectComputeQueue(int queueType)
{
    const DirectCall direct(*this);
    m_RealDevice->SelectComputeQueue(queueType);
}

GfxPresentTiming GfxDeviceClient::GetPresentTiming() const
{
    // A property of the device that its frames never change: asked without a hand-over.
    return m_RealDevice->GetPresentTiming();
}

void GfxDeviceClient::SetDisplayTarget(int displayIndex, const GfxDisplayRect& rect)
{
    // Takes effect on the real device before this returns, behind the commands already in the main
    // ring.
    const DirectCall direct(*this);
    m_RealDevice->SetDisplayTarget(displayIndex, rect);
}
