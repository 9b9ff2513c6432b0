#pragma once
// The level's drop-item panel: after its start delay, while the match runs, a panel per drop item
// kind the level allows, with the stock the player owns; a press with stock spends one item and
// drops a new object from 50 units above the world-end view, pushed down with a random force and a
// fixed spin; a press without stock shows the localized message for 3 s of game time (which stays
// its time even when the match stops running). Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct DropItemLayout : ScreenLayout
{
    ZELKO_MANAGED_CLASS();
};
