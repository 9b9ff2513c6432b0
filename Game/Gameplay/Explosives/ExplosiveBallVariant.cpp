/*
 * Replaces the detonation of an explosive ball with a payout and adds a throw with its own
 * strength. Start, the per-frame work, collisions and lighting are inherited, so sounds and
 * fuseZone are filled and used as in the base. SetSpawnCountAndDetonate reaches this Detonate
 * through the managed virtual call.
 */
#include "Game/Gameplay/Explosives/ExplosiveBallVariant.h"
#include <cmath>
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Explosives/ExplosiveFuseZone.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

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
    // The base constructor sets only base fields, so the launch ranges above survive it.
    ExplosiveBall::Ctor();
}

// Unlike the base version, this one does not look at the match state, so it pays out in state 2 as
// well. spawnCount is the amount handed to the reward here, not a number of balls, and must be set
// beforehand.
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
    reward->Award(spawnCount);
    if (Object::op_Implicit(fuseZone))
        Object::Destroy(fuseZone->get_gameObject(), 0.0f);
    Object::Destroy(get_gameObject(), 0.0f);
    Transform* parent = get_transform()->get_parent();
    if (!Object::op_Implicit(parent))
        RaiseManagedNullReference();
    Object::Destroy(parent->get_gameObject(), 0.0f);
}

// Throws the ball without lighting it. Kick still uses the inherited ranges, so a collision lifts
// with 80 to 150 by default and a launch with 70 to 130.
void ExplosiveBallVariant::Launch()
{
    KickWithin(launchLiftMin, launchLiftMax, launchSpinMin, launchSpinMax);
}

// The Detonate entry has the same name and parameter count as the base entry, which is what makes
// it the override that DetonateVirtual finds.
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
