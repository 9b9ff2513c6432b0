#pragma once
// A grid of numbered buttons one finger drags, drawn in a window that fills the screen less a
// margin; it only logs its clicks. Main thread, per frame and in OnGUI.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/ScrollLists/WindowScrollList.h"

struct ScrollGrid : WindowScrollList
{
    int32_t selectedRow;
    int32_t selectedColumn;
    int32_t rowCount;
    int32_t columnCount;

    void Ctor() { selectedRow = selectedColumn = -1; }
    void Update();
    void OnGUI() { DrawInWindow(&s_ManagedClass); }
    void DrawWindow(int32_t id);
    // The row and column under the touch (each capped by its count).
    void CellAt(float x, float y, int32_t* row, int32_t* column);
    ZELKO_MANAGED_CLASS();
};
