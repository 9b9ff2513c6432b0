#pragma once

// The engine's entry points of the shell: start-up, frames, pause, focus and shutdown. A failing
// start-up step prints "   " and its reason on the console and ends the process with exit code 1,
// after the engine was taken down. Main thread only.

// The engine without graphics, on the bundle's "Data" folder (the managed folder is "Data/Managed").
void ZelkoInitPlayerNoGraphics(const char* bundlePath);
// Creates the graphics device and brings up the engine's graphics half; starts the splash screen.
void ZelkoInitPlayerGraphics();
// Loads the first scene at once, or behind the splash screen as an operation that activates when
// the splash has shown its logos. A first scene whose level file cannot be read is a start-up
// failure, found at once or when the held operation is done.
void ZelkoLoadFirstScene();
// One frame (batch mode off); afterwards the quit requests of the input manager are acted on.
void ZelkoPlayerLoop();
void ZelkoRunPlayerLoop(bool batch);
// Pause 1 pauses the player (state 2), 0 resumes it; OnApplicationPause reaches every script.
void ZelkoPause(int pause);
int ZelkoIsPaused();
void ZelkoSetPlayerFocus(int focused);
void ZelkoLowMemory();
// Takes the engine down; a second call does nothing.
void ZelkoShutdown();
// A quit the scripts may refuse: true when the engine was taken down, false when a script said no
// and the player runs on.
bool ZelkoRequestQuit();
// The engine asks the shell to stop driving frames (and, for ZelkoQuitApplication, to end).
bool ZelkoIsQuitRequested();
bool ZelkoIsFrameDriverStopped();
