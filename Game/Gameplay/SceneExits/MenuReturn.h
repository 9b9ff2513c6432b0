#pragma once
// A way out of a level: on a message, fades out and leads back to the menu (entry 0 of the
// scene-name table). Main thread, in a coroutine.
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
