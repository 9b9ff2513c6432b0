#include "Platform/Shell/HeadlessFramePump.h"
#include <csignal>
#include "Platform/Shell/HeadlessClock.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
HeadlessFramePump* s_SignalledPump = nullptr;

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
    const int requested = m_RequestedPause.exchange(-1);
    if (requested < 0 || (requested == 1) == m_Paused)
        return;
    m_Paused = requested == 1;
    ZelkoPause(m_Paused ? 1 : 0);
}

long long HeadlessFramePump::Run()
{
    long long ticks = 0;
    while (m_FrameLimit < 0 || ticks < m_FrameLimit)
    {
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
    s_SignalledPump = &pump;
    struct sigaction action = {};
    action.sa_handler = &OnControlSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2})
        sigaction(signal, &action, nullptr);
}
