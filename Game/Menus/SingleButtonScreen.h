#pragma once
// The small screens of the menu scenes: a banner shown for the first 2 s of game time; a pager
// whose arrows step the rail camera and the paged screens one page, with a back button while no
// hint is up; a one-button screen that clicks on its own audio source (twice per click, with no
// busy flag) and one that leaves through the shared load coroutine; a card with the player's name
// from the settings; and a statistics panel of the counters as they were at start. Main thread.
#include "Game/Menus/ScreenLayout.h"
#include "Game/Menus/ScreenLoadCoroutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct LoadingOverlay;
struct SceneRegistry;
struct SoundEffects;

struct SingleButtonScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kButton, kIcon, kSlotCount };

    ZelkoEngine::Texture* icon;
    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    LoadingOverlay* loadingOverlay;
    bool busy;

    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    bool BeginLeaving();
    ZELKO_MANAGED_CLASS();
};
