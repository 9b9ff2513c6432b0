#pragma once
// TiltRoller turns the device tilt into a force each frame and turns the ball by the distance it
// rolled. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct TiltRoller : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Vector3 tilt;
    float baseFactor;
    float circumference;
    ZelkoEngine::Vector3 lastPosition;
    float factor;

    void Ctor() { baseFactor = 1000.0f; }
    void Start();
    void Update();
    // The roll step runs after the frame's moves.
    void LateUpdate() { RollVisual(); }
    // Turns the ball by the distance it moved since the last roll step; while the circumference
    // is 0 or not finite (a collider without extent) only the position is taken.
    void RollVisual();
    void SetFactor(float value) { factor = value; }
    ZELKO_MANAGED_CLASS();
};
