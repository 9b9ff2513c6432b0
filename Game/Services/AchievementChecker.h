#pragma once
// The fifteen achievements (unlock ids 21 to 35) earned from the saved progress alone.
// AchievementChecker evaluates every condition once per instance against the facade's records
// and sets the newly earned flags in one save (none when nothing is new); a failing check (a
// world with fewer than ten level entries, an unlock array shorter than 36) ends the run before
// anything is saved and the next Init tries again. Earned achievements are never taken back.
// AchievementProbe grows the saved flag records to their current sizes; AchievementProbeCounters
// and SceneAchievement load records into the facade's caches and hand them to the session state.
// One of each per scene. Main thread.
#include "Game/Services/SaveRecords.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct ProgressFacade;
struct SessionState;

struct AchievementChecker : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ProgressFacade* progress;
    System::Collections::Generic::Int32List* earned;
    bool initialized;
    NamedFlagsRecord* namedFlags; // cached, not used further

    void Start() { Init(); }
    void Update() {}
    void Init();
    void CheckWorlds();
    void CheckWorld(int32_t world);
    void CheckGoals();
    void CheckFirstWin();
    void CheckCollected();
    void CheckAllCollected();
    void CheckEntries();
    void Commit();
    ZELKO_MANAGED_CLASS();
};

struct AchievementProbe : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ProgressFacade* progress;
    bool initialized;

    void Start() { Init(); }
    void Update() {}
    void Init();
    // Unlocks the every-collectible achievement once the last world's achievement is unlocked.
    void CheckAllCollected();
    ZELKO_MANAGED_CLASS();
};

struct AchievementProbeCounters : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    AchievementProbe* probe;
    ProgressFacade* progress;
    SessionState* sessionState;

    void Start();
    void Update() {}
    ZELKO_MANAGED_CLASS();
};

struct SceneAchievement : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ProgressFacade* progress;
    SessionState* sessionState;

    void Start();
    void Update() {}
    ZELKO_MANAGED_CLASS();
};
