#pragma once
// Turns a layout descriptor into a rectangle inside a parent (relative to the parent's origin) or
// inside the whole screen. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Menus/Layout/GuiRectSpec.h"

// The scale mode the screens draw their pictures in: the whole texture fitted into the rectangle
// (GUI.ScaleMode.ScaleToFit).
inline constexpr int32_t kFitted = 2;

struct GuiLayoutHelper : ManagedObject
{
    using Rect = ZelkoEngine::Rect;
    // The rectangle inside the whole screen (0, 0, Screen.width, Screen.height).
    static Rect ScreenRect(GuiRectSpec* spec);
    static Rect LayoutRect(GuiRectSpec* spec, Rect parent);
    ZELKO_MANAGED_CLASS();
};
