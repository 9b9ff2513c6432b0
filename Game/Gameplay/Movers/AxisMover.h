#pragma once
// Moves its target on one axis to valueA or valueB over moveTime with a tween, on messages.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct AxisMover : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* target;
    float valueB;
    float valueA;
    float moveTime;

    void MoveToA() { MoveTo(valueA); }
    void MoveToB() { MoveTo(valueB); }

private:
    void MoveTo(float value);

public:
    ZELKO_MANAGED_CLASS();
};
