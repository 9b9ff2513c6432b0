/*
 * Plays a list of clips in order, each for a set time. Start queues the first step and loads its
 * duration into timer; Update counts that down, then moves index on and replaces the clip. The
 * playing flag gates Update: it goes false after the last step, or at a step whose duration is not
 * positive.
 */
#include "Game/Gameplay/VisualEffects/AnimationSequence.h"
#include <string>
#include "Game/Gameplay/VisualEffects/AnimationStep.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/VisualEffects/VisualEffects.h"
#include "Game/Gameplay/VisualEffects/VisualEffectsHelpers.h"
#include "Game/Names/GameAssembly.h"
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
using namespace VisualEffectsHelpers;

void AnimationSequence::Start()
{
    playing = false;
    // A missing or empty list leaves playing false, so Update does nothing.
    if (steps == nullptr || steps->length == 0)
        return;
    AnimationStep* step = Entry(steps, index);
    if (step == nullptr)
        RaiseManagedNullReference();
    timer = step->duration;
    Gameplay::RequiredComponentOf<Animation>(this)->PlayQueued(PropClipName(step->clip));
    // A first step without a positive duration is still queued, but the sequence goes no further.
    playing = timer > 0.0f;
}

void AnimationSequence::Update()
{
    if (!playing)
        return;
    // The step changes on the frame after timer runs out: a duration of 1.0 at 0.25 s per frame
    // takes four frames to reach 0, and the fifth moves on. Time overshot is not carried into the
    // next step.
    if (timer > 0.0f)
    {
        timer -= Time::get_deltaTime();
        return;
    }
    index += 1;
    // Past the last step only the flag changes; the last clip is not stopped here.
    if (index >= steps->length)
    {
        playing = false;
        return;
    }
    AnimationStep* step = Entry(steps, index);
    if (step == nullptr)
        RaiseManagedNullReference();
    timer = step->duration;
    // Written as a negated test so that a NaN duration also ends the sequence; the step's clip is
    // still queued below.
    if (!(timer > 0.0f))
        playing = false;
    Animation* animation = Gameplay::RequiredComponentOf<Animation>(this);
    // Stopping first ends the previous clip, so the queued one does not wait for it to finish.
    animation->Stop();
    animation->PlayQueued(PropClipName(step->clip));
}

ZELKO_BEGIN_MANAGED_CLASS(AnimationSequence, GAME_ASSEMBLY, "", "AnimationSequence", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(steps, kManagedFieldPublic)
    ZELKO_FIELD(index, kManagedFieldPrivate)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(playing, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
