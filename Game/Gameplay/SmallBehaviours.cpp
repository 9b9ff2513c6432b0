/*
 * Holds small scene behaviours whose public methods are there to be called from outside, plus a
 * few that act on their own at start or while the GUI is drawn. Those with sound find the registry
 * and the sound service in Start and keep them, so Start must run before their other methods. The
 * gate combines a sound, an animation clip, spinners and coloured lights, each handled by a shared
 * helper above it. The save methods keep no state and go straight to SaveManager.
 */
#include "Game/Gameplay/SmallBehaviours.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Spinners.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Modules/Audio/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ZelkoEngine;

namespace
{
// Puts the null check at the point of use: Start stores what it found, and a missing component
// raises only when a sound is asked for.
SoundEffects* Required(SoundEffects* sounds)
{
    if (sounds == nullptr)
        RaiseManagedNullReference();
    return sounds;
}

SoundEffects* SoundsOf(SceneRegistry* registry)
{
    return Gameplay::ComponentOf<SoundEffects>(registry->GetSoundObject());
}

// The Animation is looked up on each call and must be there, so a caller needs no field for it.
void PlayClip(Component* self, const char* clip)
{
    Gameplay::RequiredComponentOf<Animation>(self)->Play(Gameplay::Text(clip));
}

// Every spinner object that exists turns one whole turn about x in 1 s, forward or back.
void TurnSpinners(ManagedArrayOf<GameObject*>* spinners, bool forward)
{
    Spinner::SpinAll(spinners, forward, Gameplay::Text(TweenKeys::X));
}

void ColourLights(ManagedArrayOf<Light*>* lights, Color colour)
{
    // A null array colours nothing, and the object test skips empty places or destroyed lights:
    // with the second of three lights gone, the first and third still change.
    for (int32_t i = 0; lights != nullptr && i < lights->length; ++i)
        if (Light* light = lights->At<Light*>(i); Object::op_Implicit(light))
            light->set_color(colour);
}
}

// ---- SpinGate

void SpinGate::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
}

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
    // The sound comes first, so if the sound component is missing the raise stops the gate before
    // it animates or turns its spinners.
    Required(sounds)->PlayLightProp();
    PlayClip(this, GameNames::GateOpenClip);
    TurnSpinners(spinners, true);
}

void SpinGate::Close()
{
    Required(sounds)->PlayLightProp();
    PlayClip(this, GameNames::GateCloseClip);
    // false turns the spinners the opposite way to Open, undoing its whole turn.
    TurnSpinners(spinners, false);
}

void SpinGate::OpenGreen()
{
    // The plain opening runs first, so the lights change only if it got through. The colour's
    // parts are red, green, blue and alpha, here full green and opaque.
    Open();
    ColourLights(lights, Color{0.0f, 1.0f, 0.0f, 1.0f});
}

void SpinGate::CloseRed()
{
    // Same order as in OpenGreen: sound, clip and spinners, then the lights.
    Close();
    ColourLights(lights, Color{1.0f, 0.0f, 0.0f, 1.0f});
}

// ---- SoundRelay, SceneSound

void SoundRelay::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
}

void SoundRelay::PlayFirst()
{
    // sounds is filled by Start, so a call that comes earlier raises instead of playing.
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

void SceneSound::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
    AudioSource* source = Gameplay::RequiredComponentOf<AudioSource>(this);
    // The sound service is used in the same call that found it, so here a missing one raises at
    // start. The clip has to be set before Play, which starts whatever clip the source holds.
    source->set_clip(Required(sounds)->GetSourceClipA());
    source->Play();
}

// ---- KeepAwake, Recenter, GuiTextLog

void KeepAwake::Start()
{
    // Set once at start; this class doesn't put the former value back when it goes away.
    Screen::set_sleepTimeout(-1);
}

void Recenter::MoveToOrigin()
{
    // The object lands one unit above the origin wherever it was before; its rotation and any
    // velocity are not touched here.
    get_transform()->set_position(Vector3{0.0f, 1.0f, 0.0f});
}

void GuiTextLog::Append(ManagedString* line)
{
    GUIText* text = Gameplay::RequiredComponentOf<GUIText>(this);
    ManagedString* current = text->get_text();
    // The separator goes between the old text and the new line: "A" followed by "B" gives A,
    // separator, B. It's added even when the old text is empty, so the first line then follows a
    // separator. Nothing here trims the text, which grows with each call.
    ManagedString* joined = System::StringOperations::Concat(current, Gameplay::Text(GameNames::TextLogSeparator));
    text->set_text(System::StringOperations::Concat(joined, line));
}

// ---- LinkOpener

void LinkOpener::OnGUI()
{
    GUILayout::Label(Gameplay::Text(GameNames::LinkOpenerFirstText), nullptr);
    // The row opened here must be closed by EndHorizontal below on every pass. The second label
    // and the button share it, while the first label stands outside it.
    GUILayout::BeginHorizontal(nullptr);
    GUILayout::Label(Gameplay::Text(GameNames::LinkOpenerSecondText), nullptr);
    // One constant is both the button's caption and the address it opens, so the two can't drift
    // apart.
    if (GUILayout::Button(Gameplay::Text(GameNames::LinkOpenerLink), nullptr))
        Application::OpenURL(Gameplay::Text(GameNames::LinkOpenerLink));
    GUILayout::EndHorizontal();
}

// ---- SaveResetter

void SaveResetter::MarkAllNamedFlags()
{
    NamedFlagsRecord* flags = SaveManager::LoadNamedFlags();
    // The flags are set in place in the loaded record. A null array marks nothing, yet the record
    // is still saved below.
    for (int32_t i = 0; flags->Flags != nullptr && i < flags->Flags->length; ++i)
        flags->Flags->At<bool>(i) = true;
    // Without this call the marks would stay in the loaded record and not be handed to the save.
    SaveManager::SaveNamedFlags(flags);
}

void SaveResetter::ResetOnceFlags()
{
    SaveManager::CreateOptionFlags();
}

void SaveResetter::DeleteSavedKey()
{
    // Removes a single fixed key, unlike DeleteAllSaved, which names none.
    SaveManager::DeleteKey(Gameplay::Text(GameNames::ResetterKey));
}

void SaveResetter::DeleteAllSaved()
{
    // There is no question to the player and no exception list here, so a caller that wants a
    // confirmation must ask for it first.
    SaveManager::DeleteAll();
}

// ---- managed classes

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

ZELKO_BEGIN_MANAGED_CLASS(SoundRelay, GAME_ASSEMBLY, "", "SoundRelay", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(PlayFirst, kManagedMethodPublic)
    ZELKO_METHOD(PlaySecond, kManagedMethodPublic)
    ZELKO_METHOD(PlaySideAGoal, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SceneSound, GAME_ASSEMBLY, "", "SceneSound", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(KeepAwake, GAME_ASSEMBLY, "", "KeepAwake", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Recenter, GAME_ASSEMBLY, "", "Recenter", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(MoveToOrigin, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GuiTextLog, GAME_ASSEMBLY, "", "GuiTextLog", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Append, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LinkOpener, GAME_ASSEMBLY, "", "LinkOpener", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SaveResetter, GAME_ASSEMBLY, "", "SaveResetter", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(MarkAllNamedFlags, kManagedMethodPublic)
    ZELKO_METHOD(ResetOnceFlags, kManagedMethodPublic)
    ZELKO_METHOD(DeleteSavedKey, kManagedMethodPublic)
    ZELKO_METHOD(DeleteAllSaved, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
