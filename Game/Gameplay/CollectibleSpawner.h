#pragma once
// And the level props designers place: KillZone removes pickups and debris, CollectibleSpawner
// drops weighted random pickups between two guards, ChildRevealer shows its children on demand,
// BallResetZone puts a ball back at the centre, CollisionIgnorer and ImpactSound, the empty
// MarkerBehaviour, and ProfileBadge, the player's figure and profile lines. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/SpawnEntry.h"

struct SceneRegistry;
struct TagScanner;

struct CollectibleSpawner : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<SpawnEntry*>* entries;
    float interval;
    float firstDelay;
    ZelkoEngine::GameObject* guardA;
    ZelkoEngine::GameObject* guardB;
    float timer;
    bool started;
    TagScanner* root;
    SceneRegistry* registry;

    void Ctor();
    void Start();
    // The first spawn firstDelay seconds after start (with the guards' start clip), then one
    // every interval.
    void Update();
    ZELKO_MANAGED_CLASS();
};
