#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/SceneExits/CountedExit.h"
#include "Game/Gameplay/SceneExits/MenuReturn.h"

// The load coroutine of both exits: for an exit busy already it ends at once; otherwise it
// waits the exit's delay (none for MenuReturn), shows the overlay, waits one second and loads.
struct SceneExitCoroutine : ManagedObject
{
    static constexpr float kOverlaySeconds = 1.0f;

    ManagedString* target;
    MenuReturn* menuReturn; // one of the two exits is set
    CountedExit* countedExit;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};
