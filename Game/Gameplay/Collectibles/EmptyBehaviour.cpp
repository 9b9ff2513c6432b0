/*
 * Registers a behaviour whose Start and Update do nothing, so the runtime knows the class by name.
 */
#include "Game/Gameplay/Collectibles/EmptyBehaviour.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

// Both methods have their empty bodies in the header; the entries here only list them for the
// runtime.
ZELKO_BEGIN_MANAGED_CLASS(EmptyBehaviour, GAME_ASSEMBLY, "", "EmptyBehaviour", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
