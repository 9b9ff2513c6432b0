#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include "Runtime/GfxDevice/DrawBuffersBatch.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Threading/Semaphore.h"

class AtomicQueue;
class ThreadedDisplayList;
class GfxDevice;
class GpuProgram;
class GpuProgramCreateRecord;
class Thread;

// A GPU program the client has the worker make, for the length of one creation call: the program
// type, a copy of the source, the caller's output record, where the result goes, and the
// semaphore the caller waits on. The worker signals it once the result is stored, and touches the
// request no more.
struct GpuProgramCreateRequest
{
    int32_t programType = 0;
    dynamic_array<char> source{kMemDynamicArray};
    GpuProgramCreateRecord* outputs = nullptr;
    GpuProgram** result = nullptr;
    PlatformSemaphore done;
};

// Where the worker puts the fences of geometry jobs it scheduled for the client (in the order the
// schedule reported them), while the client waits; the client then tells its caller of them.
struct GeometryJobFences
{
    JobFence* fences = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
};

// The other end of the device client's command stream: it owns the real device (and destroys
// it), reads commands one by one and replays each on the real device with the payload's values.
// It answers the client through three semaphores: completion (a command the client waits for has
// run), present (a present that asked for it has been made) and fence (the CPU fence counter
// moved on). The counter is written here and read by the client between waits, so it is stored
// with release order and loaded with acquire order. The frame-statistics snapshot is copied under
// its own lock. Built so far: the replay of the frame, render-state (objects made into the
// client's records), draw, constant-buffer, transform, stereo, raster, viewport, scissor and
// texture-binding commands, texture parameters, uploads, names, deletion and copies, sparse
// textures, buffer updates, ended writes and deletions, dynamic-geometry chunks and their draws,
// immediate-mode geometry, procedural draws, compute data, targets and dispatches, plug-in events,
// geometry-job completion, presents, fences, flush, finish, the frame-statistics commands, the
// ownership hand-overs, GPU-program creation (through a queue the wake-up command empties) and
// destruction, shader binds with their parameter streams, property sheets (serialised, or shared
// with the client's reference, which is dropped here), parameter destruction, temporary constant
// buffers (uploaded, then freed here), constant-buffer and instancing-buffer binds, pass binds,
// render-target set-ups, asynchronous readbacks into the client's records, the kept setters,
// display-list calls (their values patched in, then the list replayed in place), shut-down (which
// hands the device back) and end of stream; every other id is reported as not handled. One reader
// thread at a time.
class GfxDeviceWorker
{
public:
    explicit GfxDeviceWorker(ThreadedStreamBuffer* commandStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // The device the commands run on; the worker destroys it.
    void SetRealDevice(GfxDevice* device) { m_RealDevice = device; }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    // The client's main stream (null without a worker thread) and the stream being read now.
    ThreadedStreamBuffer* GetCommandStream() const { return m_CommandStream; }
    ThreadedStreamBuffer* GetCurrentStream() const { return m_CurrentStream; }

    // Starts the thread "ZelkoGfxDeviceWorker" (priority 5, a 256 KiB temporary-allocator
    // block) that takes the real device from the calling thread, which gives it up here, and
    // runs the command stream's commands until the shut-down command. Once per worker, after
    // SetRealDevice.
    void StartThread();
    bool HasThread() const { return m_Thread != nullptr; }

    // Runs the stream's commands until one says to stop (shut-down, end of stream), handing the
    // consumed space back to the writer every 64 commands and at the stop (before a shut-down is
    // answered, after which the stream may be gone).
    virtual void RunCommands(ThreadedStreamBuffer& stream);
    // Reads and carries out one command; true when reading this stream stops.
    bool RunCommand(GfxCommandReader& reader);
    // Replays a display list's bytes in place (a read-only stream over them made the current
    // one) until its closing command, or until they end.
    void RunDisplayList(ThreadedDisplayList& list);
    // Logs an id without a handler; nothing more is read for it, so the next four bytes are read
    // as the next id.
    virtual void HandleUnknownCommand(uint32_t id, ThreadedStreamBuffer& stream);
    virtual int GetThreadProcessor() const { return -1; }
    virtual int GetThreadPriority() const { return 5; }

    // The last CPU fence reached: 0 before the first, never 0 after it.
    uint32_t GetCompletedCpuFence() const { return m_CpuFence.load(std::memory_order_acquire); }
    uint32_t GetLastCommand() const { return m_LastCommand.load(std::memory_order_relaxed); }
    PlatformSemaphore& GetCompletionSemaphore() { return m_CompletionSemaphore; }
    PlatformSemaphore& GetPresentSemaphore() { return m_PresentSemaphore; }
    PlatformSemaphore& GetFenceSemaphore() { return m_FenceSemaphore; }
    // The real device's statistics as the last synchronisation copied them.
    GfxDeviceStats GetFrameStatsSnapshot();
    // Queues a program to make; the worker makes every queued one when it reads the wake-up
    // command, which the caller writes into the main ring after this. Any thread.
    void EnqueueProgramRequest(GpuProgramCreateRequest& request);

    // The clock ticks the worker thread spent blocked waiting for commands since the last
    // frame-statistics interval began (written by that thread only).
    static uint64_t GetWaitTicks();

protected:
    // Starts the fence counter elsewhere (tests of the wrap).
    void SetCompletedCpuFence(uint32_t fence) { m_CpuFence.store(fence, std::memory_order_release); }

private:
    static void* ThreadEntry(void* worker);
    // The command stream's reader-wait hook: the time blocked, not the time spinning before.
    static void OnReaderWait(bool waiting);
    static void OnUploadWait(const void* worker);
    void AdvanceCpuFence();
    void RunProgramRequests();
    // Uploads each temporary constant-buffer block into its buffer and frees the block.
    void ReplayTempConstantBuffers(GfxCommandReader& reader);
    // The programs and parameter streams of a shader bind, passed to the real device.
    void ReplayShaderBind(GfxCommandReader& reader);
    // A native render pass through the real device's validating entry, over its own surfaces.
    void ReplayRenderPass(GfxCommandReader& reader);
    // Geometry jobs into temporary memory or a dynamic-buffer chunk, scheduled through the real
    // device's table; their fences go to the waiting client.
    void ReplayTempMemoryJobs(GfxCommandReader& reader);
    void ReplayDynamicVBOJobs(GfxCommandReader& reader);
    static void NoteScheduledFence(const JobFence& fence, void* userData);
    // A display list's call: its values into the list's bytes, the replay, the call's reference
    // given back.
    void ReplayDisplayListCall(GfxCommandReader& reader);
    // A batch draw: its record pointed at the copies of its arrays that follow it.
    void ReplayDrawBuffersBatch(GfxCommandReader& reader);

    PlatformSemaphore m_PresentSemaphore;
    PlatformSemaphore m_FenceSemaphore;
    PlatformSemaphore m_CompletionSemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_StatsSnapshot;
    // Written after a command's handler, which may have signalled the client already: a thread
    // that replays a display list on this object in an ownership bracket writes it too.
    std::atomic<uint32_t> m_LastCommand{0};
    GfxDevice* m_RealDevice = nullptr;
    Thread* m_Thread = nullptr;
    ThreadedStreamBuffer* m_CommandStream;
    ThreadedStreamBuffer* m_CurrentStream = nullptr;
    std::atomic<uint32_t> m_CpuFence{0};
    // The texture bindings of the command being replayed, reused from command to command.
    dynamic_array<TextureBinding> m_Bindings{kMemGfxThread};
    dynamic_array<VertexStreamSource> m_Streams{kMemGfxThread};
    dynamic_array<DrawBuffersRange> m_Ranges{kMemGfxThread};
    dynamic_array<GfxBufferRange> m_BufferRanges{kMemGfxThread};
    ThreadedDynamicVBOReplay m_DynamicChunks;
    // A stage's parameter stream too large to travel inline, gathered here (the reader's one
    // scratch array holds only the last streamed block).
    dynamic_array<uint8_t> m_StageBytes[kShaderTypeCount];
    // The cells of a temporary constant-buffer command (blocks, buffers, sizes) or of an
    // instancing-buffer command (declared keys, replacements).
    dynamic_array<uint64_t> m_TempBlocks{kMemGfxThread};
    // The records of a geometry-job schedule.
    dynamic_array<GeometryJobInstruction> m_GeometryJobs{kMemGfxThread};
    dynamic_array<GeometryJobTempInstruction> m_TempMemoryJobs{kMemGfxThread};
    // The buffers, then the bindings, of a constant-buffer bind.
    dynamic_array<int32_t> m_ConstantBufferCells{kMemGfxThread};
    AtomicQueue* m_ProgramRequests;
    // The subpasses, their attachment indices and the attachments of a render pass.
    dynamic_array<RenderSubPass> m_PassSubPasses{kMemGfxThread};
    dynamic_array<int32_t> m_PassIndices{kMemGfxThread};
    dynamic_array<RenderPassAttachment> m_PassAttachments{kMemGfxThread};
    // A batch draw's items and geometry records, and a resource list's items.
    dynamic_array<DrawBuffersBatchItem> m_BatchItems{kMemGfxThread};
    dynamic_array<DrawBuffersBatchGeometry> m_BatchGeometry{kMemGfxThread};
    dynamic_array<void*> m_ResourceItems{kMemGfxThread};
};
