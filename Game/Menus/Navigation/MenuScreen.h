#pragma once
// The base of screens whose buttons leave with form A: busy for good, the loading overlay, the
// shared click, 0.35 s of game time and the load. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include <initializer_list>

struct LoadingOverlay;
struct SoundEffects;

// A screen whose buttons leave with form A.
struct MenuScreen : ZelkoEngine::MonoBehaviour
{
    SoundEffects* soundEffects;
    LoadingOverlay* loadingOverlay;
    bool busy; // a navigation has begun; never cleared

    // The coroutine method every button starts by name.
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    void StartLoad(ManagedString* target);
    ZELKO_MANAGED_CLASS();
};
