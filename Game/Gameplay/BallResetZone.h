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

// Puts a ball that enters at (0, 0.5, 0), keeping its velocity.
struct BallResetZone : ZelkoEngine::MonoBehaviour
{
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
