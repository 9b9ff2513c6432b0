#pragma once
// The achievement viewer's layout set of one device class: skin, screen group, title box and
// description box.
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"

struct AchievementLayoutSet : ScreenLayoutSet
{
    ZELKO_MANAGED_CLASS();
};
