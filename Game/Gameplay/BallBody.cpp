/*
 * Runs a ball's timed states, its boost timer and its stuck detector, and rolls it by device tilt.
 * BallBody::Update counts the timers down and drives the HUD, while FixedUpdate samples the
 * position and asks the spawner for a respawn. The two share samplePosition and previousPosition,
 * so distances are measured from the last frame's sample. SetSpawner supplies both the spawner and
 * the HUD; without a spawner, respawn and removal requests do nothing. TiltRoller is independent
 * of BallBody and works only on the rigid body and transform.
 */
#include "Game/Gameplay/BallBody.h"
#include <cmath>
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Modules/Audio/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

#define GAME_ASSEMBLY "Assembly-CSharp.dll"

using namespace ZelkoEngine;

// These are the values before Start. The 1.0 in stateTimeLeft is short-lived, because Start calls
// ResetState, which replaces it with stateDuration.
void BallBody::Ctor()
{
    boostDuration = 2.0f;
    stateDuration = 10.0f;
    stateTimeLeft = 1.0f;
    windowsNeeded = 4;
    windowTimeLeft = 1.0f;
}

void BallBody::Start()
{
    tiltXY = Vector2{0.0f, 0.0f};
    registry = SceneRegistry::Find();
    if (registry == nullptr)
        RaiseManagedNullReference();
    Rigidbody* body = GetComponent<Rigidbody>();
    if (body == nullptr)
        RaiseManagedNullReference();
    body->set_maxAngularVelocity(100.0f);
    // A level without a bounds object is allowed: boundsBox then stays unset and FixedUpdate uses
    // a plain height limit.
    if (GameObject* bounds = registry->GetBallBoundsObject())
        boundsBox = bounds->GetComponent<BallBoundsBox>();
    // This can run before sounds is fetched because the path to the normal state plays nothing.
    ResetState();
    GameObject* soundObject = registry->GetSoundObject();
    if (soundObject == nullptr)
        RaiseManagedNullReference();
    sounds = soundObject->GetComponent<SoundEffects>();
    if (AudioSource* source = GetComponent<AudioSource>())
        source->set_clip(sounds != nullptr ? sounds->GetRollClip() : nullptr);
}

bool BallBody::HasSpawner()
{
    return spawner != nullptr && Object::op_Implicit(spawner);
}

// The HUD has one icon and one meter for all balls, so only the spawner's first ball may write to
// them. Otherwise several balls would overwrite each other's values.
bool BallBody::IsFirstBall()
{
    return HasSpawner() && spawner->GetFirstBall() == get_gameObject();
}

// The HUD is read once here and kept. Passing null detaches the ball from both, after which
// HasSpawner is false.
void BallBody::SetSpawner(BallSpawner* owner)
{
    spawner = owner;
    hud = owner != nullptr ? owner->GetHud() : nullptr;
}

void BallBody::ResetState()
{
    boostTime = 0.0f;
    HideBoost();
    state = 0;
    if (Object::op_Implicit(stateObject))
        stateObject->SetActive(false);
    if (Object::op_Implicit(markerObject))
        markerObject->SetActive(false);
    stateTimeLeft = stateDuration;
    windowTimeLeft = 1.0f;
    SetNormalState();
}

// Also the normal end of a timed state: Update calls it once the time left is used up.
void BallBody::SetNormalState()
{
    state = 0;
    if (Object::op_Implicit(stateObject))
        stateObject->SetActive(false);
    if (IsFirstBall() && hud != nullptr)
        hud->SetIconVisible(false);
}

// Entering the state the ball is already in restarts its full time. The state object is shown for
// state 3 alone, so moving from 3 to another state hides it.
void BallBody::EnterTimedState(int32_t id, int32_t icon)
{
    if (sounds != nullptr)
        sounds->PlayBallState();
    state = id;
    stateTimeLeft = stateDuration;
    if (Object::op_Implicit(stateObject))
        stateObject->SetActive(id == 3);
    if (IsFirstBall() && hud != nullptr)
    {
        hud->SelectIcon(icon);
        hud->SetIconVisible(true);
    }
}

// Only records the request; the next Update applies it. A second call before then replaces the
// first.
void BallBody::SetPendingState(int32_t id, float timeLeft)
{
    pendingStateId = id;
    pendingTimeLeft = timeLeft;
    pendingState = true;
}

void BallBody::Update()
{
    if (pendingState)
    {
        if (pendingStateId == 1)
            SetState1();
        else if (pendingStateId == 2)
            SetState2();
        else if (pendingStateId == 3)
            SetState3();
        // This has to follow the SetState call, which resets the timer to stateDuration. A pending
        // state 2 with 3.5 left thus goes on with 3.5 and not the default 10. Id 0 leaves the
        // timer alone.
        if (pendingStateId != 0)
            stateTimeLeft = pendingTimeLeft;
        pendingState = false;
    }
    const float dt = Time::get_deltaTime();
    if (boosted)
    {
        boostTime += dt;
        if (boostTime > boostDuration)
        {
            HideBoost();
            boostTime = 0.0f;
        }
    }
    if (state != 0)
    {
        if (stateTimeLeft > 0.0f)
            stateTimeLeft -= dt;
        else
            SetNormalState();
        // The frame that uses up the time clamps it to 0, and the next frame returns to normal.
        // With 0.01 left and a frame of 0.016, the timer reads 0 for one frame before the state
        // ends.
        if (stateTimeLeft < 0.0f)
            stateTimeLeft = 0.0f;
        if (IsFirstBall() && hud != nullptr)
        {
            // The icon can be hidden during a timed state, for example when this ball became the
            // first ball only after entering it. State 2 then selects icon 1, as SetState2 does.
            if (!hud->IsIconVisible() && state >= 1 && state <= 3)
            {
                hud->SetIconVisible(true);
                hud->SelectIcon(state - 1);
            }
            hud->SetMeter(stateTimeLeft / stateDuration);
        }
    }
    // Copied once per frame, so all fixed steps within one frame are compared with the same
    // earlier position.
    previousPosition = samplePosition;
}

void BallBody::FixedUpdate()
{
    // The comparisons are strict, so a ball exactly on a face of the box counts as outside. With
    // no box, the limit is a height of -50 or lower.
    const Vector3 at = get_transform()->get_position();
    const bool outside = boundsBox != nullptr && Object::op_Implicit(boundsBox)
                             ? !(boundsBox->minX < at.x && at.x < boundsBox->maxX && boundsBox->minY < at.y && at.y < boundsBox->maxY &&
                                 boundsBox->minZ < at.z && at.z < boundsBox->maxZ)
                             : at.y <= -50.0f;
    if (outside)
        RequestRespawn();
    // While the window is open each step takes one sample and returns. The first step that finds
    // it used up takes no sample and judges the window instead.
    if (windowTimeLeft > 0.0f)
    {
        samplePosition = at;
        const float dx = samplePosition.x - previousPosition.x, dy = samplePosition.y - previousPosition.y,
                    dz = samplePosition.z - previousPosition.z;
        sampleDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (sampleDistance < 0.04f)
        {
            const Vector3 acceleration = Input::get_acceleration();
            tiltXY = Vector2{acceleration.x, acceleration.y};
            // A sample scores 100 only if the ball has barely moved and the device reading in x
            // and y is strong enough. Readings of 0.4 and 0.4 give about 0.57 and count; 0.3 and
            // 0.3 give about 0.42 and do not.
            if (std::sqrt(tiltXY.x * tiltXY.x + tiltXY.y * tiltXY.y) > 0.5f)
                scoreSum += 100.0f;
        }
        sampleCount += 1;
        windowTimeLeft -= Time::get_fixedDeltaTime();
        return;
    }
    // As samples score 100 or 0, the average is the percentage of stuck samples. Of 50 samples, 46
    // stuck give 92 and pass the limit below, while 45 give exactly 90 and do not.
    windowAverage = sampleCount > 0 ? scoreSum / float(sampleCount) : 0.0f;
    scoreSum = 0.0f;
    sampleCount = 0;
    if (windowAverage > 90.0f)
    {
        // The windows must be consecutive: one that fails the limit sets the count back to 0. With
        // the default of 4 windows of one second, a respawn takes about four seconds of being
        // stuck.
        if (++windowsInARow >= windowsNeeded)
        {
            windowsInARow = 0;
            RequestRespawn();
        }
    }
    else
        windowsInARow = 0;
    windowTimeLeft = 1.0f;
}

// Calling this during a boost starts the full boostDuration again.
void BallBody::ShowBoost()
{
    boostTime = 0.0f;
    boosted = true;
}

void BallBody::ShowMarker()
{
    if (Object::op_Implicit(markerObject))
        markerObject->SetActive(true);
}

void BallBody::HideMarker()
{
    if (Object::op_Implicit(markerObject))
        markerObject->SetActive(false);
}

// Unlike the other HUD writes, this one needs a HUD and does not check for the first ball, so call
// it after SetSpawner has supplied one.
void BallBody::ClearMeter()
{
    if (hud == nullptr)
        RaiseManagedNullReference();
    hud->SetMeter(0.0f);
}

void BallBody::RequestRespawn()
{
    if (HasSpawner())
        spawner->Respawn(get_gameObject());
}

void BallBody::RemoveSelf()
{
    if (HasSpawner())
        spawner->Remove(get_gameObject());
}

void BallBody::Replace(bool keepState, Vector3 position, Quaternion rotation)
{
    if (HasSpawner())
        spawner->RespawnKeepingState(keepState, get_gameObject(), position, rotation);
}

void TiltRoller::Start()
{
    Collider* collider = GetComponent<Collider>();
    if (collider == nullptr)
        RaiseManagedNullReference();
    // The x extent is half the collider's width, which is the radius of a ball: 0.5 gives a
    // circumference of about 3.14.
    circumference = collider->get_bounds().m_Extents.x * 6.2831855f;
    lastPosition = get_transform()->get_position();
    // Overwrites any factor set before Start, so SetFactor has a lasting effect only afterwards.
    factor = baseFactor;
}

void TiltRoller::Update()
{
    const Vector3 acceleration = Input::get_acceleration();
    // The device's x and y axes map to the world's x and z, so the push stays in the horizontal
    // plane as long as tilt.y is zero.
    tilt.x = acceleration.x;
    tilt.z = acceleration.y;
    const float dt = Time::get_deltaTime();
    const Vector3 force{tilt.x * factor * dt, tilt.y * factor * dt, tilt.z * factor * dt};
    Rigidbody* body = GetComponent<Rigidbody>();
    if (body == nullptr)
        RaiseManagedNullReference();
    body->AddForce(force, ForceMode::Force);
}

// Turns the distance moved since the last call into rotation, one full turn per circumference.
// Movement along z turns about the x axis and movement along x about the negative z axis. World
// space keeps these axes fixed however the ball is already turned.
void TiltRoller::RollVisual()
{
    Transform* transform = get_transform();
    const Vector3 at = transform->get_position();
    const Vector3 d{at.x - lastPosition.x, at.y - lastPosition.y, at.z - lastPosition.z};
    if (circumference > 0.0f)
        transform->Rotate(Vector3{d.z / circumference * 360.0f, 0.0f, -d.x / circumference * 360.0f}, Space::World);
    lastPosition = at;
}

// The box has no logic of its own; BallBody::FixedUpdate reads the six limits directly.
ZELKO_BEGIN_MANAGED_CLASS(BallBoundsBox, GAME_ASSEMBLY, "", "BallBoundsBox", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(maxX, kManagedFieldPublic)
    ZELKO_FIELD(minX, kManagedFieldPublic)
    ZELKO_FIELD(maxY, kManagedFieldPublic)
    ZELKO_FIELD(minY, kManagedFieldPublic)
    ZELKO_FIELD(maxZ, kManagedFieldPublic)
    ZELKO_FIELD(minZ, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BallBody, GAME_ASSEMBLY, "", "BallBody", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(boosted, kManagedFieldPrivate)
    ZELKO_FIELD(boostTime, kManagedFieldPrivate)
    ZELKO_FIELD(kind, kManagedFieldPublic)
    ZELKO_FIELD(boostDuration, kManagedFieldPublic)
    ZELKO_FIELD(state, kManagedFieldPrivate)
    ZELKO_FIELD(pendingState, kManagedFieldPrivate)
    ZELKO_FIELD(pendingStateId, kManagedFieldPrivate)
    ZELKO_FIELD(pendingTimeLeft, kManagedFieldPrivate)
    ZELKO_FIELD(stateObject, kManagedFieldPublic)
    ZELKO_FIELD(markerObject, kManagedFieldPublic)
    ZELKO_FIELD(stateDuration, kManagedFieldPublic)
    ZELKO_FIELD(stateTimeLeft, kManagedFieldPrivate)
    ZELKO_FIELD(hud, kManagedFieldPrivate)
    ZELKO_FIELD(windowsNeeded, kManagedFieldPublic)
    ZELKO_FIELD(windowsInARow, kManagedFieldPrivate)
    ZELKO_FIELD(windowTimeLeft, kManagedFieldPrivate)
    ZELKO_FIELD(spawner, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(boundsBox, kManagedFieldPrivate)
    ZELKO_FIELD(previousPosition, kManagedFieldPrivate)
    ZELKO_FIELD(samplePosition, kManagedFieldPrivate)
    ZELKO_FIELD(sampleDistance, kManagedFieldPrivate)
    ZELKO_FIELD(scoreSum, kManagedFieldPrivate)
    ZELKO_FIELD(windowAverage, kManagedFieldPrivate)
    ZELKO_FIELD(sampleCount, kManagedFieldPrivate)
    ZELKO_FIELD(tiltXY, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(FixedUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(SetSpawner, kManagedMethodPublic)
    ZELKO_METHOD(ResetState, kManagedMethodPublic)
    ZELKO_METHOD(SetNormalState, kManagedMethodPublic)
    ZELKO_METHOD(SetState1, kManagedMethodPublic)
    ZELKO_METHOD(SetState2, kManagedMethodPublic)
    ZELKO_METHOD(SetState3, kManagedMethodPublic)
    ZELKO_METHOD(SetState4, kManagedMethodPublic)
    ZELKO_METHOD(SetState5, kManagedMethodPublic)
    ZELKO_METHOD(SetPendingState, kManagedMethodPublic)
    ZELKO_METHOD(GetState, kManagedMethodPublic)
    ZELKO_METHOD(GetStateTimeLeft, kManagedMethodPublic)
    ZELKO_METHOD(GetKind, kManagedMethodPublic)
    ZELKO_METHOD(IsBoosted, kManagedMethodPublic)
    ZELKO_METHOD(ShowBoost, kManagedMethodPublic)
    ZELKO_METHOD(ShowMarker, kManagedMethodPublic)
    ZELKO_METHOD(HideMarker, kManagedMethodPublic)
    ZELKO_METHOD(ClearMeter, kManagedMethodPublic)
    ZELKO_METHOD(RequestRespawn, kManagedMethodPublic)
    ZELKO_METHOD(RemoveSelf, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TiltRoller, GAME_ASSEMBLY, "", "TiltRoller", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(tilt, kManagedFieldPrivate)
    ZELKO_FIELD(baseFactor, kManagedFieldPublic)
    ZELKO_FIELD(circumference, kManagedFieldPrivate)
    ZELKO_FIELD(lastPosition, kManagedFieldPrivate)
    ZELKO_FIELD(factor, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetFactor, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
