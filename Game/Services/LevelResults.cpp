/*
 * Collects what happened in the level being played and merges it into the stored world record and
 * counters. Init finds the scene's objects and settles the mode: 1 for a stage with collectible
 * items, 0 for a regular level with a score; the mode decides which components and kept records
 * are filled. RecordLevelEnd stores the items or the better score, and UpdateCounters adds a
 * level's outcome to the totals. Both read the records again inside a StoreUpdate before changing
 * them, and both hand changed counters to the progress facade, when there is one, so that its
 * cache matches what is saved.
 */
#include "Game/Services/LevelResults.h"
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelEffects/ChildCounterA.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/Shell/PreferencesStore.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;

namespace
{
// Gives managed array semantics to native code: null and out-of-range raise instead of reading
// foreign memory. Level numbers start at 1 and callers pass level - 1, so a level of 0 raises
// here.
template<class T> T At(ManagedArrayOf<T>* array, int32_t index)
{
    if (array == nullptr)
        RaiseManagedNullReference();
    if (index < 0 || index >= array->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return Item(array, index);
}

template<class T> void Put(ManagedArrayOf<T>* array, int32_t index, T value)
{
    // Called for its checks alone; the value it returns is not needed.
    At(array, index);
    Item(array, index) = value;
}

// From its making to its end the preferences store is this process's alone: the records read
// in between are what is on disk now (another player on the same home may have saved since the
// level began), and what is saved goes over nothing written in between.
struct StoreUpdate
{
    StoreUpdate() { GetStandardPreferences().BeginUpdate(); }
    ~StoreUpdate() { GetStandardPreferences().EndUpdate(); }
    // A copy would end the same update a second time.
    StoreUpdate(const StoreUpdate&) = delete;
    StoreUpdate& operator=(const StoreUpdate&) = delete;
};

// Makes a record that can be changed or stored without touching the source. Spare is not carried
// over and IsDefault is false whatever the source says; a null source gives a new record with
// those two set.
LevelRecord* CopyOf(LevelRecord* source)
{
    LevelRecord* copy = NewRecord<LevelRecord>();
    if (source != nullptr)
    {
        copy->Level = source->Level;
        copy->PlayerGoals = source->PlayerGoals;
        copy->OpponentGoals = source->OpponentGoals;
        copy->Points = source->Points;
        copy->TargetPoints = source->TargetPoints;
    }
    copy->Spare = 0;
    copy->IsDefault = false;
    return copy;
}
}

float LevelResults::RoundPlayTime(float seconds)
{
    // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(seconds);
}

// Public operations call this first, so they work before the scene has started this component. The
// flag is set last: if a lookup raises, the next call tries again from the beginning.
void LevelResults::Init()
{
    if (initialised)
        return;
    registry = Gameplay::RequiredRegistry();
    GameObject* progress = registry->GetProgressObject();
    // Without a facade the counters are loaded and saved through SaveManager directly, which is
    // why later code tests for null.
    facade = Object::op_Implicit(progress) ? progress->GetComponent<ProgressFacade>() : nullptr;
    match = ComponentOf<MatchController>(registry->GetMatchObject());
    mode = SaveManager::IsNotLevelScene(Application::get_activeSceneName()) ? 1 : 0;
    childScanner = ComponentOf<TagScanner>(registry->GetTagScannerObject());
    if (mode == 1)
        itemCounter = ComponentOf<ChildCounterA>(registry->GetItemCounterObject());
    else
    {
        goalCounter = ComponentOf<GoalCounter>(registry->GetGoalCounterObject());
        scoreKeeper = ComponentOf<ScoreKeeper>(registry->GetMatchObject());
    }
    // Needs registry, facade and mode, so it has to come after them.
    LoadLevelState();
    initialised = true;
}

void LevelResults::LoadLevelState()
{
    const int32_t level = registry->GetLevelNumber();
    const int32_t w = registry->GetWorldNumber();
    world = SaveManager::LoadWorld(w);
    if (mode == 1)
    {
        LevelItemsRecord* stored = At(world->Stages, level - 1);
        if (stored == nullptr)
            RaiseManagedNullReference();
        keptStage = NewRecord<LevelItemsRecord>();
        keptStage->Stage = stored->Stage;
        // The array is shared with the loaded world, not copied. GetCurrentItems makes its own
        // array for that reason.
        keptStage->Collected = stored->Collected;
    }
    else
        keptLevel = CopyOf(At(world->Levels, level - 1));
    counters = facade != nullptr ? facade->GetCounters() : SaveManager::LoadCounters();
}

LevelRecord* LevelResults::GetLevelEntry(int32_t level)
{
    Init();
    LevelRecord* stored = At(world->Levels, level - 1);
    // A missing entry gives a fresh record directly instead of going through CopyOf, which would
    // set IsDefault to false.
    return stored != nullptr ? CopyOf(stored) : NewRecord<LevelRecord>();
}

// Creates the working copy on first use and returns the same one afterwards; RecordLevelEnd stores
// it. Changing its array leaves keptStage alone, whose count serves there as the figure from
// before.
LevelItemsRecord* LevelResults::GetCurrentItems()
{
    Init();
    if (currentStage != nullptr)
        return currentStage;
    if (keptStage == nullptr)
        RaiseManagedNullReference();
    currentStage = NewRecord<LevelItemsRecord>();
    currentStage->Stage = keptStage->Stage;
    currentStage->Collected = static_cast<ManagedArrayOf<bool>*>(NewManagedArray(ManagedClassOf<bool>::Get(), SaveManager::ItemsPerStage));
    for (int32_t i = 0; i < SaveManager::ItemsPerStage; ++i)
        Item(currentStage->Collected, i) = At(keptStage->Collected, i);
    return currentStage;
}

float LevelResults::PlayTime()
{
    if (match == nullptr)
        RaiseManagedNullReference();
    return RoundPlayTime(match->GetPlayTime());
}

void LevelResults::RecordLevelEnd()
{
    Init();
    // Must stand before the loads below. Its destructor ends the update on both ways out, after
    // the last save.
    StoreUpdate update;
    const int32_t level = registry->GetLevelNumber();
    // The world and the counters as they are stored now; the result is judged against the entry
    // kept there now.
    world = SaveManager::LoadWorld(registry->GetWorldNumber());
    counters = facade != nullptr ? facade->ReloadCounters() : SaveManager::LoadCounters();
    if (mode != 1)
        keptLevel = CopyOf(At(world->Levels, level - 1));
    if (mode == 1)
    {
        roundedTime = PlayTime();
        // When GetCurrentItems was never called there is no working copy, so the items are asked
        // from the counter, which numbers them from 1.
        if (currentStage == nullptr)
        {
            if (itemCounter == nullptr)
                RaiseManagedNullReference();
            currentStage = NewRecord<LevelItemsRecord>();
            currentStage->Stage = level;
            currentStage->Collected = static_cast<ManagedArrayOf<bool>*>(NewManagedArray(ManagedClassOf<bool>::Get(), SaveManager::ItemsPerStage));
            for (int32_t i = 0; i < SaveManager::ItemsPerStage; ++i)
                Item(currentStage->Collected, i) = itemCounter->IsItemCollected(i + 1);
        }
        Put(world->Stages, level - 1, currentStage);
        const int32_t before = SaveManager::CountCollected(keptStage);
        const int32_t after = SaveManager::CountCollected(currentStage);
        if (childScanner == nullptr)
            RaiseManagedNullReference();
        counters->TaggedTotal = SaveManager::SaturatedAdd(counters->TaggedTotal, childScanner->GetCount());
        counters->StagePlayTime += roundedTime;
        // Credits grow by the difference of the two counts: 3 items before and 5 after add 2.
        counters->Credits = SaveManager::SaturatedAdd(counters->Credits, after - before);
        if (facade != nullptr)
            facade->m_Counters = counters;
        SaveManager::SaveCounters(counters);
        SaveManager::SaveWorld(world);
        return;
    }
    // Here the reloaded counters stay unchanged; a regular level's totals are added by
    // UpdateCounters.
    if (scoreKeeper == nullptr || goalCounter == nullptr)
        RaiseManagedNullReference();
    result = NewRecord<LevelRecord>();
    result->Level = level;
    result->PlayerGoals = scoreKeeper->GetScoreA();
    result->OpponentGoals = scoreKeeper->GetScoreB();
    result->Points = goalCounter->GetPoints();
    result->TargetPoints = goalCounter->GetTargetPoints();
    result->Spare = 0;
    result->IsDefault = false;
    LevelRecord* best = SaveManager::BetterResult(keptLevel, result);
    // A null answer leaves the stored entry as it is. When the kept result wins, a copy goes in,
    // so the world and keptLevel do not share a record.
    if (best != nullptr)
        Put(world->Levels, level - 1, best == keptLevel ? CopyOf(keptLevel) : best);
    // Leaving a lost last level runs here too: only a won entry opens the next world.
    if (level == SaveManager::LevelsPerWorld && SaveManager::IsWin(At(world->Levels, level - 1)))
        SaveManager::UnlockWorld(registry->GetWorldNumber() + 1);
    SaveManager::SaveWorld(world);
}

// A kind other than Won or Lost counts as left and adds only to LevelsLeft and the play time. Won
// and Lost also add tags, goals and a finished level, and need the score keeper, which Init looks
// up only in mode 0.
void LevelResults::UpdateCounters(int32_t kind)
{
    Init();
    StoreUpdate update;
    // Loaded again because RecordLevelEnd or another user may have saved since; adding to older
    // figures would undo those changes.
    counters = facade != nullptr ? facade->ReloadCounters() : SaveManager::LoadCounters();
    roundedTime = PlayTime();
    if (kind == int32_t(LevelResultKind::Won))
        counters->LevelsWon = SaveManager::SaturatedAdd(counters->LevelsWon, 1);
    else if (kind == int32_t(LevelResultKind::Lost))
        counters->LevelsLost = SaveManager::SaturatedAdd(counters->LevelsLost, 1);
    else
        counters->LevelsLeft = SaveManager::SaturatedAdd(counters->LevelsLeft, 1);
    if (kind == int32_t(LevelResultKind::Won) || kind == int32_t(LevelResultKind::Lost))
    {
        if (childScanner == nullptr || scoreKeeper == nullptr)
            RaiseManagedNullReference();
        counters->TaggedTotal = SaveManager::SaturatedAdd(counters->TaggedTotal, childScanner->GetCount());
        counters->GoalsScored = SaveManager::SaturatedAdd(counters->GoalsScored, scoreKeeper->GetScoreA());
        counters->LevelsFinished = SaveManager::SaturatedAdd(counters->LevelsFinished, 1);
    }
    counters->LevelPlayTime += roundedTime;
    if (facade != nullptr)
        facade->m_Counters = counters;
    SaveManager::SaveCounters(counters);
}

ZELKO_BEGIN_MANAGED_ENUM(LevelResultKind, GAME_ASSEMBLY, "", "LevelResultKind")
    ZELKO_ENUM_VALUE("Won", LevelResultKind::Won)
    ZELKO_ENUM_VALUE("Lost", LevelResultKind::Lost)
    ZELKO_ENUM_VALUE("Left", LevelResultKind::Left)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LevelResults, GAME_ASSEMBLY, "", "LevelResults", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(facade, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(childScanner, kManagedFieldPrivate)
    ZELKO_FIELD(goalCounter, kManagedFieldPrivate)
    ZELKO_FIELD(scoreKeeper, kManagedFieldPrivate)
    ZELKO_FIELD(itemCounter, kManagedFieldPrivate)
    ZELKO_FIELD(world, kManagedFieldPrivate)
    ZELKO_FIELD(keptLevel, kManagedFieldPrivate)
    ZELKO_FIELD(result, kManagedFieldPrivate)
    ZELKO_FIELD(counters, kManagedFieldPrivate)
    ZELKO_FIELD(keptStage, kManagedFieldPrivate)
    ZELKO_FIELD(currentStage, kManagedFieldPrivate)
    ZELKO_FIELD(mode, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_FIELD(roundedTime, kManagedFieldPrivate)
    ZELKO_FIELD(initialised, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(GetLevelEntry, kManagedMethodPublic)
    ZELKO_METHOD(GetCurrentItems, kManagedMethodPublic)
    ZELKO_METHOD(RecordLevelEnd, kManagedMethodPublic)
    ZELKO_METHOD(UpdateCounters, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
