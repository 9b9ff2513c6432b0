#pragma once
// The screen of the first scene: one full-screen splash texture, fitted, and after the wait (longer
// by the extra seconds on the phone player, which the wait field then keeps) the main menu loads,
// or the game quits for the quit marker. Laid out by layout-set components (the skin and the splash
// descriptor per device class). Main thread.
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"
#include "Game/Menus/IntroScreen.h"

struct IntroWaitCoroutine : ManagedObject
{
    ManagedString* target;
    IntroScreen* screen;
    ManagedObject* current;
    bool disposing;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Dispose();
    void Reset();
    ZELKO_MANAGED_CLASS();
};
