#pragma once
// The screens' layout descriptors and the rule that turns one into a rectangle inside a parent: a
// size in pixels or as a fraction of the parent, shrunk by the margins, placed by an anchor point
// of the parent and a pivot point of its own, moved by the left and top margins and the offset. The
// result is relative to the parent's origin (screens draw children inside a group begun at the
// parent), so the parent's x and y never enter it. Descriptors are shared references: a screen's
// descriptors in use are the very objects of its device-class set. A missing margins, pivot or
// anchor reference raises NullReferenceException. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Menus/GuiAlignment.h"
#include "Game/Menus/GuiMargins.h"

struct GuiRectSpec : ManagedObject
{
    float width;     // pixels, or a fraction of the parent's width when widthMode is not 0
    float height;
    int32_t widthMode;
    int32_t heightMode;
    GuiMargins* margins;
    GuiAlignment* pivot;  // the point of the rectangle placed at the anchor
    GuiAlignment* anchor; // the point of the parent
    float offsetX;
    float offsetY;
    ZELKO_MANAGED_CLASS();
};

// Descriptor slot of a screen's layout set, as an array index: a slot past the set raises
// IndexOutOfRangeException, no set NullReferenceException.
GuiRectSpec* LayoutSlotOf(ManagedArrayOf<GuiRectSpec*>* layout, int32_t slot);
