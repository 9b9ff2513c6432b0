#pragma once
// An actor's hitting trigger: launches a ball that enters while the actor is idle toward its side's
// target (or along its facing) with the summed hit terms, reports the ball's state to the actor and
// keeps a 0.4 s cooldown. Main thread, in trigger messages and coroutines.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Actors/HitChanceSettings.h"
#include "Game/Gameplay/Actors/HitForceInput.h"

namespace ZelkoEngine
{
    struct AudioClip;
    struct Collider;
}
struct ActorController;
struct BallBody;
struct EffectSpawner;
struct SceneRegistry;
struct SoundEffects;

struct ActorHitResolver : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::AudioClip* hitClip;
    ActorController* actor;
    float swingTerm;
    float levelTerm;
    float sideTerm;
    float kindTerm;
    float modeTerm;
    float sideFactor;
    float swingFactor;
    float lastLevelFactor;
    float levelFactor;
    float bonusFactorSide0;
    float bonusFactorSide1;
    float kindBonus;
    float modeUnit;
    float force;
    ZelkoEngine::Transform* target;
    float bonusChance;
    HitChanceSettings* chanceSettings;
    float bonusChanceSide0;
    float bonusChanceSide1;
    SceneRegistry* registry;
    SoundEffects* sounds;
    EffectSpawner* effects;
    ManagedArrayOf<ZelkoEngine::GameObject*>* targets;
    bool ready;
    float cooldown;

    void Ctor();
    void Start();
    void Update() {}
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    // Sets the five terms and answers the launch force.
    float ComputeForce(const HitForceInput& input);
    // Facing when aim - 90 <= base <= aim + 90, the y angles in [0, 360) compared as they are.
    static bool IsFacing(float baseAngle, float aimAngle);
    System::Collections::IEnumerator* Cooldown();
    System::Collections::IEnumerator* IgnoreActorCollision(ZelkoEngine::GameObject* ball);

private:
    void Launch(ZelkoEngine::GameObject* ball, BallBody* body);
    void ExchangeState(BallBody* body);

public:
    ZELKO_MANAGED_CLASS();
};
