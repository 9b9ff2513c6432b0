/*
 * Runs a timed effect from one call. Start caches the three sibling components, and Play uses them
 * at once and starts three coroutines that act on them 1 s and 2 s later. The coroutines are
 * started by name, so the texts in GameNames must match the methods registered at the end.
 */
#include "Game/Gameplay/VisualEffects/EffectSequence.h"
#include <string>
#include "Game/Gameplay/VisualEffects/BehaviourGroup.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/VisualEffects/ParticleGroup.h"
#include "Game/Gameplay/SmallBehaviours/SoundRelay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"

using namespace ZelkoEngine;

void EffectSequence::Start()
{
    particles = GetComponent<ParticleGroup>();
    behaviours = GetComponent<BehaviourGroup>();
    sounds = GetComponent<SoundRelay>();
}

void EffectSequence::Play()
{
    // The components are fetched in Start, so a Play before Start, or on an object lacking one of
    // them, raises here before any part of the effect begins.
    if (particles == nullptr || behaviours == nullptr || sounds == nullptr)
        RaiseManagedNullReference();
    particles->PlayAll();
    sounds->PlayFirst();
    // The delays all count from this call, and a later Play does not cancel them. With plays at 0
    // s and 1.5 s, the first enables the behaviours at 2 s, the second disables them again at 2.5
    // s and enables them at 3.5 s.
    StartCoroutine(Gameplay::Text(GameNames::SequenceOffMethod));
    StartCoroutine(Gameplay::Text(GameNames::SequenceOnMethod));
    StartCoroutine(Gameplay::Text(GameNames::SequenceSoundMethod));
    // Turns the behaviours off without waiting for the first coroutine's delay.
    behaviours->DisableAll();
}

// Repeats the disable 1 s in, which also turns off members that were enabled again after Play.
System::Collections::IEnumerator* EffectSequence::DisableLater()
{
    return MakeDelayedRoutine(this, 1.0f, [](GameRoutine& r) {
        r.Owner<EffectSequence>()->behaviours->DisableAll();
        return false;
    });
}

System::Collections::IEnumerator* EffectSequence::EnableLater()
{
    // Twice the delay of DisableLater, so the enable comes after the repeated disable and is the
    // last switch of a single play.
    return MakeDelayedRoutine(this, 2.0f, [](GameRoutine& r) {
        r.Owner<EffectSequence>()->behaviours->EnableAll();
        return false;
    });
}

System::Collections::IEnumerator* EffectSequence::SecondSoundLater()
{
    return MakeDelayedRoutine(this, 1.0f, [](GameRoutine& r) {
        r.Owner<EffectSequence>()->sounds->PlaySecond();
        return false;
    });
}

ZELKO_BEGIN_MANAGED_CLASS(EffectSequence, GAME_ASSEMBLY, "", "EffectSequence", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(particles, kManagedFieldPrivate)
    ZELKO_FIELD(behaviours, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Play, kManagedMethodPublic)
    ZELKO_METHOD(DisableLater, kManagedMethodPrivate)
    ZELKO_METHOD(EnableLater, kManagedMethodPrivate)
    ZELKO_METHOD(SecondSoundLater, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
