/*
 * Starts the particle system that sits on the same object, looking it up at each call and keeping
 * no state.
 */
#include "Game/Gameplay/Match/ParticlePlayer.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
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

// Nothing is cached, so this does not depend on Start having run. The object must carry a
// ParticleSystem.
void ParticlePlayer::Play()
{
    Needed(GetComponent<ZelkoEngine::ParticleSystem>())->Play();
}

// Start and Update are registered although their bodies in the header are empty.
ZELKO_BEGIN_MANAGED_CLASS(ParticlePlayer, GAME_ASSEMBLY, "", "ParticlePlayer", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Play, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
