#pragma once
// Drives a character controller from a move stick relative to its own facing, easing the camera
// pivot with the movement and jumping on a double tap of the rotate stick, which also turns it.
// No scene uses it. Main thread, per frame.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct CharacterController;
}
struct TouchStick;

struct PivotRelativeControl : ZelkoEngine::MonoBehaviour
{
    TouchStick* moveStick;
    TouchStick* rotateStick;
    ZelkoEngine::Transform* cameraPivot;
    float speedForward;
    float speedBackward;
    float speedSideways;
    float jumpSpeed;
    float airMultiplier;
    ZelkoEngine::Vector2 turnRate;
    ZelkoEngine::Transform* ownTransform;
    ZelkoEngine::CharacterController* character;
    ZelkoEngine::Vector3 velocity;
    ZelkoEngine::Vector2 pivotVelocity;

    void Ctor();
    void Start();
    void Update();
    void Shutdown();
    void Placeholder() {}
    ZELKO_MANAGED_CLASS();
};
