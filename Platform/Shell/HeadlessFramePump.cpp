/*
 * Runs the player tick by tick: wait, settle a quit request, apply a pause change, advance the
 * virtual clock, then run the frame. Requests sit in atomics until the loop takes them, so the
 * signal handler only stores a value and engine calls stay on the pump's thread.
 */
#include "Platform/Shell/HeadlessFramePump.h"
#include <csignal>
#include <ctime>
#include "Platform/Shell/HeadlessClock.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
HeadlessFramePump* s_SignalledPump = nullptr;

timespec MonotonicNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

void AddSeconds(timespec& time, double seconds)
{
    const long long nanoseconds = (long long)(seconds * 1e9);
    time.tv_sec += time_t(nanoseconds / 1000000000LL);
    time.tv_nsec += long(nanoseconds % 1000000000LL);
    // One carry is enough because both parts are below a second: 990000000 + 16666666 ns becomes
    // one second more and 6666666 ns.
    if (time.tv_nsec >= 1000000000L)
    {
        time.tv_nsec -= 1000000000L;
        ++time.tv_sec;
    }
}

bool IsBefore(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void OnControlSignal(int signal)
{
    if (s_SignalledPump == nullptr)
        return;
    if (signal == SIGUSR1 || signal == SIGUSR2)
        s_SignalledPump->RequestPause(signal == SIGUSR1);
    else
        s_SignalledPump->RequestQuit();
}
}

HeadlessFramePump::HeadlessFramePump(int frameRate)
    : m_FrameStep(1.0 / double(frameRate > 0 ? frameRate : kDefaultFrameRate))
{
}

void HeadlessFramePump::InstallClock()
{
    ResetHeadlessClock();
    if (TimeManager* time = GetTimeManagerPtr())
    {
        time->SetTimeSource(&GetHeadlessClockTime);
        time->RestartClocks();
    }
}

void HeadlessFramePump::ApplyPauseRequest()
{
    // Taking the request also clears it. Of several requests between two ticks the last one
    // counts, and one that matches the current state is dropped, so ZelkoPause runs only on a
    // change.
    const int requested = m_RequestedPause.exchange(-1);
    if (requested < 0 || (requested == 1) == m_Paused)
        return;
    m_Paused = requested == 1;
    ZelkoPause(m_Paused ? 1 : 0);
}

long long HeadlessFramePump::Run()
{
    long long ticks = 0;
    timespec deadline = MonotonicNow();
    while (m_FrameLimit < 0 || ticks < m_FrameLimit)
    {
        // Frames keep the display's pace in real time; a late frame starts the next one at once
        // instead of catching up in a burst.
        if (m_Paced)
        {
            AddSeconds(deadline, m_FrameStep);
            const timespec now = MonotonicNow();
            // A signal may cut this sleep short, which lets its request be handled at once; the
            // deadline stays put, so later frames keep their times.
            if (IsBefore(now, deadline))
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
            else
                deadline = now;
        }
        // The flag is cleared before the engine is asked, so a refused quit is not asked again
        // until a new request comes.
        if (m_QuitRequested.exchange(false) && ZelkoRequestQuit())
            return ticks;
        ApplyPauseRequest();
        AdvanceHeadlessClock(m_FrameStep);
        ++ticks;
        if (!m_Paused)
            ZelkoPlayerLoop();
        if (ZelkoIsFrameDriverStopped())
            return ticks;
    }
    ZelkoShutdown();
    return ticks;
}

void InstallHeadlessControlSignals(HeadlessFramePump& pump)
{
    // Set before the handlers are installed, so they find a pump; it must outlive them.
    s_SignalledPump = &pump;
    struct sigaction action = {};
    action.sa_handler = &OnControlSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2})
        sigaction(signal, &action, nullptr);
}
