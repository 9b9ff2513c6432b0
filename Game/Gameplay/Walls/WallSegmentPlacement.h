#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Where a copy of the segment sits under the builder: local position and scale, and the turn
// about y in degrees.
struct WallSegmentPlacement
{
    ZelkoEngine::Vector3 position;
    ZelkoEngine::Vector3 scale;
    float turn;
};
