/*
 * Calls ReturnHome on the stored actor when a collider with the actor tag enters.
 */
#include "Game/Gameplay/Actors/HomeZone.h"
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Actors/ActorsHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorsHelpers;

void HomeZone::OnTriggerEnter(Collider* other)
{
    // The entering object isn't compared with the stored actor, so any tagged actor triggers the
    // return. The stored actor must be set by then, through the field or SetActor.
    if (Gameplay::HasTag(other, GameNames::ActorTag))
        Required(actor)->ReturnHome();
}

ZELKO_BEGIN_MANAGED_CLASS(HomeZone, GAME_ASSEMBLY, "", "HomeZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(actor, kManagedFieldPublic)
    ZELKO_METHOD(SetActor, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
