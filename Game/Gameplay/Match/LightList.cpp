/*
 * Registers the managed list of lights that GoalTrigger walks, under the core library's generic
 * list name and not as a game class.
 */
#include "Game/Gameplay/Match/LightList.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using System::Collections::IEnumerator;
using Gameplay::ComponentOf;
using Gameplay::Text;
using ScriptSupport::Needed;

// The Light class is passed as the element type, since the name List`1 alone does not tell what
// the list holds.
ZELKO_BEGIN_MANAGED_CLASS(LightList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ZelkoEngine::Light::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()
