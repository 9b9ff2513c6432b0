/*
 * Pushes balls and props away when they enter the trigger, and can send its own object along a
 * named tween path. The two jobs share no state: the engine calls OnTriggerEnter, while MoveAlong
 * is called from outside.
 */
#include "Game/Gameplay/Teleporters/BlastTrigger.h"
#include "Game/Gameplay/ContactZones/ForceField.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void BlastTrigger::OnTriggerEnter(Collider* other)
{
    if (!Object::op_Implicit(other))
        RaiseManagedNullReference();
    GameObject* thing = other->get_gameObject();
    // The blast starts from the trigger's own position, so things are pushed outward from it.
    const Vector3 centre = get_transform()->get_position();
    // The ball's name is tested first, so a ball that also carries the prop tag gets the ball's
    // force, and once. Things that match neither test are left alone.
    if (Gameplay::HasName(thing, GameNames::BallName))
    {
        Gameplay::RequiredComponentOf<Rigidbody>(other)->AddExplosionForce(kBallForce, centre, kRadius);
        // The force field is optional; a trigger without one still throws the ball.
        if (Object::op_Implicit(forceField))
            forceField->PauseFor(kFieldPause);
    }
    else if (Gameplay::HasName(thing, GameNames::BlastPropName) || Gameplay::HasTag(thing, GameNames::BlastPropTag))
        Gameplay::RequiredComponentOf<Rigidbody>(other)->AddExplosionForce(kPropForce, centre, kRadius);
}

void BlastTrigger::MoveAlong(ManagedString* pathName, int32_t loop, int32_t easing, float time, float delay)
{
    // No name means no movement and no error, while a name without a path raises below.
    if (pathName == nullptr || pathName->length == 0)
        return;
    ManagedArray* path = Tween::GetPath(pathName);
    if (path == nullptr)
        RaiseManagedNullReference();
    // An empty path has no first point to stand on.
    if (path->length == 0)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    // Placed before the tween starts, so with a delay of 2 s the object waits at the path's start
    // and not where it stood.
    Tween::PutOnPath(get_gameObject(), path, 0.0f);
    Tween::MoveTo(get_gameObject(), Tween::Hash({{TweenKeys::Path, path},
                                                 {TweenKeys::Time, time},
                                                 {TweenKeys::Loop, loop},
                                                 {TweenKeys::Easing, easing},
                                                 {TweenKeys::Delay, delay}}));
}

ZELKO_BEGIN_MANAGED_CLASS(BlastTrigger, GAME_ASSEMBLY, "", "BlastTrigger", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(forceField, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(MoveAlong, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
