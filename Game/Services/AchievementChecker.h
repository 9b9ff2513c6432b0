#pragma once
// AchievementChecker evaluates every condition once per instance against the facade's records and
// sets the newly earned flags in one save (none when nothing is new); a failing check (a world with
// fewer than ten level entries, an unlock array shorter than 36) ends the run before anything is
// saved and the next Init tries again. Main thread.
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
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct ProgressFacade;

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
