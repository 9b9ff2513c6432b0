#pragma once
// The two ways out of a level: MenuReturn leads back to the menu (entry 0 of the scene-name
// table) on a message, CountedExit to entry 1 once its counter is complete, after showing its
// hint and setting once-flag 0 and a wait of its delay. Both load through a coroutine started by
// the one method name every screen's load coroutine has, show the loading overlay one second
// before the load, and load at most once: the busy flag is set at the first step of the first
// coroutine, so a second request while one runs ends at once. Waits count scaled game time.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct CountedExit;
struct HintPopup;
struct LoadingOverlay;
struct MenuReturn;
struct OnceFlags;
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

// The load coroutine of both exits: for an exit busy already it ends at once; otherwise it
// waits the exit's delay (none for MenuReturn), shows the overlay, waits one second and loads.
struct SceneExitCoroutine : ManagedObject
{
    static constexpr float kOverlaySeconds = 1.0f;

    ManagedString* target;
    MenuReturn* menuReturn; // one of the two exits is set
    CountedExit* countedExit;
    ManagedObject* current;
    int32_t state;

    bool MoveNext();
    ManagedObject* get_Current() { return current; }
    void Reset() {}
    ZELKO_MANAGED_CLASS();
};
