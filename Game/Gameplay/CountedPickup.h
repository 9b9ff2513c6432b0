#pragma once
// The pickups and small props designers place in a level: LevelCollectible (an item of the level
// whose found state is saved: counted again and gone at start once found), CountedPickup (one of
// the counted pickups), FlagPickup and UnlockFlagPickup (one-time discoveries with a hint; the flag
// is saved before the pickup goes, so it never comes back), ActorBooster, TimedLift (lifts and
// turns objects, again `delay` after each lift ends), and the one-liners GizmoMarker, StartPulse,
// AudioOnStart and RegistryProbe. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ChildCounter;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collider;
}

struct CountedPickup : ZelkoEngine::MonoBehaviour
{
    SceneRegistry* registry;
    ChildCounter* counter;
    SoundEffects* sounds;
    bool initialized;

    void Start();
    void Init();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
