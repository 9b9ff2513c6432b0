/*
 * Replays on a thread of its own the graphics commands a client wrote into a stream, turning them
 * into calls on the real device. ThreadEntry takes over the device and runs RunCommands, which
 * calls RunCommand until a command asks to stop. The cases must read their operands in the order
 * and width they were written, because the next command id is taken from wherever the last read
 * ended. Results go back through client records named in the stream, and a semaphore then wakes
 * the waiting client. Program requests also arrive through a queue, served by a wake-up command or
 * during an upload wait. Display lists run through the same RunCommand over a stream of their own,
 * so they share the scratch arrays held in members.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/DrawBuffersBatch.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/ClientComputeHandles.h"
#include "Runtime/GfxDevice/threaded/ClientRenderSurfaces.h"
#include "Runtime/GfxDevice/threaded/ClientStateObjects.h"
#include "Runtime/GfxDevice/threaded/ThreadedAsyncReadbackData.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threading/AtomicQueue.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/ShellPresentTag.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Consumed space goes back to the writer at least this often, so a long run of commands without
// a stop never starves it.
const int kCommandsPerRelease = 64;
// The compute constant buffers one command carries at most (the client refuses more).
const int32_t kMaxComputeConstantBuffersPerCommand = 16;

// The real program a client's compute handle holds (null for no handle, or before its creation).
ComputeProgram* RealComputeProgram(void* handle)
{
    // The cast is unchecked, so the pointer in the stream must have been written from a
    // ClientComputeProgram. The real program is looked up at replay rather than when the command
    // was written, so a creation command earlier in the stream has filled it in by then.
    return handle != nullptr ? static_cast<ClientComputeProgram*>(handle)->real : nullptr;
}

// Passed to the thread before it runs. 0x40000 is 4 * 65536 = 262144.
const uint64_t kWorkerTempAllocatorSize = 0x40000;

// A rectangle, a colour and a matrix each travel in one cell (16, 16 and 64 bytes), so that a
// ring wraps them whole.
static_assert(sizeof(GfxDisplayRect) == 16, "a rectangle is one 16-byte cell");
static_assert(sizeof(ColorRGBAf) == 16, "a colour is one 16-byte cell");
static_assert(sizeof(Matrix4x4f) == 64, "a matrix is one 64-byte cell");
// Read<GfxTextureParams> takes the struct's raw bytes from the stream, so a field added to it
// changes what one command consumes. The assertion turns such a change into a compile error.
static_assert(sizeof(GfxTextureParams) == 40, "texture parameters are one 40-byte cell");

// One 16-byte read, not four 4-byte ones. When the cell does not fit before the end of the ring it
// is moved as a whole, and four small reads would take the bytes left at the end instead.
GfxDisplayRect ReadRect(GfxCommandReader& reader)
{
    return reader.Read<GfxDisplayRect>();
}

// The matrix is one 64-byte cell, for the same reason as the rectangle. It is returned by value,
// so the caller's copy does not depend on the stream's space once that is released.
Matrix4x4f ReadMatrix(GfxCommandReader& reader)
{
    return reader.Read<Matrix4x4f>();
}

// Three separate 4-byte cells. x and y go into locals first because C++ does not fix the order in
// which function arguments are evaluated; with a single read left in the return statement, z is
// sure to be the third.
Vector3f ReadFloat3(GfxCommandReader& reader)
{
    const float x = reader.Read<float>();
    const float y = reader.Read<float>();
    return Vector3f(x, y, reader.Read<float>());
}

// The bytes of an upload as the client wrote them: none for an empty one, the caller's memory
// when bit 0 of the upload flags promised it, else copied into the stream.
const void* ReadUploadData(GfxCommandReader& reader, int64_t size, uint32_t uploadFlags)
{
    // The signed 64-bit type lets the 32-bit sizes of the texture commands and the 64-bit ones of
    // the buffer commands share this test. For 0 or -1 the stream is left where it is, which
    // matches a client that wrote no block.
    if (size <= 0)
        return nullptr;
    // Just bit 0 is looked at: flags of 5 (binary 101) mean the caller's own memory, flags of 4
    // mean bytes inside the stream. Commands without a flags cell pass 0 and so take the second
    // way.
    return reader.ReadDataBlock(uint32_t(size), (uploadFlags & 1u) != 0);
}

// The real surface behind the proxy a command names (null for none; a record that is no proxy
// is the real device's own).
RenderSurfaceBase* ReadRealSurface(GfxCommandReader& reader)
{
    // The translation happens at replay, so a surface whose allocation command came earlier in the
    // stream already has its real counterpart in the proxy.
    return ClientRenderSurfaces::Backing(static_cast<RenderSurfaceBase*>(reader.ReadPointer()));
}

// The creation command of a client state record: the real object made from the description
// goes into the record.
template<class Record, class Create>
void CreateRealState(GfxCommandReader& reader, Create create)
{
    // The stream carries just the record's address. The description is read from the record now,
    // so the client must keep the record alive and its sourceState unchanged until this command
    // has been replayed.
    Record* record = static_cast<Record*>(reader.ReadPointer());
    record->realState = create(record->sourceState);
}

// The real object behind the client record a setter names (null for none).
template<class Record>
auto RealState(GfxCommandReader& reader) -> decltype(Record::realState)
{
    // The return type follows the record's realState field, so one template serves the blend,
    // depth, stencil and raster records. No lock is needed between this and CreateRealState: both
    // run on the replaying thread, in stream order.
    const Record* record = static_cast<const Record*>(reader.ReadPointer());
    return record != nullptr ? record->realState : nullptr;
}
}

// Leaves the worker idle: it keeps the stream's address and makes the queue and the semaphores,
// but sets no real device. StartThread does nothing until m_RealDevice has been given.
GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* commandStream)
    : m_CommandStream(commandStream), m_ProgramRequests(CreateAtomicQueue(kMemThread))
{
    // The three semaphores exist before the thread does, so either side can use them from the
    // start. A signal does not say which command it answers, so a client has to match its waits to
    // the commands that signal, in order.
    m_PresentSemaphore.Create();
    m_FenceSemaphore.Create();
    m_CompletionSemaphore.Create();
}

// The order matters: first the thread ends, then the request queue goes, then the device. The
// thread uses both the queue and the device, so neither may be destroyed while it can still run.
GfxDeviceWorker::~GfxDeviceWorker()
{
    // Null when StartThread was not called or returned early; the queue and the device still have
    // to be cleaned up then.
    if (m_Thread != nullptr)
    {
        // The client has had the shut-down command answered: the loop is over or ending.
        m_Thread->WaitForExit(true);
        ZELKO_DELETE(m_Thread, kMemGfxThread);
        m_Thread = nullptr;
    }
    // No request outlives its caller's wait, and the thread is gone: nothing reads the queue now.
    DestroyAtomicQueue(m_ProgramRequests, kMemThread);
    m_ProgramRequests = nullptr;
    if (m_RealDevice == nullptr)
        return;
    // When the engine's global real device is this very object, it has to go through the engine's
    // own destruction. A plain delete would leave that global referring to freed memory.
    if (IsRealGfxDevicePresent() && &GetRealGfxDeviceAlias() == m_RealDevice)
    {
        // The engine's own destruction of its real device, from the thread that destroys it.
        SetRealGfxDeviceThreadOwnership(GetCurrentGfxThreadID());
        // The ownership set just before this names the calling thread, because the worker thread
        // that held the device until now has ended.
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

// Calling this again while a thread exists changes nothing, and without a device or a stream no
// thread is made. The device goes from the calling thread to the worker here, so the caller must
// not use it directly afterwards without first taking ownership back through the stream.
void GfxDeviceWorker::StartThread()
{
    if (m_Thread != nullptr || m_RealDevice == nullptr || m_CommandStream == nullptr)
        return;
    m_Thread = ZELKO_NEW(Thread, kMemGfxThread)();
    m_Thread->SetName("ZelkoGfxDeviceWorker");
    // Name and allocator size are set before Run, so that they hold from the thread's first
    // instruction.
    m_Thread->SetTempAllocatorSize(kWorkerTempAllocatorSize);
    // The device's context can be current on one thread only.
    m_RealDevice->ReleaseThreadOwnership();
    m_Thread->SetPriority(GetThreadPriority());
    // This comes last because ThreadEntry may start at once, on another processor. It reads
    // m_RealDevice and m_CommandStream, and its AcquireThreadOwnership relies on the release above
    // having finished.
    m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, 0, GetThreadProcessor());
}

// Body of the worker thread. Set-up runs in a fixed order: ownership of the device first, since
// the calls after it use the device, then the callbacks, then the command loop. What is registered
// with the upload manager is taken back before the thread ends.
void* GfxDeviceWorker::ThreadEntry(void* data)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(data);
    worker.m_RealDevice->AcquireThreadOwnership();
    // The engine keeps its own note of the thread that owns its real device. It is changed just
    // when this worker's device is that one; a worker with a private device leaves the note alone.
    if (IsRealGfxDevicePresent() && &GetRealGfxDeviceAlias() == worker.m_RealDevice)
        SetRealGfxDeviceThreadOwnership(GetCurrentGfxThreadID());
    if (worker.m_RealDevice->IsThreadable())
        static_cast<GfxThreadableDevice*>(worker.m_RealDevice)->OnClientAttached(1);
    // Installed on the main command stream alone. The streams RunDisplayList makes get no such
    // callback, and their bytes are complete before the replay begins.
    worker.m_CommandStream->SetReaderWaitCallback(&GfxDeviceWorker::OnReaderWait);
    // While this thread waits for an upload, the programs the main thread may be waiting for are
    // still made.
    if (AsyncUploadManager* uploads = AsyncUploadManager::Get())
        uploads->GetWaitCallbacks().Register(&GfxDeviceWorker::OnUploadWait, &worker);
    // Returns when a command stops the loop. After kGfxCmd_WorkerShutdown the device has been
    // given up and the client may free the stream, so the code below must use neither of them.
    worker.RunCommands(*worker.m_CommandStream);
    // The callback was registered with this worker's address, so it has to be gone before the
    // worker object is destroyed. The destructor waits for the thread and therefore for this step.
    if (AsyncUploadManager* uploads = AsyncUploadManager::Get())
        uploads->GetWaitCallbacks().Unregister(&GfxDeviceWorker::OnUploadWait, &worker);
    return nullptr;
}

namespace
{
// Written by the worker thread only: the clock ticks it spent blocked waiting for commands since
// the last BeginFrameStats, and when the present wait began.
uint64_t s_WorkerWaitTicks = 0;
// Valid between a call of OnReaderWait with true and the next one with false. The callback
// receives no worker pointer, so these two values are shared by the whole process rather than kept
// per worker.
uint64_t s_WorkerWaitStart = 0;
}

// The stream calls this around a blocking wait, and the calls must come in pairs, true and then
// false. A wait that starts at tick 1000 and ends at tick 1400 adds 400 to the total.
void GfxDeviceWorker::OnReaderWait(bool waiting)
{
    const uint64_t now = GetClockTicks();
    if (waiting)
        s_WorkerWaitStart = now;
    else
        s_WorkerWaitTicks += now - s_WorkerWaitStart;
}

// The value is in clock ticks, not seconds, and starts again from 0 at each
// kGfxCmd_BeginFrameStats. A wait still going on is not in it, as ticks are added when a wait
// ends.
uint64_t GfxDeviceWorker::GetWaitTicks()
{
    return s_WorkerWaitTicks;
}

// ThreadEntry registered a non-const worker, so casting the const away is valid. This runs in the
// middle of whatever command is waiting for the upload, which means program creation must not rely
// on that command being finished.
void GfxDeviceWorker::OnUploadWait(const void* worker)
{
    const_cast<GfxDeviceWorker*>(static_cast<const GfxDeviceWorker*>(worker))->RunProgramRequests();
}

// Gives the figures of the last kGfxCmd_SynchronizeFrameStats that was replayed, so they lag
// behind the device. The copy for the caller is made before the lock is released, because a return
// value is built before local objects are destroyed.
GfxDeviceStats GfxDeviceWorker::GetFrameStatsSnapshot()
{
    Mutex::AutoLock lock(m_StatsMutex);
    return m_StatsSnapshot;
}

// Hands a request to the worker by address, so the caller must keep it alive until request.done is
// signalled. Queueing alone wakes nobody: the caller also needs a kGfxCmd_CreateGpuProgramWakeUp
// in the stream, unless an upload wait happens to serve the request first.
void GfxDeviceWorker::EnqueueProgramRequest(GpuProgramCreateRequest& request)
{
    // The node belongs to the queue from Enqueue on. RunProgramRequests deletes it, with the same
    // memory label it is allocated with here.
    AtomicNode* node = ZELKO_NEW(AtomicNode, kMemThread)();
    node->SetData(0, &request);
    m_ProgramRequests->Enqueue(node);
}

// Empties the queue instead of taking one request per call. With two requests and two wake-up
// commands, the first wake-up may create both programs and the second then finds nothing, which is
// fine. It must run on the thread that owns the device.
void GfxDeviceWorker::RunProgramRequests()
{
    while (AtomicNode* node = m_ProgramRequests->Dequeue())
    {
        // The node is just the envelope, so it can be freed as soon as the request's address is
        // out of it. The request itself belongs to the waiting caller and is not freed here.
        GpuProgramCreateRequest& request = *static_cast<GpuProgramCreateRequest*>(node->data[0]);
        ZELKO_DELETE(node, kMemThread);
        *request.result = m_RealDevice->CreateGpuProgram(request.programType, request.source.data(), request.source.size(), *request.outputs);
        // The caller frees the request once it hears this: nothing here reads it afterwards.
        request.done.Signal();
    }
}

// Rebuilds a shader bind from the stream: a program pointer for each stage, then a parameters
// pointer for each stage, then the value bytes of the stages that have a program. The bytes are
// used in place where possible, so the stream's space is released after the device call and not
// before it.
void GfxDeviceWorker::ReplayShaderBind(GfxCommandReader& reader)
{
    GfxShaderSet shaders;
    for (GpuProgram*& program : shaders.programs)
        program = static_cast<GpuProgram*>(reader.ReadPointer());
    for (const GpuProgramParameters*& parameters : shaders.params)
        parameters = static_cast<const GpuProgramParameters*>(reader.ReadPointer());
    // Runs in step with shaders.programs. A stage that has no program or no bytes keeps its null
    // entry.
    const uint8_t* streams[kShaderTypeCount] = {};
    for (int s = 0; s < kShaderTypeCount; ++s)
    {
        // A stage without a program has no size cell in the stream, so nothing may be read for it.
        // With programs in stages 0 and 2 alone, just two size cells follow the pointers.
        if (shaders.programs[s] == nullptr)
            continue;
        const uint32_t size = reader.Read<uint32_t>();
        if (size == 0)
            continue;
        const uint8_t* bytes = static_cast<const uint8_t*>(reader.ReadDataBlock(size, false));
        // A block above the stream's limit is copied into an array of its own stage, so its
        // address does not depend on the reads made for later stages. Smaller blocks are left in
        // the stream, whose space is not given back until the end of this method.
        if (bytes != nullptr && int64_t(size) > reader.GetStream().GetMaxNonStreamSize())
        {
            m_StageBytes[s].assign(bytes, bytes + size);
            bytes = m_StageBytes[s].data();
        }
        streams[s] = bytes;
        // A missing block is passed on as size 0, so the device does not see a length without
        // bytes behind it.
        shaders.streamSizes[s] = bytes != nullptr ? size : 0;
    }
    // The test comes after the reads on purpose of order: the operands are consumed whichever kind
    // of device this is, and the next command is found in the right place.
    if (m_RealDevice->IsThreadable())
        static_cast<GfxThreadableDevice*>(m_RealDevice)->SetShadersThreadable(shaders, streams);
    // As the engine does after a bind on the device it calls.
    m_RealDevice->SetBuiltinTransformResendMask(0);
    // The device has been given addresses inside the stream. Releasing earlier would let the
    // client write new commands over the shader values while they are being used.
    reader.Release();
}

// Uploads constant data that was prepared in temporary blocks, then frees the blocks. The stream
// names a job fence, a count and three runs of cells, and the memory of the blocks belongs to this
// method from here on.
void GfxDeviceWorker::ReplayTempConstantBuffers(GfxCommandReader& reader)
{
    JobFence fence = reader.ReadAligned<JobFence>();
    const uint64_t count = reader.Read<uint64_t>();
    // The blocks, the buffers and the sizes, each as a run of count cells.
    m_TempBlocks.resize_uninitialized(size_t(count) * 3);
    // With a count of 2, cells 0 and 1 hold the blocks, 2 and 3 the buffers, 4 and 5 the sizes.
    // Entry 1 is then made of cells 1, 3 and 5.
    for (uint64_t i = 0; i < count * 3; ++i)
        m_TempBlocks[size_t(i)] = reader.ReadAligned<uint64_t>();
    // The jobs behind the fence must be over before a block is read or freed. An empty fence
    // stands for no jobs, and the wait is skipped.
    if (!fence.IsEmpty())
        SyncFence(fence);
    for (uint64_t i = 0; i < count; ++i)
    {
        // The address travelled as a 64-bit integer. The block must have come from
        // kMemTempJobAlloc, as it is given back under that label right after the device call that
        // reads it.
        void* block = reinterpret_cast<void*>(uintptr_t(m_TempBlocks[size_t(i)]));
        m_RealDevice->UpdateConstantBuffer(int(int64_t(m_TempBlocks[size_t(count + i)])), block, int(m_TempBlocks[size_t(2 * count + i)]));
        ZELKO_FREE(kMemTempJobAlloc, block);
    }
}

// Puts a render pass back together from a flat run of cells: the subpasses with their index lists
// and flags, then the attachments, then the depth attachment. Only when everything has been read
// are the pointers set and the proxies replaced, and the device is called last.
void GfxDeviceWorker::ReplayRenderPass(GfxCommandReader& reader)
{
    // The subpasses' index lists go into one array first; the subpasses point into it once it
    // no longer grows.
    const uint64_t subpassCount = reader.ReadAligned<uint64_t>();
    // The elements are not initialised, so whatever the device reads from them must be assigned in
    // this method: counts and flags in this loop, the two pointers in the later one. A new field
    // in RenderSubPass needs a line here as well.
    m_PassSubPasses.resize_uninitialized(size_t(subpassCount));
    // Unlike the other arrays, this one is filled with push_back, so indices of the previous pass
    // would stay in front if it were not emptied.
    m_PassIndices.clear();
    for (RenderSubPass& sub : m_PassSubPasses)
    {
        // List 0 holds the inputs and list 1 the colour attachments, in the order in which the
        // client wrote them.
        for (int list = 0; list < 2; ++list)
        {
            const uint64_t count = reader.ReadAligned<uint64_t>();
            for (uint64_t i = 0; i < count; ++i)
                m_PassIndices.push_back(reader.Read<int32_t>());
            (list == 0 ? sub.inputCount : sub.colorCount) = int32_t(count);
        }
        sub.flags = reader.ReadBool() ? 1 : 0;
    }
    const uint64_t attachmentCount = reader.ReadAligned<uint64_t>();
    m_PassAttachments.resize_uninitialized(size_t(attachmentCount));
    for (RenderPassAttachment& attachment : m_PassAttachments)
        attachment = reader.ReadAligned<RenderPassAttachment>();
    const int32_t depthAttachment = reader.Read<int32_t>();
    // Walks the shared index array in the order it was filled. If subpass 0 has 1 input and 2
    // colours and subpass 1 has 2 inputs and 1 colour, the inputs start at 0 and 3, the colours at
    // 1 and 5, and next ends at 6.
    size_t next = 0;
    for (RenderSubPass& sub : m_PassSubPasses)
    {
        sub.inputs = m_PassIndices.data() + next;
        next += size_t(sub.inputCount);
        sub.colorAttachments = m_PassIndices.data() + next;
        next += size_t(sub.colorCount);
    }
    // Every attachment names a proxy: the real surface stands in, linked as for target set-ups.
    for (RenderPassAttachment& attachment : m_PassAttachments)
    {
        // AsProxy gives null for a surface that is no proxy; such a surface has no link to
        // translate. A proxy's resolve surface is itself a client-side record, so it is translated
        // before it goes into the real surface.
        ClientRenderSurface* proxy = ClientRenderSurfaces::AsProxy(attachment.surface);
        if (proxy != nullptr && proxy->realSurface != nullptr)
            proxy->realSurface->resolveSurface = ClientRenderSurfaces::Backing(proxy->resolveSurface);
        attachment.surface = ClientRenderSurfaces::Backing(attachment.surface);
    }
    // The set-up points into member arrays, not into locals or the stream. They keep their
    // contents after this call until the next pass is replayed.
    m_RealDevice->BeginRenderPass(RenderPassSetup{m_PassAttachments.data(), int32_t(attachmentCount), m_PassSubPasses.data(),
                                                  int32_t(subpassCount), depthAttachment});
    reader.Release();
}

namespace
{
// The client's fence record of the schedule being replayed (worker thread only).
thread_local GeometryJobFences* t_NotedFences = nullptr;
}

// Receives the fences that the real device's scheduler makes and adds them to the client's record.
// It finds the record through t_NotedFences, which is set around the scheduling call. Fences
// beyond the capacity are dropped: with a capacity of 4, a fifth one is not stored.
void GfxDeviceWorker::NoteScheduledFence(const JobFence& fence, void*)
{
    GeometryJobFences* noted = t_NotedFences;
    if (noted != nullptr && noted->count < noted->capacity)
        noted->fences[noted->count++] = fence;
}

// Schedules geometry jobs for a client that is blocked until the semaphore at the end is
// signalled. That wait is what keeps the client's fence record valid while NoteScheduledFence
// writes into it.
void GfxDeviceWorker::ReplayTempMemoryJobs(GfxCommandReader& reader)
{
    const JobFunc job = reinterpret_cast<JobFunc>(uintptr_t(reader.ReadAligned<uint64_t>()));
    reader.ReadAligned<uint64_t>();  // the caller's post-schedule function: the client calls it
    const int32_t count = reader.Read<int32_t>();
    // A negative count is treated as 0, which keeps the conversion to size_t from asking for a
    // huge array.
    m_TempMemoryJobs.resize_uninitialized(size_t(count > 0 ? count : 0));
    for (GeometryJobTempInstruction& instruction : m_TempMemoryJobs)
        instruction = reader.ReadAligned<GeometryJobTempInstruction>();
    // Has to be set before the scheduling call, because NoteScheduledFence is invoked with no
    // other way to find the record.
    t_NotedFences = static_cast<GeometryJobFences*>(reader.ReadPointer());
    // The qualified name calls the base class's version directly and bypasses an override in the
    // device. With no instructions nothing is scheduled, and the client is still answered below.
    if (!m_TempMemoryJobs.empty())
        m_RealDevice->GfxDevice::ScheduleGeometryJobsTempMemory(job, &GfxDeviceWorker::NoteScheduledFence, m_TempMemoryJobs.data(),
                                                               uint32_t(m_TempMemoryJobs.size()));
    // Cleared before the client is woken. After the signal the client may drop its record, and a
    // pointer left here would lead to memory that is no longer its own.
    t_NotedFences = nullptr;
    reader.Release();
    m_CompletionSemaphore.Signal();
}

// Works like the temporary-memory variant, but jobs and outChunk are addresses of the caller's own
// records and not copies. The client must stay blocked until the signal, as the results are
// written straight into them.
void GfxDeviceWorker::ReplayDynamicVBOJobs(GfxCommandReader& reader)
{
    void* userData = reader.ReadPointer();
    const JobForEachFunc job = reinterpret_cast<JobForEachFunc>(uintptr_t(reader.ReadAligned<uint64_t>()));
    const JobFunc combine = reinterpret_cast<JobFunc>(uintptr_t(reader.ReadAligned<uint64_t>()));
    const int32_t count = reader.Read<int32_t>();
    DynamicVBOGeometryJob* jobs = static_cast<DynamicVBOGeometryJob*>(reader.ReadPointer());
    const int32_t topology = reader.Read<int32_t>();
    GeometryJobChunk* outChunk = static_cast<GeometryJobChunk*>(reader.ReadPointer());
    // Set just before the call and cleared after it, so that fences noted in between land in this
    // client's record.
    t_NotedFences = static_cast<GeometryJobFences*>(reader.ReadPointer());
    // The jobs' pointers and the chunk go into the caller's records while the client waits.
    m_RealDevice->GfxDevice::ScheduleDynamicVBOGeometryJobs(job, combine, &GfxDeviceWorker::NoteScheduledFence, userData, jobs,
                                                           uint32_t(count > 0 ? count : 0), topology, outChunk);
    t_NotedFences = nullptr;
    reader.Release();
    m_CompletionSemaphore.Signal();
}

// Marks a point in the command stream that the client can wait for. The counter takes the values
// 1, 2 and so on, and skips 0 when it wraps.
void GfxDeviceWorker::AdvanceCpuFence()
{
    // A relaxed load is enough because this thread is the one that changes the counter. Unsigned
    // addition wraps, so 0xFFFFFFFF + 1 gives 0, which the next test turns into 1.
    uint32_t next = m_CpuFence.load(std::memory_order_relaxed) + 1;
    // 0 means "no fence yet": after the largest value comes 1.
    if (next == 0)
        next = 1;
    // The store comes before the signal, so a woken client finds the new value. Release order
    // makes what the worker wrote before the fence visible to a thread that reads the counter with
    // acquire order.
    m_CpuFence.store(next, std::memory_order_release);
    m_FenceSemaphore.Signal();
}

// The main command loop. It blocks inside the reader while the stream is empty and ends when
// RunCommand returns true. m_CurrentStream names the stream being replayed and is put back at the
// end.
void GfxDeviceWorker::RunCommands(ThreadedStreamBuffer& stream)
{
    ThreadedStreamBuffer* previous = m_CurrentStream;
    m_CurrentStream = &stream;
    GfxCommandReader reader(stream);
    int sinceRelease = 0;
    // The commands that stop hand their space back themselves.
    while (!RunCommand(reader))
    {
        // After 64 commands that did not stop, the space is released and the count starts again.
        // The count ignores releases made by the commands themselves, so some of these releases
        // may find little to give back.
        if (++sinceRelease == kCommandsPerRelease)
        {
            reader.Release();
            sinceRelease = 0;
        }
    }
    m_CurrentStream = previous;
}

// Replays recorded bytes through RunCommand as if they came from the client. A list may itself
// contain a call of another list, so this can run nested; the previous stream is kept in a local
// and restored on the way out.
void GfxDeviceWorker::RunDisplayList(ThreadedDisplayList& list)
{
    // The stream reads the list's own memory without taking a reference, so the caller must hold
    // one until this method returns. There is no periodic release here, as no writer waits for the
    // space.
    ThreadedStreamBuffer stream(list.GetBytes(), list.GetSize());
    ThreadedStreamBuffer* previous = m_CurrentStream;
    m_CurrentStream = &stream;
    GfxCommandReader reader(stream);
    // A list ends with its closing command; bytes that end before it stop the replay too.
    while (stream.GetReadOffset() < list.GetSize() && !RunCommand(reader))
    {
    }
    m_CurrentStream = previous;
}

// Runs a display list with the values of this particular call. The values are written into the
// list's bytes first and the list is then replayed, so the order of these steps decides which
// values are seen.
void GfxDeviceWorker::ReplayDisplayListCall(GfxCommandReader& reader)
{
    ThreadedDisplayList* list = static_cast<ThreadedDisplayList*>(reader.ReadPointer());
    // For a null list nothing more is read, so the client must not have written values behind a
    // null pointer.
    if (list == nullptr)
        return;
    // The number of value bytes comes from the list, not from the stream. The list's patches must
    // therefore be the same now as when the call was written, or the block read here has the wrong
    // length.
    const uint64_t valueBytes = list->GetPatches().GetCallBytes();
    // Two ends of the range are cut off: 0 means that no block follows, and sizes above 0x7FFFFFFF
    // (2147483647) are not read.
    if (valueBytes != 0 && valueBytes <= 0x7FFFFFFFu)
    {
        if (const void* values = reader.ReadDataBlock(uint32_t(valueBytes), false))
            list->ApplyValues(static_cast<const uint8_t*>(values));
    }
    // The command's reference keeps the list alive during the replay. It is given up straight
    // afterwards, which may free the bytes the replay was reading, so nothing below may use the
    // list.
    RunDisplayList(*list);
    list->Release();
}

// Reports the id and leaves the stream where it stands, since the length of an unknown command
// cannot be told.
void GfxDeviceWorker::HandleUnknownCommand(uint32_t id, ThreadedStreamBuffer& stream)
{
    (void)stream;
    // RunCommand stores the last command after its switch, and an unknown id returns before that.
    // The second number is therefore the last known command that finished, which tells where in
    // the stream to look.
    ErrorString(Format("Gfx command not handled: %d (Last command: %d)", int(id), int(GetLastCommand())).c_str());
}

// Rebuilds a batched draw. The copied record still holds the client's array addresses, so each of
// its array pointers is replaced with one to a copy made from the stream before the device sees
// it.
void GfxDeviceWorker::ReplayDrawBuffersBatch(GfxCommandReader& reader)
{
    // The record, then copies of the arrays it named on the client, which it names here instead.
    DrawBuffersBatch batch = reader.ReadAligned<DrawBuffersBatch>();
    m_BatchItems.resize_uninitialized(reader.Read<uint32_t>());
    for (DrawBuffersBatchItem& item : m_BatchItems)
        item = reader.ReadAligned<DrawBuffersBatchItem>();
    // m_Ranges and m_Bindings are also used by kGfxCmd_DrawBuffers and kGfxCmd_SetTextures. Their
    // contents are good for the current command alone.
    m_Ranges.resize_uninitialized(reader.Read<uint32_t>());
    for (DrawBuffersRange& range : m_Ranges)
        range = reader.Read<DrawBuffersRange>();
    m_Bindings.resize_uninitialized(reader.Read<uint32_t>());
    for (TextureBinding& binding : m_Bindings)
        binding = reader.Read<TextureBinding>();
    m_BatchGeometry.resize_uninitialized(reader.Read<uint32_t>());
    for (DrawBuffersBatchGeometry& geometry : m_BatchGeometry)
        geometry = reader.ReadAligned<DrawBuffersBatchGeometry>();
    const uint32_t constantBytes = reader.Read<uint32_t>();
    const void* constants = constantBytes != 0 ? reader.ReadDataBlock(constantBytes, false) : nullptr;
    // The count is taken from the array that was just filled, so the record's count and its item
    // pointer cannot disagree.
    batch.itemCount = uint32_t(m_BatchItems.size());
    batch.items = m_BatchItems.empty() ? nullptr : m_BatchItems.data();
    batch.ranges = m_Ranges.empty() ? nullptr : m_Ranges.data();
    batch.textures = m_Bindings.empty() ? nullptr : m_Bindings.data();
    batch.geometry = m_BatchGeometry.empty() ? nullptr : m_BatchGeometry.data();
    // A block missing from the stream draws without constants rather than from elsewhere.
    batch.itemConstants = static_cast<const uint8_t*>(constants);
    if (constants == nullptr)
        batch.itemConstantSize = 0;
    // The constants are still in the stream at this point, so the release has to wait until the
    // draw call has returned.
    m_RealDevice->DrawBatchedItems(&batch);
    reader.Release();
}

// Decodes and runs one command, and returns true when the loop that called it has to end. Where a
// case reads inside a call's argument list it does so once, with the earlier operands in locals,
// because the evaluation order of arguments is not fixed. Data used in place must be finished with
// before Release, and a waiting client is signalled last, when its results are written.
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
            // This flag travels as a 32-bit cell, where the flags around it use ReadBool. The read
            // must match the writer's width, so the two forms cannot be swapped.
            device.SetInvertProjectionMatrix(reader.Read<uint32_t>() != 0);
            break;
        case kGfxCmd_BlendBarrier:
            device.BlendBarrier();
            break;
        case kGfxCmd_CreateBlendState:
            // The new state is stored in the client's record, where the matching setter finds it.
            // The creation command must therefore come earlier in the stream than the first use of
            // the state.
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
            // The state pointer is read in a statement of its own, because the reference value
            // that follows it is read inside the call.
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
            // The array is sized from a count with negatives taken as 0, while the device receives
            // the count as it was written. The vector keeps its memory between draws, so a run of
            // draws with similar counts does not allocate each time.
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
            // The id was widened to 64 bits by the client. Going through int64_t keeps the sign: a
            // cell with all bits set becomes -1.
            const int id = int(int64_t(reader.ReadAligned<uint64_t>()));
            const uint64_t size = reader.Read<uint64_t>();
            // For size 0 there is no block in the stream, and the device gets a null pointer with
            // size 0.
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
            device.UpdateStereoViewProjection(reader.Read<int32_t>());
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
            // The bindings are copied out of the stream into a contiguous array because the device
            // takes a pointer to all of them at once.
            m_Bindings.resize_uninitialized(size_t(count > 0 ? count : 0));
            for (TextureBinding& binding : m_Bindings)
                binding = reader.Read<TextureBinding>();
            device.SetTextures(stage, count, m_Bindings.data());
            break;
        }
        case kGfxCmd_SetResourceList:
        {
            const int32_t first = reader.Read<int32_t>();
            const int32_t count = reader.Read<int32_t>();
            m_ResourceItems.resize_uninitialized(size_t(count > 0 ? count : 0));
            // The resources are plain addresses. The objects behind them have to stay alive until
            // this command has been replayed.
            for (void*& item : m_ResourceItems)
                item = reinterpret_cast<void*>(uintptr_t(reader.Read<uint64_t>()));
            device.SetResourceList(first, count, m_ResourceItems.data());
            break;
        }
        case kGfxCmd_LinkStereoConstantBuffers:
        {
            const int32_t left = int32_t(reader.ReadAligned<uint32_t>());
            const int32_t right = reader.Read<int32_t>();
            const int32_t shared = reader.Read<int32_t>();
            device.DeclareStereoConstantBuffers(left, right, shared, int(int64_t(reader.ReadAligned<uint64_t>())));
            break;
        }
        case kGfxCmd_DrawBuffersBatch:
            ReplayDrawBuffersBatch(reader);
            break;
        case kGfxCmd_BindDefaultFramebuffer:
            device.BindDefaultFramebuffer(reader.Read<int32_t>());
            break;
        case kGfxCmd_SetComputeOption:
            device.SetComputeOption(reader.Read<int32_t>());
            break;
        case kGfxCmd_BeginProfileEvent:
        {
            const int32_t first = reader.Read<int32_t>();
            device.BeginProfileEvent(first, reader.Read<int32_t>());
            break;
        }
        case kGfxCmd_EndProfileEvent:
        {
            const uint64_t first = reader.ReadAligned<uint64_t>();
            const void* second = reinterpret_cast<const void*>(uintptr_t(reader.Read<uint64_t>()));
            device.EndProfileEvent(first, second, reader.Read<int32_t>());
            break;
        }
        case kGfxCmd_ExecuteRetainedOpA:
        case kGfxCmd_ExecuteRetainedOpB:
        {
            GfxThreadSharedObject* object = static_cast<GfxThreadSharedObject*>(reader.ReadPointer());
            const int32_t value = reader.Read<int32_t>();
            if (id == kGfxCmd_ExecuteRetainedOpA)
                device.ExecuteRetainedOpA(object, value);
            else
                device.ExecuteRetainedOpB(object, value);
            // The client's reference for the command.
            GfxDevice::ReleaseThreadShared(object);
            reader.Release();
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
            // The qualified call goes to the base class's job table, as for completing all jobs,
            // and not to an override in the device.
            device.GfxDevice::CompleteGeometryJob(reader.Read<uint32_t>());
            break;
        case kGfxCmd_ScheduleGeometryJobs:
        {
            const JobFunc job = reinterpret_cast<JobFunc>(reader.ReadPointer());
            const int32_t count = reader.Read<int32_t>();
            m_GeometryJobs.resize_uninitialized(size_t(count > 0 ? count : 0));
            for (GeometryJobInstruction& instruction : m_GeometryJobs)
                instruction = reader.ReadAligned<GeometryJobInstruction>();
            // No signal follows, so the client does not wait here. The instructions are copied
            // into a member before scheduling; the addresses inside them must stay valid without
            // the client being held up.
            if (!m_GeometryJobs.empty())
                device.GfxDevice::ScheduleGeometryJobs(job, m_GeometryJobs.data(), uint32_t(m_GeometryJobs.size()));
            break;
        }
        case kGfxCmd_ScheduleGeometryJobsTempMemory:
            ReplayTempMemoryJobs(reader);
            break;
        case kGfxCmd_ScheduleDynamicVBOGeometryJobs:
            ReplayDynamicVBOJobs(reader);
            break;
        case kGfxCmd_BeginDynamicBatch:
        {
            const uint32_t request = reader.ReadAligned<uint32_t>();
            const uint32_t batched = reader.Read<uint32_t>();
            const uint32_t stride = reader.Read<uint32_t>();
            VertexDeclaration* declaration = static_cast<VertexDeclaration*>(reader.ReadPointer());
            // The two limits are 64-bit cells and are narrowed to int for the device, so they have
            // to fit in 31 bits.
            const int64_t maxVertices = reader.Read<int64_t>();
            const int64_t maxIndices = reader.Read<int64_t>();
            const int32_t topology = reader.Read<int32_t>();
            // Reads the last cell of the command and drops its value. Without this read the next
            // command id would be taken from this cell.
            reader.Read<uint32_t>();
            device.BeginDynamicBatch(request, batched, stride, declaration, int(maxVertices), int(maxIndices), topology);
            break;
        }
        case kGfxCmd_AddDynamicBatchGeometry:
        {
            // The matrix is copied, but the vertices and indices arrive as addresses. That memory
            // must stay valid and unchanged until this command is replayed.
            const Matrix4x4f world = reader.ReadAligned<Matrix4x4f>();
            const uint8_t* vertices = reinterpret_cast<const uint8_t*>(uintptr_t(reader.Read<uint64_t>()));
            const uint32_t firstVertex = reader.Read<uint32_t>();
            const uint32_t vertexCount = reader.Read<uint32_t>();
            const uint16_t* indices = reinterpret_cast<const uint16_t*>(uintptr_t(reader.Read<uint64_t>()));
            const uint32_t indexCount = reader.Read<uint32_t>();
            const uint64_t layout = reader.ReadAligned<uint64_t>();
            const uint32_t flags = reader.Read<uint32_t>();
            device.AddDynamicBatchGeometry(world, vertices, firstVertex, vertexCount, indices, indexCount, layout, flags, reader.Read<uint32_t>());
            reader.Release();
            break;
        }
        case kGfxCmd_EndDynamicBatch:
            device.EndDynamicBatch(reader.Read<int32_t>());
            break;
        case kGfxCmd_InitGPUSkinPoseBuffer:
            device.OnGPUSkinPoseBufferCreated(static_cast<GPUSkinPoseBuffer*>(reader.ReadPointer()));
            break;
        case kGfxCmd_DeleteGPUSkinPoseBuffer:
            device.DeleteGPUSkinPoseBuffer(static_cast<GPUSkinPoseBuffer*>(reader.ReadPointer()));
            break;
        case kGfxCmd_UpdateSkinPoseBuffer:
        {
            GPUSkinPoseBuffer* buffer = static_cast<GPUSkinPoseBuffer*>(reader.ReadPointer());
            device.UpdateSkinPoseBuffer(buffer, static_cast<MatrixArrayJobOutput*>(reader.ReadPointer()));
            break;
        }
        case kGfxCmd_UpdateSkinBonePosesCompute:
        {
            GfxBuffer* buffer = static_cast<GfxBuffer*>(reader.ReadPointer());
            device.UpdateSkinBonePosesCompute(buffer, static_cast<MatrixArrayJobOutput*>(reader.ReadPointer()));
            break;
        }
        case kGfxCmd_SkinOnGPU:
        {
            const int32_t streamCount = reader.ReadAligned<int32_t>();
            GPUSkinPoseBuffer* pose = static_cast<GPUSkinPoseBuffer*>(reader.ReadPointer());
            GfxBuffer* destination = reinterpret_cast<GfxBuffer*>(uintptr_t(reader.Read<uint64_t>()));
            const int32_t vertexCount = reader.Read<int32_t>();
            const int32_t bonesPerVertex = reader.Read<int32_t>();
            VertexDeclaration* declaration = reinterpret_cast<VertexDeclaration*>(uintptr_t(reader.Read<uint64_t>()));
            const uint32_t channels = reader.Read<uint32_t>();
            // Just the low byte of the cell decides: 0x100 gives false, 0x101 gives true.
            const bool flushNow = (reader.Read<uint32_t>() & 0xFFu) != 0;
            // The stream count is the first operand and the streams themselves are the last, so
            // the count has to be kept over the reads in between.
            m_Streams.resize_uninitialized(size_t(streamCount > 0 ? streamCount : 0));
            for (VertexStreamSource& stream : m_Streams)
                stream = reader.ReadAligned<VertexStreamSource>();
            device.SkinOnGPU(m_Streams.data(), streamCount, pose, destination, vertexCount, bonesPerVertex, declaration, channels, flushNow);
            break;
        }
        case kGfxCmd_DrawBuffersIndirect:
        {
            GfxBuffer* indexBuffer = static_cast<GfxBuffer*>(reader.ReadPointer());
            const int32_t streamCount = reader.Read<int32_t>();
            GfxBuffer* args = reinterpret_cast<GfxBuffer*>(uintptr_t(reader.ReadAligned<uint64_t>()));
            const int32_t topology = reader.Read<int32_t>();
            const uint32_t argsOffset = reader.Read<uint32_t>();
            const uint32_t channels = reader.Read<uint32_t>();
            VertexDeclaration* declaration = static_cast<VertexDeclaration*>(reader.ReadPointer());
            m_Streams.resize_uninitialized(size_t(streamCount > 0 ? streamCount : 0));
            for (VertexStreamSource& stream : m_Streams)
                stream = reader.ReadAligned<VertexStreamSource>();
            device.DrawBuffersIndirect(indexBuffer, m_Streams.data(), streamCount, topology, args, argsOffset, declaration, channels);
            reader.Release();
            break;
        }
        case kGfxCmd_SetDynamicScaleRecord:
            device.SetDynamicScaleRecord(static_cast<const DynamicScaleRecord*>(reader.ReadPointer()));
            reader.Release();
            break;
        case kGfxCmd_DiscardBackBuffer:
            reader.Read<int32_t>();  // the value cell: our operation takes none
            device.InvalidateBackBuffer();
            break;
        case kGfxCmd_ForwardToVRDevice:
        {
            const int32_t event = reader.Read<int32_t>();
            device.ForwardToVRDevice(event, reader.ReadPointer());
            break;
        }
        case kGfxCmd_SetComputeProgram:
            device.SetComputeProgram(RealComputeProgram(reader.ReadPointer()));
            break;
        case kGfxCmd_InvokePluginTextureEvent:
        {
            void* texture = reader.ReadPointer();
            GfxPluginTextureEvent event = reader.ReadAligned<GfxPluginTextureEvent>();
            // The surface in the record is a client proxy, which the real device cannot use. It is
            // replaced in the local copy, and the client's record stays as it was.
            event.surface = ClientRenderSurfaces::Backing(event.surface);
            device.InvokePluginTextureEvent(texture, event);
            break;
        }
        case kGfxCmd_UpdateTextureByPluginCallback:
        {
            // The record is in the stream even when the caller gave none, and the flag read after
            // it says whether it counts. Reading it without a condition keeps the layout the same
            // in both cases.
            const TextureID texture = TextureID(reader.ReadAligned<uint64_t>());
            // The device's copy of the caller's record, for the call.
            GfxPluginTextureEvent record = reader.ReadAligned<GfxPluginTextureEvent>();
            void* callback = reader.ReadPointer();
            const int32_t eventID = reader.Read<int32_t>();
            const bool hasData = reader.ReadBool();
            device.UpdateTextureByPluginCallback(texture, callback, eventID, hasData ? &record : nullptr);
            break;
        }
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
        case kGfxCmd_DynamicVBOChunkDraw:
            // This command and the next one share m_DynamicChunks, which lives from command to
            // command. What one of them leaves there can be used by the other until the next
            // kGfxCmd_NewDynamicVBOFrame.
            ThreadedDynamicVBO::ReplayChunkData(reader, device, m_DynamicChunks);
            break;
        case kGfxCmd_DynamicVBOSubRangeDraw:
            ThreadedDynamicVBO::ReplayChunkDraw(reader, device, m_DynamicChunks);
            break;
        case kGfxCmd_NewDynamicVBOFrame:
            device.NewDynamicVBOFrame(reader.Read<uint32_t>());
            // Chunks noted for the old frame must not be drawn from in the new one, so the table
            // is emptied as soon as the device has changed frames.
            m_DynamicChunks.Clear();
            break;
        case kGfxCmd_UpdateBuffer:
        {
            GfxBuffer* buffer = static_cast<GfxBuffer*>(reader.ReadPointer());
            const bool hasData = reader.ReadBool();
            const uint32_t flags = reader.Read<uint32_t>();
            // The length of the block is not in the stream; it is the buffer's own size. The size
            // in desc must still be the one the client used when it wrote the command, or the
            // wrong number of bytes is read.
            const void* data = hasData ? ReadUploadData(reader, int64_t(buffer->desc.size), flags) : nullptr;
            device.UpdateBuffer(buffer, data, flags);
            reader.Release();
            break;
        }
        case kGfxCmd_UpdateBufferRanges:
        {
            GfxBuffer* buffer = static_cast<GfxBuffer*>(reader.ReadPointer());
            const int32_t count = reader.Read<int32_t>();
            const bool hasData = reader.Read<int32_t>() != 0;
            m_BufferRanges.resize_uninitialized(size_t(count > 0 ? count : 0));
            for (GfxBufferRange& range : m_BufferRanges)
                range = reader.Read<GfxBufferRange>();
            // The data cover the whole buffer, not just the listed ranges. The flags argument is
            // 0, so the bytes are read from inside the stream.
            const void* data = hasData ? ReadUploadData(reader, int64_t(buffer->desc.size), 0) : nullptr;
            device.UpdateBufferRanges(buffer, data, m_BufferRanges.data(), count);
            reader.Release();
            break;
        }
        case kGfxCmd_EndBufferWrite:
        {
            GfxBuffer* buffer = static_cast<GfxBuffer*>(reader.ReadPointer());
            // The client's begin and end of a write arrive as one command with the bytes already
            // filled in. The real device's begin, copy and end are all done here, without the
            // client waiting.
            const uint64_t offset = reader.Read<uint64_t>();
            const uint64_t size = reader.Read<uint64_t>();
            const void* data = ReadUploadData(reader, int64_t(size), 0);
            // The offset is tested first, so the subtraction cannot wrap. For a buffer of 100
            // bytes, offset 90 with size 20 fails because 20 is more than the 10 left. A size of 0
            // also ends here, since ReadUploadData then gives null.
            if (data == nullptr || offset > buffer->desc.size || size > buffer->desc.size - offset)
                ErrorString("Illegal offset/size in BeginBufferWrite()");
            else if (void* destination = device.BeginBufferWrite(buffer, size_t(offset), size_t(size)))
            {
                // Reached when the range fits and the device returned memory to write to. A null
                // from BeginBufferWrite skips both the copy and the matching EndBufferWrite.
                memcpy(destination, data, size_t(size));
                device.EndBufferWrite(buffer, size_t(size));
            }
            // Runs on the error path too, because the block has been consumed in either case.
            reader.Release();
            break;
        }
        case kGfxCmd_DeleteBuffer:
            device.DeleteBuffer(static_cast<GfxBuffer*>(reader.ReadPointer()));
            break;
        case kGfxCmd_SetBufferName:
        {
            GfxBuffer* buffer = static_cast<GfxBuffer*>(reader.ReadPointer());
            device.SetBufferName(buffer, reader.ReadString());
            break;
        }
        case kGfxCmd_SetGpuProgramName:
        {
            GpuProgram* program = static_cast<GpuProgram*>(reader.ReadPointer());
            device.SetGpuProgramName(program, reader.ReadString());
            break;
        }
        case kGfxCmd_ReadbackImage:
        {
            // The left edge is read on its own, aligned to the start of the command's data, and
            // the other three numbers follow as an array.
            const int32_t left = reader.ReadAligned<int32_t>();
            int32_t v[3];
            reader.ReadArray(v, 3);
            uint8_t* destination = reinterpret_cast<uint8_t*>(uintptr_t(reader.Read<uint64_t>()));
            // Both addresses point into memory of the blocked client. The result has to be written
            // before the signal, because the client may return and drop its variable as soon as it
            // wakes.
            bool* result = reinterpret_cast<bool*>(uintptr_t(reader.Read<uint64_t>()));
            *result = device.ReadbackImage(left, v[0], v[1], v[2], destination);
            reader.Release();
            m_CompletionSemaphore.Signal();
            break;
        }
        case kGfxCmd_ReadPixels:
        {
            void* image = reader.ReadPointer();
            int32_t v[6];
            reader.ReadArray(v, 6);
            // Points at a variable of the waiting client, as in kGfxCmd_ReadbackImage. It is
            // written before the signal and must not be touched after it.
            bool* result = reinterpret_cast<bool*>(uintptr_t(reader.Read<uint64_t>()));
            *result = device.ReadPixels(image, v[0], v[1], v[2], v[3], v[4], v[5]);
            reader.Release();
            m_CompletionSemaphore.Signal();
            break;
        }
        case kGfxCmd_SetWireframe:
            device.SetWireframe(reader.ReadBool());
            break;
        case kGfxCmd_ImmediateVertex:
        {
            const Vector3f v = ReadFloat3(reader);
            device.ImmediateVertex(v.x, v.y, v.z);
            break;
        }
        case kGfxCmd_ImmediateNormal:
        {
            const Vector3f v = ReadFloat3(reader);
            device.ImmediateNormal(v.x, v.y, v.z);
            break;
        }
        case kGfxCmd_ImmediateColor:
        {
            const Vector3f v = ReadFloat3(reader);
            device.ImmediateColor(v.x, v.y, v.z, reader.Read<float>());
            break;
        }
        case kGfxCmd_ImmediateTexCoordAll:
        {
            const Vector3f v = ReadFloat3(reader);
            device.ImmediateTexCoordAll(v.x, v.y, v.z);
            break;
        }
        case kGfxCmd_ImmediateTexCoord:
        {
            const int32_t unit = reader.Read<int32_t>();
            const Vector3f v = ReadFloat3(reader);
            device.ImmediateTexCoord(unit, v.x, v.y, v.z);
            break;
        }
        case kGfxCmd_ImmediateBegin:
        {
            const int32_t topology = reader.Read<int32_t>();
            device.ImmediateBegin(topology, reader.Read<uint32_t>());
            break;
        }
        case kGfxCmd_ImmediateEnd:
            device.ImmediateEnd();
            break;
        case kGfxCmd_DrawProcedural:
        {
            int32_t values[3];
            reader.ReadArray(values, 3);
            device.DrawProcedural(values[0], values[1], values[2]);
            break;
        }
        case kGfxCmd_DrawProceduralIndirect:
        {
            const int32_t topology = reader.Read<int32_t>();
            GfxBuffer* args = static_cast<GfxBuffer*>(reader.ReadPointer());
            device.DrawProceduralIndirect(topology, args, reader.Read<uint32_t>());
            break;
        }
        case kGfxCmd_DrawProceduralIndexed:
        {
            const int32_t topology = reader.Read<int32_t>();
            GfxBuffer* indices = static_cast<GfxBuffer*>(reader.ReadPointer());
            int32_t values[3];
            // Three numbers belong to the command and the device takes two of them. The third is
            // read to keep the stream in step.
            reader.ReadArray(values, 3);
            device.DrawProceduralIndexed(indices, topology, values[0], values[1]);
            break;
        }
        case kGfxCmd_DrawProceduralIndexedIndirect:
        {
            const int32_t topology = reader.Read<int32_t>();
            GfxBuffer* indices = static_cast<GfxBuffer*>(reader.ReadPointer());
            GfxBuffer* args = static_cast<GfxBuffer*>(reader.ReadPointer());
            device.DrawProceduralIndexedIndirect(indices, topology, args, reader.Read<uint32_t>());
            break;
        }
        case kGfxCmd_RegisterNativeTexture:
        {
            const TextureID texture = TextureID(reader.ReadAligned<uint32_t>());
            void* native = reader.ReadPointer();
            reader.Read<int32_t>();  // the dimension cell
            device.RegisterNativeTexture(texture, native);
            break;
        }
        case kGfxCmd_UploadTexture2D:
        {
            int32_t v[9];
            // Nine cells: v[0] names the texture, v[2] is the size of the data in bytes and v[7]
            // holds the upload flags. v[8] is read but not passed on.
            reader.ReadArray(v, 9);
            const uint32_t flags = uint32_t(v[7]);
            const void* data = ReadUploadData(reader, v[2], flags);
            device.UploadTexture2D(TextureID(uint32_t(v[0])), v[1], GraphicsFormat(v[5]), data, size_t(v[2]), v[3], v[4], v[6], flags);
            // The device has to be finished with the data before this, as they may lie in the
            // stream's own space.
            reader.Release();
            break;
        }
        case kGfxCmd_UploadTextureSubData2D:
        {
            int32_t v[8];
            reader.ReadArray(v, 8);
            // This command has no flags cell, so 0 is given and the bytes are read from inside the
            // stream. The size is v[1] here, while it is v[2] for a full 2D upload.
            const void* data = ReadUploadData(reader, v[1], 0);
            device.UploadTextureSubData2D(TextureID(uint32_t(v[0])), GraphicsFormat(v[2]), data, size_t(v[1]), v[3], v[4], v[5], v[6], v[7]);
            reader.Release();
            break;
        }
        case kGfxCmd_UploadTextureCube:
        {
            int32_t v[7];
            reader.ReadArray(v, 7);
            const uint32_t flags = uint32_t(v[6]);
            const void* data = ReadUploadData(reader, v[1], flags);
            device.UploadTextureCube(TextureID(uint32_t(v[0])), GraphicsFormat(v[2]), data, size_t(v[1]), v[3], v[4], v[5], flags);
            reader.Release();
            break;
        }
        case kGfxCmd_UploadTexture3D:
        {
            int32_t v[8];
            reader.ReadArray(v, 8);
            const uint32_t flags = uint32_t(v[7]);
            const void* data = ReadUploadData(reader, v[1], flags);
            device.UploadTexture3D(TextureID(uint32_t(v[0])), GraphicsFormat(v[2]), data, size_t(v[1]), v[3], v[4], v[5], v[6], flags);
            reader.Release();
            break;
        }
        case kGfxCmd_UploadTexture2DArray:
        {
            const TextureID texture = TextureID(reader.ReadAligned<uint32_t>());
            const uint64_t sliceSize = reader.Read<uint64_t>();
            int32_t v[5];
            reader.ReadArray(v, 5);
            const uint32_t flags = reader.Read<uint32_t>();
            // The stream has the size of one slice, and the block holds v[2] of them: 4096 bytes
            // with 8 slices make 32768. The product is formed in 64 bits, and a negative number of
            // slices counts as 0, which gives null data.
            const uint64_t size = sliceSize * uint64_t(v[2] > 0 ? v[2] : 0);
            const void* data = ReadUploadData(reader, int64_t(size), flags);
            device.UploadTexture2DArray(texture, GraphicsFormat(v[4]), data, size_t(size), v[0], v[1], v[2], v[3], flags);
            reader.Release();
            break;
        }
        case kGfxCmd_UploadTextureCubeArray:
        {
            const TextureID texture = TextureID(reader.ReadAligned<uint32_t>());
            const uint64_t faceSize = reader.Read<uint64_t>();
            int32_t v[4];
            reader.ReadArray(v, 4);
            const uint32_t flags = reader.Read<uint32_t>();
            reader.Read<uint32_t>();  // unused
            // The block holds six faces for each of the v[1] cubes: faces of 1024 bytes with 2
            // cubes make 1024 * 2 * 6 = 12288 bytes.
            const uint64_t size = faceSize * uint64_t(v[1] > 0 ? v[1] : 0) * 6;
            const void* data = ReadUploadData(reader, int64_t(size), flags);
            device.UploadTextureCubeArray(texture, GraphicsFormat(v[3]), data, size_t(size), v[0], v[1], v[2], flags);
            reader.Release();
            break;
        }
        case kGfxCmd_GenerateMips:
            device.GenerateSurfaceMips(ReadRealSurface(reader));
            break;
        case kGfxCmd_GenerateTextureMips:
            device.GenerateMips(TextureID(reader.Read<uint32_t>()));
            break;
        case kGfxCmd_CopyTextureElement:
        {
            int32_t v[8];
            // Eight cells are read and the first six are used. The last two belong to the
            // command's layout.
            reader.ReadArray(v, 8);
            device.CopyTextureElement(TextureID(uint32_t(v[0])), v[1], v[2], TextureID(uint32_t(v[3])), v[4], v[5]);
            break;
        }
        case kGfxCmd_CopyTextureRegion:
        {
            int32_t v[14];
            // Cells 0 to 6 describe the source and its region, 7 to 11 the destination. Cells 12
            // and 13 are read so that the next command is found, and go no further.
            reader.ReadArray(v, 14);
            device.CopyTextureRegion(TextureID(uint32_t(v[0])), v[1], v[2], v[3], v[4], v[5], v[6], TextureID(uint32_t(v[7])), v[8], v[9], v[10],
                                     v[11]);
            break;
        }
        case kGfxCmd_CreateSparseTexture:
        {
            const TextureID texture = TextureID(reader.ReadAligned<uint32_t>());
            int32_t v[4];
            reader.ReadArray(v, 4);
            // Address of two integers in the waiting client: width at 0, height at 1. They are
            // used both to pass values in and to hand values back.
            int32_t* tile = static_cast<int32_t*>(reader.ReadPointer());
            int tileWidth = tile[0];
            int tileHeight = tile[1];
            device.CreateSparseTexture(texture, v[0], v[1], v[2], v[3], tileWidth, tileHeight);
            // The device works on locals, and their values go back to the client before the
            // signal. The client must not read them earlier.
            tile[0] = tileWidth;
            tile[1] = tileHeight;
            reader.Release();
            m_CompletionSemaphore.Signal();
            break;
        }
        case kGfxCmd_UploadSparseTextureTile:
        {
            int32_t v[6];
            reader.ReadArray(v, 6);
            const void* data = ReadUploadData(reader, v[4], 0);
            // A negative size gives null data in ReadUploadData, and the same size is turned into
            // 0 here, so pointer and length agree.
            device.UploadSparseTextureTile(TextureID(uint32_t(v[0])), v[1], v[2], v[3], data, size_t(v[4] > 0 ? v[4] : 0), v[5]);
            reader.Release();
            break;
        }
        case kGfxCmd_SetTextureName:
        {
            const TextureID texture = TextureID(reader.Read<uint32_t>());
            device.SetTextureName(texture, reader.ReadString());
            break;
        }
        case kGfxCmd_SetComputeBufferData:
        {
            GfxBuffer* buffer = static_cast<GfxBuffer*>(reader.ReadPointer());
            const uint64_t size = reader.ReadAligned<uint64_t>();
            const uint64_t offset = reader.ReadAligned<uint64_t>();
            const void* data = ReadUploadData(reader, int64_t(size), 0);
            device.SetComputeBufferData(buffer, data, size_t(size), size_t(offset));
            reader.Release();
            break;
        }
        case kGfxCmd_GetComputeBufferData:
        {
            GfxBuffer* buffer = static_cast<GfxBuffer*>(reader.ReadPointer());
            const uint64_t size = reader.ReadAligned<uint64_t>();
            const uint64_t offset = reader.ReadAligned<uint64_t>();
            // Memory of the blocked client, filled directly by the device. The signal after it
            // tells the client that the bytes are there.
            void* destination = reader.ReadPointer();
            device.GetComputeBufferData(buffer, destination, size_t(size), size_t(offset));
            reader.Release();
            m_CompletionSemaphore.Signal();
            break;
        }
        case kGfxCmd_SetComputeBufferCounter:
        {
            GfxBuffer* buffer = static_cast<GfxBuffer*>(reader.ReadPointer());
            device.SetComputeBufferCounter(buffer, reader.Read<uint32_t>());
            break;
        }
        case kGfxCmd_CopyComputeBufferCount:
        {
            GfxBuffer* source = static_cast<GfxBuffer*>(reader.ReadPointer());
            GfxBuffer* destination = static_cast<GfxBuffer*>(reader.ReadPointer());
            device.CopyComputeBufferCount(source, destination, reader.Read<uint32_t>());
            break;
        }
        case kGfxCmd_SetRandomWriteTargetTexture:
        {
            const int32_t index = reader.Read<int32_t>();
            device.SetRandomWriteTargetTexture(index, TextureID(reader.Read<uint32_t>()));
            break;
        }
        case kGfxCmd_SetRandomWriteTargetBuffer:
        {
            const int32_t index = reader.Read<int32_t>();
            device.SetRandomWriteTargetBuffer(index, static_cast<GfxBuffer*>(reader.ReadPointer()));
            break;
        }
        case kGfxCmd_ClearRandomWriteTargets:
            device.ClearRandomWriteTargets();
            break;
        case kGfxCmd_UpdateComputeResources:
        {
            // The stream holds whole columns and not whole records, which is why each field has a
            // loop of its own. For two textures it has both ids, then both units, both samplers
            // and both dimensions. Merging the loops would mix the fields up.
            ComputeResourceBindings bindings;
            bindings.textures.resize(reader.Read<uint32_t>());
            for (ComputeResourceBindings::Texture& t : bindings.textures)
                t.texture = reader.Read<uint32_t>();
            for (ComputeResourceBindings::Texture& t : bindings.textures)
                t.unit = reader.Read<int32_t>();
            for (ComputeResourceBindings::Texture& t : bindings.textures)
                t.sampler = reader.Read<uint32_t>();
            for (ComputeResourceBindings::Texture& t : bindings.textures)
                t.dimension = reader.Read<int32_t>();
            bindings.buffers.resize(reader.Read<uint32_t>());
            for (ComputeResourceBindings::Buffer& b : bindings.buffers)
                b.handle = reader.Read<uint32_t>();
            for (ComputeResourceBindings::Buffer& b : bindings.buffers)
                b.binding = reader.Read<uint32_t>();
            // The counters are 64-bit cells, unlike the 32-bit handles and bindings before them.
            for (ComputeResourceBindings::Buffer& b : bindings.buffers)
                b.counter = reader.Read<int64_t>();
            bindings.images.resize(reader.Read<uint32_t>());
            for (ComputeResourceBindings::Image& i : bindings.images)
                i.idOrHandle = reader.Read<uint32_t>();
            for (ComputeResourceBindings::Image& i : bindings.images)
                i.binding = reader.Read<uint32_t>();
            for (ComputeResourceBindings::Image& i : bindings.images)
                i.counter = reader.Read<int64_t>();
            device.UpdateComputeResources(bindings);
            break;
        }
        case kGfxCmd_DispatchComputeProgram:
        {
            // Null goes through to the device when the handle is null or its program has not been
            // made; the three group counts are read either way.
            ComputeProgram* program = RealComputeProgram(reader.ReadPointer());
            int32_t v[3];
            reader.ReadArray(v, 3);
            device.DispatchComputeProgram(program, v[0], v[1], v[2]);
            break;
        }
        case kGfxCmd_DispatchComputeProgramIndirect:
        {
            ComputeProgram* program = RealComputeProgram(reader.ReadPointer());
            GfxBuffer* args = static_cast<GfxBuffer*>(reader.ReadPointer());
            device.DispatchComputeProgramIndirect(program, args, reader.Read<uint32_t>());
            break;
        }
        case kGfxCmd_DestroyComputeProgram:
        {
            ClientComputeProgram* handle = static_cast<ClientComputeProgram*>(reader.ReadPointer());
            // The real program goes first, as its address is held in the handle. After this the
            // handle is freed memory, so no later command in the stream may name it.
            if (handle != nullptr)
            {
                device.DestroyComputeProgram(handle->real);
                ZELKO_DELETE(handle, kMemGfxThread);
            }
            break;
        }
        case kGfxCmd_InvokePluginCallback:
        {
            const GfxPluginCallback callback = reinterpret_cast<GfxPluginCallback>(uintptr_t(reader.ReadAligned<uint64_t>()));
            const int32_t eventID = reader.Read<int32_t>();
            const uint64_t size = reader.ReadAligned<uint64_t>();
            // The stream holds one of two things here: a block when the size is not 0, else a
            // pointer that is passed through unread. The callback takes a plain pointer, and in
            // the first case whatever it writes goes into the copy in the stream.
            void* data = size != 0 ? const_cast<void*>(reader.ReadDataBlock(uint32_t(size), false)) : reader.ReadPointer();
            device.InvokePluginCallback(callback, eventID, data);
            // Has to follow the callback, because the data it was given may lie in the space being
            // released.
            reader.Release();
            break;
        }
        case kGfxCmd_SendPluginDeviceEvent:
            device.SendPluginDeviceEvent(reader.ReadPointer());
            break;
        case kGfxCmd_IssuePluginEvent:
        {
            const GfxPluginEventFunc callback = reinterpret_cast<GfxPluginEventFunc>(uintptr_t(reader.ReadAligned<uint64_t>()));
            device.IssuePluginEvent(callback, reader.Read<int32_t>());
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
            // Bit 0 tells whether the client will wait for this present. The semaphore may be
            // signalled just for those presents, or its count would run ahead of the client's
            // waits.
            const bool signal = (reader.Read<uint8_t>() & 1) != 0;
            const int32_t display = reader.Read<int32_t>();
            reader.Read<int32_t>();  // the client's present count, for its own pacing
            ZelkoPresentTag tag;
            tag.frame = reader.ReadAligned<int64_t>();
            // Two flags share the byte: a value of 3 sets both suppressed and given, a value of 2
            // sets given alone.
            const uint8_t tagBits = reader.Read<uint8_t>();
            tag.suppressed = (tagBits & 1) != 0;
            tag.given = (tagBits & 2) != 0;
            tag.frameTiming = reader.ReadAligned<FrameTimingRecord>();
            tag.timed = true;
            // The shell hears of the present with what it said when the present was asked for.
            const ZelkoCarriedPresentTag carried(tag);
            // A display of -1 stands for the plain present without a display number. The tag
            // object made above lives until the end of this case and so covers either call.
            if (display == -1)
                device.PresentFrame();
            else
                device.PresentFrameOnDisplay(display);
            // The space goes back before the signal, so a client that wakes up finds it available
            // for its next frame.
            reader.Release();
            if (signal)
                m_PresentSemaphore.Signal();
            break;
        }
        case kGfxCmd_Flush:
            device.Flush();
            break;
        case kGfxCmd_FinishRendering:
            // The signal below comes after this call has returned, so the client's wait covers the
            // commands written before it and the device's own finish.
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
            // Starts the count of waiting ticks again, so that the matching kGfxCmd_EndFrameStats
            // takes off the waits of this frame and not older ones.
            s_WorkerWaitTicks = 0;
            break;
        case kGfxCmd_EndFrameStats:
            // The device's own measurement is closed first and then corrected by a negative
            // amount: 2000000 ns of waiting multiplied by -1e-9 adds -0.002 seconds.
            device.EndFrameStats();
            // The time spent waiting for commands is no time the device worked.
            device.AddFrameStatsSeconds(double(TicksToNanoseconds(s_WorkerWaitTicks)) * -1e-9);
            break;
        case kGfxCmd_SaveFrameStats:
            device.SaveFrameStats();
            break;
        case kGfxCmd_RestoreFrameStats:
            device.RestoreFrameStats();
            break;
        case kGfxCmd_SynchronizeFrameStats:
        {
            // Done before the lock is taken, so a client asking for the snapshot is not held up by
            // the device. The lock covers just the copy that GetFrameStatsSnapshot reads.
            device.SynchronizeFrameStats();
            Mutex::AutoLock lock(m_StatsMutex);
            m_StatsSnapshot = device.GetFrameStats();
            break;
        }
        // The command is named from the client's side: the client releases, so the worker
        // acquires. The next command does the reverse.
        case kGfxCmd_ReleaseThreadOwnership:
            // The client gave the device back: this thread takes it again.
            device.AcquireThreadOwnership();
            if (IsRealGfxDevicePresent() && &GetRealGfxDeviceAlias() == m_RealDevice)
                SetRealGfxDeviceThreadOwnership(GetCurrentGfxThreadID());
            // The client goes on only after the worker has the device again, so the two threads do
            // not both treat it as theirs.
            m_CompletionSemaphore.Signal();
            break;
        case kGfxCmd_AcquireThreadOwnership:
            // The client takes the device: this thread lets it go and waits for it back.
            device.ReleaseThreadOwnership();
            // The loop goes on to wait for the next command without owning the device. The client
            // must therefore send nothing that uses the device before its
            // kGfxCmd_ReleaseThreadOwnership.
            m_CompletionSemaphore.Signal();
            break;
        case kGfxCmd_WorkerShutdown:
            // The device (and its context) goes back to the thread that destroys it; the client
            // frees the stream once it hears of this: nothing touches it afterwards.
            device.ReleaseThreadOwnership();
            reader.Release();
            m_CompletionSemaphore.Signal();
            // After the signal RunCommand still stores m_LastCommand and RunCommands restores
            // m_CurrentStream. Both are members of the worker, which stay valid because the
            // destructor waits for the thread to end.
            stop = true;
            break;
        case kGfxCmd_SetGlobalDepthBias:
        {
            const float bias = reader.Read<float>();
            device.SetGlobalDepthBias(bias, reader.Read<float>());
            break;
        }
        case kGfxCmd_SetSinglePassStereoMode:
            device.SetSinglePassStereoMode(reader.Read<int32_t>());
            break;
        case kGfxCmd_SetBuiltinMatrixParam:
        {
            const int32_t index = reader.Read<int32_t>();
            device.SetBuiltinMatrixParam(index, ReadMatrix(reader));
            break;
        }
        case kGfxCmd_SetWorldMatrixWithInverse:
        {
            const bool hasInverse = reader.ReadBool();
            const int32_t type = reader.Read<int32_t>();
            const Matrix4x4f matrix = ReadMatrix(reader);
            // The second matrix is in the stream just when the flag is set, so reading it without
            // the test would swallow the start of the next command.
            if (hasInverse)
                device.SetWorldMatrixWithInverse(matrix, ReadMatrix(reader), type);
            else
                device.SetWorldMatrixAndType(matrix, type);
            break;
        }
        case kGfxCmd_DiscardContents:
        {
            // The device is given the address of this local, so a change it makes to the pointer
            // does not reach the client's proxy.
            RenderSurfaceBase* surface = ReadRealSurface(reader);
            device.DiscardContents(&surface);
            break;
        }
        case kGfxCmd_ResolveColorSurface:
        {
            RenderSurfaceBase* source = ReadRealSurface(reader);
            device.ResolveColorSurface(source, ReadRealSurface(reader));
            break;
        }
        case kGfxCmd_ResolveDepthIntoTexture:
        {
            RenderSurfaceBase* color = ReadRealSurface(reader);
            device.ResolveDepthIntoTexture(color, ReadRealSurface(reader));
            break;
        }
        case kGfxCmd_GrabIntoRenderTexture:
        {
            RenderSurfaceBase* color = ReadRealSurface(reader);
            reader.ReadPointer();  // the depth cell
            int32_t rect[4];
            reader.ReadArray(rect, 4);
            device.GrabIntoRenderTexture(color, rect[0], rect[1], rect[2], rect[3]);
            break;
        }
        case kGfxCmd_SetRenderSurfaceName:
        {
            RenderSurfaceBase* surface = ReadRealSurface(reader);
            device.SetRenderSurfaceName(surface, reader.ReadString());
            break;
        }
        case kGfxCmd_AllocRenderSurface:
        {
            ClientRenderSurface* proxy = static_cast<ClientRenderSurface*>(reader.ReadPointer());
            // From here on, commands that name this proxy reach the new surface. They must come
            // later in the stream than this one.
            proxy->realSurface = device.AllocRenderSurface(reader.ReadBool());
            break;
        }
        case kGfxCmd_DeallocRenderSurface:
        {
            ClientRenderSurface* proxy = static_cast<ClientRenderSurface*>(reader.ReadPointer());
            if (proxy != nullptr)
            {
                // Null when no real surface was made for the proxy. The proxy is freed after its
                // surface, and on this thread, because commands replayed earlier still had to look
                // it up.
                if (proxy->realSurface != nullptr)
                    device.DeallocRenderSurface(proxy->realSurface);
                ClientRenderSurfaces::FreeProxy(proxy, kMemGfxThread);
            }
            break;
        }
        case kGfxCmd_CreateColorRenderSurfacePlatform:
        case kGfxCmd_CreateDepthRenderSurfacePlatform:
        {
            const ClientRenderSurfaces::SurfaceCreationCell cell = reader.ReadAligned<ClientRenderSurfaces::SurfaceCreationCell>();
            // The description was copied into the stream when the command was written, so later
            // changes the client makes to its proxy do not affect this creation.
            const RenderSurfaceBase description = reader.ReadAligned<RenderSurfaceBase>();
            RenderSurfaceBase* proxy = static_cast<RenderSurfaceBase*>(reinterpret_cast<void*>(uintptr_t(cell.proxy)));
            // A failure marks both records (flag 0x40): the client sees it on its proxy later.
            if (proxy != nullptr)
                ClientRenderSurfaces::CreatePlatformSurface(device, proxy, id == kGfxCmd_CreateColorRenderSurfacePlatform, cell.createFlags,
                                                            &description);
            break;
        }
        case kGfxCmd_DestroyRenderSurfacePlatform:
            // A proxy with no real surface behind it has nothing to destroy and is passed over.
            if (RenderSurfaceBase* surface = ReadRealSurface(reader))
                device.DestroyRenderSurfacePlatform(surface);
            break;
        case kGfxCmd_CopyRenderSurfaceDesc:
        {
            RenderSurfaceBase* destination = ReadRealSurface(reader);
            RenderSurfaceBase* source = ReadRealSurface(reader);
            // Both pointers are read before the test, so a skipped copy still leaves the stream at
            // the next command. Copying a surface onto itself is left out as well.
            if (destination != nullptr && source != nullptr && destination != source)
                device.CopyRenderSurfaceDesc(destination, source);
            break;
        }
        case kGfxCmd_ScaleRenderSurface:
        {
            RenderSurfaceBase* surface = ReadRealSurface(reader);
            const float widthScale = reader.Read<float>();
            device.ScaleRenderSurface(surface, widthScale, reader.Read<float>());
            reader.Release();
            break;
        }
        case kGfxCmd_SetColorSurfaceOption:
        case kGfxCmd_SetDepthSurfaceOption:
        {
            RenderSurfaceBase* surface = ReadRealSurface(reader);
            const bool enable = reader.ReadBool();
            if (id == kGfxCmd_SetColorSurfaceOption)
                device.SetColorSurfaceOption(surface, enable);
            else
                device.SetDepthSurfaceOption(surface, enable);
            reader.Release();
            break;
        }
        case kGfxCmd_SetRenderSurfaceParamsA:
        {
            RenderSurfaceBase* surface = ReadRealSurface(reader);
            const int32_t first = reader.Read<int32_t>();
            const int32_t second = reader.Read<int32_t>();
            const bool flag = reader.ReadBool();
            device.SetRenderSurfaceParamsA(surface, first, second, flag, reader.Read<int32_t>());
            reader.Release();
            break;
        }
        case kGfxCmd_SetRenderSurfaceParamsB:
        {
            RenderSurfaceBase* surface = ReadRealSurface(reader);
            // The flag comes before the two numbers here and after them in
            // kGfxCmd_SetRenderSurfaceParamsA, so the two cases cannot share their reads.
            const bool flag = reader.ReadBool();
            const int32_t first = reader.Read<int32_t>();
            const int32_t second = reader.Read<int32_t>();
            const bool secondFlag = reader.ReadBool();
            device.SetRenderSurfaceParamsB(surface, flag, first, second, secondFlag, reader.Read<int32_t>());
            reader.Release();
            break;
        }
        case kGfxCmd_SetRenderSurfaceFlags:
        {
            const ClientRenderSurfaces::SurfaceFlagsCell cell = reader.ReadAligned<ClientRenderSurfaces::SurfaceFlagsCell>();
            device.SetRenderSurfaceFlags(ClientRenderSurfaces::Backing(static_cast<RenderSurfaceBase*>(reinterpret_cast<void*>(uintptr_t(cell.surface)))),
                                         cell.flags);
            break;
        }
        case kGfxCmd_UpdateRenderSurface:
        {
            // The backing surface takes the description the command carries, then the device
            // shares the storage under the surface's texture id.
            RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(reader.ReadPointer());
            const TextureID previous = TextureID(uint32_t(reader.Read<int32_t>()));
            const RenderSurfaceBase description = reader.ReadAligned<RenderSurfaceBase>();
            ClientRenderSurface* proxy = ClientRenderSurfaces::AsProxy(surface);
            // For a proxy the new description is applied to its backing surface. A surface that is
            // no proxy is used as it is, and the description from the stream is then read but not
            // applied.
            RenderSurfaceBase* real = proxy != nullptr ? ClientRenderSurfaces::RefreshBacking(*proxy, description) : surface;
            if (real != nullptr)
                device.AliasRenderSurfacePlatform(real, previous);
            break;
        }
        case kGfxCmd_ResyncStateFromContext:
        case kGfxCmd_ReconfigureBackBuffer:
        {
            // The two commands share a case because both may change the real back-buffer surfaces.
            // Their operands differ: a resync carries a context pointer and no value, a
            // reconfiguration a value and no context.
            const bool resync = id == kGfxCmd_ResyncStateFromContext;
            if (resync)
                reader.ReadPointer();  // the context cell: the device's current context
            const int32_t value = resync ? 0 : reader.Read<int32_t>();
            // The proxies are read before the device call but filled after it, since the call may
            // replace the surfaces they should point to.
            ClientRenderSurface* color = static_cast<ClientRenderSurface*>(reader.ReadPointer());
            ClientRenderSurface* depth = static_cast<ClientRenderSurface*>(reader.ReadPointer());
            if (resync)
                device.ResyncStateFromContext();
            else
                device.ReconfigureBackBuffer(value);
            // The client's back-buffer proxies stand for what the real device has now.
            if (color != nullptr)
                color->realSurface = device.GetBackBufferColorSurface();
            if (depth != nullptr)
                depth->realSurface = device.GetBackBufferDepthSurface();
            // Just the resync has a client waiting for it. A signal after a reconfiguration would
            // let some later wait end too early.
            if (resync)
            {
                reader.Release();
                m_CompletionSemaphore.Signal();
            }
            break;
        }
        case kGfxCmd_SetBackBufferSurfaces:
        {
            const RenderSurfaceBase* color = ReadRealSurface(reader);
            device.SetBackBufferSurfaces(color, ReadRealSurface(reader));
            break;
        }
        case kGfxCmd_SetConstantBuffers:
        {
            const uint64_t count = reader.ReadAligned<uint64_t>();
            // Two runs of the same length follow the count: for 3 buffers, cells 0 to 2 are the
            // first array and cells 3 to 5 the second. The device gets a pointer to each.
            m_ConstantBufferCells.resize_uninitialized(size_t(count) * 2);
            for (int32_t& cell : m_ConstantBufferCells)
                cell = int32_t(int64_t(reader.ReadAligned<uint64_t>()));
            reader.Read<int32_t>();  // the stage cell
            device.SetConstantBuffers(int(count), m_ConstantBufferCells.data(), m_ConstantBufferCells.data() + count);
            break;
        }
        case kGfxCmd_SetInstancingConstantBuffers:
        {
            const int32_t count = reader.Read<int32_t>();
            const int32_t arraySize = reader.Read<int32_t>();
            // Borrows the array that ReplayTempConstantBuffers also uses, as neither needs its
            // contents after its own command. Half of it is the first list of keys, the other half
            // the second.
            m_TempBlocks.resize_uninitialized(size_t(count > 0 ? count : 0) * 2);
            for (uint64_t& key : m_TempBlocks)
                key = reader.ReadAligned<uint64_t>();
            device.SetInstancingConstantBuffers(m_TempBlocks.data(), m_TempBlocks.data() + (count > 0 ? count : 0), count, arraySize);
            break;
        }
        case kGfxCmd_BindPassForDraw:
        {
            // The pass is rebuilt from bare pointers. The material, the shader and the property
            // sheet have to outlive the replay of this command and should not change before it.
            GfxBoundPass pass;
            pass.material = static_cast<const Material*>(reader.ReadPointer());
            pass.shader = static_cast<const Shader*>(reader.ReadPointer());
            pass.properties = static_cast<const ShaderPropertySheet*>(reader.ReadPointer());
            pass.passIndex = reader.Read<int32_t>();
            device.BindPassForDraw(pass);
            break;
        }
        case kGfxCmd_SetRenderTargets:
        {
            // The real device's validating entry, over its own surfaces: the same checks and
            // records as a direct call.
            RenderTargetSetup setup = reader.ReadAligned<RenderTargetSetup>();
            // Works on the copy read from the stream, replacing client proxies with real surfaces,
            // before the device checks the set-up.
            ClientRenderSurfaces::TranslateRenderTargets(setup, device);
            device.SetRenderTargets(setup);
            break;
        }
        case kGfxCmd_BeginRenderPass:
            ReplayRenderPass(reader);
            break;
        case kGfxCmd_NextSubPass:
            device.NextSubPass();
            reader.Release();
            break;
        case kGfxCmd_EndRenderPass:
            device.EndRenderPass();
            reader.Release();
            break;
        case kGfxCmd_CreateAsyncReadbackData:
        {
            ThreadedAsyncReadbackData* record = static_cast<ThreadedAsyncReadbackData*>(reader.ReadPointer());
            // The client holds the record from the start, while realData stays unset until this
            // runs. The commands that follow are replayed after it and find the value in place.
            record->realData = device.CreateAsyncReadbackData();
            break;
        }
        case kGfxCmd_DeleteAsyncReadbackData:
        {
            ThreadedAsyncReadbackData* record = static_cast<ThreadedAsyncReadbackData*>(reader.ReadPointer());
            // The device's data and the client's record both end here, so this has to be the last
            // command that names the record.
            device.DeleteAsyncReadbackData(record->realData);
            ZELKO_DELETE(record, kMemGfxThread);
            break;
        }
        case kGfxCmd_RequestAsyncReadback:
        {
            ThreadedAsyncReadbackData* record = static_cast<ThreadedAsyncReadbackData*>(reader.ReadPointer());
            const AsyncReadbackDesc desc = reader.ReadAligned<AsyncReadbackDesc>();
            const int32_t sequence = reader.Read<int32_t>();
            if (record->realData != nullptr)
                device.RequestAsyncReadback(record->realData, desc);
            // The status is published even when there is no real data, so the client gets an
            // answer for this sequence number in that case too.
            record->PublishRealStatus(sequence);
            break;
        }
        case kGfxCmd_UpdateAsyncReadback:
        {
            ThreadedAsyncReadbackData* record = static_cast<ThreadedAsyncReadbackData*>(reader.ReadPointer());
            const bool wait = reader.ReadBool();
            const int32_t sequence = reader.Read<int32_t>();
            if (record->realData != nullptr)
                device.UpdateAsyncReadback(record->realData, wait);
            record->PublishRealStatus(sequence);
            // Only an update that waits has a client blocked on the semaphore. The status was
            // published above, so it is there when the client wakes.
            if (wait)
            {
                reader.Release();
                m_CompletionSemaphore.Signal();
            }
            break;
        }
        case kGfxCmd_UpdateAndFreeTempConstantBuffers:
            ReplayTempConstantBuffers(reader);
            break;
        case kGfxCmd_CreateGpuProgramWakeUp:
            // The command has no operands, as the requests themselves are in the queue. It may
            // find the queue empty when an upload wait has already served them.
            RunProgramRequests();
            break;
        case kGfxCmd_DestroyGpuProgram:
            device.DestroyGpuProgram(static_cast<GpuProgram*>(reader.ReadPointer()));
            break;
        case kGfxCmd_SetShadersMainThread:
            ReplayShaderBind(reader);
            break;
        case kGfxCmd_SetShaderProperties:
        {
            const uint64_t size = reader.ReadAligned<uint64_t>();
            const void* bytes = size != 0 ? reader.ReadDataBlock(uint32_t(size), false) : nullptr;
            // A sheet over the stream's bytes, read in place; a damaged copy reads as no sheet.
            ShaderPropertySheet sheet(kMemTempAlloc);
            // The sheet reads the stream's bytes in place, so the release has to stay behind the
            // device call. When there are no bytes or they cannot be read as a sheet, the device
            // keeps the properties it had.
            if (bytes != nullptr && sheet.InitFromSerialized(bytes, size_t(size)))
                device.SetShaderProperties(sheet);
            reader.Release();
            break;
        }
        case kGfxCmd_ReleaseSharedMeshData:
            device.ReleaseSharedMeshData(static_cast<GfxThreadSharedObject*>(reader.ReadPointer()));
            break;
        case kGfxCmd_ReleaseSharedTextureData:
            device.ReleaseSharedTextureData(static_cast<GfxThreadSharedObject*>(reader.ReadPointer()));
            break;
        case kGfxCmd_ReleaseSharedObject:
            device.ReleaseSharedObject(static_cast<GfxThreadSharedObject*>(reader.ReadPointer()));
            break;
        case kGfxCmd_SetShaderPropertiesShared:
        {
            ShaderPropertySheet* sheet = static_cast<ShaderPropertySheet*>(reader.ReadPointer());
            if (sheet != nullptr)
            {
                // The sheet itself is shared here, by address, where kGfxCmd_SetShaderProperties
                // carries a serialized copy. The client's reference keeps it alive until this call
                // is over.
                device.SetShaderPropertiesShared(*sheet);
                // The reference the client took before it wrote the sheet.
                sheet->Release();
            }
            break;
        }
        case kGfxCmd_DestroyGpuProgramParameters:
            device.DestroyGpuProgramParameters(static_cast<GpuProgramParameters*>(reader.ReadPointer()));
            break;
        case kGfxCmd_EndDisplayList:
            reader.Release();
            // Ends the loop in RunDisplayList; the stream that called the list carries on with its
            // next command.
            stop = true;
            break;
        case kGfxCmd_CallDisplayList:
            ReplayDisplayListCall(reader);
            break;
        case kGfxCmd_CreateComputeProgram:
        {
            ClientComputeProgram* handle = static_cast<ClientComputeProgram*>(reader.ReadPointer());
            // Both lengths come first, then the bytes of the name, then the code. The name has to
            // be consumed even though it is not used, or the code would be read from the wrong
            // place.
            const uint32_t nameLength = reader.Read<uint32_t>();
            const uint64_t codeSize = reader.ReadAligned<uint64_t>();
            // The name's bytes travel in the fixed layout; our devices take no name.
            if (nameLength != 0)
                reader.GetStream().ReadBytes(nameLength);
            const void* code = codeSize != 0 ? reader.ReadDataBlock(uint32_t(codeSize), false) : nullptr;
            // Tested after the code has been read, so a null handle skips the creation without
            // upsetting the stream.
            if (handle != nullptr)
                handle->real = device.CreateComputeProgram(static_cast<const uint8_t*>(code), size_t(codeSize));
            reader.Release();
            break;
        }
        case kGfxCmd_ResolveComputeProgramResources:
        {
            ComputeProgram* program = RealComputeProgram(reader.ReadPointer());
            ComputeKernelResources* kernel = static_cast<ComputeKernelResources*>(reader.ReadPointer());
            const bool merge = reader.ReadBool();
            // The kernel record belongs to the waiting client and is filled in directly. With a
            // null record the device is not called, but the signal is still given, as the client
            // waits in either case.
            if (kernel != nullptr)
                device.ResolveComputeProgramResources(program, *kernel, merge);
            m_CompletionSemaphore.Signal();
            break;
        }
        case kGfxCmd_CreateComputeConstantBuffers:
        case kGfxCmd_DestroyComputeConstantBuffers:
        {
            // The count indexes the fixed arrays below, so it is held between 0 and 16. The client
            // does not send more than 16, and a count of -1 becomes 0.
            const int32_t count = std::clamp(reader.Read<int32_t>(), 0, kMaxComputeConstantBuffersPerCommand);
            ClientComputeConstantBuffer* handles[kMaxComputeConstantBuffersPerCommand] = {};
            uint32_t sizes[kMaxComputeConstantBuffersPerCommand] = {};
            int32_t real[kMaxComputeConstantBuffersPerCommand] = {};
            for (int32_t i = 0; i < count; ++i)
            {
                handles[i] = static_cast<ClientComputeConstantBuffer*>(reader.ReadPointer());
                // The sizes come from the client's handles, not from the stream. A null handle
                // takes part with size 0 and id 0, so the positions in the arrays still match the
                // order in the command.
                sizes[i] = handles[i] != nullptr ? uint32_t(handles[i]->size) : 0;
                real[i] = handles[i] != nullptr ? handles[i]->real : 0;
            }
            if (id == kGfxCmd_CreateComputeConstantBuffers)
            {
                // The device writes the new ids into the local array, and the loop below carries
                // them over to the handles. An id made for a null handle is not kept.
                device.CreateComputeConstantBuffers(count, sizes, real);
                for (int32_t i = 0; i < count; ++i)
                    if (handles[i] != nullptr)
                        handles[i]->real = real[i];
                break;
            }
            // The ids were copied into the local array above, so the device is done with them
            // before the handles are freed. No later command may name these handles.
            device.DestroyComputeConstantBuffers(count, real);
            for (int32_t i = 0; i < count; ++i)
                if (handles[i] != nullptr)
                    ZELKO_FREE(kMemGfxThread, handles[i]);
            break;
        }
        case kGfxCmd_UpdateComputeConstantBuffers:
        {
            const int32_t count = std::clamp(reader.Read<int32_t>(), 0, kMaxComputeConstantBuffersPerCommand);
            int32_t real[kMaxComputeConstantBuffersPerCommand] = {};
            for (int32_t i = 0; i < count; ++i)
            {
                const ClientComputeConstantBuffer* handle = static_cast<const ClientComputeConstantBuffer*>(reader.ReadPointer());
                real[i] = handle != nullptr ? handle->real : 0;
            }
            // Read between the handles and the sizes, as the client wrote it.
            const uint32_t dirtyMask = reader.Read<uint32_t>();
            uint32_t sizes[kMaxComputeConstantBuffersPerCommand] = {};
            uint32_t offsets[kMaxComputeConstantBuffersPerCommand] = {};
            int32_t bindings[kMaxComputeConstantBuffersPerCommand] = {};
            // Here the three values of one buffer lie next to each other: size, offset, binding,
            // then the next buffer. All three are read in one loop, unlike the columns of
            // kGfxCmd_UpdateComputeResources.
            for (int32_t i = 0; i < count; ++i)
            {
                sizes[i] = reader.Read<uint32_t>();
                offsets[i] = reader.Read<uint32_t>();
                bindings[i] = reader.Read<int32_t>();
            }
            const uint64_t bytes = reader.ReadAligned<uint64_t>();
            // One block holds the bytes for all the buffers of the command, and the offsets say
            // where each one starts. It is used in place, so the release follows the update.
            const void* data = bytes != 0 ? reader.ReadDataBlock(uint32_t(bytes), false) : nullptr;
            device.UpdateComputeConstantBuffers(count, real, dirtyMask, data, sizes, offsets, bindings);
            reader.Release();
            break;
        }
        default:
            // Returning false lets the loop go on with whatever the stream holds next. The return
            // also passes over the store below, so the last command stays the last one that was
            // handled.
            HandleUnknownCommand(id, reader.GetStream());
            return false;
    }
    // Stored when the command is over. For a call of a display list the commands inside it come
    // first, and the call itself is noted after them. Relaxed order is enough, as the value is
    // used in messages and orders no other data.
    m_LastCommand.store(id, std::memory_order_relaxed);
    return stop;
}
