/*
 * Drives a gate through three effects: a sound from the scene's sound effects, a named clip on the
 * object's Animation, and a turn of the listed spinners. Start caches the registry and the sounds,
 * and must run before Open or Close. OpenGreen and CloseRed build on those two and then recolour
 * the lights. No open or closed state is kept, so a repeated call plays everything again.
 */
#include "Game/Gameplay/SmallBehaviours/SpinGate.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/SmallBehaviours/SmallBehavioursHelpers.h"
#include "Game/Gameplay/Movers/Spinner.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/TweenCurves.h"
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

namespace
{
// The object must carry an Animation that knows the clip by this name; the native name is turned
// into a managed string for each call.
void PlayClip(Component* self, const char* clip)
{
    Gameplay::RequiredComponentOf<Animation>(self)->Play(Gameplay::Text(clip));
}

// Every spinner object that exists turns one whole turn about x in 1 s, forward or back.
void TurnSpinners(ManagedArrayOf<GameObject*>* spinners, bool forward)
{
    Spinner::SpinAll(spinners, forward, Gameplay::Text(TweenKeys::X));
}

// A missing array is treated as an empty one, and entries that are null or already destroyed are
// skipped, so lights can be removed from the scene without updating the list.
void ColourLights(ManagedArrayOf<Light*>* lights, Color colour)
{
    for (int32_t i = 0; lights != nullptr && i < lights->length; ++i)
        if (Light* light = lights->At<Light*>(i); Object::op_Implicit(light))
            light->set_color(colour);
}
}

void SpinGate::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
}

// Plays its clip alone, with no sound, spinners or lights.
void SpinGate::PlayClipA()
{
    PlayClip(this, GameNames::GateClipA);
}

void SpinGate::PlayClipB()
{
    PlayClip(this, GameNames::GateClipB);
}

void SpinGate::Open()
{
    // The sound comes first, so the check of the cached pointer happens before the clip or the
    // spinners have started.
    Required(sounds)->PlayLightProp();
    PlayClip(this, GameNames::GateOpenClip);
    // Forward here and back in Close, so opening and then closing undoes the turn. Each listed
    // object that still exists needs a Spinner component, which SpinAll insists on.
    TurnSpinners(spinners, true);
}

void SpinGate::Close()
{
    Required(sounds)->PlayLightProp();
    PlayClip(this, GameNames::GateCloseClip);
    TurnSpinners(spinners, false);
}

void SpinGate::OpenGreen()
{
    Open();
    // The lights change at once, right after Open has started its effects; they do not wait for
    // the clip or the one-second turn to finish.
    ColourLights(lights, Color{0.0f, 1.0f, 0.0f, 1.0f});
}

void SpinGate::CloseRed()
{
    Close();
    ColourLights(lights, Color{1.0f, 0.0f, 0.0f, 1.0f});
}

ZELKO_BEGIN_MANAGED_CLASS(SpinGate, GAME_ASSEMBLY, "", "SpinGate", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(spinners, kManagedFieldPublic)
    ZELKO_FIELD(lights, kManagedFieldPublic)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(PlayClipA, kManagedMethodPublic)
    ZELKO_METHOD(PlayClipB, kManagedMethodPublic)
    ZELKO_METHOD(Open, kManagedMethodPublic)
    ZELKO_METHOD(Close, kManagedMethodPublic)
    ZELKO_METHOD(OpenGreen, kManagedMethodPublic)
    ZELKO_METHOD(CloseRed, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
