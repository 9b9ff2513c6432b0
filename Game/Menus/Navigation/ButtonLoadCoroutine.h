#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include <initializer_list>
#include "Game/Menus/Navigation/MenuScreen.h"

// Form A's two-state coroutine.
struct ButtonLoadCoroutine : ManagedObject
{
    static constexpr float kWaitSeconds = 0.35f;

    ManagedString* target; // a scene name or the quit marker
    MenuScreen* screen;
    ManagedObject* current;
    bool disposing;
    int32_t state; // 0 before the first step, 1 after the wait, -1 finished

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Dispose();
    void Reset();
    ZELKO_MANAGED_CLASS();
};
