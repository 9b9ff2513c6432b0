/*
 * Declares the state of the coroutine that hides the banner: screen, current and state carry over
 * from one MoveNext call to the next.
 */
#pragma once
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct TimedBannerScreen;

// Hides the banner after its 2 s.
struct BannerHideCoroutine : ManagedObject
{
    static constexpr float kShownSeconds = 2.0f;

    TimedBannerScreen* screen;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    // Does nothing, so a run cannot be restarted through it.
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};
