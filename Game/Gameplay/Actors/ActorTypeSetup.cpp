/*
 * Walks the entries once at start and passes each row's value to its actor's SetActorType.
 */
#include "Game/Gameplay/Actors/ActorTypeSetup.h"
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Actors/ActorsHelpers.h"
#include "Game/Gameplay/Actors/ActorValueEntry.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorsHelpers;

void ActorTypeSetup::Start()
{
    // A missing array or an empty row is skipped, but a row without an actor raises, which ends
    // the walk and leaves the rows after it unapplied.
    ForEachEntry(entries, [](ActorValueEntry& entry) { Required(entry.actor)->SetActorType(entry.value); });
}

ZELKO_BEGIN_MANAGED_CLASS(ActorTypeSetup, GAME_ASSEMBLY, "", "ActorTypeSetup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entries, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
