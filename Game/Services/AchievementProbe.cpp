/*
 * Prepares the save flags once and offers a separate check for a single achievement. Init finds
 * the facade and runs the save manager's three Extend steps; CheckAllCollected then works on that
 * facade and unlocks its id directly, without collecting ids in a list as AchievementChecker does.
 * Init therefore has to come first.
 */
#include "Game/Services/AchievementProbe.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AchievementChecker.h"
#include "Game/Services/AchievementCheckerHelpers.h"
#include "Game/Services/AchievementNotices.h"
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

void AchievementProbe::Init()
{
    if (initialized)
        return;
    registry = SceneRegistry::Require();
    progress = FacadeOf(registry);
    SaveManager::ExtendNamedFlags();
    SaveManager::ExtendUnlockFlags();
    SaveManager::ExtendOptionFlags();
    // Set after the Extend calls, so if one of them raises, the next Init repeats all three.
    initialized = true;
}

void AchievementProbe::CheckAllCollected()
{
    // The pointer is filled by Init, so this check catches a call made before it.
    ManagedNonNull(progress);
    // The tests run left to right: an achievement that is already unlocked ends them at once, and
    // CountCompleted is called only when both flag tests have passed.
    if (!progress->IsUnlocked(Notices::AllCollectedId) &&
        progress->IsUnlocked(Notices::WorldAchievementId(SaveManager::WorldCount) - 1) && progress->CountCompleted())
        progress->Unlock(Notices::AllCollectedId);
}

ZELKO_BEGIN_MANAGED_CLASS(AchievementProbe, GAME_ASSEMBLY, "", "AchievementProbe", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(initialized, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(CheckAllCollected, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
