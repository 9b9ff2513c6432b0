#pragma once
// Shows its two lines for `duration` seconds of game time after each Show, while the match runs.
// Main thread, per frame and in OnGUI.
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Layout/ScreenLayout.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct MatchController;
struct SceneRegistry;
struct TextTable;

struct TimedNoticeScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    enum Slot { kScreen, kFirstLine, kSecondLine, kSlotCount };
    static constexpr int32_t kFirstText = 21;
    static constexpr int32_t kSecondText = 22;

    float duration;
    float timeLeft;
    bool shown;
    SceneRegistry* registry;
    TextTable* table;
    MatchController* match;

    void Ctor();
    void Start();
    void Update();
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void Show() { shown = true; }
    ZELKO_MANAGED_CLASS();
};
