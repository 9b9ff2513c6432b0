#pragma once
#include "Runtime/Misc/TimeManager.h"

// A time manager in slot 7 with default settings on a virtual clock that only the test moves;
// the previous slot-7 manager is put back afterwards.
class VirtualClockTimeManager
{
public:
    VirtualClockTimeManager();
    ~VirtualClockTimeManager();
    TimeManager& operator*() { return *m_Time; }
    TimeManager* operator->() { return m_Time; }
    // Moves the virtual clock by seconds (negative runs it backwards).
    static void Advance(double seconds) { s_Now += seconds; }
    static double Now() { return s_Now; }
    // Frames of the script steps a behaviour sees (start-up calls, updates, frame calls), the
    // clock moved on by the step before each and the fixed clock caught up with it (no fixed-step
    // work runs).
    void RunScriptFrames(int count, double step);

private:
    static double s_Now;
    TimeManager* m_Time;
    GameManager* m_Previous;
};
