/*
 * Implements pickups that a ball collects by hitting them, along with small level behaviours:
 * props that sound or shrink on contact, a spinner, a device that cycles on and off, and lookup
 * tables. Collision handlers first pass through BallOf, which filters out anything but a ball. A
 * pickup then checks the strength of the hit and hands over to Collect, which updates the services
 * found in Start. The cycler drives its spinners through StartSpin and StopSpin, which ignore
 * repeated calls.
 */
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelEffects.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Modules/Audio/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

namespace
{
// A world height, not a distance fallen: an object at exactly -50 already counts as fallen.
constexpr float kFallenHeight = -50.0f;

// A ball by its name, and its body; null for anything else.
BallBody* BallOf(Collision* collision)
{
    GameObject* other = collision->get_gameObject();
    if (!Gameplay::HasName(other, GameNames::BallName))
        return nullptr;
    return other->GetComponent<BallBody>();
}

// Called every frame by the pickups and the sound props. A pickup removed this way gives no
// points, effect or sound, because Collect is not involved.
void DestroyWhenFallen(Component* self)
{
    if (self->get_transform()->get_position().y <= kFallenHeight)
        Object::Destroy(self->get_gameObject(), 0.0f);
}
}

// ---- Collectible

void Collectible::Ctor()
{
    // With these defaults a hit of 9 is ignored unless the ball is in state 1, a hit of 10 to 15
    // collects with SpawnEffect2, and anything above 15 collects with SpawnEffect1.
    impactThreshold = 10;
    bigEffectThreshold = 15;
}

void Collectible::Start()
{
    registry = Gameplay::RequiredRegistry();
    scanner = RequiredComponentOf<TagScanner>(registry->GetTagScannerObject());
    sounds = RequiredComponentOf<SoundEffects>(registry->GetSoundObject());
    effects = RequiredComponentOf<EffectSpawner>(registry->GetEffectsObject());
    points = RequiredComponentOf<GoalCounter>(registry->GetGoalCounterObject());
    breaker = RequiredComponentOf<PieceBreaker>(registry->GetBreakerObject());
    GameObject* decorationsObject = registry->GetDecorationsObject();
    // Decorations are optional, unlike the services above: a level without them leaves the field
    // null, and the collision handler tests for that.
    decorations = Object::op_Implicit(decorationsObject) ? decorationsObject->GetComponent<SceneDecorations>() : nullptr;
    // The linked object is told only if it is active at this moment. DontRequireReceiver keeps the
    // message from being an error when nothing on the object handles it.
    if (Object::op_Implicit(linked) && linked->get_activeInHierarchy())
        linked->SendMessage(Text(GameNames::LinkedPickupMessage), nullptr, SendMessageOptions::DontRequireReceiver);
}

void Collectible::Update()
{
    DestroyWhenFallen(this);
}

void Collectible::OnCollisionEnter(Collision* collision)
{
    BallBody* ball = BallOf(collision);
    if (ball == nullptr)
        return;
    const float impact = ImpactStrength(collision);
    // A ball in state 1 collects at any strength. Other balls need at least impactThreshold, and a
    // hit of exactly that value is enough.
    if (impact < float(impactThreshold) && ball->GetState() != 1)
        return;
    const Vector3 at = get_transform()->get_position();
    if (spawnsExplosive)
    {
        if (breaker == nullptr)
            RaiseManagedNullReference();
        breaker->SpawnAt(at.x, at.y, at.z);
    }
    // Tests both for a null pointer and for an object destroyed since Start, as the reference is
    // kept for the pickup's whole life.
    if (decorations != nullptr && Object::op_Implicit(decorations))
        decorations->TryDrop(at.x, at.y, at.z);
    Collect(impact);
}

// Carries out the pickup without checking impactThreshold, so a direct caller collects at any
// strength. The impact only selects the effect here.
void Collectible::Collect(float impact)
{
    const Vector3 at = get_transform()->get_position();
    // A linked object with this tag appears where the pickup was. It is switched on before being
    // moved, and one with another tag is left alone.
    if (Object::op_Implicit(linked) && Gameplay::HasTag(linked, GameNames::PropGTag))
    {
        linked->SetActive(true);
        linked->get_transform()->set_position(at);
    }
    // All four services are checked before the count goes up, so a missing one cannot leave a
    // pickup counted but still in place.
    if (scanner == nullptr || effects == nullptr || points == nullptr || sounds == nullptr)
        RaiseManagedNullReference();
    scanner->Increment();
    // The remaining steps use the position saved at the top, not the transform of the object being
    // destroyed.
    Object::Destroy(get_gameObject(), 0.0f);
    if (impact > float(bigEffectThreshold))
        effects->SpawnEffect1(at.x, at.y, at.z);
    else
        effects->SpawnEffect2(at.x, at.y, at.z);
    points->AddItemPoints();
    sounds->PlayCollect();
}

// ---- ImpactSoundProp and ShrinkOnContact

void ImpactSoundProp::Update()
{
    DestroyWhenFallen(this);
}

void ImpactSoundProp::OnCollisionEnter(Collision* collision)
{
    if (BallOf(collision) == nullptr)
        return;
    RequiredComponentOf<AudioSource>(this)->PlayOneShot(hitClip);
}

// Turns off physics contact between this object and each listed one, so they pass through each
// other. A null list is accepted and empty entries are skipped.
void ShrinkOnContact::Start()
{
    Collider* own = GetComponent<Collider>();
    for (int32_t i = 0; ignoreList != nullptr && i < ignoreList->length; ++i)
    {
        GameObject* other = Item(ignoreList, i);
        if (!Object::op_Implicit(other))
            continue;
        Physics::IgnoreCollision(own, other->GetComponent<Collider>(), true);
    }
}

void ShrinkOnContact::OnCollisionEnter(Collision* collision)
{
    // Only a ball in state 1 starts the shrinking; other balls simply bounce against the object.
    BallBody* ball = BallOf(collision);
    if (ball != nullptr && ball->GetState() == 1)
        ShrinkAway();
}

void ShrinkOnContact::ShrinkAway()
{
    // Shrinks to a tenth of unit scale over one second. The scaling does not remove the object;
    // the tween is given a message name to send when it completes.
    Tween::ScaleTo(get_gameObject(), Tween::Hash({{TweenKeys::Scale, Vector3{0.1f, 0.1f, 0.1f}},
                                                   {TweenKeys::Time, 1.0f},
                                                   {TweenKeys::Loop, 0},
                                                   {TweenKeys::Easing, 21},
                                                   {TweenKeys::OnComplete, GameNames::ShrinkDoneMessage}}));
}

void ShrinkOnContact::DestroySelf()
{
    Object::Destroy(get_gameObject(), 0.0f);
}

// ---- TweenSpinner and OnOffCycler

void TweenSpinner::StartSpin()
{
    // Makes repeated calls harmless. OnOffCycler depends on this, as it calls StartSpin on every
    // frame of the last half second before switching on, and a second tween must not be stacked on
    // the first.
    if (spinning)
        return;
    Tween::RotateBy(get_gameObject(), Tween::Hash({{TweenKeys::Amount, amount}, {TweenKeys::Time, 1.0f}, {TweenKeys::Loop, 1}, {TweenKeys::Easing, 21}}));
    spinning = true;
}

void TweenSpinner::StopSpin()
{
    if (!spinning)
        return;
    // Stop is given the object, not one particular tween, so the spin is not singled out from
    // other tweens on it.
    Tween::Stop(get_gameObject());
    spinning = false;
}

void OnOffCycler::Ctor()
{
    onTime = 3.0f;
    offTime = 2.0f;
}

void OnOffCycler::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = RequiredComponentOf<SoundEffects>(registry->GetSoundObject());
    RequiredComponentOf<AudioSource>(this)->set_clip(sounds->GetActorLoopClip());
    // The cycle begins in the off phase, so the device first comes on after offTime seconds.
    SwitchOff();
}

void OnOffCycler::SwitchOff()
{
    // An offTime of zero or less means always on. Nothing is changed here, so once the device is
    // on, Update calls this every frame without effect.
    if (offTime <= 0.0f)
        return;
    RequiredComponentOf<AudioSource>(this)->Stop();
    if (Object::op_Implicit(device))
        device->SetActive(false);
    isOn = false;
    timer = offTime;
    if (Object::op_Implicit(spinnerB))
        spinnerB->StopSpin();
    if (Object::op_Implicit(spinnerA))
        spinnerA->StopSpin();
    // The list itself may be null and single entries may be empty or destroyed; both cases are
    // passed over.
    for (int32_t i = 0; extras != nullptr && i < extras->length; ++i)
        if (Object::op_Implicit(Item(extras, i)))
            Item(extras, i)->SetActive(false);
}

void OnOffCycler::SwitchOn()
{
    // The sound restarts with each on phase. The clip was assigned in Start, which therefore has
    // to run first.
    RequiredComponentOf<AudioSource>(this)->Play();
    if (Object::op_Implicit(device))
        device->SetActive(true);
    isOn = true;
    timer = onTime;
    if (Object::op_Implicit(spinnerB))
        spinnerB->StartSpin();
    if (Object::op_Implicit(spinnerA))
        spinnerA->StartSpin();
    for (int32_t i = 0; extras != nullptr && i < extras->length; ++i)
        if (Object::op_Implicit(Item(extras, i)))
            Item(extras, i)->SetActive(true);
}

// Runs one timer for both phases. The on phase subtracts and tests in the same frame, while the
// off phase tests before subtracting, so the device comes on one frame after the timer reaches
// zero. With the defaults it is on for about 3 seconds and off for about 2.
void OnOffCycler::Update()
{
    const float dt = Time::get_deltaTime();
    if (isOn)
    {
        if (timer > 0.0f)
            timer -= dt;
        if (timer <= 0.0f)
            SwitchOff();
        return;
    }
    if (timer <= 0.0f)
    {
        SwitchOn();
        return;
    }
    timer -= dt;
    // The spinners start ahead of the device. With an offTime of 2 they begin after about 1.5
    // seconds; with one below 0.5 they begin on the first frame of the off phase.
    if (timer < 0.5f)
    {
        if (Object::op_Implicit(spinnerA))
            spinnerA->StartSpin();
        if (Object::op_Implicit(spinnerB))
            spinnerB->StartSpin();
    }
}

// ---- LevelValueList and ActorTypeTable

namespace
{
[[noreturn]] void RaiseIndex()
{
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

// Hit forces, walking speeds and aim spreads of the seven actor types.
constexpr float kHitForce[7] = {600.0f, 750.0f, 900.0f, 650.0f, 800.0f, 1000.0f, 700.0f};
constexpr float kWalkSpeed[7] = {2.0f, 2.5f, 1.5f, 3.0f, 2.2f, 1.8f, 2.8f};
constexpr float kAimSpread[7] = {0.5f, 0.4f, 0.8f, 0.3f, 0.6f, 0.2f, 0.7f};

// The parameter is a reference to an array of exactly seven, so a table of another length does not
// compile. Types start at 0: type 2 has a hit force of 900, and 7 raises.
float Entry(const float (&table)[7], int32_t type)
{
    if (type < 0 || type >= 7)
        RaiseIndex();
    return table[type];
}
}

int32_t LevelValueList::GetValue(int32_t level)
{
    if (values == nullptr)
        RaiseManagedNullReference();
    // Levels start at 1, unlike the actor types above, so level 1 reads the first value and level
    // 0 raises. The last valid level equals the length of the list.
    if (level < 1 || level > values->length)
        RaiseIndex();
    return Item(values, level - 1);
}

float ActorTypeTable::GetHitForce(int32_t type) { return Entry(kHitForce, type); }
float ActorTypeTable::GetWalkSpeed(int32_t type) { return Entry(kWalkSpeed, type); }
float ActorTypeTable::GetAimSpread(int32_t type) { return Entry(kAimSpread, type); }

// The tables from here on list the fields and methods each class exposes to the managed runtime
// under their names, so a renamed member changes its managed name as well. In this group only
// Collectible and OnOffCycler register a constructor, the two that set default values.
// ActorTypeTable derives from ManagedObject, so it is a plain object and not a component.
ZELKO_BEGIN_MANAGED_CLASS(Collectible, GAME_ASSEMBLY, "", "Collectible", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(spawnsExplosive, kManagedFieldPublic)
    ZELKO_FIELD(impactThreshold, kManagedFieldPublic)
    ZELKO_FIELD(bigEffectThreshold, kManagedFieldPublic)
    ZELKO_FIELD(effects, kManagedFieldPrivate)
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(breaker, kManagedFieldPrivate)
    ZELKO_FIELD(scanner, kManagedFieldPrivate)
    ZELKO_FIELD(decorations, kManagedFieldPrivate)
    ZELKO_FIELD(linked, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
    ZELKO_METHOD(Collect, kManagedMethodPublic)
    ZELKO_METHOD(SetEffectSpawner, kManagedMethodPublic)
    ZELKO_METHOD(SetGoalCounter, kManagedMethodPublic)
    ZELKO_METHOD(SetLinked, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ImpactSoundProp, GAME_ASSEMBLY, "", "ImpactSoundProp", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(hitClip, kManagedFieldPublic)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ShrinkOnContact, GAME_ASSEMBLY, "", "ShrinkOnContact", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(ignoreList, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
    ZELKO_METHOD(ShrinkAway, kManagedMethodPublic)
    ZELKO_METHOD(DestroySelf, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TweenSpinner, GAME_ASSEMBLY, "", "TweenSpinner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(amount, kManagedFieldPublic)
    ZELKO_FIELD(spinning, kManagedFieldPrivate)
    ZELKO_METHOD(StartSpin, kManagedMethodPublic)
    ZELKO_METHOD(StopSpin, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(OnOffCycler, GAME_ASSEMBLY, "", "OnOffCycler", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(onTime, kManagedFieldPublic)
    ZELKO_FIELD(offTime, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(isOn, kManagedFieldPrivate)
    ZELKO_FIELD(device, kManagedFieldPublic)
    ZELKO_FIELD(spinnerA, kManagedFieldPublic)
    ZELKO_FIELD(spinnerB, kManagedFieldPublic)
    ZELKO_FIELD(extras, kManagedFieldPublic)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LevelValueList, GAME_ASSEMBLY, "", "LevelValueList", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(values, kManagedFieldPublic)
    ZELKO_METHOD(GetValue, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(EmptyBehaviour, GAME_ASSEMBLY, "", "EmptyBehaviour", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ActorTypeTable, GAME_ASSEMBLY, "", "ActorTypeTable", ManagedObject)
    ZELKO_METHOD(GetHitForce, kManagedMethodPublic)
    ZELKO_METHOD(GetWalkSpeed, kManagedMethodPublic)
    ZELKO_METHOD(GetAimSpread, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
