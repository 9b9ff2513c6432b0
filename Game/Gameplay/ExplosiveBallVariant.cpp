/*
 * Gives the explosive piece a detonation that pays a reward, and a launch with its own force and
 * spin ranges. Detonate first plays the effects, then has the reward pay for spawnCount, and last
 * destroys the fuse zone, the ball and the parent object. The reward, the particles and the sounds
 * must be set before that, while the fuse zone may be absent. Launch only passes the ranges set in
 * Ctor to the base class's KickWithin.
 */
#include "Game/Gameplay/ExplosiveBallVariant.h"
#include <cmath>
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/BallBoundsBox.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/ExplosiveBall.h"
#include "Game/Gameplay/ExplosiveBallSupport.h"
#include "Game/Gameplay/ExplosiveFollower.h"
#include "Game/Gameplay/ExplosiveFuseZone.h"
#include "Game/Gameplay/FuseKey.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/BonusPrize.h"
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

void ExplosiveBallVariant::Ctor()
{
    launchLiftMin = 70.0f;
    launchLiftMax = 130.0f;
    launchSpinMin = 500.0f;
    launchSpinMax = 700.0f;
    // The base constructor runs after the fields are set, as in managed code, where a class's own
    // field initialisers come before the base constructor.
    ExplosiveBall::Ctor();
}

// Each reference is checked just before its use, so a missing one raises halfway: without sounds
// the particles are already playing, but nothing has been paid or destroyed.
void ExplosiveBallVariant::Detonate()
{
    if (!Object::op_Implicit(blastParticles))
        RaiseManagedNullReference();
    blastParticles->Play();
    if (sounds == nullptr)
        RaiseManagedNullReference();
    sounds->PlayBlast();
    if (reward == nullptr || !Object::op_Implicit(reward))
        RaiseManagedNullReference();
    // Pays before anything is destroyed, so a missing reward raises while the piece is still
    // whole.
    reward->Award(spawnCount);
    if (Object::op_Implicit(fuseZone))
        Object::Destroy(fuseZone->get_gameObject(), 0.0f);
    // Destroy with no delay takes effect at the end of the frame, not at once, so the transform
    // can still be asked for its parent on the next line.
    Object::Destroy(get_gameObject(), 0.0f);
    Transform* parent = get_transform()->get_parent();
    if (!Object::op_Implicit(parent))
        RaiseManagedNullReference();
    // The ball is a child of this object, so destroying the ball alone would leave an empty parent
    // in the scene.
    Object::Destroy(parent->get_gameObject(), 0.0f);
}

void ExplosiveBallVariant::Launch()
{
    // With the starting values the lift is drawn between 70 and 130 and each of the three torque
    // parts between 500 and 700.
    KickWithin(launchLiftMin, launchLiftMax, launchSpinMin, launchSpinMax);
}

// Detonate is registered as virtual here, but the C++ member is not: calling Detonate through an
// ExplosiveBall pointer runs the base version, even on this class.
ZELKO_BEGIN_MANAGED_CLASS(ExplosiveBallVariant, GAME_ASSEMBLY, "", "ExplosiveBallVariant", ExplosiveBall)
    ZELKO_FIELD(reward, kManagedFieldPublic)
    ZELKO_FIELD(blastParticles, kManagedFieldPublic)
    ZELKO_FIELD(launchLiftMin, kManagedFieldPublic)
    ZELKO_FIELD(launchLiftMax, kManagedFieldPublic)
    ZELKO_FIELD(launchSpinMin, kManagedFieldPublic)
    ZELKO_FIELD(launchSpinMax, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Detonate, kManagedMethodPublic)
    ZELKO_METHOD(Launch, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
