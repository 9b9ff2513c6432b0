#pragma once
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct TipNoticeScreen;

// Waits its seconds of game time, then shows or hides its tip notice.
struct TipNoticeDelay : ManagedObject
{
    struct TipNoticeScreen* screen;
    float seconds;
    bool show;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};
