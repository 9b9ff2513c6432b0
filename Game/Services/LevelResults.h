#pragma once
// Turns the outcome of a play into saved progress: maps the active scene to its world and level
// (regular levels, mode 0) or collectible stage (mode 1), keeps a copy of the stored entry, and
// at the end of the play writes the better of the kept and the new entry into the world record
// and adds the play's numbers to the counters. Side A of the score keeper is the player's side.
// The next world is unlocked when the kept level-10 entry is a win. Initialises once, at start
// or on the first call that needs it; a failed load leaves it uninitialised to try again. One per
// level scene, on the registry's results object. Main thread.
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

struct ChildCounterA;
struct GoalCounter;
struct MatchController;
struct ProgressFacade;
struct SceneRegistry;
struct ScoreKeeper;
struct TagScanner;

enum class LevelResultKind : int32_t
{
    Won = 0,
    Lost = 1,
    Left = 2
};

ZELKO_DECLARE_MANAGED_ENUM(LevelResultKind);

struct LevelResults : ZelkoEngine::MonoBehaviour
{
    ProgressFacade* facade;
    SceneRegistry* registry;
    TagScanner* childScanner;
    GoalCounter* goalCounter;
    ScoreKeeper* scoreKeeper;
    ChildCounterA* itemCounter;
    WorldRecord* world;
    LevelRecord* keptLevel;
    LevelRecord* result;
    CountersRecord* counters;
    LevelItemsRecord* keptStage;
    LevelItemsRecord* currentStage;
    int32_t mode;
    MatchController* match;
    float roundedTime;
    bool initialised;

    void Start() { Init(); }
    void Update() {}
    void Init();
    LevelRecord* GetLevelEntry(int32_t level);
    LevelItemsRecord* GetCurrentItems();
    void RecordLevelEnd();
    // 0 won, 1 lost, any other value left.
    void UpdateCounters(int32_t kind);
    // The play time rounded to whole seconds, halves to the even neighbour.
    static float RoundPlayTime(float seconds);

private:
    void LoadLevelState();
    float PlayTime();

public:
    ZELKO_MANAGED_CLASS();
};
