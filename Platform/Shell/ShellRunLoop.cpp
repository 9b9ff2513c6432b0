/*
 * Runs each turn in a fixed order (posted tasks, hook, one display link tick) and looks at the
 * stop flag after each of the three. Apart from the loop, a signal handler gathers requests as
 * bits in one atomic until TakeShellControlRequests swaps them out.
 */
#include "Platform/Shell/ShellRunLoop.h"
#include <atomic>
#include <csignal>
#include "Platform/Shell/DisplayLink.h"
#include "Platform/Shell/MainThreadQueue.h"

namespace
{
std::atomic<int> s_ControlRequests{0};

void OnControlSignal(int signal)
{
    const int request = signal == SIGUSR1 ? kShellResignRequested : signal == SIGUSR2 ? kShellActivateRequested : kShellQuitRequested;
    // Different requests stay pending together: SIGUSR1 and then SIGINT before a take give 2 | 1 =
    // 3, while a repeated signal sets the same bit.
    s_ControlRequests.fetch_or(request);
}
}

void ShellRunLoop::SetTurnHook(TurnHook hook, void* target)
{
    m_Hook = hook;
    m_HookTarget = target;
}

ShellRunLoop::EndReason ShellRunLoop::Run()
{
    // Drops a Stop() made before the run; m_Ticks is kept, so the tick limit counts across runs.
    m_Stopped = false;
    for (;;)
    {
        const int tasks = DrainMainThreadQueue();
        if (m_Stopped)
            return kStopped;
        if (m_DisplayLink == nullptr)
        {
            if (tasks == 0)
                return kIdle;
            // A task may have posted another or set a link, so the queue is drained again before
            // the loop gives up.
            continue;
        }
        if (m_TickLimit >= 0 && m_Ticks >= m_TickLimit)
            return kTickLimitReached;
        if (m_Hook != nullptr)
            m_Hook(m_HookTarget, m_Ticks);
        if (m_Stopped)
            return kStopped;
        // The hook may have taken the link away (a quit without exit).
        if (m_DisplayLink == nullptr)
            continue;
        m_DisplayLink->Tick();
        ++m_Ticks;
        if (m_Stopped)
            return kStopped;
    }
}

void InstallShellControlSignals()
{
    struct sigaction action = {};
    action.sa_handler = &OnControlSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2})
        sigaction(signal, &action, nullptr);
}

int TakeShellControlRequests()
{
    return s_ControlRequests.exchange(0);
}
