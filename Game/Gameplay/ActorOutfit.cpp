/*
 * Dresses a figure in the materials of one theme entry by handing them to DressActor, and
 * registers the behaviour with the managed runtime. The two object fields are passed by reference,
 * so children that DressActor finds by name are kept in them and later calls need no search.
 */
#include "Game/Gameplay/ActorOutfit.h"
#include "Game/Gameplay/ActorAimEntry.h"
#include "Game/Gameplay/ActorAimSetup.h"
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/ActorSetup.h"
#include "Game/Gameplay/ActorSetupHelpers.h"
#include "Game/Gameplay/ActorSkin.h"
#include "Game/Gameplay/ActorTypeSetup.h"
#include "Game/Gameplay/ActorValueEntry.h"
#include "Game/Gameplay/ActorWalkSetup.h"
#include "Game/Gameplay/AlertZone.h"
#include "Game/Gameplay/BallChaser.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/HomeZone.h"
#include "Game/Gameplay/OutfitMaterials.h"
#include "Game/Gameplay/ThemeEntry.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorSetupHelpers;

void ActorOutfit::Apply(ThemeEntry* entry)
{
    // A null entry raises here, before the object fields or a renderer are touched.
    Required(entry);
    // The variant is the one ActorSkin uses for a parent of height exactly 1.
    DressActor(get_transform(), bodyObject, trimObject, useSecondLayout,
               OutfitMaterials{entry->Material1, entry->Material2, entry->Material3, entry->VariantMaterial1});
}

ZELKO_BEGIN_MANAGED_CLASS(ActorOutfit, GAME_ASSEMBLY, "", "ActorOutfit", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(bodyObject, kManagedFieldPublic)
    ZELKO_FIELD(trimObject, kManagedFieldPublic)
    ZELKO_FIELD(useSecondLayout, kManagedFieldPublic)
    ZELKO_METHOD(Apply, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
