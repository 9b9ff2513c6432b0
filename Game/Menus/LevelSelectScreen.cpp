/*
 * Hands the title menus the Credits value of the progress service's counters record, which Start
 * looks up once and GetUnlockCount reads at each call.
 */
#include "Game/Menus/LevelSelectScreen.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/ScriptSupport.h"

#define GAME_ASSEMBLY "Assembly-CSharp.dll"

using namespace ScriptSupport;

void LevelSelectScreen::Start()
{
    // Each lookup step is checked before its result is used, so a missing registry or progress
    // service fails here and not later in GetUnlockCount.
    counters = Needed(ComponentOf<ProgressFacade>(Needed(FindRegistry())->GetProgressObject()))->GetCounters();
}

int32_t LevelSelectScreen::GetUnlockCount()
{
    // The counter that starts at 5 and receives the world bonuses.
    return Needed(counters)->Credits;
}

ZELKO_BEGIN_MANAGED_CLASS(LevelSelectScreen, GAME_ASSEMBLY, "", "LevelSelectScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(counters, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(GetUnlockCount, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
