#pragma once
// And the level props designers place: KillZone removes pickups and debris, CollectibleSpawner
// drops weighted random pickups between two guards, ChildRevealer shows its children on demand,
// BallResetZone puts a ball back at the centre, CollisionIgnorer and ImpactSound, the empty
// MarkerBehaviour, and ProfileBadge, the player's figure and profile lines. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct AudioClip;
    struct Collision;
}

// Plays its clip once when a ball hits it, unless muted.
struct ImpactSound : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::AudioClip* clip;
    bool muted;

    void OnCollisionEnter(ZelkoEngine::Collision* collision);
    ZELKO_MANAGED_CLASS();
};
