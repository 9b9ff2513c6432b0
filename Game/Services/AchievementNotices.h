#pragma once
// The achievement table (ids and thresholds) and one entry of the achievement list. An entry is
// an object named "<anything>-<id>[-...]": at start it brings the unlock flags up to date, then
// hands the achievement screen the entry's texts in the current language, the real title and
// description when the achievement is unlocked and placeholders when it is not; a locked entry
// then destroys its own object. A name without a decimal id after the first "-", or an id
// outside the unlock flags, fails the start with the parser's or the index error and hands
// nothing over. Main thread.
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct ProgressFacade;
struct LocalizedTexts;
struct TextTable;
struct AchievementChecker;
struct AchievementViewer;

struct AchievementNotices : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t WorldIdBase = 20;
    static constexpr int32_t World1Id = 21;
    static constexpr int32_t World2Id = 22;
    static constexpr int32_t World3Id = 23;
    static constexpr int32_t World4Id = 24;
    static constexpr int32_t World5Id = 25;
    static constexpr int32_t World6Id = 26;
    static constexpr int32_t World7Id = 27;
    static constexpr int32_t FirstWinId = 28;
    static constexpr int32_t GoalsTier1Id = 29;
    static constexpr int32_t CollectTier1Id = 30;
    static constexpr int32_t GoalsTier2Id = 31;
    static constexpr int32_t CollectTier2Id = 32;
    static constexpr int32_t EntriesTier1Id = 33;
    static constexpr int32_t EntriesTier2Id = 34;
    static constexpr int32_t AllCollectedId = 35;
    static constexpr int32_t GoalsTier1 = 50;
    static constexpr int32_t GoalsTier2 = 500;
    static constexpr int32_t FirstWinCount = 1;
    static constexpr int32_t CollectTier1 = 1000;
    static constexpr int32_t CollectTier2 = 1500;
    static constexpr int32_t EntriesTier1 = 1;
    static constexpr int32_t EntriesTier2 = 10;

    // The placeholders of a locked entry; language-neutral, so they need no table.
    static constexpr char kLockedTitle[] = "???";
    static constexpr char kLockedDescription[] = "???";

    int32_t achievementId;
    ManagedString* textKey;
    ZelkoEngine::Object* extraReference; // set by the scene, read by nothing
    SceneRegistry* registry;
    ProgressFacade* progress;
    LocalizedTexts* texts;
    TextTable* table;
    AchievementChecker* checker;
    AchievementViewer* screen;
    UnlockFlagsRecord* unlockFlags;
    ManagedString* separator;
    ManagedString* lockedTitle;
    ManagedString* lockedDescription;

    static bool HasGoalsTier1(int32_t goals) { return goals >= GoalsTier1; }
    static bool HasGoalsTier2(int32_t goals) { return goals >= GoalsTier2; }
    static bool HasFirstWin(int32_t wins) { return wins >= FirstWinCount; }
    static bool HasCollectTier1(int32_t collected) { return collected >= CollectTier1; }
    static bool HasCollectTier2(int32_t collected) { return collected >= CollectTier2; }
    static bool HasEntriesTier1(int32_t entries) { return entries >= EntriesTier1; }
    static bool HasEntriesTier2(int32_t entries) { return entries >= EntriesTier2; }
    static int32_t WorldAchievementId(int32_t world) { return WorldIdBase + world; }

    void Ctor();
    void Start();
    void Update() {}
    void RemoveSelf();
    ZELKO_MANAGED_CLASS();
};
