#pragma once
// Spawns a reward at each of its two points at start, unless its named flag says the reward was
// claimed, and only while the pair's unlock holds. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ProgressFacade;
struct SceneRegistry;

struct RewardSpawner : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kFlagA = 6;
    static constexpr int32_t kFlagB = 8;
    static constexpr int32_t kUnlockA = 14;
    static constexpr int32_t kUnlockB = 15;

    ZelkoEngine::GameObject* prefabA;
    ZelkoEngine::Transform* pointA;
    ZelkoEngine::GameObject* placeholderA;
    ZelkoEngine::GameObject* placeholderB;
    ZelkoEngine::GameObject* prefabB;
    ZelkoEngine::Transform* pointB;
    SceneRegistry* registry;
    ProgressFacade* progress;

    void Start();
    ZELKO_MANAGED_CLASS();
};
