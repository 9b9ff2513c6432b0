#pragma once
// The hitting trigger of an actor: a ball that enters while the actor is idle is launched with a
// force made of the actor type's hit force, a random bonus and the level's, side's, swing's, kind's
// and mode's terms, toward a target of the actor's side with a random spread or along the actor's
// facing; the ball's state is then reported to the actor, which may give the ball a new one. A 0.4
// s cooldown keeps one swing from launching twice; a reversed hit pauses the ball's collisions with
// the actor for 1.5 s. Alert actors push the level's pushable objects. Also the level's bonus
// chances and the swing trigger that turns the actor's base when a ball comes near. Main thread, in
// engine messages and coroutines.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/HitChanceSettings.h"
#include "Game/Gameplay/HitForceInput.h"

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
