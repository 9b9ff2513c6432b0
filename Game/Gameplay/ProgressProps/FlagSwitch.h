#pragma once
// Switches its targets on for onSeconds, at start or after a delay, when its once-flag is set (or
// not set, by whenNotSet); counted down per frame. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct OnceFlags;
struct SceneRegistry;
struct SoundEffects;

struct FlagSwitch : ZelkoEngine::MonoBehaviour
{
    ManagedString* flagName;
    bool whenNotSet;
    int32_t onSeconds;
    bool destroyWhenDone;
    ManagedArrayOf<ZelkoEngine::GameObject*>* targets;
    float startDelay;
    SceneRegistry* registry;
    SoundEffects* sounds;
    OnceFlags* onceFlags;
    float timer;
    bool active;
    bool activated;
    bool flagWasSet;

    void Ctor();
    void Start();
    void Update();
    void TurnOn();
    void TurnOff();
    System::Collections::IEnumerator* TurnOnLater();
    ZELKO_MANAGED_CLASS();
};
