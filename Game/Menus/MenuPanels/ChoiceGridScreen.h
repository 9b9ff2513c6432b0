#pragma once
// ChoiceGridScreen: a box with two groups of three text buttons that all lead to one fixed scene,
// and a back button to the main menu (each click plays the screen's clip, and its form-B navigation
// plays it again). Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct ChoiceGridScreen : ClipMenuScreen
{
    enum Slots { kScreen, kGroupA, kGroupB, kA1, kA2, kA3, kB1, kB2, kB3, kBack, kSlotCount };

    ZelkoEngine::GUISkin* skin;
    ScreenSlots::Layout* layout; // ten descriptors, in Slots order

    void Update() {}
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};
