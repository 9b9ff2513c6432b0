/*
 * Eases the object towards its target in x and y and leaves z alone, so a camera keeps its depth.
 * Start caches the transform that LateUpdate moves; followVelocity carries the speed on each axis
 * from one frame to the next.
 */
#include "Game/Services/Camera2DTracker.h"
#include <limits>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AxisClamp.h"
#include "Game/Services/CameraUtilitiesHelpers.h"
#include "Game/Services/CameraZoomer.h"
#include "Game/Services/NearPlaneSkew.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/TransformTracker.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;
using namespace CameraUtilitiesHelpers;

void Camera2DTracker::Start()
{
    ownTransform = get_transform();
}

void Camera2DTracker::LateUpdate()
{
    const float dt = Time::get_deltaTime();
    Vector3 position = Needed(ownTransform)->get_position();
    // SmoothDamp updates the velocity passed to it, so each axis needs its own component, and it
    // must survive between frames; resetting it would make the motion jerk. The null check on
    // target also covers its use for y.
    position.x = Mathf::SmoothDamp(position.x, Needed(target)->get_position().x, followVelocity.x, smoothTime, kNoSpeedLimit, dt);
    ownTransform->set_position(position);
    // The position is read back after the x step, so the y step starts from what the transform now
    // holds and does not undo the new x.
    position = ownTransform->get_position();
    position.y = Mathf::SmoothDamp(position.y, target->get_position().y, followVelocity.y, smoothTime, kNoSpeedLimit, dt);
    ownTransform->set_position(position);
}

ZELKO_BEGIN_MANAGED_CLASS(Camera2DTracker, GAME_ASSEMBLY, "", "Camera2DTracker", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(smoothTime, kManagedFieldPublic)
    ZELKO_FIELD(ownTransform, kManagedFieldPrivate)
    ZELKO_FIELD(followVelocity, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
