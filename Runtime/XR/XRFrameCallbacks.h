#pragma once
#include "Runtime/BaseClasses/CallbackArray.h"

// The per-frame lists of the XR code. The engine runs them from the player loop's XR steps,
// from three frame hooks around rendering and from the application-pause notification; XR
// components register their work here rather than in the player loop. Main thread.
//   0, 1  "Initialization/XREarlyUpdate" (0 then 1)
//   2     "EarlyUpdate/XRUpdate"
//   3     "FixedUpdate/XRFixedUpdate", once per fixed step
//   8, 4  the hook inside "PostLateUpdate/PlayerSendFrameStarted": 8 (argument 0) only when it
//         has entries, with the graphics device owned by this thread in threaded mode; then 4
//   5     the hook inside "PostLateUpdate/PlayerSendFrameComplete" (only while rendering)
//   6     the hook inside "PostLateUpdate/PlayerSendFramePostPresent" (only while rendering)
//   7     application pause: true when the player pauses for deactivation, false on resume
class XRFrameCallbacks
{
public:
    XRFrameCallbacks();
    ~XRFrameCallbacks();
    XRFrameCallbacks(const XRFrameCallbacks&) = delete;
    XRFrameCallbacks& operator=(const XRFrameCallbacks&) = delete;

    // Puts the XR update functions and frame hooks into the player-loop table (done at creation;
    // again after something rebuilt the table).
    static void InstallIntoPlayerLoop();

    CallbackArray<> earlyUpdate;           // 0
    CallbackArray<> lateEarlyUpdate;       // 1
    CallbackArray<> update;                // 2
    CallbackArray<> fixedUpdate;           // 3
    CallbackArray<> beforeRender;          // 4
    CallbackArray<> frameComplete;         // 5
    CallbackArray<> postPresent;           // 6
    CallbackArray<bool> applicationPause;  // 7
    CallbackArray<int> beforeRenderOnDeviceThread;  // 8
};

// The object, created when missing.
XRFrameCallbacks& GetXRFrameCallbacks();
