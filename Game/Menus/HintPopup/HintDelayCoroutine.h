#pragma once
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Menus/HintPopup/HintPopup.h"

// The wait before an automatic showing: marks the popup shown at once, waits its delay, shows it.
struct HintDelayCoroutine : ManagedObject
{
    HintPopup* popup;
    ManagedObject* current;
    int32_t step;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};
