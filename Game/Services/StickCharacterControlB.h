#pragma once
// Drives a character controller along x from a move stick (forward or backward speed by the sign)
// and jumps while the jump stick is held, with its own gravity. No scene uses it. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct CharacterController;
}
struct TouchStick;

struct StickCharacterControlB : ZelkoEngine::MonoBehaviour
{
    TouchStick* moveStick;
    TouchStick* jumpStick;
    float speedForward;
    float speedBackward;
    float jumpSpeed;
    float airMultiplier;
    ZelkoEngine::Transform* ownTransform;
    ZelkoEngine::CharacterController* character;
    ZelkoEngine::Vector3 velocity;
    bool canJump;

    void Ctor();
    void Start();
    void Update();
    void Shutdown();
    void Placeholder() {}
    ZELKO_MANAGED_CLASS();
};
