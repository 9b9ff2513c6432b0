/*
 * Registers SpawnEntry with the managed runtime as a public, serializable class of the game
 * assembly; it holds data only and has no methods.
 */
#include "Game/Gameplay/LevelProps/SpawnEntry.h"
#include <string>
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

// The base is ManagedObject, not MonoBehaviour, so an entry is plain data and no component.
ZELKO_BEGIN_MANAGED_CLASS(SpawnEntry, GAME_ASSEMBLY, "", "SpawnEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(prefab, kManagedFieldPublic)
    ZELKO_FIELD(weight, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
