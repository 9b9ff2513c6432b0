#pragma once
// The explosive-ball HUD's slots of the level's exploding balls.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct ExplosiveBall;

struct ExplosiveBallList : ManagedList<ExplosiveBall*>
{
    ZELKO_MANAGED_CLASS();
};
