#pragma once
// The in-level HUD and small screens that the level's behaviours feed, as far as those need them:
// each keeps the values it is given (the remaining-balls counter, the state meter and icon, shown
// points, the height slider's value); the HUD draws them. One of each per level scene, on the
// objects the registry names. Main thread.
#include "Game/Services/ScreenClasses.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct PointsDisplay : ZelkoEngine::MonoBehaviour
{
    int32_t points;
    void SetPoints(int32_t value) { points = value; }
    ZELKO_MANAGED_CLASS();
};
