#pragma once
// The intro screen's layout set of one device class: its skin and the splash descriptor.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct IntroLayoutSet : ScreenLayoutSet
{
    ZELKO_MANAGED_CLASS();
};
