#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"

// The device of a player without a renderer: always in a valid state, draws nothing, and counts
// the frames it began and presented so that the frame's presentation can be observed. The present
// timing is a setting (present before the next update by default, as the mobile devices do).
// Main thread only.
class NullGfxDevice : public GfxDevice
{
public:
    void BeginFrame() override;
    void PresentFrame(int displayIndex) override;
    GfxPresentTiming GetPresentTiming() const override { return m_PresentTiming; }
    void SetPresentTiming(GfxPresentTiming timing) { m_PresentTiming = timing; }

    int GetFrameCount() const { return m_FrameCount; }
    int GetPresentCount() const { return m_PresentCount; }

private:
    GfxPresentTiming m_PresentTiming = kGfxPresentBeforeUpdate;
    int m_FrameCount = 0;
    int m_PresentCount = 0;
};
