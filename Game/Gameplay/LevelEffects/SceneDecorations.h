#pragma once
// SceneDecorations drops one of two prefabs with the level's chances. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneDecorations : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* dropPrefabA;
    ZelkoEngine::GameObject* dropPrefabB;
    float chanceA;
    float chanceALastLevel;
    float chanceAOutside;
    float chanceB;
    float chanceBLastLevel;
    float chanceBOutside;
    float currentChanceA;
    float currentChanceB;

    void Ctor();
    ZelkoEngine::GameObject* TryDrop(float x, float y, float z);
    ZelkoEngine::GameObject* SpawnA(float x, float y, float z);
    ZelkoEngine::GameObject* SpawnB(float x, float y, float z);
    float GetChanceA();
    float GetChanceB();

private:
    // The two chances of the active scene's kind, without the world-1 rules.
    void PickChances(float& a, float& b);
    ZelkoEngine::GameObject* Drop(ZelkoEngine::GameObject* prefab, const char* name, float x, float y, float z);

public:
    ZELKO_MANAGED_CLASS();
};
