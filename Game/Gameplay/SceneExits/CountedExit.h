#pragma once
// A way out of a level: once its counter is complete, shows its hint, sets once-flag 0 and after
// `delay` loads entry 1 of the scene-name table. Main thread, in a coroutine.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct HintPopup;
struct LoadingOverlay;
struct OnceFlags;
struct SceneRegistry;

struct CountedExit : ZelkoEngine::MonoBehaviour
{
    HintPopup* hintPopup;
    float delay; // seconds before the overlay shows
    SceneRegistry* registry;
    OnceFlags* onceFlags;
    LoadingOverlay* overlay;
    bool busy;

    void Ctor() { delay = 8.0f; }
    void Start();
    void Update() {}
    void Finish();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    ZELKO_MANAGED_CLASS();
};
