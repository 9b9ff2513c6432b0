#pragma once
// The screens' layout descriptors and the rule that turns one into a rectangle inside a parent:
// a size in pixels or as a fraction of the parent, shrunk by the margins, placed by an anchor
// point of the parent and a pivot point of its own, moved by the left and top margins and the
// offset. The result is relative to the parent's origin (screens draw children inside a group
// begun at the parent), so the parent's x and y never enter it. Descriptors are shared
// references: a screen's descriptors in use are the very objects of its device-class set. A
// missing margins, pivot or anchor reference raises NullReferenceException. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Inner margins in pixels.
struct GuiMargins : ManagedObject
{
    float left;
    float right;
    float top;
    float bottom;
    ZELKO_MANAGED_CLASS();
};

// A point of a rectangle: each axis 0 start (left, top), 1 centre, 2 end (right, bottom).
struct GuiAlignment : ManagedObject
{
    int32_t horizontal;
    int32_t vertical;
    ZELKO_MANAGED_CLASS();
};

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

namespace ZelkoEngine { struct GUIStyle; }

// Custom style i of the current GUI skin; an index past the skin's list raises
// IndexOutOfRangeException, no skin or list NullReferenceException.
ZelkoEngine::GUIStyle* CustomStyleOf(int32_t index);

// Descriptor slot of a screen's layout set, as an array index: a slot past the set raises
// IndexOutOfRangeException, no set NullReferenceException.
GuiRectSpec* LayoutSlotOf(ManagedArrayOf<GuiRectSpec*>* layout, int32_t slot);

struct GuiLayoutHelper : ManagedObject
{
    using Rect = ZelkoEngine::Rect;
    // The rectangle inside the whole screen (0, 0, Screen.width, Screen.height).
    static Rect ScreenRect(GuiRectSpec* spec);
    static Rect LayoutRect(GuiRectSpec* spec, Rect parent);
    ZELKO_MANAGED_CLASS();
};
