#pragma once
// The simple panels. ChoiceGridScreen: a box with two groups of three text buttons that all lead to
// one fixed scene, and a back button to the main menu (each click plays the screen's clip, and its
// form-B navigation plays it again). HubButtonScreen: one icon button to the hub while no menu is
// open (form A). FixedTextPanel and FixedTextPanelAlt: a backing box with texts 38 and 42 at depth
// 10. PlaceholderBehaviour has no content. StringTables: three fixed text tables of 51 entries that
// nothing reads. Main thread.
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"

struct HubButtonLayoutSet : ScreenLayoutSet
{
    ZELKO_MANAGED_CLASS();
};
