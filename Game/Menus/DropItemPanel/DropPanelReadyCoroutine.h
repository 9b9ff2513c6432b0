#pragma once
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Menus/DropItemPanel/DropItemPanel.h"

// Waits the panel's start delay, then makes it ready.
struct DropPanelReadyCoroutine : ManagedObject
{
    DropItemPanel* screen;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};
