#pragma once
// The sanity check at the end of each player-loop frame, run where assertions are on (the test
// programs, the sanitized and Debug builds): nothing a frame opens may still be open when it
// ends. Tests run it on a view they fill by hand. Main thread.
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// What the check reads at the frame's end.
struct FrameEndView
{
    // The loop itself ends the device's frame (rendering on, not batch mode), and the device is
    // still inside one.
    bool deviceFrameEndedByLoop = false;
    bool deviceInsideFrame = false;
    // Registered cameras still rendering, and the render manager's camera loop and stack.
    int32_t renderingCameras = 0;
    bool insideCameraLoop = false;
    bool cameraStackInProgress = false;
    // The renderer scene's walks still open (its prevent-add-remove count is above 0).
    bool rendererSceneWalked = false;
    // Groups in the process-wide batch never handed to the job queue: their fences cannot finish.
    int32_t unkickedBatchedGroups = 0;

    // The engine's state as it stands.
    static FrameEndView OfEngine();
};

// Whether the frame closed everything it opened: the device's frame where the loop ends it, no
// camera rendering or camera loop or stack in progress, no renderer-scene walk open and no
// batched job group left unscheduled. False with the first rule broken in problem.
bool ValidateFrameEnd(const FrameEndView& view, core::string& problem);

// The check the loop runs after each frame: a frame that left something open is an assertion
// that names it. Does nothing where assertions are off.
void CheckFrameEnd();
