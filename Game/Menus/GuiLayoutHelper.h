#pragma once
// The screens' layout descriptors and the rule that turns one into a rectangle inside a parent: a
// size in pixels or as a fraction of the parent, shrunk by the margins, placed by an anchor point
// of the parent and a pivot point of its own, moved by the left and top margins and the offset. The
// result is relative to the parent's origin (screens draw children inside a group begun at the
// parent), so the parent's x and y never enter it. Descriptors are shared references: a screen's
// descriptors in use are the very objects of its device-class set. A missing margins, pivot or
// anchor reference raises NullReferenceException. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Menus/GuiRectSpec.h"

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
