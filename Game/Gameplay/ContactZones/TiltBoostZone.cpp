/*
 * Raises the tilt factor of balls on entry and again on each stay call, and sets it back to the
 * base factor on exit. The zone keeps no record of the balls; what it needs to restore is the
 * baseFactor held by each roller.
 */
#include "Game/Gameplay/ContactZones/TiltBoostZone.h"
#include <cmath>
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

void TiltBoostZone::Boost(Component* other)
{
    if (!IsBall(other))
        return;
    TiltRoller* roller = RequiredComponentOf<TiltRoller>(other);
    // Computed from baseFactor, not from the current factor, so repeated stay calls do not
    // compound: a base of 1.5 with multiplier 2 gives 3 each time.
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

ZELKO_BEGIN_MANAGED_CLASS(TiltBoostZone, GAME_ASSEMBLY, "", "TiltBoostZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(multiplier, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()
