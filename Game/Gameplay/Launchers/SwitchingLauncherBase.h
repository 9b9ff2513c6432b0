/*
 * Declares three launcher behaviours that share one set of fields and one implementation and
 * differ in two constants, a Kind and a push force. A macro stamps out each class with thin engine
 * callbacks that pass its Kind to the matching protected method of the base. Those base methods
 * are not virtual, so the shared code learns from that argument which launcher it is working for.
 */
#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;
namespace ZelkoEngine
{
    struct Collider;
    struct Light;
}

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

// KIND is pasted after Kind::, so it has to be one of the enumerators above. FORCE goes to
// Construct alone, while the kind goes to the other forwarders: ThrowingLauncher runs
// Construct(500.0f) and then StartAs(Kind::Throwing).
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
