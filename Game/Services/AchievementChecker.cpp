/*
 * Turns the saved progress into achievement unlocks in a single pass. Init looks up the registry
 * and the progress facade, creates an empty list of ids and runs the checks; a check adds an id
 * when its achievement is still locked and its condition holds, and Commit passes the whole list
 * to the facade. The checks share progress and earned, so they need Init to have set both. Nothing
 * is unlocked before Commit, so no check depends on what another one found in the same run.
 */
#include "Game/Services/AchievementChecker.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AchievementCheckerHelpers.h"
#include "Game/Services/AchievementNotices.h"
#include "Game/Services/AchievementProbe.h"
#include "Game/Services/AchievementProbeCounters.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneAchievement.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"

using namespace AchievementCheckerHelpers;

void AchievementChecker::Init()
{
    // Start and AchievementNotices::Start both call Init, in whichever order the objects start;
    // the first call that completes does the work.
    if (initialized)
        return;
    registry = SceneRegistry::Require();
    progress = FacadeOf(registry);
    namedFlags = progress->GetNamedFlags();
    // A new list for each run drops the ids left over from a run that raised halfway.
    earned = System::Collections::Generic::Int32List::New();
    CheckWorlds();
    CheckGoals();
    CheckFirstWin();
    CheckCollected();
    CheckAllCollected();
    CheckEntries();
    Commit();
    // Has to stay last: set any earlier, an exception in a check would leave the instance marked
    // as done with nothing committed.
    initialized = true;
}

void AchievementChecker::CheckWorlds()
{
    // Worlds count from 1, so world 1 maps to id 21 and world 3 to id 23.
    for (int32_t world = 1; world <= SaveManager::WorldCount; ++world)
        if (!ManagedNonNull(progress)->IsUnlocked(Notices::WorldIdBase + world))
            CheckWorld(world);
}

// Only the last level of the world decides; wins in the earlier levels are not looked at.
void AchievementChecker::CheckWorld(int32_t world)
{
    ManagedArrayOf<LevelRecord*>* levels = ManagedNonNull(ManagedNonNull(progress)->GetWorld(world)->Levels);
    const int32_t last = SaveManager::LevelsPerWorld - 1;
    // With ten levels per world, last is 9: an array of 9 raises here, one of 10 passes.
    if (last >= levels->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    if (SaveManager::IsWin(levels->At<LevelRecord*>(last)))
        ManagedListAdd(ManagedNonNull(earned), Notices::WorldIdBase + world);
}

void AchievementChecker::CheckGoals()
{
    const int32_t goals = ManagedNonNull(progress)->GetCounters()->GoalsScored;
    // The tiers are tested separately, so a count of 500 with both still locked adds 29 and 31 in
    // the same run.
    if (!progress->IsUnlocked(Notices::GoalsTier1Id) && Notices::HasGoalsTier1(goals))
        ManagedListAdd(ManagedNonNull(earned), Notices::GoalsTier1Id);
    if (!progress->IsUnlocked(Notices::GoalsTier2Id) && Notices::HasGoalsTier2(goals))
        ManagedListAdd(ManagedNonNull(earned), Notices::GoalsTier2Id);
}

void AchievementChecker::CheckFirstWin()
{
    if (!ManagedNonNull(progress)->IsUnlocked(Notices::FirstWinId) && Notices::HasFirstWin(progress->GetCounters()->LevelsWon))
        ManagedListAdd(ManagedNonNull(earned), Notices::FirstWinId);
}

void AchievementChecker::CheckCollected()
{
    const int32_t collected = ManagedNonNull(progress)->GetCounters()->TaggedTotal;
    if (!progress->IsUnlocked(Notices::CollectTier1Id) && Notices::HasCollectTier1(collected))
        ManagedListAdd(ManagedNonNull(earned), Notices::CollectTier1Id);
    if (!progress->IsUnlocked(Notices::CollectTier2Id) && Notices::HasCollectTier2(collected))
        ManagedListAdd(ManagedNonNull(earned), Notices::CollectTier2Id);
}

void AchievementChecker::CheckAllCollected()
{
    // The flag is tested first, so CountCompleted is not called once the achievement is unlocked.
    if (!ManagedNonNull(progress)->IsUnlocked(Notices::AllCollectedId) && progress->CountCompleted())
        ManagedListAdd(ManagedNonNull(earned), Notices::AllCollectedId);
}

void AchievementChecker::CheckEntries()
{
    // The size of the profile list is the entry count: one entry satisfies tier 1, ten satisfy
    // both tiers.
    const int32_t entries = ManagedNonNull(progress)->GetProfiles()->m_Size;
    if (!progress->IsUnlocked(Notices::EntriesTier1Id) && Notices::HasEntriesTier1(entries))
        ManagedListAdd(ManagedNonNull(earned), Notices::EntriesTier1Id);
    if (!progress->IsUnlocked(Notices::EntriesTier2Id) && Notices::HasEntriesTier2(entries))
        ManagedListAdd(ManagedNonNull(earned), Notices::EntriesTier2Id);
}

void AchievementChecker::Commit()
{
    ManagedNonNull(earned);
    // UnlockMany takes an array, so the ids are copied into one of exactly m_Size elements. An
    // empty list gives an array of length zero, and the call is still made.
    auto* ids = static_cast<ManagedArrayOf<int32_t>*>(NewManagedArray(ManagedClassOf<int32_t>::Get(), earned->m_Size));
    for (int32_t i = 0; i < earned->m_Size; ++i)
        ids->At<int32_t>(i) = ManagedListGet(earned, i);
    ManagedNonNull(progress)->UnlockMany(ids);
}

ZELKO_BEGIN_MANAGED_CLASS(AchievementChecker, GAME_ASSEMBLY, "", "AchievementChecker", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(earned, kManagedFieldPrivate)
    ZELKO_FIELD(initialized, kManagedFieldPrivate)
    ZELKO_FIELD(namedFlags, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(CheckWorlds, kManagedMethodPrivate)
    ZELKO_METHOD(CheckWorld, kManagedMethodPrivate)
    ZELKO_METHOD(CheckGoals, kManagedMethodPrivate)
    ZELKO_METHOD(CheckFirstWin, kManagedMethodPrivate)
    ZELKO_METHOD(CheckCollected, kManagedMethodPrivate)
    ZELKO_METHOD(CheckAllCollected, kManagedMethodPrivate)
    ZELKO_METHOD(CheckEntries, kManagedMethodPrivate)
    ZELKO_METHOD(Commit, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
