#pragma once
// The stock-count HUD's layout set of one device class.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct StockCountLayout : ScreenLayout
{
    ZELKO_MANAGED_CLASS();
};
