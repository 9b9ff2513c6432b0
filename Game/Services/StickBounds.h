#pragma once
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"

// Where the stick's rectangle corner may go, in screen pixels.
struct StickBounds : ManagedObject
{
    ZelkoEngine::Vector2 min;
    ZelkoEngine::Vector2 max;
    ZELKO_MANAGED_CLASS();
};
