/*
 * Picks four materials for an actor once, at start, and passes them to DressActor. Side and
 * variant come from the ActorController on the same object, or from the defaults when there is
 * none. The parent's height then selects the variant material, and the source is a fixed theme
 * entry, the world's materials or the player's.
 */
#include "Game/Gameplay/Actors/ActorSkin.h"
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Actors/ActorSetup.h"
#include "Game/Gameplay/Actors/ActorsHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Actors/OutfitMaterials.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorsHelpers;

void ActorSkin::Start()
{
    registry = Gameplay::RequiredRegistry();
    theme = Gameplay::RequiredComponentOf<ThemeAssets>(registry->GetThemeObject());
    // When a controller is present its values win, and the two default fields are not read.
    if (ActorController* actor = GetComponent<ActorController>())
    {
        side = actor->side;
        variant = actor->outfitVariant;
    }
    else
    {
        side = defaultSide;
        variant = defaultVariant;
    }
    // The size is read from the parent's scale, so an object without a parent raises here.
    Transform* parent = Required(get_transform()->get_parent());
    const float height = parent->get_localScale().y;
    // Only a height of exactly 1 gives class 1: 1.2 gives 2 and 0.8 gives 0.
    const int32_t sizeClass = height > 1.0f ? 2 : height == 1.0f ? 1 : 0;
    OutfitMaterials materials{};
    // A fixed theme goes before the side, so the side has no effect on the materials in this
    // branch.
    if (useFixedTheme)
    {
        // An id that yields no entry raises before anything is dressed.
        ThemeEntry* entry = Required(theme->GetEntryById(themeId));
        materials = OutfitMaterials{entry->Material1, entry->Material2, entry->Material3,
                                    sizeClass == 0 ? entry->VariantMaterial0 : sizeClass == 2 ? entry->VariantMaterial2 : entry->VariantMaterial1};
    }
    else if (side != 0)
        materials = OutfitMaterials{theme->GetWorldMaterial1(), theme->GetWorldMaterial2(), theme->GetWorldMaterial3(),
                                    theme->GetWorldVariantMaterial(sizeClass)};
    else
        materials = OutfitMaterials{theme->GetMaterial1(), theme->GetMaterial2(), theme->GetMaterial3(), theme->GetVariantMaterial(sizeClass)};
    // Any variant other than 0 selects the second layout.
    DressActor(get_transform(), bodyObject, trimObject, variant != 0, materials);
}

ZELKO_BEGIN_MANAGED_CLASS(ActorSkin, GAME_ASSEMBLY, "", "ActorSkin", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(bodyObject, kManagedFieldPublic)
    ZELKO_FIELD(trimObject, kManagedFieldPublic)
    ZELKO_FIELD(defaultVariant, kManagedFieldPublic)
    ZELKO_FIELD(defaultSide, kManagedFieldPublic)
    ZELKO_FIELD(themeId, kManagedFieldPublic)
    ZELKO_FIELD(useFixedTheme, kManagedFieldPublic)
    ZELKO_FIELD(side, kManagedFieldPrivate)
    ZELKO_FIELD(variant, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(theme, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
