#pragma once
// The two ways out of a level: MenuReturn leads back to the menu (entry 0 of the scene-name table)
// on a message, CountedExit to entry 1 once its counter is complete, after showing its hint and
// setting once-flag 0 and a wait of its delay. Main thread.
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
