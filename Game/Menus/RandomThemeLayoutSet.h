#pragma once
// The screens that sit over a scene rather than being menus. ExitZonePopup is the popup of a
// level's exit zone: showing it opens a menu (mode 1), hiding it closes the menu only when it was
// shown; its continue button records the level and returns to the world map (form A).
// BannerDropScreen draws a cover sized to fill the screen and a banner that drops in with a value
// tween. RandomThemeScreen shows the picture of a random theme entry and spawns one random popup
// prefab styled with that entry (nothing with no prefabs; the picture stays the scene's with no
// theme entries). PointsLabelScreen shows the level's points while the match runs and no menu is
// open. AnimatedOverlayScreen draws its frame animator's current frame while it is switched on, at
// the lowest depth of the screens. Main thread.
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"

struct RandomThemeLayoutSet : ScreenLayoutSet
{
    ZELKO_MANAGED_CLASS();
};
