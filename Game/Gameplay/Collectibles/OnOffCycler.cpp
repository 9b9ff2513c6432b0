/*
 * Runs a device through a repeating cycle of on and off periods, with its sound, spinners and
 * extra objects following along. Start sets the loop clip and tries to begin in the off period;
 * from then on Update counts timer down and calls SwitchOn or SwitchOff when it runs out. Those
 * two methods set isOn and reload timer together, so Update can tell which period the remaining
 * time belongs to.
 */
#include "Game/Gameplay/Collectibles/OnOffCycler.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Collectibles/TweenSpinner.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void OnOffCycler::Ctor()
{
    onTime = 3.0f;
    offTime = 2.0f;
}

void OnOffCycler::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = RequiredComponentOf<SoundEffects>(registry->GetSoundObject());
    RequiredComponentOf<AudioSource>(this)->set_clip(sounds->GetActorLoopClip());
    SwitchOff();
}

void OnOffCycler::SwitchOff()
{
    // An offTime of zero or less means there is no off period. The call then changes nothing, so a
    // device that is on stays on, with Update calling here again each frame after timer has run
    // out.
    if (offTime <= 0.0f)
        return;
    RequiredComponentOf<AudioSource>(this)->Stop();
    if (Object::op_Implicit(device))
        device->SetActive(false);
    isOn = false;
    timer = offTime;
    if (Object::op_Implicit(spinnerB))
        spinnerB->StopSpin();
    if (Object::op_Implicit(spinnerA))
        spinnerA->StopSpin();
    // A null list ends the loop at once, and empty slots are skipped.
    for (int32_t i = 0; extras != nullptr && i < extras->length; ++i)
        if (Object::op_Implicit(Item(extras, i)))
            Item(extras, i)->SetActive(false);
}

void OnOffCycler::SwitchOn()
{
    RequiredComponentOf<AudioSource>(this)->Play();
    if (Object::op_Implicit(device))
        device->SetActive(true);
    isOn = true;
    // With an onTime of zero or less the next Update already tries to switch off again.
    timer = onTime;
    if (Object::op_Implicit(spinnerB))
        spinnerB->StartSpin();
    if (Object::op_Implicit(spinnerA))
        spinnerA->StartSpin();
    for (int32_t i = 0; extras != nullptr && i < extras->length; ++i)
        if (Object::op_Implicit(Item(extras, i)))
            Item(extras, i)->SetActive(true);
}

void OnOffCycler::Update()
{
    const float dt = Time::get_deltaTime();
    if (isOn)
    {
        if (timer > 0.0f)
            timer -= dt;
        if (timer <= 0.0f)
            SwitchOff();
        return;
    }
    // Tested before the subtraction below, so the device comes on in the frame after the one in
    // which timer reached zero.
    if (timer <= 0.0f)
    {
        SwitchOn();
        return;
    }
    timer -= dt;
    // The spinners start ahead of the device: with the default offTime of 2, about 1.5 seconds
    // into the off period. This runs each frame until SwitchOn, which is harmless because
    // StartSpin ignores calls while already spinning.
    if (timer < 0.5f)
    {
        if (Object::op_Implicit(spinnerA))
            spinnerA->StartSpin();
        if (Object::op_Implicit(spinnerB))
            spinnerB->StartSpin();
    }
}

ZELKO_BEGIN_MANAGED_CLASS(OnOffCycler, GAME_ASSEMBLY, "", "OnOffCycler", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(onTime, kManagedFieldPublic)
    ZELKO_FIELD(offTime, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(isOn, kManagedFieldPrivate)
    ZELKO_FIELD(device, kManagedFieldPublic)
    ZELKO_FIELD(spinnerA, kManagedFieldPublic)
    ZELKO_FIELD(spinnerB, kManagedFieldPublic)
    ZELKO_FIELD(extras, kManagedFieldPublic)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
