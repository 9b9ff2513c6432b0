/*
 * Each tick works out its step, sleeps to an absolute monotonic deadline when paced or on a real
 * display, moves the virtual clock if no real display is set, and then fires the callback unless
 * paused. The clock moves before the callback, so a frame already sees its own time.
 */
#include "Platform/Shell/DisplayLink.h"
#include <cerrno>
#include <ctime>
#include "Platform/Shell/HeadlessClock.h"

namespace
{
long long MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}
}

int FrameIntervalForFramesPerSecond(int framesPerSecond)
{
    if (framesPerSecond <= 0)
        return 1;
    // Cutting toward zero keeps the rate at or above the preferred one: 25 gives int(2.4) = 2, so
    // 30 firings a second, and 120 gives 0, which is raised to 1.
    const int interval = int(60.0f / float(framesPerSecond));
    return interval >= 1 ? interval : 1;
}

DisplayLink::DisplayLink(Callback callback, void* target)
    : m_Callback(callback), m_Target(target)
{
}

void DisplayLink::SetPreferredFramesPerSecond(int framesPerSecond)
{
    m_PreferredFramesPerSecond = framesPerSecond;
    m_FrameInterval = FrameIntervalForFramesPerSecond(framesPerSecond);
}

double DisplayLink::GetTickStep() const
{
    if (m_RealTime && m_PreferredFramesPerSecond > 0 && m_PreferredFramesPerSecond < m_RefreshRate)
        return 1.0 / double(m_PreferredFramesPerSecond);
    if (m_RealTime)
        return 1.0 / double(m_RefreshRate);
    return double(m_FrameInterval) / double(m_RefreshRate);
}

void DisplayLink::SetRealTimeDisplay(int refreshRate)
{
    m_RealTime = true;
    m_Paced = true;
    m_RefreshRate = refreshRate > 0 ? refreshRate : kHeadlessRefreshRate;
}

void DisplayLink::Tick()
{
    const long long step = (long long)(GetTickStep() * 1e9);
    if (m_Paced || m_RealTime)
    {
        // A late frame starts the next one at once instead of catching up in a burst.
        const long long now = MonotonicNanoseconds();
        // Counting from the last deadline and not from now keeps a late wake-up from adding to the
        // following frames.
        m_DeadlineNanoseconds = m_HasDeadline ? m_DeadlineNanoseconds + step : now + step;
        m_HasDeadline = true;
        if (now < m_DeadlineNanoseconds)
        {
            timespec deadline = {time_t(m_DeadlineNanoseconds / 1000000000LL), long(m_DeadlineNanoseconds % 1000000000LL)};
            // The deadline is absolute, so sleeping again after a signal does not lengthen the
            // wait.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
            {
            }
        }
        else
            m_DeadlineNanoseconds = now;
    }
    if (!m_RealTime)
        AdvanceHeadlessClock(GetTickStep());
    if (!m_Paused && m_Callback != nullptr)
        m_Callback(m_Target);
}
