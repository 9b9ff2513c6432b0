/*
 * Describes to the managed runtime the row that ActorAimSetup reads at start.
 */
#include "Game/Gameplay/Actors/ActorAimEntry.h"
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;

// aimTarget may stay empty: ActorAimSetup::Start then looks for a target through the registry,
// while a row without an actor is skipped.
ZELKO_BEGIN_MANAGED_CLASS(ActorAimEntry, GAME_ASSEMBLY, "", "ActorAimEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(actor, kManagedFieldPublic)
    ZELKO_FIELD(value, kManagedFieldPublic)
    ZELKO_FIELD(aimTarget, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
