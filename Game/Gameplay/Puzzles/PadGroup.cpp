/*
 * Judges a pad puzzle and resets it after a failed attempt. The final Pad calls CheckAllLit from
 * its Press and, when the answer is false, Fail; Fail starts a countdown that Update runs down and
 * ends with ResetAll. The lit flags live in the pads, while the group keeps only completed,
 * resetting and timer. ResetAll does not clear completed, so a solved puzzle stays solved.
 */
#include "Game/Gameplay/Puzzles/PadGroup.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Puzzles/Pad.h"
#include "Game/Gameplay/Puzzles/PuzzlesHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace PuzzlesHelpers;

void PadGroup::Start()
{
    registry = Gameplay::RequiredRegistry();
    sound = Gameplay::ComponentOf<SoundEffects>(registry->GetSoundObject());
    // The timer is filled here and after each reset, not in Fail, so a second failure during a
    // countdown does not prolong it.
    timer = resetDelay;
}

void PadGroup::Update()
{
    if (!resetting)
        return;
    // The reset comes one Update after the timer has run out. With a delay of 1.0 and frames of
    // 0.4 s the timer goes 0.6, 0.2, -0.2, and the fourth Update resets the pads.
    if (timer > 0.0f)
        timer -= Time::get_deltaTime();
    else
    {
        ResetAll();
        timer = resetDelay;
        resetting = false;
    }
}

bool PadGroup::CheckAllLit()
{
    bool all = true;
    ForEachChildPad(get_transform(), [&](Pad* pad) {
        // The answer doubles as the signal to go on, so the walk ends at the first unlit pad and
        // all keeps that false. Without the stop, a later lit pad would overwrite it.
        all = pad->IsLit();
        return all;
    });
    if (all)
    {
        Required(sound)->PlayTimedPropStart();
        // Set before the message goes out, so a receiver that asks IsCompleted gets true.
        completed = true;
        if (!Object::op_Implicit(target))
            RaiseManagedNullReference();
        target->SendMessage(Gameplay::Text(GameNames::ActivateMessage));
    }
    // Returns the lasting state and not this walk's result: after one success the answer stays
    // true even if a pad is turned off later.
    return completed;
}

void PadGroup::Fail()
{
    if (completed)
        return;
    Required(sound)->PlayTimedPropReset();
    // The highlight pad is pressed, so it stays lit until the countdown ends and ResetAll turns it
    // off. Its name must differ from the final pad's: Press on a final pad would come back into
    // Fail while other pads are unlit.
    ForEachChildPad(get_transform(), [](Pad* pad) {
        if (Gameplay::HasName(pad->get_gameObject(), GameNames::HighlightPadName))
            pad->Press();
        return true;
    });
    resetting = true;
}

void PadGroup::ResetAll()
{
    ForEachChildPad(get_transform(), [](Pad* pad) {
        pad->TurnOff();
        return true;
    });
}

ZELKO_BEGIN_MANAGED_CLASS(PadGroup, GAME_ASSEMBLY, "", "PadGroup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(completed, kManagedFieldPrivate)
    ZELKO_FIELD(resetting, kManagedFieldPrivate)
    ZELKO_FIELD(resetDelay, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sound, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(CheckAllLit, kManagedMethodPublic)
    ZELKO_METHOD(IsCompleted, kManagedMethodPublic)
    ZELKO_METHOD(Fail, kManagedMethodPublic)
    ZELKO_METHOD(OnFail, kManagedMethodPublic)
    ZELKO_METHOD(ResetAll, kManagedMethodPublic)
    ZELKO_METHOD(Idle1, kManagedMethodPublic)
    ZELKO_METHOD(Idle2, kManagedMethodPublic)
    ZELKO_METHOD(Idle3, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
