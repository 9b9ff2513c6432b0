/*
 * Computes one frame of a follow camera with no state of its own: the caller passes in the old
 * position and pitch and stores the result.
 */
#include "Game/Gameplay/Camera/CameraRigSupport.h"
#include <cmath>
#include "Game/Gameplay/Camera/FollowStepResult.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;

FollowStepResult ComputeFollowStep(Vector3 camera, Vector3 t, float pitch, float dt, float followSpeed, float heightSpeed, float pitchSpeed,
                                   float height, float distance)
{
    FollowStepResult out;
    out.position.x = Mathf::Lerp(camera.x, t.x, dt * followSpeed);
    out.position.z = Mathf::Lerp(camera.z, t.z - distance, dt * followSpeed);
    out.position.y = Mathf::Lerp(camera.y, t.y + height, dt * heightSpeed);
    out.dy = out.position.y - t.y;
    out.dz = t.z - out.position.z;
    // The angle is taken from the new position, not the old one, and 57.29578 turns radians into
    // degrees. A camera 20 above and 3 behind its target gets a goal of about 81.5, almost
    // straight down.
    out.pitchGoal = std::atan2(out.dy, out.dz) * 57.29578f;
    out.pitch = Mathf::Lerp(pitch, out.pitchGoal, dt * pitchSpeed);
    return out;
}
