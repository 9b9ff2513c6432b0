#pragma once
// PauseScreen draws the pause button while the match runs and no hint is up; a click pauses the
// match (time scale 0), so the button is gone from the next GUI event on. Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "Game/Menus/SkinnedScreen.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct MatchController;
struct MenuState;
struct SceneRegistry;
struct SoundEffects;

struct PauseScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    enum Slot { kScreen, kButton, kIcon, kSlotCount };

    ZelkoEngine::Texture* pauseIcon;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    MenuState* menuState;
    MatchController* match;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    ZELKO_MANAGED_CLASS();
};
