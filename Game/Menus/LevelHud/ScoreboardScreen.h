#pragma once
// The in-level scoreboard: a panel per side with its name, theme picture and score, laid out per
// device class. Side A (the player's) shows the settings' first text and the selected theme's
// picture, side B a text of the table and the world theme's picture; the scores come from the
// score keeper after every goal. Hidden while the match is paused and while a screen leaves the
// level (state 7). One per level scene, on the object the registry finds by name. Main thread.
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine { struct GUISkin; }
struct GuiRectSpec;
struct MatchController;
struct ProgressFacade;
struct SceneRegistry;
struct SettingsRecord;
struct TextTable;
struct ThemeAssets;
struct ThemeEntryList;

struct ScoreboardScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    // The descriptor slots of a layout set, in their order.
    enum Slot
    {
        kScreen,
        kPanelA,
        kPictureA,
        kScoreA,
        kButtonA,
        kNameA,
        kPanelB,
        kPictureB,
        kScoreB,
        kButtonB,
        kNameB,
        kSlotCount
    };
    static constexpr int32_t kSideBNameText = 36;
    static constexpr int32_t kLeavingState = 7;

    // layout0 to layout3 (SkinnedScreen): eleven descriptors per device class
    ThemeEntryList* themeEntries;
    Texture* pictureA;
    Texture* pictureB;
    SceneRegistry* registry;
    TextTable* texts;
    MatchController* match;
    int32_t scoreB;
    int32_t scoreA;
    SettingsRecord* settings;
    ProgressFacade* progress;
    ThemeAssets* theme;

    void Ctor();
    void Start();
    void Update() {}
    // (side B's score, side A's score), as the score keeper passes them.
    void SetScores(int32_t first, int32_t second);
    void ApplyLayout();
    void CopyLayoutToClasses();
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};
