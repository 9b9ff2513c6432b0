/*
 * Shrinks an object over one second when a ball in state 1 hits it. Start first turns off
 * collisions with the listed objects, so those pairs do not reach OnCollisionEnter. A matching hit
 * leads to ShrinkAway, which starts the tween and returns at once; removal is a separate step in
 * DestroySelf.
 */
#include "Game/Gameplay/Collectibles/ShrinkOnContact.h"
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/Collectibles/CollectiblesHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;
using namespace CollectiblesHelpers;

void ShrinkOnContact::Start()
{
    Collider* own = GetComponent<Collider>();
    for (int32_t i = 0; ignoreList != nullptr && i < ignoreList->length; ++i)
    {
        GameObject* other = Item(ignoreList, i);
        // Empty slots in the list are passed over, as there is no collider to fetch from them.
        if (!Object::op_Implicit(other))
            continue;
        Physics::IgnoreCollision(own, other->GetComponent<Collider>(), true);
    }
}

void ShrinkOnContact::OnCollisionEnter(Collision* collision)
{
    BallBody* ball = BallOf(collision);
    if (ball != nullptr && ball->GetState() == 1)
        ShrinkAway();
}

void ShrinkOnContact::ShrinkAway()
{
    // The scale ends at a tenth on each axis, not at zero. The completion message goes out only
    // when the tween ends, so the object still exists while it shrinks.
    Tween::ScaleTo(get_gameObject(), Tween::Hash({{TweenKeys::Scale, Vector3{0.1f, 0.1f, 0.1f}},
                                                   {TweenKeys::Time, 1.0f},
                                                   {TweenKeys::Loop, TweenLoop::None},
                                                   {TweenKeys::Easing, TweenEasing::Linear},
                                                   {TweenKeys::OnComplete, GameNames::ShrinkDoneMessage}}));
}

// Public and listed for the runtime, so it can be reached by name; nothing in this class calls it
// directly.
void ShrinkOnContact::DestroySelf()
{
    Object::Destroy(get_gameObject(), 0.0f);
}

ZELKO_BEGIN_MANAGED_CLASS(ShrinkOnContact, GAME_ASSEMBLY, "", "ShrinkOnContact", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(ignoreList, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
    ZELKO_METHOD(ShrinkAway, kManagedMethodPublic)
    ZELKO_METHOD(DestroySelf, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
