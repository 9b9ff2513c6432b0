/*
 * Gives the match sources their common includes, using lines and component lookup; the using lines
 * stand at file scope and so reach each source that includes it.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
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

namespace MatchHelpers
{
// For objects a level must have; MatchController.cpp has its own Optional for the others.
template<class T> T* Required(GameObject* holder) { return Gameplay::RequiredComponentOf<T>(holder); }
}
