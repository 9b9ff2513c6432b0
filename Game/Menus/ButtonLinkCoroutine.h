#pragma once
// The links screen's click coroutine: clicks, waits and opens its address, with no busy flag and no
// overlay. Main thread.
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
