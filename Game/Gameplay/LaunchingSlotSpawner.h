#pragma once
// Between two balls the spawner asks RandomActivator whether something special happens: with a
// small chance (scaled by how many saved profile entries the player has) one registered
// LaunchingSlotSpawner at random shows one of the entries as a prop at its anchor, plays a short
// timed show and launches a prop; four seconds later the camera turns to the activator, and the
// next ball waits 9 s longer. Main thread.
#include "Game/Gameplay/RailStopMover.h"
#include "Game/Gameplay/RandomActivator.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ProfileRecord;
struct SceneRegistry;
struct SoundEffects;

struct LaunchingSlotSpawner : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* anchor;
    ManagedArrayOf<ZelkoEngine::GameObject*>* labelPrefabs;
    SceneRegistry* registry;
    RandomActivator* activator;
    SoundEffects* sounds;
    RailStopMover* anchorRail;

    void Start();
    ZelkoEngine::GameObject* Activate();
    ZelkoEngine::GameObject* ShowEntry(ProfileRecord* entry);
    void SpawnEffect();
    void Launch();
    ZELKO_MANAGED_CLASS();
};
