#pragma once
// The rotating props driven by the tween kit: Spinner turns its object one whole turn forward or
// back about a named axis when asked. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct Spinner : ZelkoEngine::MonoBehaviour
{
    void SpinForward(ManagedString* axisKey, float seconds);
    void SpinBackward(ManagedString* axisKey, float seconds);
    // Every object of the list that exists turns one whole turn in 1 s, forward or back; an
    // object without a spinner raises NullReferenceException. A null list turns nothing.
    static void SpinAll(ManagedArrayOf<ZelkoEngine::GameObject*>* objects, bool forward, ManagedString* axisKey);
    ZELKO_MANAGED_CLASS();
};
