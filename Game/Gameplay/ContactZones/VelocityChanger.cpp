/*
 * Replaces the vertical speed of the bodies inside it while leaving their x and z speed alone.
 * Entry first returns a ball in state 1 to normal; the stay callback then sets the speed, with its
 * own offset and scale for balls and for each of the two prop tags. The zone has no fields, so the
 * result depends on the game time and the body alone.
 */
#include "Game/Gameplay/ContactZones/VelocityChanger.h"
#include <cmath>
#include "Game/Gameplay/Balls/BallBody.h"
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
    // Balls of kind 1 are left out of the lift, though entry still resets their state.
    if (IsBall(other) && RequiredComponentOf<BallBody>(other)->GetKind() != 1)
    {
        Rigidbody* body = BodyOf(other);
        const Vector3 v = body->get_velocity();
        body->set_velocity(Vector3{v.x, Mathf::PingPong(4.0f, t) - 2.0f, v.z});
    }
    // Never below 2, so the props' vertical speed is constant during the first two seconds of game
    // time.
    const float c = t > 2.0f ? t : 2.0f;
    if (HasTag(other, GameNames::PropATag))
    {
        Rigidbody* body = BodyOf(other);
        const Vector3 v = body->get_velocity();
        // A ping-pong value of 2 gives (2 - 1.2) * 0.5 = 0.4 here, and (2 - 1) * 1.5 = 1.5 for the
        // other prop tag.
        body->set_velocity(Vector3{v.x, (Mathf::PingPong(2.0f, c) - 1.2f) * 0.5f, v.z});
    }
    if (HasTag(other, GameNames::PropBTag))
    {
        Rigidbody* body = BodyOf(other);
        const Vector3 v = body->get_velocity();
        body->set_velocity(Vector3{v.x, (Mathf::PingPong(2.0f, c) - 1.0f) * 1.5f, v.z});
    }
}

ZELKO_BEGIN_MANAGED_CLASS(VelocityChanger, GAME_ASSEMBLY, "", "VelocityChanger", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()
