/*
 * Finds an actor's body and trim objects where they aren't given, edits their material arrays and
 * gives the arrays back to the renderers. Slots not named by the chosen layout keep their
 * material.
 */
#include "Game/Gameplay/Actors/ActorSetup.h"
#include "Game/Gameplay/Actors/ActorsHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Actors/OutfitMaterials.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorsHelpers;

void DressActor(Transform* owner, GameObject*& body, GameObject*& trim, bool secondLayout, const OutfitMaterials& materials)
{
    if (!Object::op_Implicit(body))
        body = Required(Required(owner)->Find(Text(GameNames::ActorBodyChildName)))->get_gameObject();
    // The trim is looked up under the body, so the body must be settled first.
    if (!Object::op_Implicit(trim))
        trim = Required(body->get_transform()->Find(Text(GameNames::ActorTrimChildName)))->get_gameObject();
    ManagedArrayOf<Material*>* bodyMaterials = MaterialsOf(body);
    ManagedArrayOf<Material*>* trimMaterials = MaterialsOf(trim);
    if (secondLayout)
    {
        Put(bodyMaterials, 0, materials.material2);
        Put(trimMaterials, 0, materials.variant);
        // Slot 4 needs an array of at least five; with four, Put raises here.
        Put(bodyMaterials, 4, materials.material3);
    }
    else
    {
        Put(bodyMaterials, 4, materials.material1);
        Put(trimMaterials, 0, materials.variant);
        Put(bodyMaterials, 1, materials.material3);
    }
    // Assigned only after every Put has passed, so a failure can't leave the actor half dressed.
    body->GetComponent<Renderer>()->set_materials(bodyMaterials);
    trim->GetComponent<Renderer>()->set_materials(trimMaterials);
}
