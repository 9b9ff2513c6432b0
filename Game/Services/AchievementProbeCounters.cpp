/*
 * Runs once at start to bring the probe up to date and then report to the session state: first
 * that the probe ran, then the facade's counters, then its unlock flags.
 */
#include "Game/Services/AchievementProbeCounters.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AchievementChecker.h"
#include "Game/Services/AchievementCheckerHelpers.h"
#include "Game/Services/AchievementNotices.h"
#include "Game/Services/AchievementProbe.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneAchievement.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"

using namespace AchievementCheckerHelpers;

void AchievementProbeCounters::Start()
{
    registry = SceneRegistry::Require();
    // Checked here because probe is called through without a further test below; the same holds
    // for sessionState, while FacadeOf makes the check for progress.
    probe = ManagedNonNull(SceneRegistry::ComponentOf<AchievementProbe>(registry->GetAchievementProbeObject()));
    progress = FacadeOf(registry);
    sessionState = ManagedNonNull(SceneRegistry::ComponentOf<SessionState>(registry->GetSessionStateObject()));
    // Comes before the flags are fetched, because Init runs the save manager's Extend steps and
    // the session state should be given what they leave behind. On a probe that is already
    // initialized it does nothing.
    probe->Init();
    sessionState->OnProbe();
    sessionState->OnCounters(progress->GetCounters());
    sessionState->OnUnlockFlags(progress->GetUnlockFlags());
}

ZELKO_BEGIN_MANAGED_CLASS(AchievementProbeCounters, GAME_ASSEMBLY, "", "AchievementProbeCounters", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(probe, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
