#include "Game/Gameplay/ContactZones/DampingZone.h"
#include <cmath>
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/ContactZones/ContactZonesHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Balls/TiltRoller.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using namespace ContactZonesHelpers;

namespace
{
// The speed limit applied to the whole velocity: scaled down to the limit when above it.
void CapSpeed(Rigidbody* body, float limit)
{
    const Vector3 v = body->get_velocity();
    const float speed = Length(v);
    if (speed > limit)
        body->set_velocity(Scaled(v, limit / speed));
}
}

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

ZELKO_BEGIN_MANAGED_CLASS(DampingZone, GAME_ASSEMBLY, "", "DampingZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(baseSpeed, kManagedFieldPublic)
    ZELKO_FIELD(bonusSpeed, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()
