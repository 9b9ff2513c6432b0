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

namespace ZelkoEngine
{
    struct AudioClip;
    struct GUISkin;
}
struct GuiRectSpec;

struct SoundButtonScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kButton, kSlotCount };

    ZelkoEngine::GUISkin* skin;
    ManagedArrayOf<GuiRectSpec*>* layout;
    ZelkoEngine::AudioClip* clickClip;

    void Start() {}
    void Update() {}
    void OnGUI();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    // Clicks once more on the screen's own audio source; no busy flag, no overlay.
    bool BeginLeaving();
    ZELKO_MANAGED_CLASS();
};
