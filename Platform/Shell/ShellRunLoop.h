#pragma once

class DisplayLink;

// The shell's main run loop. Every turn first runs the tasks posted to the main thread, then, when
// a display link exists, the turn hook (the shell's scripted events and control requests for the
// coming tick) and one tick of the link. Without a display link a turn that found no task leaves
// the loop: nothing is left to drive. Main thread only.
class ShellRunLoop
{
public:
    enum EndReason
    {
        kStopped,
        kTickLimitReached,
        kIdle
    };
    typedef void (*TurnHook)(void* target, long long tick);

    void SetTurnHook(TurnHook hook, void* target);
    // The link stays owned by its caller; null removes it.
    void SetDisplayLink(DisplayLink* link) { m_DisplayLink = link; }
    DisplayLink* GetDisplayLink() const { return m_DisplayLink; }
    // The run ends before the tick of that number (the ticks counted from 0); negative: no limit.
    void SetTickLimit(long long ticks) { m_TickLimit = ticks; }
    long long GetTickCount() const { return m_Ticks; }

    EndReason Run();
    // Ends the run at the end of the current step.
    void Stop() { m_Stopped = true; }

private:
    DisplayLink* m_DisplayLink = nullptr;
    TurnHook m_Hook = nullptr;
    void* m_HookTarget = nullptr;
    long long m_TickLimit = -1;
    long long m_Ticks = 0;
    bool m_Stopped = false;
};

// Control signals of the headless shell: SIGINT and SIGTERM ask to quit, SIGUSR1 to resign
// active, SIGUSR2 to become active again. The handler only records them; the shell takes them on
// the main thread.
enum ShellControlRequest
{
    kShellQuitRequested = 1,
    kShellResignRequested = 2,
    kShellActivateRequested = 4
};
void InstallShellControlSignals();
// The requests recorded since the last call (a bit set), cleared.
int TakeShellControlRequests();
