#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// One line of the plan, in plan units.
struct WallLine
{
    float x1, y1, x2, y2;
};
