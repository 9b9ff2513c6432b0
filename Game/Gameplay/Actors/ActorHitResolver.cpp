/*
 * Turns a ball's entry into the actor's trigger into a push and an exchange of special states.
 * Start gathers the actor, the services, the bonus chance and the possible targets. OnTriggerEnter
 * then lets Launch choose a target, work out the force through ComputeForce and push the ball, and
 * ExchangeState passes states both ways. The ready flag, cleared and set again by the Cooldown
 * routine, spaces out the launches. Pushable props take a shorter path with a plain force.
 */
#include "Game/Gameplay/Actors/ActorHitResolver.h"
#include <cmath>
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Actors/ActorsHelpers.h"
#include "Game/Gameplay/Actors/ActorHitResolverSupport.h"
#include "Game/Gameplay/Collectibles/ActorTypeTable.h"
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Actors/HitChanceSettings.h"
#include "Game/Gameplay/Actors/HitForceInput.h"
#include "Game/Gameplay/Movers/SwingBase.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorsHelpers;

namespace
{
// Actor types 3 and 4 make the other hit effect.
void SpawnHitEffect(EffectSpawner* effects, int32_t actorType, Vector3 at)
{
    Required(effects);
    if (actorType == 3 || actorType == 4)
        effects->SpawnLimited2(at.x, at.y, at.z);
    else
        effects->SpawnLimited1(at.x, at.y, at.z);
}

// Gives null for an actor without a parent or a swing, which Launch counts as not swinging.
SwingBase* BaseSwing(ActorController* actor)
{
    Transform* base = actor->get_transform()->get_parent();
    return base != nullptr ? base->GetComponent<SwingBase>() : nullptr;
}
}

// The factors are shares of the actor type's hit force, while kindBonus and modeUnit are fixed
// amounts of force, so the latter weigh more on actors with a weak hit.
void ActorHitResolver::Ctor()
{
    sideFactor = 0.13f;
    swingFactor = 0.4f;
    lastLevelFactor = 0.1f;
    levelFactor = 0.07f;
    bonusFactorSide0 = 0.3f;
    bonusFactorSide1 = 0.1f;
    kindBonus = 640.0f;
    modeUnit = 400.0f;
    bonusChanceSide0 = 0.25f;
    bonusChanceSide1 = 0.2f;
    ready = true;
    cooldown = 0.4f;
}

void ActorHitResolver::Start()
{
    actor = Required(Required(get_transform()->get_parent())->GetComponent<ActorController>());
    registry = Gameplay::RequiredRegistry();
    sounds = Gameplay::RequiredComponentOf<SoundEffects>(registry->GetSoundObject());
    effects = Gameplay::RequiredComponentOf<EffectSpawner>(registry->GetEffectsObject());
    const int32_t side = actor->GetSide();
    if (GameObject* chances = registry->GetHitTargetObject())
        chanceSettings = chances->GetComponent<HitChanceSettings>();
    // The scene's settings object is optional; without a live one, the chances set on this
    // component apply.
    const bool settings = chanceSettings != nullptr && Object::op_Implicit(chanceSettings);
    if (side == 1)
        bonusChance = settings ? chanceSettings->chanceSide1 : bonusChanceSide1;
    else
        bonusChance = settings ? chanceSettings->chanceSide0 : bonusChanceSide0;
    // The list is taken once, so Launch picks only among targets that were found at start.
    targets = side == 1 ? registry->FindTargetsForSide1() : registry->FindTargetsForSide0();
}

// Every share is taken from the base force, so the bonuses add up and do not multiply. With the
// defaults, a base of 1000 on side 0, swinging, with the bonus drawn, ball kind 1 and mode 2 gives
// 1300 + 130 + 400 + 640 + 800 = 3270. Side 1 with nothing else active gets 1070, or 1100 on the
// last level. The result is also left in the force field, which Launch reads.
float ActorHitResolver::ComputeForce(const HitForceInput& in)
{
    const float base = in.hitForce;
    swingTerm = in.swinging ? base * swingFactor : 0.0f;
    float f = base;
    if (in.bonusDrawn)
        f = f + f * (in.side == 0 ? bonusFactorSide0 : bonusFactorSide1);
    levelTerm = in.side == 1 ? base * (in.lastLevel ? lastLevelFactor : levelFactor) : 0.0f;
    sideTerm = in.side == 0 ? base * sideFactor : 0.0f;
    kindTerm = in.ballKind == 1 ? kindBonus : 0.0f;
    switch (in.mode)
    {
        case 1: modeTerm = modeUnit; break;
        case 2: modeTerm = 2.0f * modeUnit; break;
        // With the default unit, mode 3 takes off 340 and mode 4 takes off 600.
        case 3: modeTerm = modeUnit * -0.85f; break;
        case 4: modeTerm = modeUnit * -1.5f; break;
        default: modeTerm = 0.0f; break;
    }
    force = f + levelTerm + sideTerm + swingTerm + kindTerm + modeTerm;
    return force;
}

// Compares the plain angles with both ends included: an aim of 180 accepts 90 to 270, so a base at
// 100 counts as facing and one at 280 does not.
bool ActorHitResolver::IsFacing(float baseAngle, float aimAngle)
{
    return aimAngle - 90.0f <= baseAngle && baseAngle <= aimAngle + 90.0f;
}

void ActorHitResolver::OnTriggerEnter(Collider* other)
{
    if (other == nullptr)
        RaiseManagedNullReference();
    GameObject* b = other->get_gameObject();
    if (Gameplay::HasTag(b, GameNames::BallTag) && ready)
    {
        BallBody* body = Required(b->GetComponent<BallBody>());
        // Launch comes before the exchange because the exchange may take the actor out of idle; a
        // ball that stuns the actor is thus still hit first. A busy actor does not launch but
        // still exchanges states.
        if (Required(actor)->GetState() == ActorController::kIdle)
            Launch(b, body);
        ExchangeState(body);
        return;
    }
    if (Gameplay::HasTag(b, GameNames::PushableTag) && Required(actor)->GetState() == ActorController::kIdle && actor->CanPushProps())
    {
        // Props get the type's bare hit force, without bonuses or cooldown, and only while the
        // actor is alert.
        force = ActorTypeTable::GetHitForce(actor->GetActorType());
        Required(b->GetComponent<Rigidbody>())->AddForce(Vector3::op_Multiply(get_transform()->get_forward(), force), ForceMode::Force);
    }
}

void ActorHitResolver::Launch(GameObject* ball, BallBody* body)
{
    if (actor->aimsAtTarget)
    {
        // The actor's own target may be a transform, a game object or another component; each is
        // reduced to its transform.
        if (Object::op_Implicit(actor->target))
        {
            Object* aim = actor->target;
            if (auto* transform = static_cast<Transform*>(TypedLookup::ConvertOrNull(aim, &Transform::s_ManagedClass)))
                target = transform;
            else if (auto* object = static_cast<GameObject*>(TypedLookup::ConvertOrNull(aim, &GameObject::s_ManagedClass)))
                target = object->get_transform();
            else if (auto* component = static_cast<Component*>(TypedLookup::ConvertOrNull(aim, &Component::s_ManagedClass)))
                target = component->get_transform();
        }
        else if (!SaveManager::IsNotLevelScene(Application::get_activeSceneName()) && targets != nullptr && targets->length > 0)
        {
            // The integer range leaves out its upper bound, so the pick is always a valid index.
            const int32_t pick = targets->length == 1 ? 0 : Random::Range(0, targets->length);
            target = Required(Item(targets, pick))->get_transform();
        }
    }
    const int32_t actorType = actor->GetActorType();
    const float hitForce = ActorTypeTable::GetHitForce(actorType);
    const Vector3 here = get_transform()->get_position();
    SwingBase* swing = BaseSwing(actor);
    const bool swinging = swing != nullptr && swing->IsSwinging();
    if (swinging)
        SpawnHitEffect(effects, actorType, here);
    HitForceInput input{};
    input.hitForce = hitForce;
    input.side = actor->GetSide();
    input.bonusDrawn = Random::get_value() < bonusChance;
    // The level number is looked up only for side 1, the one side whose force depends on it.
    input.lastLevel = input.side == 1 && registry->GetLevelNumber() == SaveManager::LevelsPerWorld;
    input.swinging = swinging;
    input.ballKind = body->kind;
    input.mode = actor->GetMode();
    ComputeForce(input);

    const float h = actor->GetBaseRotation().get_eulerDegrees().y;
    const float a = actor->GetAimRotation().get_eulerDegrees().y;
    const bool facing = IsFacing(h, a);
    // A base turned away from its aim would have the actor's body in the ball's way, so collisions
    // between the two are paused.
    if (!facing)
        StartCoroutine(IgnoreActorCollision(ball));
    Vector3 direction;
    if (Object::op_Implicit(target))
    {
        const Vector3 goal = target->get_position();
        const Vector3 from = ball->get_transform()->get_position();
        // The height is dropped to keep the push level. The spread is added before normalising, so
        // it matters less at a distance: an offset of 1 across the line turns the shot by about 27
        // degrees at 2 units but about 6 at 10.
        direction = Vector3{goal.x - from.x, 0.0f, goal.z - from.z};
        const float spread = ActorTypeTable::GetAimSpread(actor->GetAimType());
        direction.x += Random::Range(-spread, spread);
        direction.z += Random::Range(-spread, spread);
        direction = Vector3::Normalize(direction);
    }
    else
    {
        const Vector3 forward = get_transform()->get_forward();
        // Without a target the ball follows the trigger's forward direction, reversed when the
        // base is turned away.
        direction = facing ? Vector3{forward.x, 0.0f, forward.z} : Vector3{-forward.x, 0.0f, -forward.z};
    }
    Required(ball->GetComponent<Rigidbody>())->AddForce(Vector3::op_Multiply(direction, force), ForceMode::Force);
    StartCoroutine(Cooldown());
    SpawnHitEffect(effects, actorType, here);
    ball->SendMessage(Text(GameNames::BallHitMessage), nullptr, SendMessageOptions::RequireReceiver);
    if (Required(sounds)->IsSoundOn())
        Required(GetComponent<AudioSource>())->PlayOneShot(hitClip, 1.0f);
}

// Taking comes before giving, so the actor receives the state the ball arrived with and not one it
// is about to hand over. At most one message is sent, state 3 using messages[2] for example, and
// states 4 and 5 are used up.
void ActorHitResolver::ExchangeState(BallBody* body)
{
    GameObject* actorObject = actor->get_gameObject();
    const char* const messages[] = {GameNames::BallState1Message, GameNames::BallState2Message, GameNames::BallState3Message,
                                    GameNames::BallState4Message, GameNames::BallState5Message};
    for (int32_t state = 1; state <= 5; ++state)
        if (body->GetState() == state)
        {
            actorObject->SendMessage(Text(messages[state - 1]), nullptr, SendMessageOptions::RequireReceiver);
            if (state >= 4)
                body->SetNormalState();
            break;
        }
    if (actor->givesState2)
        body->SetState2();
    if (actor->givesState3)
        body->SetState3();
    if (actor->givesState1)
        body->SetState1();
}

// The first step clears ready and waits; the resumed step sets it again. If ready is already false
// the routine ends at once, so a second start cannot cut short a wait in progress.
System::Collections::IEnumerator* ActorHitResolver::Cooldown()
{
    return GameRoutine::Make(this, [](GameRoutine& r) {
        ActorHitResolver* self = r.Owner<ActorHitResolver>();
        if (r.m_State == 0)
        {
            if (!self->ready)
                return false;
            self->ready = false;
            return r.Wait(self->cooldown);
        }
        self->ready = true;
        return false;
    });
}

System::Collections::IEnumerator* ActorHitResolver::IgnoreActorCollision(GameObject* ball)
{
    // The pause is applied to the parent, which is the actor, and not to this trigger.
    return MakeCollisionPause(this, Required(get_transform()->get_parent()), ball);
}

// The public fields are the tuning values and the hit sound; the private ones are filled by Start
// or during a hit.
ZELKO_BEGIN_MANAGED_CLASS(ActorHitResolver, GAME_ASSEMBLY, "", "ActorHitResolver", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(hitClip, kManagedFieldPublic)
    ZELKO_FIELD(actor, kManagedFieldPrivate)
    ZELKO_FIELD(swingTerm, kManagedFieldPrivate)
    ZELKO_FIELD(levelTerm, kManagedFieldPrivate)
    ZELKO_FIELD(sideTerm, kManagedFieldPrivate)
    ZELKO_FIELD(kindTerm, kManagedFieldPrivate)
    ZELKO_FIELD(modeTerm, kManagedFieldPrivate)
    ZELKO_FIELD(sideFactor, kManagedFieldPublic)
    ZELKO_FIELD(swingFactor, kManagedFieldPublic)
    ZELKO_FIELD(lastLevelFactor, kManagedFieldPublic)
    ZELKO_FIELD(levelFactor, kManagedFieldPublic)
    ZELKO_FIELD(bonusFactorSide0, kManagedFieldPublic)
    ZELKO_FIELD(bonusFactorSide1, kManagedFieldPublic)
    ZELKO_FIELD(kindBonus, kManagedFieldPublic)
    ZELKO_FIELD(modeUnit, kManagedFieldPublic)
    ZELKO_FIELD(force, kManagedFieldPrivate)
    ZELKO_FIELD(target, kManagedFieldPrivate)
    ZELKO_FIELD(bonusChance, kManagedFieldPrivate)
    ZELKO_FIELD(chanceSettings, kManagedFieldPrivate)
    ZELKO_FIELD(bonusChanceSide0, kManagedFieldPublic)
    ZELKO_FIELD(bonusChanceSide1, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(effects, kManagedFieldPrivate)
    ZELKO_FIELD(targets, kManagedFieldPrivate)
    ZELKO_FIELD(ready, kManagedFieldPrivate)
    ZELKO_FIELD(cooldown, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(Cooldown, kManagedMethodPrivate)
    ZELKO_METHOD(IgnoreActorCollision, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
