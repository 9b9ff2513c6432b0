#pragma once
// Small behaviours that move or turn their own object with one tween of the tweening kit:
// NamedPathMover sends it along a named path, SwingBase turns an actor's base once round (or to
// an angle) and puts it back, LoopSpinner spins it until stopped, Wobbler rocks it, and
// DelayedAxisMove moves it on one axis to a target's coordinate once its countdown has run out.
// Configured in the scene or by their callers; main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct NamedPathMover : ZelkoEngine::MonoBehaviour
{
    void Start() {}
    void Update() {}
    // Nothing for an empty name; otherwise the object is put at the path's first point and moved
    // along it. A name no path has stops it with the null-reference error (the kit logs why).
    void MoveAlong(ManagedString* pathName, int32_t loop, int32_t easing, bool flag, float time, float delay);
    ZELKO_MANAGED_CLASS();
};

// The turning base an actor stands on.
struct SwingBase : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Quaternion storedRotation;
    bool swinging;

    void Start();
    // One whole turn back in the time; nothing while a swing or turn is under way.
    void StartSwing(float time);
    void TurnTo(float angle, float time);
    void ResetRotation();
    // The swing's turn ended (its completion message): the base stands as before and may swing
    // again, and hits no longer count as swinging ones.
    void OnSwingDone() { ResetRotation(); }
    bool IsSwinging() { return swinging; }
    ZELKO_MANAGED_CLASS();
};

struct LoopSpinner : ZelkoEngine::MonoBehaviour
{
    ManagedString* axisKey;
    float amount;
    int32_t easing;
    bool autoStart;
    bool running;

    void Ctor();
    void Start();
    // One turn tween looping forever; nothing while one runs.
    void Spin();
    void Stop();
    ZELKO_MANAGED_CLASS();
};

struct Wobbler : ZelkoEngine::MonoBehaviour
{
    void Start();
    ZELKO_MANAGED_CLASS();
};

struct DelayedAxisMove : ZelkoEngine::MonoBehaviour
{
    float delay;
    float time;
    ZelkoEngine::Transform* target;
    ManagedString* axis;
    float countdown;
    bool done;
    bool armed;

    void Ctor();
    void Start() {}
    void Arm(bool armedNow, float moveTime, ZelkoEngine::Transform* moveTarget, ManagedString* axisName, float wait);
    // Counts down while armed; at 0 it moves once to the target's coordinate on the axis (an axis
    // text of no axis gives the move up).
    void Update();
    ZELKO_MANAGED_CLASS();
};
