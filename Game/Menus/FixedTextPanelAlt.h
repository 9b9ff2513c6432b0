#pragma once
// The other fixed-text panel: the same box with text 42. Main thread, in OnGUI.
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
