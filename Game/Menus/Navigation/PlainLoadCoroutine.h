#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include <initializer_list>
#include "Game/Menus/Navigation/ClipMenuScreen.h"

// Form B's two-state coroutine.
struct PlainLoadCoroutine : ManagedObject
{
    ManagedString* target;
    ClipMenuScreen* screen;
    ManagedObject* current;
    bool disposing;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Dispose();
    void Reset();
    ZELKO_MANAGED_CLASS();
};
