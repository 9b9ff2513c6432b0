/*
 * Registers EntryFigure with the managed runtime as plain data: two public fields and no methods.
 * LaunchingSlotSpawner fills both on a new prop, copying the kind from the entry's Value1.
 */
#include "Game/Gameplay/Balls/EntryFigure.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

ZELKO_BEGIN_MANAGED_CLASS(EntryFigure, GAME_ASSEMBLY, "", "EntryFigure", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(figureEnabled, kManagedFieldPublic)
    ZELKO_FIELD(kind, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
