/*
 * Runs one hand-over when the scene starts. The registry leads to the progress facade and to the
 * session state, the active scene's name gives a world number, and that world's record goes from
 * the facade to the session state. The registry has to be found first, because both services are
 * reached through it.
 */
#include "Game/Services/SceneAchievement.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AchievementChecker.h"
#include "Game/Services/AchievementCheckerHelpers.h"
#include "Game/Services/AchievementNotices.h"
#include "Game/Services/AchievementProbe.h"
#include "Game/Services/AchievementProbeCounters.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"

using namespace AchievementCheckerHelpers;

void SceneAchievement::Start()
{
    registry = SceneRegistry::Require();
    progress = FacadeOf(registry);
    // ComponentOf raises for a missing holder object but answers null for a holder without the
    // component, so ManagedNonNull covers that second case before the call below.
    sessionState = ManagedNonNull(SceneRegistry::ComponentOf<SessionState>(registry->GetSessionStateObject()));
    const int32_t world = SaveManager::WorldOfScene(ZelkoEngine::Application::get_activeSceneName());
    sessionState->OnWorld(progress->GetWorld(world));
}

ZELKO_BEGIN_MANAGED_CLASS(SceneAchievement, GAME_ASSEMBLY, "", "SceneAchievement", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(sessionState, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
