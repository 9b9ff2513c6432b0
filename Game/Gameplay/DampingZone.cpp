/*
 * Damps a ball's vertical motion once on entry and limits its total speed while it stays. The
 * limit is chosen afresh on each stay call from the ball's boosted state, so the zone keeps no
 * timer or allowance between calls and several balls do not affect one another. Leaving puts the
 * ball's tilt factor back to its base. Bodies that are not balls are ignored throughout.
 */
#include "Game/Gameplay/DampingZone.h"
#include <cmath>
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/BoosterStep.h"
#include "Game/Gameplay/Bumper.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/ContactZones.h"
#include "Game/Gameplay/ContactZonesHelpers.h"
#include "Game/Gameplay/DirectionalBooster.h"
#include "Game/Gameplay/DirectionalBoosterData.h"
#include "Game/Gameplay/DrainZone.h"
#include "Game/Gameplay/ForceField.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/SceneNameTable.h"
#include "Game/Gameplay/TextSlotDefaults.h"
#include "Game/Gameplay/ThemeList.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/BallResetZone.h"
#include "Game/Gameplay/BonusPrize.h"
#include "Game/Gameplay/ChildRevealer.h"
#include "Game/Gameplay/CollectibleGroup.h"
#include "Game/Gameplay/CollectibleSpawner.h"
#include "Game/Gameplay/CollectionReward.h"
#include "Game/Gameplay/CollisionIgnorer.h"
#include "Game/Gameplay/ImpactSound.h"
#include "Game/Gameplay/KillZone.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MarkerBehaviour.h"
#include "Game/Gameplay/ProfileBadge.h"
#include "Game/Gameplay/SpawnEntry.h"
#include "Game/Gameplay/SpeedCapZone.h"
#include "Game/Gameplay/TiltBoostZone.h"
#include "Game/Gameplay/TiltRoller.h"
#include "Game/Gameplay/VelocityChanger.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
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
    // All three axes shrink together, so the direction is kept and falling is slowed too: (0, -6,
    // 8) has speed 10, and a limit of 3 scales it by 0.3 to (0, -1.8, 2.4). A body at rest is not
    // above a limit of 0 or more, so the division by its speed is not reached.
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
    // Done on entry and not repeated during the stay, where the vertical part is held back by the
    // overall cap alone.
    if (IsBall(other))
        DampVertical(BodyOf(other));
}

void DampingZone::OnTriggerStay(Collider* other)
{
    if (!IsBall(other))
        return;
    // By default 13 for a boosted ball and 3 otherwise. The bonus does not fade: on the first stay
    // call after the boost ends, a ball moving at 13 is cut straight to 3.
    const float limit = RequiredComponentOf<BallBody>(other)->IsBoosted() ? baseSpeed + bonusSpeed : baseSpeed;
    CapSpeed(BodyOf(other), limit);
}

void DampingZone::OnTriggerExit(Collider* other)
{
    if (!IsBall(other))
        return;
    TiltRoller* roller = RequiredComponentOf<TiltRoller>(other);
    // The zone itself never raises the factor; this clears one set elsewhere, such as by a
    // TiltBoostZone. If the ball is still inside such a zone, that zone's next stay call raises it
    // again.
    roller->SetFactor(roller->baseFactor);
}

ZELKO_BEGIN_MANAGED_CLASS(DampingZone, GAME_ASSEMBLY, "", "DampingZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(baseSpeed, kManagedFieldPublic)
    ZELKO_FIELD(bonusSpeed, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
    ZELKO_ZONE_TRIGGERS()
ZELKO_END_MANAGED_CLASS()
