#pragma once
// LineScrollList is what the lists of one row (HorizontalScrollList, AlongX) and of one column
// (VerticalScrollList) share: the selected item (-1 for none) and the item count, the touch step
// (a touch that begins selects, a move scrolls, a release logs the tap or flicks, no touch coasts)
// and the drawing of the items in sight along the axis, each a button that logs its clicks. List
// is the list itself, which answers IndexAt for a touch's coordinate along its axis; each list
// registers the fields and methods itself (ZELKO_LINE_SCROLL_LIST_MEMBERS). Main thread.
#include "Game/Menus/ScrollLists/WindowScrollList.h"

template<class List, bool AlongX>
struct LineScrollList : WindowScrollList
{
    int32_t selected;
    int32_t count;

    void Ctor() { selected = -1; }
    void Update();
    void OnGUI() { DrawInWindow(&List::s_ManagedClass); }
    void DrawWindow(int32_t id);
};
