#pragma once
// The small screens drawn over a running level. PauseScreen draws the pause button while the match
// runs and no hint is up; a click pauses the match (time scale 0), so the button is gone from the
// next GUI event on. StockCountHud shows the three stock counts of the saved progress (the second
// and third only with showAll), the first over its frame animation while that plays. FillBarHud
// draws, once the timed switch makes it visible and while the match runs, a bar whose width is the
// bar descriptor's own width times the fill. ExplosiveBallHud keeps the exploding balls of the
// level in slots (slot 0 for the fused piece of the spawn point, the others reused only once their
// ball is gone) and shows each shown ball's number, with an icon for 1-6, at its slot's place while
// the match runs. Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct ExplosiveBall;

struct ExplosiveBallList : ManagedList<ExplosiveBall*>
{
    ZELKO_MANAGED_CLASS();
};
