#pragma once
// The touch model the scroll lists share: one finger drags, a flick coasts for 0.25 s, and clicks
// are logged (not on the phone player). Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

namespace ZelkoEngine
{
    struct Touch;
}

namespace ScrollTouch
{
// Exactly one touch: it is written out.
bool SingleTouch(ZelkoEngine::Touch& touch);
// A lift after a movement of at least 10 points starts a flick of that movement over the time
// (truncated to whole points per second); a time of 0 or less starts none.
void Flick(float& speed, float& releaseTime, float movement, float timeDelta);
// This frame's coasting step (0 when not coasting); ends the flick after 0.25 s.
float CoastStep(float& speed, float releaseTime);
// The click log line of a button, unless on the phone player.
bool ClicksCount();
void Log(const char* prefix, int32_t index);
}
