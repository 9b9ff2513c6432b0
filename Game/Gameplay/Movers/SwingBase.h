#pragma once
// Turns an actor's base once round (or to an angle) with a tween and puts it back; the actor asks
// it whether a swing is under way. Main thread.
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
