#pragma once
// Trigger props that push balls along their own forward axis: Launcher (always on, gives state
// 3), ThrowingLauncher (state 1; breaks pickups, throws actors; its light shows when it is on),
// SlowingLauncher (state 2; pushes pickups, slows actors) and StrongLauncher (a bigger push, no
// state). The switching kinds are on for good (mode 0), alternate on 5 s / off 3 s starting on in
// their first update (mode 1), or never switch on (other modes); a ball staying inside gets a push
// of 10 per physics step while the launcher is on. StatePickup gives a ball state 5 or 4 and
// removes the whole pickup. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
struct AudioClip;
struct Collider;
struct Light;
}

struct Launcher : ZelkoEngine::MonoBehaviour
{
    float force;
    SoundEffects* sounds;
    SceneRegistry* registry;

    void Ctor() { force = 500.0f; }
    void Start();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerStay(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

// What the three switching kinds share; Kind says how they treat what enters and stays.
struct SwitchingLauncherBase : ZelkoEngine::MonoBehaviour
{
    enum class Kind
    {
        Throwing,
        Slowing,
        Strong
    };

    ZelkoEngine::GameObject* effect;
    int32_t switchMode;
    float force;
    ZelkoEngine::Light* light; // the throwing kind's only
    bool isOn;
    float timer;
    float onTime;
    float offTime;
    SoundEffects* sounds;
    SceneRegistry* registry;
    ZELKO_MANAGED_CLASS();

protected:
    void Construct(float pushForce);
    void StartAs(Kind kind);
    void TurnOnAs(Kind kind);
    void TurnOffAs(Kind kind);
    void UpdateAs(Kind kind);
    void EnterAs(Kind kind, ZelkoEngine::Collider* other);
    void StayAs(Kind kind, ZelkoEngine::Collider* other);
};

#define ZELKO_SWITCHING_LAUNCHER(NAME, KIND, FORCE)                                    \
    struct NAME : SwitchingLauncherBase                                                \
    {                                                                                  \
        void Ctor() { Construct(FORCE); }                                              \
        void Start() { StartAs(Kind::KIND); }                                          \
        void Update() { UpdateAs(Kind::KIND); }                                        \
        void TurnOn() { TurnOnAs(Kind::KIND); }                                        \
        void TurnOff() { TurnOffAs(Kind::KIND); }                                      \
        void OnTriggerEnter(ZelkoEngine::Collider* other) { EnterAs(Kind::KIND, other); } \
        void OnTriggerStay(ZelkoEngine::Collider* other) { StayAs(Kind::KIND, other); }   \
        ZELKO_MANAGED_CLASS();                                                         \
    };
ZELKO_SWITCHING_LAUNCHER(ThrowingLauncher, Throwing, 500.0f)
ZELKO_SWITCHING_LAUNCHER(SlowingLauncher, Slowing, 500.0f)
ZELKO_SWITCHING_LAUNCHER(StrongLauncher, Strong, 1000.0f)
#undef ZELKO_SWITCHING_LAUNCHER

struct StatePickup : ZelkoEngine::MonoBehaviour
{
    bool givesState5;
    SceneRegistry* registry;
    SoundEffects* sounds;
    bool initialized;

    void Start();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
