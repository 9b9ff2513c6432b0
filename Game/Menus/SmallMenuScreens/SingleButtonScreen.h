#pragma once
// A one-button screen that leaves through the shared load coroutine (busy flag and loading
// overlay). Main thread, in OnGUI.
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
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
