#pragma once
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct TipNoticeScreen;

// The tip's link: the click, 0.35 s, then the bonus world's or the achievements' scene, or the
// address.
struct TipLinkCoroutine : ManagedObject
{
    ManagedString* url;
    struct TipNoticeScreen* screen;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};
