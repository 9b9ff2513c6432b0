/*
 * Fetches the scene registry and then its camera-rig object once, at start, and keeps both in
 * private managed fields.
 */
#include "Game/Gameplay/Pickups/RegistryProbe.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void RegistryProbe::Start()
{
    // The registry has to come first, as the next call goes through it without a check of its own.
    registry = Gameplay::RequiredRegistry();
    cameraRigObject = registry->GetCameraRigObject();
}

// Both pointers are listed as managed fields, so the runtime knows of the references this object
// holds; a new reference field belongs in this list too.
ZELKO_BEGIN_MANAGED_CLASS(RegistryProbe, GAME_ASSEMBLY, "", "RegistryProbe", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(cameraRigObject, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
