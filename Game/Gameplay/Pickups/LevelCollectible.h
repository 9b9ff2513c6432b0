#pragma once
// A numbered item of the stage whose found state is saved: a ball that takes it plays the coin and
// marks it on the stage's item counter; once found it is counted again and removed at start.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ChildCounterA;
struct Collectible;
struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collider;
}

struct LevelCollectible : ZelkoEngine::MonoBehaviour
{
    Collectible* linkedCollectible;
    SceneRegistry* registry;
    ChildCounterA* tracker;
    SoundEffects* sounds;
    int32_t itemNumber;
    bool initialized;

    void Start();
    void Init();
    void Hide();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void Collect();
    ZELKO_MANAGED_CLASS();
};
