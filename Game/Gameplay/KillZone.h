#pragma once
// And the level props designers place: KillZone removes pickups and debris, CollectibleSpawner
// drops weighted random pickups between two guards, ChildRevealer shows its children on demand,
// BallResetZone puts a ball back at the centre, CollisionIgnorer and ImpactSound, the empty
// MarkerBehaviour, and ProfileBadge, the player's figure and profile lines. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct Collider;
}

// Destroys the pickups and the debris that enter it.
struct KillZone : ZelkoEngine::MonoBehaviour
{
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
