/*
 * Counts down a fuse while a key object stays in the trigger, then detonates the ball the zone was
 * given. Enter, stay and exit callbacks first pass the collider through KeyCount, so objects that
 * are not this piece's keys change nothing. A key's count is copied to the ball even while the
 * zone is disarmed, but the countdown needs armed. The ball must be set before a key touches the
 * zone, or the callback raises NullReferenceException.
 */
#include "Game/Gameplay/Explosives/ExplosiveFuseZone.h"
#include <cmath>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/Explosives/FuseKey.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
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

// A key matches when its grandparent is the parent of this zone, so keys of neighbouring pieces
// are ignored. A negative count on a FuseKey would read as "no key" to the callers.
int32_t ExplosiveFuseZone::KeyCount(Component* other)
{
    if (!HasTag(other, GameNames::PropFTag))
        return -1;
    // Either level may be absent, so the first parent is tested before its own parent is asked
    // for.
    Transform* keyParent = other->get_transform()->get_parent();
    Transform* piece = Object::op_Implicit(keyParent) ? keyParent->get_parent() : nullptr;
    // The liveness test comes first: with no grandparent and a zone without a parent, two nulls
    // would otherwise compare equal.
    if (!Object::op_Implicit(piece) || piece != get_transform()->get_parent())
        return -1;
    // A collider that passed the tag and parent tests must carry a FuseKey; without one this
    // raises instead of answering -1.
    return RequiredComponentOf<FuseKey>(other)->count;
}

void ExplosiveFuseZone::OnTriggerEnter(Collider* other)
{
    const int32_t count = KeyCount(other);
    if (count < 0)
        return;
    if (ball == nullptr)
        RaiseManagedNullReference();
    ball->spawnCount = count;
    if (armed && !detonated)
        ball->mark = 1;
}

// Disarming pauses the fuse, since fuseLeft keeps its value until the zone is armed again or a key
// leaves.
void ExplosiveFuseZone::OnTriggerStay(Collider* other)
{
    const int32_t count = KeyCount(other);
    if (count < 0)
        return;
    if (ball == nullptr)
        RaiseManagedNullReference();
    ball->spawnCount = count;
    if (!armed || detonated)
        return;
    // The callback that uses up the fuse still returns. With 0.01 s left and a 0.02 s frame,
    // fuseLeft becomes -0.01 and the next callback detonates.
    if (fuseLeft > 0.0f)
    {
        fuseLeft -= Time::get_deltaTime();
        return;
    }
    // Set before the call, so a callback arriving during or after the detonation stops at the
    // check above.
    detonated = true;
    ball->spawnCount = count;
    ball->DetonateVirtual();
}

void ExplosiveFuseZone::OnTriggerExit(Collider* other)
{
    if (KeyCount(other) < 0)
        return;
    // Leaving restores the full time, so separate short stays do not add up.
    fuseLeft = fuseTime;
    if (ball == nullptr)
        RaiseManagedNullReference();
    ball->mark = 0;
}

ZELKO_BEGIN_MANAGED_CLASS(ExplosiveFuseZone, GAME_ASSEMBLY, "", "ExplosiveFuseZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(fuseTime, kManagedFieldPublic)
    ZELKO_FIELD(fuseLeft, kManagedFieldPrivate)
    ZELKO_FIELD(ball, kManagedFieldPublic)
    ZELKO_FIELD(detonated, kManagedFieldPrivate)
    ZELKO_FIELD(armed, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
    ZELKO_METHOD(SetBall, kManagedMethodPublic)
    ZELKO_METHOD(SetArmed, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
