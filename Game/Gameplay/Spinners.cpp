/*
 * Turns objects by way of one helper, StartTurns, which packs the settings into tween arguments
 * and starts a rotate-by tween. Spinner calls it on request and SpinLoop once at start.
 * SwingSpinner runs a cycle instead: Update counts the timer down, Spin starts a turn and sets
 * busy, and Rearm, called when the tween completes, refills the timer and clears busy.
 */
#include "Game/Gameplay/Spinners.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

void StartTurns(GameObject* target, ManagedString* axisKey, float turns, float seconds, int32_t loop, int32_t easing, const char* onComplete)
{
    // The axis is itself a key of the arguments, so a null one is refused before anything is built
    // or started.
    if (axisKey == nullptr)
        RaiseManagedArgumentNull("key");
    TweenArgs* args = Tween::Hash({{TweenKeys::Time, seconds}, {TweenKeys::Loop, loop}, {TweenKeys::Easing, easing}});
    const float amount = turns;
    // The axis key is known only at run time, so its entry is added after the fixed ones. Boxing
    // reads the value through a pointer, hence the local copy.
    args->set_Item(axisKey, BoxManagedValue(ManagedClassOf<float>::Get(), &amount));
    if (onComplete != nullptr)
        args->set_Item(Gameplay::Text(TweenKeys::OnComplete), Gameplay::Text(onComplete));
    Tween::RotateBy(target, args);
}

void Spinner::SpinForward(ManagedString* axisKey, float seconds)
{
    StartTurns(get_gameObject(), axisKey, 1.0f, seconds, 0, 21);
}

void Spinner::SpinBackward(ManagedString* axisKey, float seconds)
{
    StartTurns(get_gameObject(), axisKey, -1.0f, seconds, 0, 21);
}

// A null array does nothing, and empty or destroyed entries are skipped. A live object without a
// Spinner raises a null reference; objects earlier in the array are already turning by then.
void Spinner::SpinAll(ManagedArrayOf<ZelkoEngine::GameObject*>* objects, bool forward, ManagedString* axisKey)
{
    for (int32_t i = 0; objects != nullptr && i < objects->length; ++i)
    {
        ZelkoEngine::GameObject* object = objects->At<ZelkoEngine::GameObject*>(i);
        if (!ZelkoEngine::Object::op_Implicit(object))
            continue;
        Spinner* spinner = object->GetComponent<Spinner>();
        if (spinner == nullptr)
            RaiseManagedNullReference();
        if (forward)
            spinner->SpinForward(axisKey, 1.0f);
        else
            spinner->SpinBackward(axisKey, 1.0f);
    }
}

void SpinLoop::Ctor()
{
    axisKey = Gameplay::Text(TweenKeys::Y);
    amount = 1.0f;
    time = 1.0f;
    easing = 21;
    loop = 1;
}

// The fields are read once, here, so changing them later does not alter the tween already started.
void SpinLoop::Start()
{
    StartTurns(get_gameObject(), axisKey, amount, time, loop, easing);
}

void SwingSpinner::Ctor()
{
    axisKey = Gameplay::Text(TweenKeys::Y);
    amount = 1.0f;
    time = 1.0f;
    delay = 3.0f;
    easing = 21;
    current = 1.0f;
}

void SwingSpinner::Start()
{
    // Replaces the constructor's 1 with the configured amount, which may have been set after
    // construction.
    current = amount;
    busy = false;
}

void SwingSpinner::Update()
{
    if (busy)
        return;
    // With a delay of 3 and frames of 0.5 s, six updates bring the timer to 0 and the seventh
    // starts the turn.
    if (timer > 0.0f)
        timer -= Time::get_deltaTime();
    else
        Spin();
}

void SwingSpinner::Spin()
{
    // The sign flips before the turn, so with an amount of 1 and invert set the turns run -1, +1,
    // -1; without invert each is +1.
    if (invert)
        current = -current;
    busy = true;
    // The completion is given by name, so that name has to match Rearm as registered in the class
    // table below.
    StartTurns(get_gameObject(), axisKey, current, time, loop, easing, GameNames::SwingRearmMethod);
}

// The delay counts from the end of a turn, not from its start. Until this is called busy stays
// true and Update does nothing.
void SwingSpinner::Rearm()
{
    timer = delay;
    busy = false;
}

ZELKO_BEGIN_MANAGED_CLASS(Spinner, GAME_ASSEMBLY, "", "Spinner", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(SpinForward, kManagedMethodPublic)
    ZELKO_METHOD(SpinBackward, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SpinLoop, GAME_ASSEMBLY, "", "SpinLoop", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(axisKey, kManagedFieldPublic)
    ZELKO_FIELD(amount, kManagedFieldPublic)
    ZELKO_FIELD(time, kManagedFieldPublic)
    ZELKO_FIELD(easing, kManagedFieldPublic)
    ZELKO_FIELD(loop, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SwingSpinner, GAME_ASSEMBLY, "", "SwingSpinner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(axisKey, kManagedFieldPublic)
    ZELKO_FIELD(amount, kManagedFieldPublic)
    ZELKO_FIELD(time, kManagedFieldPublic)
    ZELKO_FIELD(delay, kManagedFieldPublic)
    ZELKO_FIELD(invert, kManagedFieldPublic)
    ZELKO_FIELD(easing, kManagedFieldPublic)
    ZELKO_FIELD(loop, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_FIELD(current, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Spin, kManagedMethodPrivate)
    ZELKO_METHOD(Rearm, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
