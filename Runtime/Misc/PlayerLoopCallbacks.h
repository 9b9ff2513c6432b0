#pragma once

// Installs the engine core's own player-loop steps and frame hook 11 into the system table;
// called once by engine initialization, on the main thread.
void RegisterNativePlayerLoopCallbacks();
// Renders every active display once and marks a frame as waiting for its present; with presentNow
// it is presented at once (the shell's frames drawn without the loop). A device in an invalid state
// that cannot be brought back skips the frame with a log line. Main thread.
void PlayerRenderFrame(bool presentNow);
// Shows the rendered frame on every display and clears the waiting mark.
void PlayerPresentFrame();
// Frame hooks 1 then 2, for a camera rendering from a script.
void InvokeCanvasHooks();
