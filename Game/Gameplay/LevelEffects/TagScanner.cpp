/*
 * Finds the effect spawner and the points counter through the scene registry and passes them to
 * pickups. Awake looks them up, Start hands them to the pickups already placed below this object,
 * and Adopt does the same for a single pickup created later.
 */
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Gameplay/Collectibles/Collectible.h"
#include "Game/Gameplay/LevelProps/CollectibleGroup.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void TagScanner::Awake()
{
    // The look-ups belong in Awake because Start, and any later Adopt, hand on the stored pointers
    // as they are.
    registry = Gameplay::RequiredRegistry();
    effects = ComponentOf<EffectSpawner>(registry->GetEffectsObject());
    points = ComponentOf<GoalCounter>(registry->GetGoalCounterObject());
}

void TagScanner::Adopt(GameObject* spawned)
{
    // The object must carry a Collectible; unlike the scan in Start, which skips children without
    // one, this look-up requires it.
    Collectible* pickup = RequiredComponentOf<Collectible>(spawned);
    pickup->effects = effects;
    pickup->points = points;
}

void TagScanner::Start()
{
    // Covers only the children present now; pickups spawned afterwards need Adopt.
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
