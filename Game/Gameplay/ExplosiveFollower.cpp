/*
 * Eases an object up and down towards a height above its ball, and ignites the ball when a prop
 * with the right tag enters the object's trigger. Update does the following frame by frame, and
 * OnTriggerEnter reacts to contacts on its own; the two share only the ball reference. That
 * reference has to be set, through SetBall or the public field, before the first Update.
 */
#include "Game/Gameplay/ExplosiveFollower.h"
#include <cmath>
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/BallBoundsBox.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/ExplosiveBallSupport.h"
#include "Game/Gameplay/ExplosiveBallVariant.h"
#include "Game/Gameplay/ExplosiveFuseZone.h"
#include "Game/Gameplay/FuseKey.h"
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
#include "Game/Gameplay/GoalTrigger.h"
#include "Game/Gameplay/LightList.h"
#include "Game/Gameplay/MatchController.h"
#include "Game/Gameplay/ParticlePlayer.h"
#include "Game/Gameplay/ScoreKeeper.h"
#include "Game/Gameplay/ExplosiveBreaker.h"
#include "Game/Gameplay/PrefabPicker.h"
#include "Game/Gameplay/PrefabSet.h"
#include "Game/Gameplay/SlotPool.h"
#include "Game/Menus/ExplosiveBallHud.h"
#include "Game/Menus/ExplosiveBallList.h"
#include "Game/Menus/FillBarHud.h"
#include "Game/Menus/PauseScreen.h"
#include "Game/Menus/StockCountHud.h"
#include "Game/Menus/StockCountLayout.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/PointsDisplay.h"
#include "Game/Menus/ProfileDisplay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

// followRate is the share of the remaining gap closed per second, before clamping; heightOffset is
// added to the ball's height in world units.
void ExplosiveFollower::Ctor()
{
    followRate = 2.0f;
    heightOffset = 2.0f;
}

void ExplosiveFollower::Update()
{
    // Raises for a ball that was never set and for one already destroyed, so the follower must not
    // outlive its ball.
    if (ball == nullptr || !Object::op_Implicit(ball))
        RaiseManagedNullReference();
    Transform* self = get_transform();
    const Vector3 at = self->get_position();
    // Moves by a share of the gap, so the object slows down as it gets near. From height 0 with
    // the ball at 3 the target is 5; a frame of 0.02 seconds gives a share of 0.04 and a new
    // height of 0.2. Lerp clamps the share to 1, so a frame of half a second or longer lands on
    // the target and does not overshoot.
    const float y = Mathf::Lerp(at.y, ball->get_transform()->get_position().y + heightOffset, Time::get_deltaTime() * followRate);
    // Only the height is replaced; x and z stay the follower's own, so it does not go after a ball
    // that moves sideways.
    self->set_position(Vector3{at.x, y, at.z});
}

void ExplosiveFollower::OnTriggerEnter(Collider* other)
{
    // Colliders without the tag are ignored before the ball is looked at, so they raise nothing
    // even when no ball is set.
    if (!HasTag(other, GameNames::PropETag))
        return;
    if (ball == nullptr)
        RaiseManagedNullReference();
    // No state is kept here about earlier contacts: each tagged prop that enters calls Ignite
    // again, even when the ball is already lit.
    ball->Ignite();
}

// Update and OnTriggerEnter are engine messages found by name, so they must stay registered under
// these names although they are private.
ZELKO_BEGIN_MANAGED_CLASS(ExplosiveFollower, GAME_ASSEMBLY, "", "ExplosiveFollower", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(ball, kManagedFieldPublic)
    ZELKO_FIELD(followRate, kManagedFieldPublic)
    ZELKO_FIELD(heightOffset, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetBall, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
