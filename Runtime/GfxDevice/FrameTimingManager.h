#pragma once
#include <cstdint>

// The value the frame-timing queries answer with: 16 bytes of timing figures, all zero here.
struct FrameTimingValue
{
    uint64_t first = 0;
    uint64_t second = 0;
};

// The engine's frame-timing measurements. This build measures nothing: capturing and the
// per-frame step do nothing, and the queries answer zero. One instance lives from the engine's
// graphics start-up to its graphics shutdown (main thread).
class FrameTimingManager
{
public:
    virtual ~FrameTimingManager() = default;
    virtual void CaptureFrameTimings() {}
    virtual void FrameEnd() {}
    virtual FrameTimingValue GetLatestTimings() const { return FrameTimingValue(); }
    virtual uint32_t GetVSyncsPerSecond() const { return 0; }
    virtual uint64_t GetGpuTimerFrequency() const { return 0; }
};

// Null outside graphics start-up and shutdown.
FrameTimingManager* GetFrameTimingManager();
void CreateFrameTimingManager();
void DestroyFrameTimingManager();
