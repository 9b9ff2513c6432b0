#pragma once
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class Texture;
class Texture2D;
struct PlayerSettingsSplashScreen;

// The engine's splash while the first scene loads: a background (the settings' colour, or a
// background texture cropped to the screen and slowly zoomed), the settings' logos one after
// another (each at least 2 s, fading in and out over 0.8 s and growing to full size), the engine
// logo alone or as a strip under each logo, then a fade-out of 0.5 s. One set of statics, main
// thread only. Time is the time manager's real time (the startup clock without one), so a
// headless run on the virtual clock sees the same frames every time. Everything is drawn in
// pixels, one immediate-mode quad per element, through a material of
// "Hidden/Internal-GUITexture" made on the first start and kept for the program's life.
enum SplashScreenState
{
    kSplashNotStarted = 0,
    kSplashShowingLogos = 1,
    kSplashFadingOut = 2,
    kSplashDone = 3
};

// Whether the player settings show the splash.
bool IsSplashScreenEnabled();
// State 1 from now, the first logo set up. Without the engine logo sprite among the built-in
// resources no logo is shown: the background alone for 2 s, then the fade-out.
void BeginSplashScreen();
// Moves to the next logo, to the fade-out and to the end as their times pass (not while paused;
// a splash not started yet begins).
void UpdateSplashScreen();
// True once the fade-out ended, and when the splash never started and is disabled.
bool IsSplashScreenFinished();
bool IsSplashFadingOrDone();
// The fade-out (0.5 s) from now.
void BeginSplashFadeOut();
// Holds the state's clock; resuming moves its start on by the time held.
void PauseSplashScreen(bool pause);
// One frame of the splash into the active target (the device's frame begun and ended here when
// none is open), clearing it to the background colour first when asked.
void DrawSplashScreen(bool clearBackground);
// The render step's part after each rendered frame: the splash over it until the fade-out ends
// (cleared first while the logos show), then the splash's resources unloaded.
void DrawSplashScreenAfterRender();
// Unloads the built-in engine logo (its sprite and texture) once a splash loaded it.
void UnloadSplashResources();
// Stores the state; a change calls the engine-wide splash-state callbacks with it.
void SetSplashState(int state);
int GetSplashState();

// The pieces of one frame, for the drawing and its tests. The screen is width x height pixels.
// The colour the background is drawn in: white over a background texture; else the settings'
// colour, darkened (logo style 1) or lightened (style 0) by the overlay opacity for readability.
ColorRGBAf GetSplashOverlayColor(const PlayerSettingsSplashScreen& settings, float width, float height);
// The portrait texture on a screen narrower than tall when it exists, else the landscape one;
// null without a landscape texture.
Texture2D* GetSplashBackgroundTexture(const PlayerSettingsSplashScreen& settings, float width, float height);
// The centre crop of the chosen texture's UV rectangle that fills the screen at its aspect.
Rectf GetSplashBackgroundUVRect(const PlayerSettingsSplashScreen& settings, float width, float height);
// One quad of the splash material with the texture, in the colour, over the UV rectangle.
void DrawSplashQuad(const Rectf& rect, Texture* texture, const ColorRGBAf& color, const Rectf& uv);
// A logo fitted at its aspect into the rectangle scaled (and zoomed toward its end), fading in and
// out over 0.8 s between start and end; nothing without a texture or with an aspect that is not a
// positive number.
void DrawSplashLogo(const Rectf& rect, Texture* texture, const Rectf& uv, bool zoomed, bool alignTop, const ColorRGBAf& color, float aspect,
                    float scale, double now, double start, double end);
