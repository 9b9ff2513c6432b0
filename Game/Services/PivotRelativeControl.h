#pragma once
// Behaviours that move a player character from touch sticks or the device tilt. Four drive a
// character controller with their own gravity and jumps and differ in how a stick value becomes a
// horizontal movement, when a jump is allowed and how the camera turns. AccelRollControl rolls a
// rigid body by tilting. No scene of the game uses them. Missing sticks, pivot or controller raise
// NullReferenceException each frame; a missing spawn object leaves the character where it is. Main
// thread.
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
