#pragma once

// The kinds of moment at which a device shows a rendered frame.
enum GfxPresentTiming
{
    // The frame drawn in this loop is shown at the start of the next one, while it simulates.
    kGfxPresentBeforeUpdate = 0,
    // The frame is shown right after it was drawn.
    kGfxPresentAfterDraw = 1
};

// A display's target rectangle in pixels.
struct GfxDisplayRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The graphics device every renderer calls. The base device draws nothing: it keeps the frame
// state (inside a frame, sRGB write, projection inversion, frame statistics) so that a real device
// overrides only what it does differently. Created and destroyed on the main thread by the shell;
// all calls come from the main thread.
class GfxDevice
{
public:
    virtual ~GfxDevice() = default;
    // Lets the asynchronous texture uploads run for up to timeSliceMS with a buffer of bufferSizeMB.
    virtual void AsyncResourceUpload(int timeSliceMS, int bufferSizeMB);

    // A lost device answers false until HandleInvalidState brings it back.
    virtual bool IsValidState() const { return true; }
    virtual bool HandleInvalidState() { return IsValidState(); }

    virtual void BeginFrame() { m_InsideFrame = true; }
    virtual void EndFrame() { m_InsideFrame = false; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    // Shows the rendered frame on one display, or on all of them for -1.
    virtual void PresentFrame(int) {}
    virtual GfxPresentTiming GetPresentTiming() const { return kGfxPresentBeforeUpdate; }

    virtual void SetSRGBWrite(bool enable) { m_SRGBWrite = enable; }
    bool GetSRGBWrite() const { return m_SRGBWrite; }
    virtual void SetInvertProjectionMatrix(bool enable) { m_InvertProjection = enable; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjection; }
    virtual void SetDisplayTarget(int displayIndex, const GfxDisplayRect& rect);
    virtual void SetBackBufferActive() {}

    virtual void BeginFrameStats() { m_FrameStatsActive = true; }
    virtual void ResetFrameStats() { ++m_FrameStatsResets; }
    int GetFrameStatsResetCount() const { return m_FrameStatsResets; }

    virtual void CompleteAllGeometryJobs() {}
    virtual bool NeedsAsyncSync() const { return false; }
    virtual void SyncAsyncJobs() {}
    virtual void InvalidateState() {}
    virtual void FinishRendering() {}

protected:
    bool m_InsideFrame = false;
    bool m_SRGBWrite = false;
    bool m_InvertProjection = false;
    bool m_FrameStatsActive = false;
    int m_FrameStatsResets = 0;
};

bool IsGfxDevice();
// Only while IsGfxDevice() is true.
GfxDevice& GetGfxDevice();
// The device that executes the calls; with no threaded client the same as GetGfxDevice.
GfxDevice& GetRealGfxDevice();
// Installs a device created elsewhere (tests); null removes it without destroying it.
void SetGfxDevice(GfxDevice* device);

// Creates the device the player renders with (the null device: no renderer is linked in) and
// installs it; false when none could be made. DestroyGfxDevice removes and frees it.
bool InitializeGfxDevice();
void DestroyGfxDevice();
