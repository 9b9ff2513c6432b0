#pragma once
// BlastTrigger throws balls (1500) and props (1600) away from its centre within radius 3 and
// suspends its force field for a second after a ball, and moves along a named path of the tween
// kit. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct ForceField;
namespace ZelkoEngine
{
    struct Collider;
}

struct BlastTrigger : ZelkoEngine::MonoBehaviour
{
    static constexpr float kBallForce = 1500.0f;
    static constexpr float kPropForce = 1600.0f;
    static constexpr float kRadius = 3.0f;
    static constexpr float kFieldPause = 1.0f;

    ForceField* forceField;

    void Start() {}
    void Update() {}
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    // Puts the object at the named path's first point and moves it along the path's points.
    void MoveAlong(ManagedString* pathName, int32_t loop, int32_t easing, float time, float delay);
    ZELKO_MANAGED_CLASS();
};
