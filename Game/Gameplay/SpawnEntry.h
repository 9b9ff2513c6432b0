#pragma once
// The small props of a level: CollectionReward pays out once every counted pickup is taken.
// CollectibleGroup hands the effect spawner and points counter on to the pickups under it. And the
// level props designers place: KillZone removes pickups and debris, CollectibleSpawner drops
// weighted random pickups between two guards, ChildRevealer shows its children on demand,
// BallResetZone puts a ball back at the centre, CollisionIgnorer and ImpactSound, the empty
// MarkerBehaviour, and ProfileBadge, the player's figure and profile lines. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SpawnEntry : ManagedObject
{
    ZelkoEngine::GameObject* prefab;
    float weight;
    ZELKO_MANAGED_CLASS();
};
