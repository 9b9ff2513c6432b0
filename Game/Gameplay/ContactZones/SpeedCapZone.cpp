/*
 * Limits the horizontal speed of balls in the zone to a base speed plus a bonus. The stay callback
 * reads the velocity, works out the limit, scales the velocity if needed and then updates the
 * bonus for the next call. That bonus belongs to the zone, so a boosted ball refills it for the
 * others too. Entry and exit deal with the marker and the theme lists.
 */
#include "Game/Gameplay/ContactZones/SpeedCapZone.h"
#include <cmath>
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/ContactZones/ContactZonesHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Tables/ThemeList.h"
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
    // A boosted ball gets the full bonus at once, 3 + 10 = 13 by default; another ball gets what
    // is left of it, so 3 + 4 = 7 when 4 remains.
    const float limit = baseSpeed + (boosted ? bonusSpeed : bonusLeft);
    if (h > limit)
    {
        // Fall speed is kept: at a limit of 5, (6, -2, 8) has h = 10 and s = 0.5, which gives (3,
        // -2, 4).
        const float s = limit / h;
        body->set_velocity(Vector3{v.x * s, v.y, v.z * s});
    }
    if (boosted)
        bonusLeft = bonusSpeed;
    else
        bonusLeft = std::fmax(0.0f, bonusLeft - Time::get_deltaTime());
}

ZELKO_BEGIN_MANAGED_CLASS(SpeedCapZone, GAME_ASSEMBLY, "", "SpeedCapZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(baseSpeed, kManagedFieldPublic)
    ZELKO_FIELD(bonusLeft, kManagedFieldPublic)
    ZELKO_FIELD(bonusSpeed, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()
