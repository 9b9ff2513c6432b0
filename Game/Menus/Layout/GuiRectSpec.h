#pragma once
// A screen's layout descriptor: a size in pixels or as a fraction of the parent, margins, pivot,
// anchor and offset; a screen's descriptors in use are the objects of its device-class set.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiMargins.h"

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
