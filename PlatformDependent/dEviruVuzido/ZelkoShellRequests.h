#pragma once

// One-shot requests that cross the frame boundary between shell and engine. Each flag is raised
// by one side and handled, then cleared, by the other side's per-frame step, so raising it twice
// before the step runs acts once. Plain flags: main thread only.

// Raised by the engine's shell entry points; handled by ZelkoProcessShellEvents, which the player
// loop runs in its platform-events step: the display list is sent to the scripts, then the
// pending "OnApplicationPause" message (true for a pause, false for a resume) reaches every script.
void ZelkoSetDisplayListChanged();
void ZelkoSetPausePending();
void ZelkoSetResumePending();
bool ZelkoIsPausePending();
bool ZelkoIsResumePending();
void ZelkoProcessShellEvents();

// Raised by engine code; handled by ZelkoProcessEngineRequests before each repaint of the shell.
void ZelkoSetKeyboardShowPending();
void ZelkoSetHideHomeButtonChangePending();
void ZelkoSetDeferSystemGesturesChangePending();
void ZelkoProcessEngineRequests();

// The shell's handlers of the engine's requests (views and keyboard of the shell).
void ZelkoKeyboardMakeVisible();
void ZelkoNotifyHideHomeButtonChange();
void ZelkoNotifyDeferSystemGesturesChange();
