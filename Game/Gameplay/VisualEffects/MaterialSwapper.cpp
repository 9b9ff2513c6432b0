/*
 * Replaces one material on the object's renderer. SetMaterial reads the renderer's current array,
 * changes a single element and assigns the array back, so the other slots keep their materials.
 */
#include "Game/Gameplay/VisualEffects/MaterialSwapper.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/VisualEffects/VisualEffectsHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

using namespace ZelkoEngine;
using namespace VisualEffectsHelpers;

void MaterialSwapper::SetMaterial(int32_t index)
{
    Renderer* renderer = Gameplay::RequiredComponentOf<Renderer>(this);
    ManagedArrayOf<Material*>* current = renderer->get_materials();
    if (current == nullptr)
        RaiseManagedNullReference();
    // Two separate ranges apply: slot is checked against the renderer's array, index against this
    // component's own list. With two materials on the renderer, slot 1 is the last valid one and
    // slot 2 raises.
    if (slot < 0 || slot >= current->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    // If Entry raises for a bad index, set_materials is not reached.
    current->At<Material*>(slot) = Entry(materials, index);
    // Assigning the array back is what hands the change to the renderer.
    renderer->set_materials(current);
}

ZELKO_BEGIN_MANAGED_CLASS(MaterialSwapper, GAME_ASSEMBLY, "", "MaterialSwapper", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(materials, kManagedFieldPublic)
    ZELKO_FIELD(slot, kManagedFieldPublic)
    ZELKO_METHOD(SetMaterial, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
