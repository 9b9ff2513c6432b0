/*
 * Turns a ball's contact with a trigger into a swing of the actor's base. The handler climbs the
 * hierarchy from the trigger: its parent holds the ActorController, and that actor's parent holds
 * the SwingBase. The tag and idle checks come first, so a rejected contact starts neither the
 * collision pause nor the swing.
 */
#include "Game/Gameplay/Actors/SwingTrigger.h"
#include <cmath>
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Actors/ActorsHelpers.h"
#include "Game/Gameplay/Actors/ActorHitResolverSupport.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Movers/SwingBase.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorsHelpers;

void SwingTrigger::OnTriggerEnter(Collider* other)
{
    if (other == nullptr)
        RaiseManagedNullReference();
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Transform* actorTransform = Required(get_transform()->get_parent());
    ActorController* actor = Required(actorTransform->GetComponent<ActorController>());
    // In any state but idle the contact is dropped, not queued, so the ball has to enter the
    // trigger again later to cause a swing.
    if (actor->GetState() != ActorController::kIdle)
        return;
    StartCoroutine(IgnoreActorCollision(other->get_gameObject()));
    Required(Required(actorTransform->get_parent())->GetComponent<SwingBase>())->StartSwing(swingTime);
}

// The pause is built for the trigger's parent, the same actor transform that OnTriggerEnter
// checked, and not for the trigger itself.
System::Collections::IEnumerator* SwingTrigger::IgnoreActorCollision(GameObject* ball)
{
    return MakeCollisionPause(this, Required(get_transform()->get_parent()), ball);
}

ZELKO_BEGIN_MANAGED_CLASS(SwingTrigger, GAME_ASSEMBLY, "", "SwingTrigger", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(swingTime, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(IgnoreActorCollision, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
