#pragma once
// LevelResultScreen (state 4) shows this play's goal points with zero to three stars, the stored
// record or the new-record note, and menu, replay and (levels 1-8) next-level buttons; a locked
// next level shows its price, and with the unlock counter at the price a click unlocks it in the
// world record, spends the counter and loads it. Main thread.
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct CountersRecord;
struct LevelRecord;
struct LoadingOverlay;
struct MatchController;
struct ProgressFacade;
struct SceneRegistry;
struct ScoreKeeper;
struct SessionState;
struct SoundEffects;
struct TextTable;
struct ThemeAssets;
struct WorldRecord;

struct LevelResultScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    enum Slot
    {
        kScreen, kPanel, kTitle, kResultBox, kPointsGroup, kPointsCaption, kPointsNumber, kStarsGroup, kStar1,
        kRecordGroup = kStar1 + 3, kNewRecordNote, kRecordCaption, kRecordNumber, kRecordStarsGroup, kRecordStar1,
        kDecoration = kRecordStar1 + 3, kUnused20, kButtons, kMenuButton, kReplayButton, kNextButton, kPriceIcon, kPriceLabel,
        kMenuIcon, kReplayIcon, kNextIcon, kSlotCount
    };
    static constexpr int32_t kTitleText = 24;
    static constexpr int32_t kPointsText = 26;
    static constexpr int32_t kRecordText = 27;
    static constexpr int32_t kNewRecordText = 28;
    static constexpr int32_t kPrizeOutcome = 0;
    // The last level that shows a next-level button (a tenth level exists, but not from the ninth).
    static constexpr int32_t kLastWithNext = 8;

    ZelkoEngine::Texture* fullStar;
    ZelkoEngine::Texture* emptyStar;
    ZelkoEngine::Texture* priceIcon;
    ZelkoEngine::Texture* decorationTexture;
    ZelkoEngine::Texture* themeDecoration;
    ZelkoEngine::Texture* menuIcon;
    ZelkoEngine::Texture* replayIcon;
    ZelkoEngine::Texture* nextIcon;
    int32_t world;
    int32_t level;
    int32_t goalPoints;
    int32_t targetPoints;
    int32_t stars;
    int32_t recordPoints;
    int32_t recordStars;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    ProgressFacade* progress;
    TextTable* texts;
    LoadingOverlay* loadingOverlay;
    SessionState* sessionState;
    bool busy;
    WorldRecord* worldRecord;
    LevelRecord* nextEntry;
    CountersRecord* counters;
    ThemeAssets* theme;
    ScoreKeeper* scores;
    MatchController* match;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    void SetGoalPoints(int32_t points) { goalPoints = points; }
    void SetTargetPoints(int32_t points) { targetPoints = points; }
    void SetRecordPoints(int32_t points) { recordPoints = points; }
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    ZELKO_MANAGED_CLASS();

private:
    void DrawButtons(const ZelkoEngine::Rect& panel);
};
