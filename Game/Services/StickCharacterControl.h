#pragma once
// Drives a character controller from two touch sticks, moving relative to the camera and facing
// its movement, with its own gravity and jumps. No scene uses it. Main thread, per frame.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct CharacterController;
}
struct TouchStick;

struct StickCharacterControl : ZelkoEngine::MonoBehaviour
{
    TouchStick* moveStick;
    TouchStick* rotateStick;
    ZelkoEngine::Transform* cameraPivot;
    ZelkoEngine::Transform* cameraTransform;
    float speed;
    float jumpSpeed;
    float airMultiplier;
    ZelkoEngine::Vector2 turnRate;
    ZelkoEngine::Transform* ownTransform;
    ZelkoEngine::CharacterController* character;
    ZelkoEngine::Vector3 velocity;
    bool canJump;

    void Ctor();
    void Start();
    void Update();
    void Shutdown();
    void FaceMovement();
    void Placeholder() {}
    ZELKO_MANAGED_CLASS();
};
