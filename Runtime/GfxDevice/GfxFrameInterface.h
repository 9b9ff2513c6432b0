#pragma once
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
struct GfxDeviceState;

// The kinds of moment at which a device shows a rendered frame.
enum GfxPresentTiming
{
    // The frame drawn in this loop is shown at the start of the next one, while it simulates.
    kGfxPresentBeforeUpdate = 0,
    // The frame is shown right after it was drawn.
    kGfxPresentAfterDraw = 1
};

typedef void (*GfxPluginCallback)(int eventID, void* data);
typedef void (*GfxPluginEventFunc)(int eventID);

// A device's frame and its threads: beginning, ending and presenting frames, fences, frame
// statistics, plug-in events, the hand-over of state and thread ownership between the client and
// the real device, and the asynchronous jobs it runs. A device is used from one thread at a time,
// handed over with AcquireThreadOwnership / ReleaseThreadOwnership; the statistics, plug-in
// events and state hand-over get their shared body from GfxDevice.
class GfxFrameInterface
{
public:
    // ---- Lifetime and plug-in events ----
    virtual void InvalidateState() = 0;
    virtual void BeginPluginEvent() { InvalidateState(); }
    virtual void EndPluginEvent() { InvalidateState(); }
    virtual int GetDeviceLevel() const { return 0; }
    virtual void SetGraphicsCapsValue(int value) = 0;
    virtual void SetMaxBufferedFrames(int count) = 0;
    virtual int GetParallelRenderJobCount(int) const { return 1; }
    virtual int GetMinRenderNodesPerJob(int) const { return 128; }

    // ---- Shared objects ----
    virtual void ReleaseSharedObject(GfxThreadSharedObject* object) = 0;

    // ---- Frame ----
    virtual bool IsReadyToBeginFrame() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrameOnDisplay(int display) { (void)display, PresentFrame(); }
    virtual void NewDynamicVBOFrame(uint32_t frameIndex) = 0;
    virtual bool IsValidState() const { return true; }
    // A device that cannot bring itself back answers with its state, so the frame is skipped
    // rather than retried for ever.
    virtual bool HandleInvalidState() { return IsValidState(); }
    virtual void Flush() {}
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t fence) { (void)fence; }
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    // ---- Statistics, context resync and reserved hooks ----
    virtual void ResyncStateFromContext() {}
    virtual void ResetFrameStats() = 0;
    virtual void BeginFrameStats() = 0;
    virtual void EndFrameStats() = 0;
    virtual void SaveFrameStats() = 0;
    virtual void RestoreFrameStats() = 0;
    // Brings the statistics the caller reads up to date with those of the device that draws;
    // nothing on a device that draws itself.
    virtual void SynchronizeFrameStats() {}
    virtual void ReservedHook1() {}
    virtual void ReservedHook2() {}
    virtual void ReservedHook3() {}
    virtual void ReservedHook4() {}
    virtual void ReservedHook5() {}
    virtual int ReservedHook6() { return 0; }
    virtual void ReservedHook7() {}
    virtual void ReservedHook8() {}
    virtual void ReservedHook9() {}
    virtual int ReservedHook10() { return 0; }

    // ---- Native device and plug-ins ----
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual void InvokePluginCallback(GfxPluginCallback callback, int eventID, void* data) = 0;
    virtual void InvokeFixedPluginEvent(GfxPluginCallback callback, void* data) { InvokePluginCallback(callback, 6, data); }
    virtual void SendPluginDeviceEvent(void* eventData) = 0;
    virtual void IssuePluginEvent(GfxPluginEventFunc callback, int eventID) = 0;
    // A profiler's markers around device work; nothing on a device without a GPU profiler
    // (every device here).
    virtual void BeginProfileEvent(int first, int second) { (void)first, (void)second; }
    virtual void EndProfileEvent(uint64_t first, const void* second, int third) { (void)first, (void)second, (void)third; }
    // Device work on a reference-counted object of the caller's with a value; the caller keeps its
    // reference. Nothing on a device without such work (every device here).
    virtual void ExecuteRetainedOpA(GfxThreadSharedObject* object, int value) { (void)object, (void)value; }
    virtual void ExecuteRetainedOpB(GfxThreadSharedObject* object, int value) { (void)object, (void)value; }

    // ---- Displays, state hand-over, jobs and fences ----
    virtual void ForwardToVRDevice(int event, void* data) { (void)event, (void)data; }
    virtual bool ReservedHook11() { return true; }
    virtual uint64_t GetDeviceCacheKey(const void* object) const { (void)object; return 0; }
    virtual int ReservedHook12() { return 0; }
    virtual int SetActiveDisplay(int display, const GfxDisplayRect& rect) { (void)display, (void)rect; return 0; }
    virtual void SaveDeviceState(GfxDeviceState& out) const = 0;
    virtual void RestoreDeviceState(const GfxDeviceState& state) = 0;
    virtual void CopyStateFrom(const GfxDevice& other) = 0;
    virtual bool EndsFrameInPlayerLoop() const { return true; }
    virtual void OnRenderThreadChanged(uint64_t thread) { (void)thread; }
    // The thread that executes this device's calls from now on; a device that binds a context
    // to its thread moves it here.
    virtual void SetOwningThread(uint64_t thread) { (void)thread; }
    // Runs a pass's jobs once dependsOn is done: for each scratch in order, stores this device
    // in it, calls job (scratch, arg), then the scratch's ThreadedCleanup. The caller keeps its
    // references on the scratches and the argument.
    virtual void ExecuteAsyncJobs(int count, GfxAsyncJobFunc job, GfxDeviceAsyncCommand::ArgScratch* const* scratches,
                                  const GfxDeviceAsyncCommand::Arg* arg, const JobFence& dependsOn) = 0;
    virtual GfxGPUFence* CreateGPUFence() { return nullptr; }
    virtual void InitGPUFence(GfxGPUFence** out, GfxGPUFence* source, uint64_t value) { (void)value, *out = source; }
    virtual void DestroyGPUFence(GfxGPUFence** fence) { *fence = nullptr; }
    virtual void InsertGPUFence(GfxGPUFence* fence, int stage) { (void)fence, (void)stage; }
    virtual void WaitOnGPUFence(GfxGPUFence* fence, int stage) { (void)fence, (void)stage; }
    virtual bool HasGPUFencePassed(GfxGPUFence* fence) { (void)fence; return true; }
    virtual void ReleaseGPUFence(GfxGPUFence* fence) { (void)fence; }
    // Where the following commands go: 3 the graphics queue, any other value the asynchronous
    // compute queue. Devices with one queue keep every command on it.
    virtual void SelectComputeQueue(int queueType) { (void)queueType; }

    // ---- Presenting and displays ----
    // When the device shows a frame.
    virtual GfxPresentTiming GetPresentTiming() const { return kGfxPresentBeforeUpdate; }
    // The display a frame goes to.
    virtual void SetDisplayTarget(int displayIndex, const GfxDisplayRect& rect) { (void)displayIndex, (void)rect; }

protected:
    // Devices are destroyed as GfxDevice, never through one of its interfaces.
    ~GfxFrameInterface() = default;
};

// The current device's frame operations (GetGfxDevice() seen through this interface).
GfxFrameInterface& GetGfxFrameInterface();
// The real device's frame operations (GetRealGfxDevice()), where GPU fences live.
GfxFrameInterface& GetRealGfxFrameInterface();
