#pragma once
// The intro screen's wait before it loads its target scene, stepped by the coroutine runner. Main
// thread.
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
