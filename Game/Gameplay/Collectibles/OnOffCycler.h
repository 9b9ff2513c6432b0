/*
 * Declares the timed switch; the period lengths and the driven objects are public to the runtime,
 * while the countdown state is private to it.
 */
#pragma once
// OnOffCycler switches a device on and off with its spinners. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Collectibles/TweenSpinner.h"

struct SceneRegistry;
struct SoundEffects;

struct OnOffCycler : ZelkoEngine::MonoBehaviour
{
    float onTime;
    float offTime;
    // Seconds left in the current period, whichever of the two isOn says it is.
    float timer;
    bool isOn;
    ZelkoEngine::GameObject* device;
    TweenSpinner* spinnerA;
    TweenSpinner* spinnerB;
    ManagedArrayOf<ZelkoEngine::GameObject*>* extras;
    SoundEffects* sounds;
    SceneRegistry* registry;

    void Ctor();
    void Start();
    void Update();

private:
    void SwitchOff();
    void SwitchOn();

public:
    ZELKO_MANAGED_CLASS();
};
