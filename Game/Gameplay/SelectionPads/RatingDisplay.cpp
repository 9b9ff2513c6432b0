/*
 * Turns a rating into a material on the pad's renderer and activates the object to show it; hiding
 * only deactivates the object.
 */
#include "Game/Gameplay/SelectionPads/RatingDisplay.h"
#include "Game/Gameplay/Puzzles/Pad.h"
#include "Game/Gameplay/SelectionPads/SelectionPadsHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace SelectionPadsHelpers;

void RatingDisplay::ShowRating(int32_t rating)
{
    Material* shown = defaultMaterial;
    if (rating >= 1 && rating <= 3)
    {
        // The check comes before the object is activated, so a short array raises and leaves the
        // display as it was: rating 3 with two materials fails because 2 < 3.
        if (Required(ratingMaterials)->length < rating)
            RaiseIndex();
        // Ratings count from 1 and the array from 0, so rating 2 takes element 1.
        shown = ratingMaterials->At<Material*>(rating - 1);
    }
    get_gameObject()->SetActive(true);
    ShowOnlyMaterial(this, shown);
}

void RatingDisplay::Hide()
{
    get_gameObject()->SetActive(false);
}

ZELKO_BEGIN_MANAGED_CLASS(RatingDisplay, GAME_ASSEMBLY, "", "RatingDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(ratingMaterials, kManagedFieldPublic)
    ZELKO_FIELD(defaultMaterial, kManagedFieldPublic)
    ZELKO_METHOD(ShowRating, kManagedMethodPublic)
    ZELKO_METHOD(Hide, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
