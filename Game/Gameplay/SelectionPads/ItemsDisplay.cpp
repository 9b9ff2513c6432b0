/*
 * Shows a number of found items by switching the display's object on and putting the material for
 * that count on it; Hide switches the object off again.
 */
#include "Game/Gameplay/SelectionPads/ItemsDisplay.h"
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

void ItemsDisplay::ShowCount(int32_t count)
{
    // The count is used directly as the index, so with three materials 0, 1 and 2 are valid and 3
    // raises. Checking first keeps a bad count from switching the display on.
    if (count < 0 || count >= Required(countMaterials)->length)
        RaiseIndex();
    get_gameObject()->SetActive(true);
    ShowOnlyMaterial(this, countMaterials->At<Material*>(count));
}

void ItemsDisplay::Hide()
{
    get_gameObject()->SetActive(false);
}

ZELKO_BEGIN_MANAGED_CLASS(ItemsDisplay, GAME_ASSEMBLY, "", "ItemsDisplay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(countMaterials, kManagedFieldPublic)
    ZELKO_METHOD(ShowCount, kManagedMethodPublic)
    ZELKO_METHOD(Hide, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
