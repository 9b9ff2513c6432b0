#pragma once
// The achievement viewer: the title and description of one of the 36 achievements, handed over by
// the achievement notices (an id outside 0 to 35 is ignored) and paged by another screen (previous
// and next stay within 0 to 35). The two arrays are made on first use, also before the viewer
// starts; an entry never set shows empty texts. Laid out by layout-set components (skin, screen
// group, title box, description box). On the object SceneRegistry::GetNoticeScreenObject finds.
// Main thread.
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
