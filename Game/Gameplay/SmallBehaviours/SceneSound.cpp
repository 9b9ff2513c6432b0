/*
 * Walks from the scene registry to its sound effects, takes a clip from them and plays it on the
 * object's own audio source. All of it happens once, in Start, and each step needs the result of
 * the one before.
 */
#include "Game/Gameplay/SmallBehaviours/SceneSound.h"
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

// The scene must already have its registry when this runs, and the object must carry an
// AudioSource.
void SceneSound::Start()
{
    registry = Gameplay::RequiredRegistry();
    // The sound effects are found through the registry, so the registry has to be fetched first.
    sounds = SoundsOf(registry);
    AudioSource* source = Gameplay::RequiredComponentOf<AudioSource>(this);
    // The clip is assigned before Play because Play without an argument starts whatever clip the
    // source holds at that moment.
    source->set_clip(Required(sounds)->GetSourceClipA());
    source->Play();
}

ZELKO_BEGIN_MANAGED_CLASS(SceneSound, GAME_ASSEMBLY, "", "SceneSound", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
