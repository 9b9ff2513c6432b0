#pragma once

// The engine's splash sequence while the first scene loads: logos for the player settings' total
// logo duration (2 s when it names none), then a fade that finishes half a second after it began,
// unless the timing is held. Time is the time manager's real time, so a headless run with a
// virtual clock sees the same frames every time. Main thread only.

// Whether the player settings show the splash screen.
bool SplashScreenIsEnabled();
void SplashScreenBegin();
// Past the logos: fading or finished.
bool SplashScreenIsPastLogos();
// True when the splash never began, or its fade ended.
bool SplashScreenIsFinished();
void SplashScreenBeginFade(float seconds = 0.5f);
// While held, the sequence does not finish.
void SplashScreenHoldTiming(bool hold);
// Draws the current splash frame; nothing is drawn by the null device.
void SplashScreenDraw(bool fullScreen);
bool SplashScreenIsShowing();
