#pragma once
// GoalTrigger takes a ball that enters it out of play, scores for its side and runs its lights.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Match/LightList.h"

namespace ZelkoEngine
{
    struct Collider;
    struct Light;
}
struct BallSpawner;
struct LevelHud;
struct SceneRegistry;
struct SoundEffects;
struct ThemeAssets;

struct GoalTrigger : ZelkoEngine::MonoBehaviour
{
    static constexpr float kLightStep = 0.2f;
    static constexpr int32_t kBlinkSteps = 8;
    static constexpr int32_t kChasePasses = 3;

    LightList* lights;
    SoundEffects* sound;
    LevelHud* hud;
    SceneRegistry* registry;
    BallSpawner* spawner;
    ThemeAssets* theme;
    int32_t side; // 1 scores for side A, 0 for side B
    ZelkoEngine::GameObject* matchObject;

    void Start();
    void Update() {}
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void SetLightsColor(ZelkoEngine::Color color);
    System::Collections::IEnumerator* Blink();
    System::Collections::IEnumerator* Chase();
    ZELKO_MANAGED_CLASS();

    void SetLightsEnabled(bool enabled);
    int32_t LightCount();
    ZelkoEngine::Light* LightAt(int32_t index);
};
