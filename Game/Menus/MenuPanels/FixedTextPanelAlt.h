#pragma once
// The other fixed-text panel: the same box with text 42. Main thread, in OnGUI.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/MenuPanels/FixedTextPanel.h"

struct FixedTextPanelAlt : FixedTextPanel
{
    void OnGUI() { Draw(42); }
    ZELKO_MANAGED_CLASS();
};
