#pragma once
// The intro screen's wait before it loads its target scene, stepped by the coroutine runner. Main
// thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/Intro/IntroScreen.h"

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
