#pragma once
// A card with the player's name from the saved settings, laid out per device class. Main thread,
// in OnGUI.
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct MenuState;
struct ProgressFacade;
struct SceneRegistry;
struct TextTable;

struct PlayerNameCard : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kCaption, kName, kSlotCount };

    ScreenLayout::ByClass* layouts;
    ScreenLayout* layoutInUse;
    SceneRegistry* registry;
    ProgressFacade* progress;
    MenuState* menuState;
    TextTable* textTable;
    ManagedString* playerName;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    ZELKO_MANAGED_CLASS();
};
