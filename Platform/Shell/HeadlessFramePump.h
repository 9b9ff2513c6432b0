#pragma once
#include <atomic>

// Drives the player's frames without a display, one tick per frame step (1 / frame rate) of real
// time, or one after the other as fast as they run when pacing is off: each tick advances the
// headless clock by exactly one step and runs one frame, until the engine asks to stop, the frame
// limit is reached or a quit request is granted. The frames are the same either way; only the
// wall-clock time they take differs. Pause and resume requests hold and restart the frames;
// paused ticks advance the clock but run no frame. Requests may come from any thread or a signal
// handler; the pump itself runs on the main thread.
class HeadlessFramePump
{
public:
    static constexpr int kDefaultFrameRate = 60;

    // A frame rate of 0 or less takes the display's, 60.
    explicit HeadlessFramePump(int frameRate);

    // Makes the time manager read the headless clock; call after the managers are loaded.
    void InstallClock();
    // Ends the run after that many ticks; negative runs until the engine stops.
    void SetFrameLimit(long long ticks) { m_FrameLimit = ticks; }
    // Real-time pacing of the ticks, on by default.
    void SetFramePacing(bool paced) { m_Paced = paced; }
    double GetFrameStep() const { return m_FrameStep; }

    void RequestPause(bool paused) { m_RequestedPause.store(paused ? 1 : 0); }
    // A quit that the scripts may refuse; refused, the frames go on.
    void RequestQuit() { m_QuitRequested.store(true); }

    // Runs ticks until the run ends; the engine is taken down on return. Returns the ticks run.
    long long Run();

private:
    void ApplyPauseRequest();

    double m_FrameStep;
    long long m_FrameLimit = -1;
    bool m_Paced = true;
    bool m_Paused = false;
    std::atomic<int> m_RequestedPause{-1};
    std::atomic<bool> m_QuitRequested{false};
};

// Routes SIGINT and SIGTERM to quit requests, SIGUSR1 to pause and SIGUSR2 to resume of pump.
void InstallHeadlessControlSignals(HeadlessFramePump& pump);
