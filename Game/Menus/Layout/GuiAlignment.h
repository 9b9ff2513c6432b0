#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// A point of a rectangle: each axis 0 start (left, top), 1 centre, 2 end (right, bottom).
struct GuiAlignment : ManagedObject
{
    int32_t horizontal;
    int32_t vertical;
    ZELKO_MANAGED_CLASS();
};
