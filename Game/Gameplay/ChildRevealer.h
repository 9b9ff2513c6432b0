#pragma once
// And the level props designers place: KillZone removes pickups and debris, CollectibleSpawner
// drops weighted random pickups between two guards, ChildRevealer shows its children on demand,
// BallResetZone puts a ball back at the centre, CollisionIgnorer and ImpactSound, the empty
// MarkerBehaviour, and ProfileBadge, the player's figure and profile lines. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Tween/TweenCurves.h"

struct ChildRevealer : ZelkoEngine::MonoBehaviour
{
    float targetY;
    float time;
    int32_t easing;

    void Ctor() { easing = int32_t(TweenEasing::Linear); }
    void Start();
    // Shows the children and moves this object to targetY in time seconds.
    void Reveal();
    ZELKO_MANAGED_CLASS();
};
