#pragma once
// The two ways out of a level: MenuReturn leads back to the menu (entry 0 of the scene-name table)
// on a message, CountedExit to entry 1 once its counter is complete, after showing its hint and
// setting once-flag 0 and a wait of its delay. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct LoadingOverlay;
struct SceneRegistry;

struct MenuReturn : ZelkoEngine::MonoBehaviour
{
    static constexpr float kFadeSeconds = 5.0f;

    SceneRegistry* registry;
    LoadingOverlay* overlay;
    bool busy;

    void Start();
    void Update() {}
    void FadeOut();
    void GoToMenu();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    ZELKO_MANAGED_CLASS();
};
