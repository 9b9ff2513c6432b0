#pragma once
// Numbered buttons in a scroll view that one finger drags, coasting for 0.25 s after a flick (from
// the flick speed down to half of it). A touch that begins on a button selects it until the finger
// moves; lifted there, the tap is logged (TouchScrollScreen then opens its fixed scene); lifted
// after a last movement of 10 points or more it flicks at that movement over the touch's time since
// the last frame (a time of 0 starts no flick). No touch or two and more clear the selection and
// let a flick coast on. VerticalScrollList, HorizontalScrollList and ScrollGrid draw in a window
// that fills the screen less a margin and only log their clicks; TouchScrollScreen is a horizontal
// strip of world buttons with a back button (form B), keeping the screen rectangle of every button
// drawn this pass for the touch hit test. Button clicks do nothing on the phone player, where only
// the touch model reacts. Main thread.
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"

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
