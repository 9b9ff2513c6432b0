#pragma once
// The motion steps the character-controller behaviours share: spawn placement, gravity and jumps,
// facing the movement and the stick's direction. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
    struct CharacterController;
}
struct TouchStick;

// The motion steps every controller-driven behaviour shares, the tap-to-move control too.
namespace CharacterMotion
{
// Moves the owner to the spawn object's position when the scene has one.
void PlaceAtSpawn(ZelkoEngine::Transform* owner);
// The airborne step: gravity's y over the frame into the carried vertical speed, and the
// horizontal movement (x alone when xOnly) scaled by the air multiplier.
void ApplyAir(ZelkoEngine::Vector3& movement, ZelkoEngine::Vector3& velocity, float airMultiplier, bool xOnly);
// movement + carried velocity + gravity, over the frame, through the controller; a grounded
// landing clears the carried velocity. Answers whether the controller is grounded afterwards.
bool MoveAndSettle(ZelkoEngine::CharacterController* character, ZelkoEngine::Vector3 movement, ZelkoEngine::Vector3& velocity);
// The carried velocity becomes the controller's own with the jump's vertical speed.
void Jump(ZelkoEngine::CharacterController* character, ZelkoEngine::Vector3& velocity, float jumpSpeed);
// Releasing the jump stick re-arms the jump; a held stick jumps only when armed.
bool JumpArmed(TouchStick* jumpStick, bool& canJump);
// The step before every move: on the ground, an armed, held jump stick whose taps the rule
// accepts jumps and disarms; in the air, ApplyAir.
void JumpOrFall(ZelkoEngine::CharacterController* character, TouchStick* jumpStick, bool (*acceptsTaps)(int32_t taps), bool& canJump,
                float jumpSpeed, ZelkoEngine::Vector3& movement, ZelkoEngine::Vector3& velocity, float airMultiplier, bool xOnly);
// Turns the owner toward the controller's horizontal velocity when it is longer than 0.1.
void FaceMovement(ZelkoEngine::Transform* owner, ZelkoEngine::CharacterController* character);
// The owner's direction of the stick (x right, y forward), flat and of unit length, scaled by the
// sideways speed when |x| >= |y|, else by the forward or (y <= 0) backward speed.
ZelkoEngine::Vector3 CharacterRelative(ZelkoEngine::Transform* owner, ZelkoEngine::Vector2 stick, float forward, float backward,
                                       float sideways);
}
