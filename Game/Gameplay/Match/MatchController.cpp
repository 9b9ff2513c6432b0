/*
 * Runs a level's match from start to its win or loss. Start gathers the services and sorts the
 * actors by side; the other methods work on those fields, so it has to come first. Goals arrive
 * through OnSideAScored and OnSideBScored, which celebrate only when the goal settles the match.
 * FinishLevel and FailLevel share the decided flag, so just the first of them takes effect. A win
 * goes through EndLevel, either at once or at the end of the timed world-end routines, and
 * EndLevel then reuses the side A goal answer as its celebration.
 */
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Balls/BallSpawner.h"
#include "Game/Gameplay/Camera/CameraRig.h"
#include "Game/Gameplay/LevelProps/ChildRevealer.h"
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Match/MatchHelpers.h"
#include "Game/Gameplay/Match/ParticlePlayer.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Menus/CameraSliders/CameraHeightSlider.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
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
using namespace MatchHelpers;

namespace
{
// The component of an optional object: null when the registry has none.
template<class T> T* Optional(GameObject* holder)
{
    // The engine's own object test is used because it also turns down an object that has been
    // destroyed, which a plain pointer check would let through.
    return Object::op_Implicit(holder) ? ComponentOfClass<T>(holder) : nullptr;
}

// Only starts the tween and returns; the volume goes on falling to 0 over the given seconds while
// the caller carries on.
void FadeOut(GameObject* audio, float seconds)
{
    Tween::AudioTo(audio, Tween::Hash({{TweenKeys::Volume, 0.0f}, {TweenKeys::Time, seconds}}));
}
}

// The objects fetched with Optional may be missing and leave a null field; those fetched with
// Required must be in the scene.
void MatchController::Start()
{
    playTime = 0.0f;
    registry = Gameplay::RequiredRegistry();
    sounds = Required<SoundEffects>(registry->GetSoundObject());
    onceFlags = Optional<OnceFlags>(registry->GetOnceFlagsObject());
    worldEndPopup1 = Optional<HintPopup>(registry->GetWorldEndPopupObject1());
    worldEndPopup2 = Optional<HintPopup>(registry->GetWorldEndPopupObject2());
    worldEndPopup3 = Optional<HintPopup>(registry->GetWorldEndPopupObject3());
    worldEndReveal1 = Optional<ChildRevealer>(registry->GetWorldEndRevealObject1());
    worldEndReveal2 = Optional<ChildRevealer>(registry->GetWorldEndRevealObject2());
    levelAudio = registry->GetLevelAudioObject();
    worldEndSound = registry->GetWorldEndSoundObject();
    celebrationEffect = Optional<ParticlePlayer>(registry->GetCelebrationEffectObject());
    results = Required<LevelResults>(SceneRegistry::FindResultsObject());
    heightSlider = Required<CameraHeightSlider>(SceneRegistry::FindHeightSliderObject());
    cameraRig = Required<CameraRig>(registry->GetCameraRigObject());
    progress = Required<ProgressFacade>(registry->GetProgressObject());
    state = kStatePlaying;
    Screen::set_sleepTimeout(-1);
    actors = GameObject::FindGameObjectsWithTag(Text(GameNames::ActorTag));
    sideA = GameObjectList::New();
    sideB = GameObjectList::New();
    for (int32_t i = 0; i < actors->length; ++i)
    {
        GameObject* actor = actors->At<GameObject*>(i);
        // Each tagged actor must carry an ActorController. Side 0 is side A here and any other
        // value side B, whereas in GoalTrigger side 1 is the one that scores for A.
        if (Needed(actor->GetComponent<ActorController>())->side == 0)
            sideA->Add(actor);
        else
            sideB->Add(actor);
    }
    spawner = Required<BallSpawner>(registry->GetSpawnerObject());
    settings = progress->GetSettings();
    // Needs both sounds and settings, so it comes after they are fetched.
    ApplySound();
}

void MatchController::Update()
{
    // The check matters once the match is over, when the time scale is left alone and frames still
    // take time. During the world-end sequence runState is unchanged, so those seconds count until
    // EndLevel.
    if (runState == kRunStateRunning)
        playTime += Time::get_deltaTime();
}

void MatchController::Pause()
{
    state = kStatePaused;
    runState = kRunStatePaused;
    Time::set_timeScale(0.0f);
}

// Sets both states and the time scale outright; Pause keeps no record of what they were before.
void MatchController::Resume()
{
    state = kStatePlaying;
    runState = kRunStateRunning;
    Time::set_timeScale(1.0f);
}

void MatchController::ApplySound()
{
    if (Needed(settings)->SoundOn)
    {
        AudioListener::set_volume(1.0f);
        Needed(sounds)->Unmute();
    }
    else
    {
        AudioListener::set_volume(0.0f);
        Needed(sounds)->Mute();
    }
}

// Replaces the record held here and applies its sound choice at once. Nothing is stored until
// StoreCameraHeight passes the record to progress at the level's end.
void MatchController::SetSettings(SettingsRecord* record)
{
    settings = record;
    ApplySound();
}

// Makes each actor of the side celebrate, then sends the camera to the first one in the list.
void MatchController::Celebrate(GameObjectList* side)
{
    Needed(side);
    for (int32_t i = 0; i < side->Count(); ++i)
        Needed(Needed(side->Get(i))->GetComponent<ActorController>())->Celebrate();
    // A level without an actor on the side has no one to fly to: the camera stays.
    if (side->Count() == 0)
        return;
    Needed(cameraRig)->SetState(3);
    cameraRig->FlyTo(side->Get(0), kCelebrationHeight);
}

// Sound and particles answer each call; the celebration and popup sound need the last ball or a
// finished match. While running with 3 balls the method stops after the particles, with 1 ball it
// goes on, and from EndLevel it goes on whatever the count.
void MatchController::OnSideAScored()
{
    Needed(sounds)->PlaySideAGoal();
    // The effect is optional, and it may also have been destroyed since Start, hence both tests.
    if (celebrationEffect != nullptr && Object::op_Implicit(celebrationEffect))
        celebrationEffect->Play();
    if (Needed(spawner)->GetBallCount() != 1 && runState != kRunStateOver)
        return;
    Celebrate(sideA);
    sounds->PlayPopup();
}

void MatchController::OnSideBScored()
{
    Needed(sounds)->PlaySideBGoal();
    if (celebrationEffect != nullptr && Object::op_Implicit(celebrationEffect))
        celebrationEffect->Play();
    // Unlike side A there is no exception for a finished match, as EndLevel celebrates a win
    // through side A only.
    if (Needed(spawner)->GetBallCount() != 1)
        return;
    Celebrate(sideB);
}

void MatchController::FinishLevel()
{
    if (decided)
        return;
    // Set before anything else, so a FailLevel during the 25 s world-end sequence can no longer
    // turn the win into a loss.
    decided = true;
    const int32_t level = Needed(registry)->GetLevelNumber();
    if (level == SaveManager::LevelsPerWorld)
    {
        const int32_t flag = SaveManager::WorldBonusFlag(registry->GetWorldNumber());
        // Start accepts a level without this object, but a world's last level must have it.
        if (!Needed(onceFlags)->IsSet(flag))
        {
            Needed(cameraRig)->FlyToKeepHeight(registry->GetWorldEndViewObject());
            CountersRecord* counters = Needed(progress)->GetCounters();
            Needed(counters)->Credits = SaveManager::SaturatedAdd(counters->Credits, SaveManager::WorldBonus);
            progress->SetCounters(counters);
            // The bonus is credited and its flag set before the sequence plays, not after it.
            // Finishing this level again then finds the flag set and takes the short way below,
            // with no second bonus.
            onceFlags->Set(flag);
            FadeOut(levelAudio, kWorldEndFadeSeconds);
            // All four routines start now and wait side by side, so their delays of 5, 10, 15 and
            // 25 s count from this same moment and do not add up.
            StartCoroutine(WorldEndAt5());
            StartCoroutine(WorldEndAt10());
            StartCoroutine(WorldEndAt15());
            StartCoroutine(WorldEndAt25());
            return;
        }
    }
    FadeOut(levelAudio, kFadeSeconds);
    EndLevel();
}

// The slider's value is kept in the record's TextSize field. The whole record is then handed to
// progress, so a sound choice taken in by SetSettings goes along with it.
void MatchController::StoreCameraHeight()
{
    Needed(settings)->TextSize = Needed(heightSlider)->GetValue();
    Needed(progress)->SetSettings(settings);
}

// Does not test decided itself; FinishLevel has set it before either of its ways leads here.
// Results and settings are stored first, so they are kept on the ending's early return too.
void MatchController::EndLevel()
{
    levelEnded = true;
    Needed(results)->RecordLevelEnd();
    results->UpdateCounters(0);
    StoreCameraHeight();
    // Only level LevelsPerWorld of world 7 gets here. It returns without touching state or
    // runState and without a celebration.
    if (registry->GetWorldNumber() == kLastWorld && registry->GetLevelNumber() == SaveManager::LevelsPerWorld)
    {
        // Stopping every tween may raise from a tween whose object went; the ending still loads.
        try
        {
            Tween::Stop();
        }
        catch (const ManagedExceptionThrow&)
        {
        }
        StartCoroutine(Text(GameNames::LoadSceneMethodName), SceneNameTable::Get(kEndingSceneEntry));
        return;
    }
    state = kStateWon;
    // Must be set before the call below: OnSideAScored would otherwise skip the celebration unless
    // exactly one ball was left.
    runState = kRunStateOver;
    OnSideAScored();
}

// Shares decided with FinishLevel, so a loss after a win is ignored. No side celebrates, and the
// time scale stays as it is.
void MatchController::FailLevel()
{
    if (decided)
        return;
    decided = true;
    Needed(results)->UpdateCounters(1);
    FadeOut(levelAudio, kFadeSeconds);
    state = kStateLost;
    runState = kRunStateOver;
    StoreCameraHeight();
}

// The popup and sound object may be null after Start, but this sequence needs them, so a world's
// last level has to provide both.
IEnumerator* MatchController::WorldEndAt5()
{
    return MakeDelayedRoutine(this, 5.0f, [](GameRoutine& r) {
        MatchController* self = r.Owner<MatchController>();
        Needed(self->worldEndPopup1)->Show(true);
        Needed(ComponentOf<AudioSource>(self->worldEndSound))->Play();
        return false;
    });
}

IEnumerator* MatchController::WorldEndAt10()
{
    return MakeDelayedRoutine(this, 10.0f, [](GameRoutine& r) {
        MatchController* self = r.Owner<MatchController>();
        Needed(self->celebrationEffect)->Play();
        Needed(self->worldEndPopup2)->Show(true);
        // The second reveal goes with the second popup; the first reveal waits for the third popup
        // at 15 s.
        Needed(self->worldEndReveal2)->Reveal();
        return false;
    });
}

IEnumerator* MatchController::WorldEndAt15()
{
    return MakeDelayedRoutine(this, 15.0f, [](GameRoutine& r) {
        MatchController* self = r.Owner<MatchController>();
        Needed(self->worldEndPopup3)->Show(true);
        Needed(self->worldEndReveal1)->Reveal();
        Needed(self->sounds)->PlayCollect();
        return false;
    });
}

// Closes the sequence by ending the level, 10 s after the third popup. On the game's last level
// the ending scene's 3 s delay follows, about 28 s after FinishLevel.
IEnumerator* MatchController::WorldEndAt25()
{
    return MakeDelayedRoutine(this, 25.0f, [](GameRoutine& r) {
        r.Owner<MatchController>()->EndLevel();
        return false;
    });
}

// The lambda captures nothing, so the scene name travels in the routine's m_Value and is cast back
// to a string after the 3 s wait.
IEnumerator* MatchController::LoadSceneAfterClick(ManagedString* target)
{
    return MakeDelayedRoutine(
        this, kEndingSceneDelay,
        [](GameRoutine& r) {
            ScriptSupport::LoadSceneOrQuit(static_cast<ManagedString*>(r.m_Value));
            return false;
        },
        target);
}

// Celebrate and StoreCameraHeight are left out: they are native helpers, called only from the
// methods above.
ZELKO_BEGIN_MANAGED_CLASS(MatchController, GAME_ASSEMBLY, "", "MatchController", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(state, kManagedFieldPublic)
    ZELKO_FIELD(runState, kManagedFieldPublic)
    ZELKO_FIELD(actors, kManagedFieldPrivate)
    ZELKO_FIELD(sideA, kManagedFieldPrivate)
    ZELKO_FIELD(sideB, kManagedFieldPrivate)
    ZELKO_FIELD(cameraRig, kManagedFieldPrivate)
    ZELKO_FIELD(settings, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(spawner, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(heightSlider, kManagedFieldPrivate)
    ZELKO_FIELD(results, kManagedFieldPrivate)
    ZELKO_FIELD(celebrationEffect, kManagedFieldPrivate)
    ZELKO_FIELD(worldEndPopup1, kManagedFieldPrivate)
    ZELKO_FIELD(worldEndPopup2, kManagedFieldPrivate)
    ZELKO_FIELD(worldEndPopup3, kManagedFieldPrivate)
    ZELKO_FIELD(worldEndReveal1, kManagedFieldPrivate)
    ZELKO_FIELD(worldEndReveal2, kManagedFieldPrivate)
    ZELKO_FIELD(levelAudio, kManagedFieldPrivate)
    ZELKO_FIELD(worldEndSound, kManagedFieldPrivate)
    ZELKO_FIELD(playTime, kManagedFieldPrivate)
    ZELKO_FIELD(decided, kManagedFieldPrivate)
    ZELKO_FIELD(levelEnded, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Pause, kManagedMethodPublic)
    ZELKO_METHOD(Resume, kManagedMethodPublic)
    ZELKO_METHOD(ApplySound, kManagedMethodPublic)
    ZELKO_METHOD(SetSettings, kManagedMethodPublic)
    ZELKO_METHOD(GetSettings, kManagedMethodPublic)
    ZELKO_METHOD(GetPlayTime, kManagedMethodPublic)
    ZELKO_METHOD(OnSideAScored, kManagedMethodPublic)
    ZELKO_METHOD(OnSideBScored, kManagedMethodPublic)
    ZELKO_METHOD(FinishLevel, kManagedMethodPublic)
    ZELKO_METHOD(EndLevel, kManagedMethodPublic)
    ZELKO_METHOD(FailLevel, kManagedMethodPublic)
    ZELKO_METHOD(WorldEndAt5, kManagedMethodPrivate)
    ZELKO_METHOD(WorldEndAt10, kManagedMethodPrivate)
    ZELKO_METHOD(WorldEndAt15, kManagedMethodPrivate)
    ZELKO_METHOD(WorldEndAt25, kManagedMethodPrivate)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
