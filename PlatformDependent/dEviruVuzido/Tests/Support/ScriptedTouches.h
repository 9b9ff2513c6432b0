#pragma once
#include "Platform/Shell/ShellTouches.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"

// Drives the engine's touch intake as the shell does, for tests: a screen of the given pixels
// with a main view of as many points, touches placed in screen pixels (origin bottom-left), one
// batch per change, and the frame commit. Turns the legacy touches on and starts from input
// frame 1; the end of the scope empties the tables again and restores the screen and view.
class ScriptedTouches
{
public:
    ScriptedTouches(int width, int height);
    ~ScriptedTouches();
    ScriptedTouches(const ScriptedTouches&) = delete;
    ScriptedTouches& operator=(const ScriptedTouches&) = delete;

    // One batch for the touch of that identity; the time is in seconds, the type the platform's.
    void Change(long long identity, int phase, float x, float y, int taps = 0, double time = 0.0, int type = 0);
    // The frame commit (with the input manager's mouse emulation and the controller poll).
    void Commit() { ProcessTouchFrame(); }
    // Frame entry index; an all-zero record past the count.
    Touch Get(unsigned index) const;
    ShellTouchSource& Source() { return m_Source; }

private:
    ShellTouchSource m_Source;
    ShellView m_PreviousView;
    int m_PreviousWidth;
    int m_PreviousHeight;
    int m_Height;
    bool m_PreviousSystemFlag;
};
