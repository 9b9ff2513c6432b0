#pragma once
// A launcher the RandomActivator may pick: shows one saved profile entry as a prop at its anchor,
// plays a short show and launches a prop. Main thread.
#include "Game/Gameplay/Balls/RailStopMover.h"
#include "Game/Gameplay/Balls/RandomActivator.h"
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
