/*
 * Holds the four margins that GuiLayoutHelper::LayoutRect subtracts from a rectangle's size.
 */
#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Inner margins in pixels.
struct GuiMargins : ManagedObject
{
    float left;
    float right;
    // Like left, it also moves the rectangle's origin.
    float top;
    float bottom;
    ZELKO_MANAGED_CLASS();
};
