/*
 * Keeps the progress of one pending wait between MoveNext calls; Reset does nothing, so a finished
 * wait can't be rewound.
 */
#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct ProfileSetupScreen;

// Shows the screen after its start delay.
struct ProfileShowCoroutine : ManagedObject
{
    ProfileSetupScreen* screen;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};
