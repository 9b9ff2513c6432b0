#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// The level's box for balls, on the registry's ball-bounds object.
struct BallBoundsBox : ZelkoEngine::MonoBehaviour
{
    float maxX, minX, maxY, minY, maxZ, minZ;
    // Whether a point is off the field: outside the box, or without one at 50 below the origin
    // or lower.
    static bool IsOutside(BallBoundsBox* box, ZelkoEngine::Vector3 at);
    ZELKO_MANAGED_CLASS();
};
