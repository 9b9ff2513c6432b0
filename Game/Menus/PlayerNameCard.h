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
