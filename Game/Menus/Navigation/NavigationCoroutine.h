#pragma once
// NavigationCoroutine is what a screen's two forms of button navigation share (ButtonLoadCoroutine
// for form A, PlainLoadCoroutine for form B): the target, the screen, the current yield, the
// disposing flag and the step, and the step after the wait, which loads the target scene or quits
// for the quit marker. Each form writes its own first step; both register these fields in this
// order (ZELKO_NAVIGATION_COROUTINE_MEMBERS). Main thread.
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Platform/ManagedRuntime/ManagedObject.h"

template<class Screen>
struct NavigationCoroutine : ManagedObject
{
    ManagedString* target; // a scene name or the quit marker
    Screen* screen;
    ManagedObject* current;
    bool disposing;
    int32_t state; // 0 before the first step, 1 after the wait, -1 finished

    ManagedObject* get_Current() { return current; }
    void Dispose()
    {
        disposing = true;
        state = -1;
    }
    void Reset() { ScreenNavigation::RefuseReset(); }

protected:
    // The coroutine's step: firstStep (the form's own, which yields the wait) at 0, the load after it.
    template<class FirstStep> bool Step(FirstStep firstStep)
    {
        switch (state)
        {
            case 0:
                return firstStep();
            case 1:
                return ScreenNavigation::LoadStep(state, current, target);
            default:
                return false;
        }
    }
};
