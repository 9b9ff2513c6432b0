/*
 * Gives pickups the two services they report to, the effect spawner and the goal counter. Awake
 * looks both up through the registry, Start hands them out starting from this object's transform,
 * and Adopt does the same for one object spawned later. Both later steps copy the stored pointers,
 * so Awake has to run first.
 */
#include "Game/Gameplay/TagScanner.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/ChildCounter.h"
#include "Game/Gameplay/ChildCounterA.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/EffectSpawner.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/GoalCounter.h"
#include "Game/Gameplay/CollectibleGroup.h"
#include "Game/Gameplay/ObjectToggler.h"
#include "Game/Gameplay/SceneDecorations.h"
#include "Game/Menus/LeaveLevelCoroutine.h"
#include "Game/Menus/LevelLostScreen.h"
#include "Game/Menus/LevelResultScreen.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/PointsDisplay.h"
#include "Game/Menus/ProfileDisplay.h"
#include "Game/Menus/BonusHudScreen.h"
#include "Game/Menus/CollectCounterScreen.h"
#include "Game/Menus/ItemConfirmScreen.h"
#include "Game/Menus/NoticePanelScreen.h"
#include "Game/Menus/NoticeWidgets.h"
#include "Game/Menus/TextCounter.h"
#include "Game/Menus/TimedNoticeScreen.h"
#include "Game/Menus/TipLinkCoroutine.h"
#include "Game/Menus/TipNoticeDelay.h"
#include "Game/Menus/TipNoticeScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void TagScanner::Awake()
{
    // The registry comes first because both lookups below go through it, without a null test.
    registry = Gameplay::RequiredRegistry();
    effects = ComponentOf<EffectSpawner>(registry->GetEffectsObject());
    points = ComponentOf<GoalCounter>(registry->GetGoalCounterObject());
}

// For a pickup that did not exist when Start handed out the services. Called before Awake, it
// would write pointers that have not been looked up yet.
void TagScanner::Adopt(GameObject* spawned)
{
    // The component is asked for as required because the two writes below use it unchecked.
    Collectible* pickup = RequiredComponentOf<Collectible>(spawned);
    pickup->effects = effects;
    pickup->points = points;
}

void TagScanner::Start()
{
    // Done in Start and not in Awake, so the lookups are complete by the time the pointers are
    // passed on.
    HandOutPickupServices(get_transform(), effects, points);
}

ZELKO_BEGIN_MANAGED_CLASS(TagScanner, GAME_ASSEMBLY, "", "TagScanner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(effects, kManagedFieldPrivate)
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_FIELD(count, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Awake, kManagedMethodPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(GetCount, kManagedMethodPublic)
    ZELKO_METHOD(Increment, kManagedMethodPublic)
    ZELKO_METHOD(Adopt, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
