/*
 * Runs once over the listed rows and hands each live actor an aim type and, where one is found, a
 * target. The actor only stores them; its hit resolver reads them when it launches a ball.
 */
#include "Game/Gameplay/Actors/ActorAimSetup.h"
#include "Game/Gameplay/Actors/ActorAimEntry.h"
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Actors/ActorsHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorsHelpers;

void ActorAimSetup::Start()
{
    registry = Gameplay::RequiredRegistry();
    ForEachEntry(entries, [this](ActorAimEntry& entry) {
        ActorController* actor = entry.actor;
        if (!Object::op_Implicit(actor))
            return;
        // This also switches aimsAtTarget on, so even a row without a target makes the actor aim.
        actor->SetAimType(entry.value);
        if (Object::op_Implicit(entry.aimTarget))
        {
            actor->SetTarget(entry.aimTarget);
            return;
        }
        ManagedArrayOf<GameObject*>* targets = actor->GetSide() != 0 ? registry->FindTargetsForSide1() : registry->FindTargetsForSide0();
        // Only the first target found is used; with none, the actor keeps the target it already
        // had.
        if (targets != nullptr && targets->length > 0)
            actor->SetTarget(Required(Item(targets, 0))->get_transform());
    });
}

ZELKO_BEGIN_MANAGED_CLASS(ActorAimSetup, GAME_ASSEMBLY, "", "ActorAimSetup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entries, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
