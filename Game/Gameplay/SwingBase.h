#pragma once
// Small behaviours that move or turn their own object with one tween of the tweening kit:
// NamedPathMover sends it along a named path, SwingBase turns an actor's base once round (or to an
// angle) and puts it back, LoopSpinner spins it until stopped, Wobbler rocks it, and
// DelayedAxisMove moves it on one axis to a target's coordinate once its countdown has run out.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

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
