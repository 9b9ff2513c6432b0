#pragma once
// A banner caption shown for the first 2 s of game time after start. Main thread, in OnGUI and a
// coroutine.
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct SceneRegistry;
struct TextTable;

struct TimedBannerScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kCaption, kSlotCount };

    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    TextTable* textTable;
    bool shown;

    void Ctor() { shown = true; }
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    System::Collections::IEnumerator* HideLater();
    ZELKO_MANAGED_CLASS();
};
