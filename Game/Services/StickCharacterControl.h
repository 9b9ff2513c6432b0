#pragma once
// Drives a character controller from a move stick along the camera's view, facing its movement,
// jumping on a double tap of the rotate stick, which turns the camera pivot. No scene uses it.
// Main thread, per frame.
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
