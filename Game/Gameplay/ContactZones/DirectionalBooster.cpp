#include "Game/Gameplay/ContactZones/DirectionalBooster.h"
#include <cmath>
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/ContactZones/BoosterStep.h"
#include "Game/Gameplay/ContactZones/ContactZones.h"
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

void DirectionalBooster::Ctor()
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

ZELKO_BEGIN_MANAGED_CLASS(DirectionalBooster, GAME_ASSEMBLY, "", "DirectionalBooster", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(pushForce, kManagedFieldPublic)
    ZELKO_FIELD(direction, kManagedFieldPublic)
    ZELKO_FIELD(maxSpeedAlong, kManagedFieldPublic)
    ZELKO_FIELD(maxSpeedAgainst, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()
