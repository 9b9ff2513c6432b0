#pragma once
// Drives a character controller from a move stick relative to its own facing and turns by the
// rotate stick or, without one, by the device tilt; jumps on more than one tap. No scene uses it.
// Main thread, per frame.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct CharacterController;
}
struct TouchStick;

struct TiltCharacterControl : ZelkoEngine::MonoBehaviour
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
    float tiltHigh;
    float tiltLow;
    float tiltMinimum;
    ZelkoEngine::Transform* ownTransform;
    ZelkoEngine::CharacterController* character;
    ZelkoEngine::Vector3 velocity;
    bool canJump;

    void Ctor();
    void Start();
    void Update();
    void Shutdown();
    void Placeholder() {}
    // The turn the device tilt asks for: y from the sideways lean past the high or low mark
    // (only while the screen faces up and the device leans left), x from the forward lean past
    // the minimum.
    ZelkoEngine::Vector2 TiltTurn(ZelkoEngine::Vector3 acceleration) const;
    ZELKO_MANAGED_CLASS();
};
