#pragma once
// Shows found / total of the level's counted pickups, which the counters feed, while the match
// runs. Main thread, in OnGUI.
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct MatchController;
struct SceneRegistry;

struct CollectCounterScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    enum Slot { kScreen, kButton, kLabel, kIcon, kSlotCount };

    ZelkoEngine::Texture* icon;
    int32_t total;
    int32_t found;
    SceneRegistry* registry;
    MatchController* match; // null in a scene without a match

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void SetTotal(int32_t value) { total = value; }
    void SetFound(int32_t value) { found = value; }
    ZELKO_MANAGED_CLASS();
};
