#pragma once
#include <cstddef>
#include <vector>
#include "Runtime/Utilities/CoreString.h"

// The scripted events of a headless run ("-input-events <file>"): one event a line,
// "<frame> <verb> <arguments>", frames in non-decreasing order, "#" starting a comment. A line
// that is malformed (no frame number, a frame below the one before, a verb the reader does not
// know, missing or extra arguments) is reported once with the file and line number and skipped;
// the other lines still count. Input verbs:
//   touch <id> <began|moved|stationary|ended|cancelled> <x> <y> [taps]   (x, y in view points)
//   tilt <x> <y> <z>                          (the accelerometer sample held from then on, in g)
//   shake <frames> <amplitude>                (x alternates +/- amplitude around the tilt)
// The samples the engine sees keep within the accelerometer's range, -8 to 8 g a component: a
// tilt or shake beyond it is clamped to it.
//   pad <n> connect <name> | disconnect | pause
//   pad <n> button <element> <0|1> [value] | stick <left|right> <x> <y> | gravity <x> <y> <z>
// Text input and received notifications:
//   text <utf8>                               (typed into the engine's text input; words joined by one blank)
//   key <return|escape|backspace>
//   local-notification <text>                 (a local notification received; at frame 0 the one the application was launched with)
// The screen:
//   orientation <1-4>                         (the device turned to that orientation)
//   resize <width> <height>                   (the headless view's new size in points, 1 to 16384 each)
// Movies:
//   movie <path> [cancel]                     (a full-screen movie; a relative path is the events file's folder's; cancel: a touch ends it)
// A touch line with an unknown phase or a number that does not read is reported and skipped like
// any malformed line. Main thread.
struct ShellEvent
{
    enum Verb
    {
        kResign,
        kActivate,
        kBackground,
        kForeground,
        kMemoryWarning,
        kTerminate,
        kOpenURL,
        kTouch,
        kTilt,
        kShake,
        kPad,
        kText,
        kKey,
        kLocalNotification,
        kOrientation,
        kResize,
        kMovie
    };
    enum PadAction
    {
        kPadConnect,
        kPadDisconnect,
        kPadButton,
        kPadStick,
        kPadGravity,
        kPadPause
    };
    long long frame = 0;
    Verb verb = kResign;
    // The URL of open-url; the text of text and local-notification; the movie's path.
    core::string argument;
    int line = 0;
    // touch: identity, phase (0 began to 4 cancelled), position and tap count (0: not given).
    long long touchId = 0;
    int phase = 0;
    int taps = 0;
    // touch (x, y), tilt and gravity (x, y, z), stick (x, y), resize (width, height), button value in values[0].
    double values[3] = {0.0, 0.0, 0.0};
    // shake: frames; key: the ShellTextKey; orientation: the orientation; pad: the pad's number, the action and its details.
    long long count = 0;
    int pad = 0;
    PadAction padAction = kPadConnect;
    // The connected pad's name, or the button's element.
    core::string name;
    // A pad button's state; a movie that a touch ends.
    bool pressed = false;
    // stick: 0 left, 1 right.
    int stick = 0;
};

class ShellEventFile
{
public:
    // Reads the events of text; sourceName names it in reports. Returns the number of lines skipped.
    int Parse(const char* text, size_t size, const char* sourceName);
    // Reads the file; false, with the reason logged, when it cannot be read.
    bool Load(const core::string& path);

    // The events due at the start of that tick, in file order; each is handed out once.
    std::vector<ShellEvent> TakeDue(long long frame);
    size_t GetPendingCount() const { return m_Events.size() - m_Next; }
    // Takes the next event when it is a local notification of frame 0: the one the application is
    // launched with. False otherwise.
    bool TakeLaunchNotification(core::string& text);

private:
    std::vector<ShellEvent> m_Events;
    size_t m_Next = 0;
};
