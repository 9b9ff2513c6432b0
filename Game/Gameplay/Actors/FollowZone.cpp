/*
 * Passes balls that enter or leave the trigger on to the MovingFollower of the parent object,
 * which keeps the list and does the moving. Start finds that follower and remembers where the zone
 * stood, for ResetPosition.
 */
#include "Game/Gameplay/Actors/FollowZone.h"
#include <algorithm>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Actors/MovingFollower.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void FollowZone::Start()
{
    Transform* parent = get_transform()->get_parent();
    if (!Object::op_Implicit(parent))
        RaiseManagedNullReference();
    // A parent without a MovingFollower is accepted here; the null raises only when a ball enters
    // or leaves.
    follower = parent->GetComponent<MovingFollower>();
    startPosition = get_transform()->get_position();
}

// Restores the position in world space, wherever the parent has moved since. Start must have run,
// as it records the position.
void FollowZone::ResetPosition()
{
    get_transform()->set_position(startPosition);
}

void FollowZone::OnTriggerEnter(Collider* other)
{
    // The tag is tested before the follower, so other colliders pass without needing one.
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    if (follower == nullptr)
        RaiseManagedNullReference();
    follower->AddBall(other->get_gameObject());
}

void FollowZone::OnTriggerExit(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    if (follower == nullptr)
        RaiseManagedNullReference();
    follower->RemoveBall(other->get_gameObject());
}

ZELKO_BEGIN_MANAGED_CLASS(FollowZone, GAME_ASSEMBLY, "", "FollowZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(follower, kManagedFieldPrivate)
    ZELKO_FIELD(startPosition, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(ResetPosition, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
