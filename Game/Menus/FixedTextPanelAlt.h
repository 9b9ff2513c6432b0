#pragma once
// FixedTextPanel and FixedTextPanelAlt: a backing box with texts 38 and 42 at depth 10. Main
// thread.
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"
#include "Game/Menus/FixedTextPanel.h"

struct FixedTextPanelAlt : FixedTextPanel
{
    void OnGUI() { Draw(42); }
    ZELKO_MANAGED_CLASS();
};
