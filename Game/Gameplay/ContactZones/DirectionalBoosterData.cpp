/*
 * Fills in the default tuning of a booster and registers it with the managed runtime as a
 * component with four fields and a constructor. With no trigger or update method registered, the
 * values act on nothing by themselves.
 */
#include "Game/Gameplay/ContactZones/DirectionalBoosterData.h"
#include <cmath>
#include "Game/Gameplay/ContactZones/ContactZonesHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using namespace ContactZonesHelpers;

void DirectionalBoosterData::Ctor()
{
    pushForce = 2000.0f;
    direction = Vector3{0.0f, 0.0f, 1.0f};
    // The two limits differ by a factor of four: 12 along the direction, 3 against it.
    maxSpeedAlong = 12.0f;
    maxSpeedAgainst = 3.0f;
}

ZELKO_BEGIN_MANAGED_CLASS(DirectionalBoosterData, GAME_ASSEMBLY, "", "DirectionalBoosterData", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(pushForce, kManagedFieldPublic)
    ZELKO_FIELD(direction, kManagedFieldPublic)
    ZELKO_FIELD(maxSpeedAlong, kManagedFieldPublic)
    ZELKO_FIELD(maxSpeedAgainst, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
ZELKO_END_MANAGED_CLASS()
