/*
 * Declares an enumerator tied to one DropItemPanel: get_Current hands back the stored current, and
 * Reset does nothing, so it cannot rewind a run.
 */
#pragma once
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Menus/DropItemPanel/DropItemPanel.h"

// Shows the no-stock message for its 3 s.
struct DropMessageCoroutine : ManagedObject
{
    DropItemPanel* screen;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};
