/*
 * Start tests the flag and leads to TurnOn, directly or through the delayed routine; TurnOn
 * messages the targets and sets active, which lets Update count the timer down and call TurnOff.
 * The timer moves only while active is set, so a start delay takes nothing from the on time.
 * TurnOn and TurnOff send the same message to the same targets and differ in the boolean they
 * pass.
 */
#include "Game/Gameplay/ProgressProps/FlagSwitch.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/ProgressProps/ProgressProps.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace
{
// SendMessage takes its argument as a managed object, so the plain bool has to be boxed first.
ManagedObject* Boxed(bool value)
{
    return BoxManagedValue(ManagedClassOf<bool>::Get(), &value);
}
}

// Defaults for a new component: on for 3 s, then removed.
void FlagSwitch::Ctor()
{
    onSeconds = 3;
    destroyWhenDone = true;
}

void FlagSwitch::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = Gameplay::ComponentOf<SoundEffects>(registry->GetSoundObject());
    if (Object::op_Implicit(registry->GetOnceFlagsObject()))
        onceFlags = registry->GetOnceFlagsObject()->GetComponent<OnceFlags>();
    timer = float(onSeconds);
    if (!System::StringOperations::IsNullOrEmpty(flagName))
    {
        flagWasSet = IsOnceFlagSet(onceFlags, flagName);
        // Equal values mean the condition fails: whenNotSet false with the flag not set, or
        // whenNotSet true with the flag set. With an empty flag name this test is skipped and the
        // targets are switched on regardless.
        if (whenNotSet == flagWasSet)
            return;
    }
    // A delay of zero or less switches on within Start itself.
    if (startDelay > 0.0f)
        StartCoroutine(Gameplay::Text(GameNames::TurnOnLaterMethod));
    else
        TurnOn();
}

System::Collections::IEnumerator* FlagSwitch::TurnOnLater()
{
    return MakeDelayedRoutine(this, startDelay, [](GameRoutine& r) {
        r.Owner<FlagSwitch>()->TurnOn();
        return false;
    });
}

void FlagSwitch::TurnOn()
{
    // This raises before active is set, so without the sound component Update stays idle and no
    // target is messaged.
    if (sounds == nullptr)
        RaiseManagedNullReference();
    sounds->PlayPopup();
    active = true;
    activated = true;
    // A null target array is allowed and just switches nothing, but an empty entry inside the
    // array raises.
    for (int32_t i = 0; targets != nullptr && i < targets->length; ++i)
    {
        GameObject* target = targets->At<GameObject*>(i);
        if (!Object::op_Implicit(target))
            RaiseManagedNullReference();
        target->SendMessage(Gameplay::Text(GameNames::SwitchMessage), Boxed(true), SendMessageOptions::RequireReceiver);
    }
}

void FlagSwitch::Update()
{
    if (!active)
        return;
    // The switch-off comes in the frame after the timer has reached zero or less. With 3 s and
    // frames of 0.5 s, six frames bring it to 0 and the seventh calls TurnOff.
    if (timer > 0.0f)
        timer -= Time::get_deltaTime();
    else
    {
        // Refilled so that a component that is kept has its full time again at the next TurnOn.
        timer = float(onSeconds);
        TurnOff();
    }
}

void FlagSwitch::TurnOff()
{
    // A call while already off sends no second message to the targets.
    if (!active)
        return;
    for (int32_t i = 0; targets != nullptr && i < targets->length; ++i)
    {
        GameObject* target = targets->At<GameObject*>(i);
        if (!Object::op_Implicit(target))
            RaiseManagedNullReference();
        target->SendMessage(Gameplay::Text(GameNames::SwitchMessage), Boxed(false), SendMessageOptions::RequireReceiver);
    }
    active = false;
    // Destroy is given this component, not the GameObject it sits on.
    if (destroyWhenDone && activated)
        Object::Destroy(this, 0.0f);
}

ZELKO_BEGIN_MANAGED_CLASS(FlagSwitch, GAME_ASSEMBLY, "", "FlagSwitch", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(flagName, kManagedFieldPublic)
    ZELKO_FIELD(whenNotSet, kManagedFieldPublic)
    ZELKO_FIELD(onSeconds, kManagedFieldPublic)
    ZELKO_FIELD(destroyWhenDone, kManagedFieldPublic)
    ZELKO_FIELD(targets, kManagedFieldPublic)
    ZELKO_FIELD(startDelay, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(active, kManagedFieldPrivate)
    ZELKO_FIELD(activated, kManagedFieldPrivate)
    ZELKO_FIELD(flagWasSet, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(TurnOn, kManagedMethodPublic)
    ZELKO_METHOD(TurnOff, kManagedMethodPublic)
    ZELKO_METHOD(TurnOnLater, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
