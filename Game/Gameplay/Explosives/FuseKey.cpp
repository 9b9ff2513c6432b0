/*
 * Registers FuseKey with the managed runtime; the class has no behaviour of its own and only
 * carries a number for ExplosiveFuseZone to read.
 */
#include "Game/Gameplay/Explosives/FuseKey.h"
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

// The count should be 0 or more: ExplosiveFuseZone::KeyCount uses -1 for "not a key", and its
// callers drop negative values.
ZELKO_BEGIN_MANAGED_CLASS(FuseKey, GAME_ASSEMBLY, "", "FuseKey", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(count, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
