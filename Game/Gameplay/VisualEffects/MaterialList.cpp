/*
 * Gives out materials from a list by index, leaving the bounds and null checks to the shared Entry
 * helper.
 */
#include "Game/Gameplay/VisualEffects/MaterialList.h"
#include <string>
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

Material* MaterialList::GetMaterial(int32_t index)
{
    // With three materials, index 2 gives the last one and index 3 raises the index error. A null
    // element inside the list is returned as null, since only the array and the index are checked.
    return Entry(materials, index);
}

ZELKO_BEGIN_MANAGED_CLASS(MaterialList, GAME_ASSEMBLY, "", "MaterialList", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(materials, kManagedFieldPublic)
    ZELKO_METHOD(GetMaterial, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
