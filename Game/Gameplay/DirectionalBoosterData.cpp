/*
 * Holds a booster's tuning as plain component data: a push strength, a direction and two speed
 * limits. Ctor gives each field its default, and the registration below exposes the same four to
 * the managed runtime. It registers no trigger methods, unlike the zones that use
 * ZELKO_ZONE_TRIGGERS, so a body touching an object with this component is not affected by it.
 */
#include "Game/Gameplay/DirectionalBoosterData.h"
#include <cmath>
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/BoosterStep.h"
#include "Game/Gameplay/Bumper.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/ContactZones.h"
#include "Game/Gameplay/ContactZonesHelpers.h"
#include "Game/Gameplay/DampingZone.h"
#include "Game/Gameplay/DirectionalBooster.h"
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

void DirectionalBoosterData::Ctor()
{
    pushForce = 2000.0f;
    // Unit length along z, so multiplying it by a strength needs no normalizing: 2000 times this
    // is (0, 0, 2000). A direction of another length would change the size of such a product too.
    direction = Vector3{0.0f, 0.0f, 1.0f};
    // Both limits are positive speeds; the one against the direction is a magnitude as well, not a
    // negative value.
    maxSpeedAlong = 12.0f;
    maxSpeedAgainst = 3.0f;
}

// Fields are registered by name, so renaming a member of the struct means changing its line here
// as well.
ZELKO_BEGIN_MANAGED_CLASS(DirectionalBoosterData, GAME_ASSEMBLY, "", "DirectionalBoosterData", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(pushForce, kManagedFieldPublic)
    ZELKO_FIELD(direction, kManagedFieldPublic)
    ZELKO_FIELD(maxSpeedAlong, kManagedFieldPublic)
    ZELKO_FIELD(maxSpeedAgainst, kManagedFieldPublic)
    ZELKO_ZONE_CTOR()
ZELKO_END_MANAGED_CLASS()
