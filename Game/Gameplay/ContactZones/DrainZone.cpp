/*
 * Slows balls that enter, counts a hold down while they stay, and asks for their respawn once it
 * has run out. Entering switches the ball's state and restarts the timer that the stay callback
 * uses up. Props with the matching tag are collected on entry unless their name exempts them.
 */
#include "Game/Gameplay/ContactZones/DrainZone.h"
#include <cmath>
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/Collectibles/Collectible.h"
#include "Game/Gameplay/ContactZones/ContactZonesHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using namespace ContactZonesHelpers;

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
            // With the default cap of 1, a velocity of (3, 0, 4) has speed 5 and is scaled by 0.2,
            // giving (0.6, -0.2, 0.8); the fixed y replaces the scaled one, so the ball keeps
            // sinking.
            const Vector3 capped = Scaled(v, maxSpeed / speed);
            body->set_velocity(Vector3{capped.x, -0.2f, capped.z});
        }
        return;
    }
    RequiredComponentOf<BallBody>(other)->RequestRespawn();
    // Refilled so that the stay calls that follow start a new hold instead of asking for a respawn
    // each time.
    timer = holdTime;
}

ZELKO_BEGIN_MANAGED_CLASS(DrainZone, GAME_ASSEMBLY, "", "DrainZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(maxSpeed, kManagedFieldPublic)
    ZELKO_FIELD(holdTime, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()
