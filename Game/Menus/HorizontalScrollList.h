#pragma once
// VerticalScrollList, HorizontalScrollList and ScrollGrid draw in a window that fills the screen
// less a margin and only log their clicks. Main thread.
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"
#include "Game/Menus/LineScrollList.h"
#include "Game/Menus/WindowScrollList.h"

struct HorizontalScrollList : LineScrollList<HorizontalScrollList, true>
{
    int32_t IndexAt(float x);
    ZELKO_MANAGED_CLASS();
};
