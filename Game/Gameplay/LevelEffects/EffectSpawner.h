/*
 * The public spawn methods only choose a prefab and pass the position on. The four free effects go
 * through Place, while the two limited ones go through PlaceLimited and so draw on the same
 * limitReady flag and limitCooldown.
 */
#pragma once
// The small level behaviours that props, pickups and goals call: EffectSpawner places short-lived
// effects (four free kinds and two that share one cooldown). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct EffectSpawner : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* effectPrefab1;
    ZelkoEngine::GameObject* effectPrefab2;
    ZelkoEngine::GameObject* effectPrefab3;
    ZelkoEngine::GameObject* effectPrefab4;
    ZelkoEngine::GameObject* limitedPrefab1;
    ZelkoEngine::GameObject* limitedPrefab2;
    float effectLifetime;
    float limitCooldown;
    // One flag serves both limited prefabs, so a change made for one of them also decides whether
    // the other may appear.
    bool limitReady;

    void Ctor();
    void SpawnEffect1(float x, float y, float z) { Place(effectPrefab1, x, y, z); }
    void SpawnEffect2(float x, float y, float z) { Place(effectPrefab2, x, y, z); }
    void SpawnEffect3(float x, float y, float z) { Place(effectPrefab3, x, y, z); }
    void SpawnEffect4(float x, float y, float z) { Place(effectPrefab4, x, y, z); }
    // Limited effects must be requested through PlaceLimited; calling Place with a limited prefab
    // would go round the shared cooldown.
    void SpawnLimited1(float x, float y, float z) { PlaceLimited(limitedPrefab1, x, y, z); }
    void SpawnLimited2(float x, float y, float z) { PlaceLimited(limitedPrefab2, x, y, z); }
    System::Collections::IEnumerator* CooldownRoutine();

private:
    void Place(ZelkoEngine::GameObject* prefab, float x, float y, float z);
    void PlaceLimited(ZelkoEngine::GameObject* prefab, float x, float y, float z);

public:
    ZELKO_MANAGED_CLASS();
};
