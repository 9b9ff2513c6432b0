#pragma once
// A one-button screen that clicks on its own audio source (twice per click, with no busy flag) and
// leaves. Main thread, in OnGUI.
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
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
