#pragma once
// The menu screen of link buttons (one per non-empty link slot of the saved text slots, each with
// its shadow and icon) and a back button while no hint is up, laid out per device class. The back
// button leaves with the screens' form-A navigation; the link coroutine clicks, waits and opens its
// address, with no busy flag and no overlay. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"

struct LinksScreen;

struct ButtonLinkCoroutine : ManagedObject
{
    ManagedString* url;
    LinksScreen* screen;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};
