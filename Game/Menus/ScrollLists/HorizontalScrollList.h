#pragma once
// A horizontal list of numbered buttons one finger drags, drawn in a window that fills the screen
// less a margin; it only logs its clicks. Main thread, per frame and in OnGUI.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/ScrollLists/LineScrollList.h"
#include "Game/Menus/ScrollLists/WindowScrollList.h"

struct HorizontalScrollList : LineScrollList<HorizontalScrollList, true>
{
    int32_t IndexAt(float x);
    ZELKO_MANAGED_CLASS();
};
