#pragma once
// Form A (MenuScreen) ends at once when the screen is busy, else sets busy for good, shows the
// loading overlay, plays the shared click, waits 0.35 s of game time and loads; form B
// (ClipMenuScreen) plays the screen's own click clip on its audio source, waits and loads, with no
// busy flag and no overlay. Main thread.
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
