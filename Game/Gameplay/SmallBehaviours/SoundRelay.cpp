/*
 * Lets scene messages reach the sound effects without the senders knowing where those live. Start
 * looks them up once through the registry and keeps the pointer, and each public method then makes
 * one call on it. Start therefore has to run before the first message.
 */
#include "Game/Gameplay/SmallBehaviours/SoundRelay.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/SmallBehaviours/SmallBehavioursHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ZelkoEngine;
using namespace SmallBehavioursHelpers;

void SoundRelay::Start()
{
    // The registry comes first, since SoundsOf reads the sound effects from it.
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
}

// The pointer is checked through Required at each use and not in Start, so a scene lacking sound
// effects shows up at the first message.
void SoundRelay::PlayFirst()
{
    Required(sounds)->PlayCueA();
}

void SoundRelay::PlaySecond()
{
    Required(sounds)->PlayCueB();
}

void SoundRelay::PlaySideAGoal()
{
    Required(sounds)->PlaySideAGoal();
}

// The methods are registered under their own identifiers, so renaming one also changes the name by
// which it is found from managed code.
ZELKO_BEGIN_MANAGED_CLASS(SoundRelay, GAME_ASSEMBLY, "", "SoundRelay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(PlayFirst, kManagedMethodPublic)
    ZELKO_METHOD(PlaySecond, kManagedMethodPublic)
    ZELKO_METHOD(PlaySideAGoal, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
