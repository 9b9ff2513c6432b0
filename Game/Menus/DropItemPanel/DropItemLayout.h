#pragma once
// The drop-item panel's layout set of one device class.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct DropItemLayout : ScreenLayout
{
    ZELKO_MANAGED_CLASS();
};
