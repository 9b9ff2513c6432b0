/*
 * Tracks the balls inside the trigger and turns the parent actor's alert on and off as the list
 * fills and empties. The enter handler adds, while the exit handler and the per-frame clean-up
 * remove. Start has to create the list before the first ball arrives.
 */
#include "Game/Gameplay/Actors/AlertZone.h"
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Actors/ActorsHelpers.h"
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorsHelpers;

namespace
{
// Looks one level up only, so the zone must be a direct child of the object that carries the
// ActorController.
ActorController* ParentActor(Component* zone)
{
    Transform* parent = Required(zone->get_transform()->get_parent());
    return Required(parent->GetComponent<ActorController>());
}
}

void AlertZone::Start()
{
    balls = GameObjectList::New();
}

void AlertZone::OnTriggerEnter(Collider* other)
{
    if (!IsBall(other))
        return;
    // Counted before the add, so only the ball that finds the list empty raises the alert.
    if (Required(balls)->Count() == 0)
        ParentActor(this)->EnterAlert();
    balls->Add(other->get_gameObject());
}

void AlertZone::OnTriggerExit(Collider* other)
{
    if (!IsBall(other))
        return;
    RemoveObject(balls, other->get_gameObject());
    if (balls->Count() == 0)
        ParentActor(this)->LeaveAlert();
}

void AlertZone::Update()
{
    // Catches balls destroyed while listed. Testing for a removal first keeps an empty zone from
    // calling LeaveAlert every frame.
    if (RemoveDestroyed(balls) && balls->Count() == 0)
        ParentActor(this)->LeaveAlert();
}

ZELKO_BEGIN_MANAGED_CLASS(AlertZone, GAME_ASSEMBLY, "", "AlertZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(balls, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
