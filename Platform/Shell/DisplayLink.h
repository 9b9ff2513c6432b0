#pragma once

// The frame pump of the shell: a display link that fires its callback once every N-th refresh of
// the display, N = (int)(60 / preferred frames per second), at least 1. Headless the refreshes are
// ticks of the virtual clock, 60 a second: each tick advances the headless clock by one refresh
// period times N, paced in real time or, without pacing, one after the other as fast as they run
// (the frames are the same either way; only the wall-clock time they take differs). While paused
// the link keeps ticking (time passes) but calls nothing. Windowed the refreshes are the display's,
// in real time: the ticks are always paced and the engine's clock is its own. Main thread only.
class DisplayLink
{
public:
    typedef void (*Callback)(void* target);
    static constexpr int kHeadlessRefreshRate = 60;

    DisplayLink(Callback callback, void* target);

    // Ticks at the refreshes of a real display (windowed): refreshRate a second, in real time.
    void SetRealTimeDisplay(int refreshRate);
    // The display's refresh rate: the most frames a second the link can fire.
    int GetMaximumFramesPerSecond() const { return m_RefreshRate; }
    void SetPreferredFramesPerSecond(int framesPerSecond);
    int GetPreferredFramesPerSecond() const { return m_PreferredFramesPerSecond; }
    int GetFrameInterval() const { return m_FrameInterval; }
    // Seconds between two firings: the frame interval's refreshes. A real display's refresh rate
    // need not be 60, so it fires at the preferred rate itself (at most the refresh rate; the
    // window's vsync lines the presents up with its refreshes).
    double GetTickStep() const;

    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    void SetFramePacing(bool paced) { m_Paced = paced; }

    // Whether the link ticks a real display, on the engine's own clock; else it drives the
    // headless clock, which the time manager reads once InstallHeadlessClock ran.
    bool IsRealTime() const { return m_RealTime; }
    // One firing: waits for its moment when paced, advances the clock, then calls the callback
    // unless paused.
    void Tick();

private:
    Callback m_Callback;
    void* m_Target;
    int m_PreferredFramesPerSecond = 0;
    int m_FrameInterval = 1;
    bool m_Paused = false;
    bool m_Paced = true;
    bool m_RealTime = false;
    int m_RefreshRate = kHeadlessRefreshRate;
    bool m_HasDeadline = false;
    long long m_DeadlineNanoseconds = 0;
};

// The frame interval for a preferred rate: 60 / fps in single precision, cut toward zero, at
// least 1 (a rate of 0 or less runs every refresh).
int FrameIntervalForFramesPerSecond(int framesPerSecond);
