#include "Game/Gameplay/ContactZones.h"
#include <cmath>
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Modules/Audio/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;

namespace
{
bool IsBall(Component* other) { return HasTag(other, GameNames::BallTag); }

Rigidbody* BodyOf(Component* other) { return RequiredComponentOf<Rigidbody>(other); }

float Length(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vector3 Scaled(Vector3 v, float s) { return Vector3{v.x * s, v.y * s, v.z * s}; }

// The speed limit applied to the whole velocity: scaled down to the limit when above it.
void CapSpeed(Rigidbody* body, float limit)
{
    const Vector3 v = body->get_velocity();
    const float speed = Length(v);
    if (speed > limit)
        body->set_velocity(Scaled(v, limit / speed));
}

void DampVertical(Rigidbody* body)
{
    const Vector3 v = body->get_velocity();
    body->set_velocity(Vector3{v.x, v.y * 0.25f, v.z});
}
}

// ---- VelocityChanger

void VelocityChanger::OnTriggerEnter(Collider* other)
{
    if (!IsBall(other))
        return;
    BallBody* ball = RequiredComponentOf<BallBody>(other);
    if (ball->GetState() == 1)
        ball->SetNormalState();
}

void VelocityChanger::OnTriggerStay(Collider* other)
{
    const float t = Time::get_time();
    if (IsBall(other) && RequiredComponentOf<BallBody>(other)->GetKind() != 1)
    {
        Rigidbody* body = BodyOf(other);
        const Vector3 v = body->get_velocity();
        body->set_velocity(Vector3{v.x, Mathf::PingPong(4.0f, t) - 2.0f, v.z});
    }
    const float c = t > 2.0f ? t : 2.0f;
    if (HasTag(other, GameNames::PropATag))
    {
        Rigidbody* body = BodyOf(other);
        const Vector3 v = body->get_velocity();
        body->set_velocity(Vector3{v.x, (Mathf::PingPong(2.0f, c) - 1.2f) * 0.5f, v.z});
    }
    if (HasTag(other, GameNames::PropBTag))
    {
        Rigidbody* body = BodyOf(other);
        const Vector3 v = body->get_velocity();
        body->set_velocity(Vector3{v.x, (Mathf::PingPong(2.0f, c) - 1.0f) * 1.5f, v.z});
    }
}

// ---- SpeedCapZone

void SpeedCapZone::Ctor()
{
    baseSpeed = 3.0f;
    bonusSpeed = 10.0f;
}

void SpeedCapZone::OnTriggerEnter(Collider* other)
{
    if (IsBall(other))
        RequiredComponentOf<BallBody>(other)->ShowMarker();
    if (ThemeList* list = other->GetComponent<ThemeList>())
        list->Show();
}

void SpeedCapZone::OnTriggerExit(Collider* other)
{
    if (IsBall(other))
        RequiredComponentOf<BallBody>(other)->HideMarker();
    if (HasTag(other, GameNames::PropATag) || HasTag(other, GameNames::PropBTag))
        if (ThemeList* list = other->GetComponent<ThemeList>())
            list->Hide();
}

void SpeedCapZone::OnTriggerStay(Collider* other)
{
    if (!IsBall(other))
        return;
    BallBody* ball = RequiredComponentOf<BallBody>(other);
    Rigidbody* body = BodyOf(other);
    const Vector3 v = body->get_velocity();
    const float h = std::sqrt(v.x * v.x + v.z * v.z);
    const bool boosted = ball->IsBoosted();
    const float limit = baseSpeed + (boosted ? bonusSpeed : bonusLeft);
    if (h > limit)
    {
        const float s = limit / h;
        body->set_velocity(Vector3{v.x * s, v.y, v.z * s});
    }
    if (boosted)
        bonusLeft = bonusSpeed;
    else
        bonusLeft = std::fmax(0.0f, bonusLeft - Time::get_deltaTime());
}

// ---- DampingZone

void DampingZone::Ctor()
{
    baseSpeed = 3.0f;
    bonusSpeed = 10.0f;
}

void DampingZone::OnTriggerEnter(Collider* other)
{
    if (IsBall(other))
        DampVertical(BodyOf(other));
}

void DampingZone::OnTriggerStay(Collider* other)
{
    if (!IsBall(other))
        return;
    const float limit = RequiredComponentOf<BallBody>(other)->IsBoosted() ? baseSpeed + bonusSpeed : baseSpeed;
    CapSpeed(BodyOf(other), limit);
}

void DampingZone::OnTriggerExit(Collider* other)
{
    if (!IsBall(other))
        return;
    TiltRoller* roller = RequiredComponentOf<TiltRoller>(other);
    roller->SetFactor(roller->baseFactor);
}

// ---- DrainZone

void DrainZone::Ctor()
{
    maxSpeed = 1.0f;
    holdTime = 4.0f;
}

void DrainZone::OnTriggerEnter(Collider* other)
{
    if (IsBall(other))
    {
        RequiredComponentOf<BallBody>(other)->SetState1();
        timer = holdTime;
        return;
    }
    if (HasTag(other, GameNames::PropATag) && !Gameplay::HasName(other->get_gameObject(), GameNames::DrainExemptName))
        RequiredComponentOf<Collectible>(other)->Collect(0.0f);
}

void DrainZone::OnTriggerStay(Collider* other)
{
    if (!IsBall(other))
        return;
    if (timer > 0.0f)
    {
        timer -= Time::get_deltaTime();
        Rigidbody* body = BodyOf(other);
        const Vector3 v = body->get_velocity();
        const float speed = Length(v);
        if (speed > maxSpeed)
        {
            const Vector3 capped = Scaled(v, maxSpeed / speed);
            body->set_velocity(Vector3{capped.x, -0.2f, capped.z});
        }
        return;
    }
    RequiredComponentOf<BallBody>(other)->RequestRespawn();
    timer = holdTime;
}

// ---- DirectionalBooster

BoosterStep ComputeBoosterStep(Vector3 d, float maxSpeedAlong, float maxSpeedAgainst, Vector3 v, float mass)
{
    BoosterStep step{};
    const Vector3 a{std::fabs(d.x) * v.x, std::fabs(d.y) * v.y, std::fabs(d.z) * v.z};
    const float m = Length(a);
    const float sumD = d.x + d.y + d.z;
    const float sumA = a.x + a.y + a.z;
    // Each sign is +1, -1 or not a number (a zero sum), which equals nothing.
    const float sd = sumD / std::fabs(sumD);
    const float sa = sumA / std::fabs(sumA);
    const bool along = sd == sa;
    if (along && m < 10.0f)
    {
        step.force = Scaled(d, 10.0f - mass);
        step.push = true;
    }
    else if (!along && m > 0.0f)
    {
        step.force = Scaled(d, m - mass);
        step.push = true;
    }
    float limit = -1.0f;
    if (along && m > maxSpeedAlong)
        limit = maxSpeedAlong;
    else if (!along && m > maxSpeedAgainst)
        limit = maxSpeedAgainst;
    step.velocity = v;
    if (limit >= 0.0f)
    {
        if (a.x != 0.0f)
            step.velocity.x = v.x / std::fabs(a.x) * limit;
        if (a.y != 0.0f)
            step.velocity.y = v.y / std::fabs(a.y) * limit;
        if (a.z != 0.0f)
            step.velocity.z = v.z / std::fabs(a.z) * limit;
        step.changed = true;
    }
    return step;
}

void DirectionalBooster::Ctor()
{
    pushForce = 2000.0f;
    direction = Vector3{0.0f, 0.0f, 1.0f};
    maxSpeedAlong = 12.0f;
    maxSpeedAgainst = 3.0f;
}

void DirectionalBoosterData::Ctor()
{
    pushForce = 2000.0f;
    direction = Vector3{0.0f, 0.0f, 1.0f};
    maxSpeedAlong = 12.0f;
    maxSpeedAgainst = 3.0f;
}

void DirectionalBooster::OnTriggerEnter(Collider* other)
{
    if (!IsBall(other))
        return;
    BallBody* ball = RequiredComponentOf<BallBody>(other);
    ball->ShowMarker();
    if (ball->GetState() == 1)
        ball->SetNormalState();
    Rigidbody* body = BodyOf(other);
    body->AddForce(Scaled(direction, pushForce));
    DampVertical(body);
}

void DirectionalBooster::OnTriggerExit(Collider* other)
{
    if (IsBall(other))
        RequiredComponentOf<BallBody>(other)->HideMarker();
}

void DirectionalBooster::OnTriggerStay(Collider* other)
{
    if (!IsBall(other) && !HasTag(other, GameNames::PropBTag) && !HasTag(other, GameNames::PropATag))
        return;
    Rigidbody* body = BodyOf(other);
    const BoosterStep step = ComputeBoosterStep(direction, maxSpeedAlong, maxSpeedAgainst, body->get_velocity(), body->get_mass());
    if (step.push)
        body->AddForce(step.force);
    if (step.changed)
        body->set_velocity(step.velocity);
}

// ---- TiltBoostZone

void TiltBoostZone::Boost(Component* other)
{
    if (!IsBall(other))
        return;
    TiltRoller* roller = RequiredComponentOf<TiltRoller>(other);
    roller->SetFactor(roller->baseFactor * float(multiplier));
}

void TiltBoostZone::OnTriggerEnter(Collider* other)
{
    Boost(other);
}

void TiltBoostZone::OnTriggerStay(Collider* other)
{
    Boost(other);
}

void TiltBoostZone::OnTriggerExit(Collider* other)
{
    if (!IsBall(other))
        return;
    TiltRoller* roller = RequiredComponentOf<TiltRoller>(other);
    roller->SetFactor(roller->baseFactor);
}

// ---- ForceField

void ForceField::Ctor()
{
    force = 100.0f;
    active = true;
    rearmDelay = 2.0f;
}

namespace
{
Vector3 TowardCentre(Component* field, Component* other)
{
    const Vector3 own = field->get_transform()->get_position();
    const Vector3 at = other->get_transform()->get_position();
    const Vector3 d{own.x - at.x, 0.0f, own.z - at.z};
    const float length = Length(d);
    return length > 1e-5f ? Scaled(d, 1.0f / length) : Vector3{0.0f, 0.0f, 0.0f};
}
}

void ForceField::OnTriggerEnter(Collider* other)
{
    if (IsBall(other))
        BodyOf(other)->AddForce(Scaled(TowardCentre(this, other), force));
}

void ForceField::OnTriggerStay(Collider* other)
{
    if (IsBall(other) || Gameplay::HasName(other->get_gameObject(), GameNames::FieldPulledName) || HasTag(other, GameNames::PropCTag))
        BodyOf(other)->AddForce(Scaled(TowardCentre(this, other), force / 2.0f));
}

void ForceField::Update()
{
    if (active)
        return;
    if (countdown > 0.0f)
        countdown -= Time::get_deltaTime();
    else
    {
        active = true;
        countdown = rearmDelay;
    }
}

void ForceField::PauseFor(float seconds)
{
    rearmDelay = seconds;
    active = false;
}

// ---- Bumper

void Bumper::OnTriggerEnter(Collider* other)
{
    if (IsBall(other))
    {
        if (Object::op_Implicit(hitClip))
            RequiredComponentOf<AudioSource>(this)->PlayOneShot(hitClip);
        BodyOf(other)->AddForce(Scaled(get_transform()->get_forward(), force));
        return;
    }
    if (HasTag(other, GameNames::ActorTag))
        RequiredComponentOf<ActorController>(other)->OnBallState3();
}

void Bumper::OnTriggerStay(Collider* other)
{
    if (!IsBall(other))
        return;
    if (Object::op_Implicit(hitClip))
        RequiredComponentOf<AudioSource>(this)->PlayOneShot(hitClip);
    BodyOf(other)->AddForce(Scaled(get_transform()->get_forward(), force / 5.0f));
}

#define ZELKO_ZONE_TRIGGERS()                                   \
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)         \
    ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)          \
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
#define ZELKO_ZONE_CTOR() ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)

ZELKO_BEGIN_MANAGED_CLASS(VelocityChanger, GAME_ASSEMBLY, "", "VelocityChanger", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SpeedCapZone, GAME_ASSEMBLY, "", "SpeedCapZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(baseSpeed, kManagedFieldPublic)
    ZELKO_FIELD(bonusLeft, kManagedFieldPublic)
    ZELKO_FIELD(bonusSpeed, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DampingZone, GAME_ASSEMBLY, "", "DampingZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(baseSpeed, kManagedFieldPublic)
    ZELKO_FIELD(bonusSpeed, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DrainZone, GAME_ASSEMBLY, "", "DrainZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(maxSpeed, kManagedFieldPublic)
    ZELKO_FIELD(holdTime, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DirectionalBooster, GAME_ASSEMBLY, "", "DirectionalBooster", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(pushForce, kManagedFieldPublic)
    ZELKO_FIELD(direction, kManagedFieldPublic)
    ZELKO_FIELD(maxSpeedAlong, kManagedFieldPublic)
    ZELKO_FIELD(maxSpeedAgainst, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DirectionalBoosterData, GAME_ASSEMBLY, "", "DirectionalBoosterData", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(pushForce, kManagedFieldPublic)
    ZELKO_FIELD(direction, kManagedFieldPublic)
    ZELKO_FIELD(maxSpeedAlong, kManagedFieldPublic)
    ZELKO_FIELD(maxSpeedAgainst, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TiltBoostZone, GAME_ASSEMBLY, "", "TiltBoostZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(multiplier, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ForceField, GAME_ASSEMBLY, "", "ForceField", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(force, kManagedFieldPublic)
    ZELKO_FIELD(active, kManagedFieldPublic)
    ZELKO_FIELD(rearmDelay, kManagedFieldPublic)
    ZELKO_FIELD(countdown, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)
    ZELKO_METHOD(PauseFor, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Bumper, GAME_ASSEMBLY, "", "Bumper", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(hitClip, kManagedFieldPublic)
    ZELKO_FIELD(force, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
