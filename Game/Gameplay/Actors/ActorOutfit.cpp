/*
 * Hands a theme entry's three materials and its variant 1 to DressActor, with the layout chosen by
 * this component's flag.
 */
#include "Game/Gameplay/Actors/ActorOutfit.h"
#include "Game/Gameplay/Actors/ActorSetup.h"
#include "Game/Gameplay/Actors/ActorsHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Actors/OutfitMaterials.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorsHelpers;

void ActorOutfit::Apply(ThemeEntry* entry)
{
    // Raises on a null entry before the figure is touched.
    Required(entry);
    // Both object fields go in by reference: children found on the first call are stored in them,
    // and later calls skip the search.
    DressActor(get_transform(), bodyObject, trimObject, useSecondLayout,
               OutfitMaterials{entry->Material1, entry->Material2, entry->Material3, entry->VariantMaterial1});
}

ZELKO_BEGIN_MANAGED_CLASS(ActorOutfit, GAME_ASSEMBLY, "", "ActorOutfit", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(bodyObject, kManagedFieldPublic)
    ZELKO_FIELD(trimObject, kManagedFieldPublic)
    ZELKO_FIELD(useSecondLayout, kManagedFieldPublic)
    ZELKO_METHOD(Apply, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
