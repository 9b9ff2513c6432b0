#pragma once
// The rotating props driven by the tween kit: Spinner turns its object one whole turn forward or
// back about a named axis when asked; SpinLoop turns it from the start on (by default one turn a
// second about y, forever); SwingSpinner turns it `amount` turns, waits `delay` after each turn
// ends (the kit's completion calls Rearm) and turns again, alternating direction with `invert`.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct Spinner : ZelkoEngine::MonoBehaviour
{
    void SpinForward(ManagedString* axisKey, float seconds);
    void SpinBackward(ManagedString* axisKey, float seconds);
    // Every object of the list that exists turns one whole turn in 1 s, forward or back; an
    // object without a spinner raises NullReferenceException. A null list turns nothing.
    static void SpinAll(ManagedArrayOf<ZelkoEngine::GameObject*>* objects, bool forward, ManagedString* axisKey);
    ZELKO_MANAGED_CLASS();
};

struct SpinLoop : ZelkoEngine::MonoBehaviour
{
    ManagedString* axisKey;
    float amount;
    float time;
    int32_t easing;
    int32_t loop;

    void Ctor();
    void Start();
    ZELKO_MANAGED_CLASS();
};

struct SwingSpinner : ZelkoEngine::MonoBehaviour
{
    ManagedString* axisKey;
    float amount;
    float time;
    float delay;
    bool invert;
    int32_t easing;
    int32_t loop;
    float timer;
    bool busy;
    float current;

    void Ctor();
    void Start();
    void Update();
    void Spin();
    void Rearm();
    ZELKO_MANAGED_CLASS();
};

// One turn-by tween of the object: the axis entry at the amount of whole turns.
void StartTurns(ZelkoEngine::GameObject* target, ManagedString* axisKey, float turns, float seconds, int32_t loop, int32_t easing,
                const char* onComplete = nullptr);
