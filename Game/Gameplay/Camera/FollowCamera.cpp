/*
 * Moves a camera after a single target every frame, using the shared follow step for the
 * arithmetic. Start fetches the height slider, whose value is added to the base height on each
 * frame. FrameStep then reads the target, computes the step, moves the camera and keeps the new
 * pitch for the next frame.
 */
#include "Game/Gameplay/Camera/FollowCamera.h"
#include <cmath>
#include "Game/Gameplay/Camera/CameraRigSupport.h"
#include "Game/Gameplay/Camera/FollowStepResult.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/CameraSliders/FollowCameraHeightSlider.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;

void FollowCamera::Ctor()
{
    followSpeed = 5.0f;
    heightSpeed = 3.0f;
    pitchSpeed = 3.0f;
    startHeight = 20.0f;
    height = 20.0f;
    distance = 3.0f;
}

void FollowCamera::Start()
{
    heightSlider = Gameplay::RequiredComponentOf<FollowCameraHeightSlider>(SceneRegistry::FindCameraHelperObject());
    // A height set before Start is overwritten here, so startHeight is the value to tune.
    height = startHeight;
}

void FollowCamera::FrameStep()
{
    // The marker is put on the camera first and on the target only if there is one, so without a
    // target it stays at the camera.
    Transform* camera = get_transform();
    if (Object::op_Implicit(targetMarker))
        targetMarker->set_position(camera->get_position());
    if (!Object::op_Implicit(target))
        return;
    const Vector3 t = target->get_position();
    if (Object::op_Implicit(targetMarker))
        targetMarker->set_position(t);
    if (heightSlider == nullptr)
        RaiseManagedNullReference();
    heightOffset = heightSlider->GetValue();
    // The stored pitch goes in and comes back smoothed. With a base height of 20 and a slider
    // value of 5, the camera aims for 25 above the target. At followSpeed 5 and a frame of 0.02
    // seconds it covers a tenth of the remaining way.
    const FollowStepResult step = ComputeFollowStep(camera->get_position(), t, pitch, Time::get_deltaTime(), followSpeed, heightSpeed,
                                                    pitchSpeed, height + heightOffset, distance);
    camera->set_position(step.position);
    dy = step.dy;
    dz = step.dz;
    pitchGoal = step.pitchGoal;
    pitch = step.pitch;
    // Yaw and roll are written as zero each frame, so a rotation set elsewhere does not last.
    euler = Vector3{pitch, 0.0f, 0.0f};
    camera->set_eulerDegrees(euler);
}

ZELKO_BEGIN_MANAGED_CLASS(FollowCamera, GAME_ASSEMBLY, "", "FollowCamera", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(targetMarker, kManagedFieldPublic)
    ZELKO_FIELD(followSpeed, kManagedFieldPublic)
    ZELKO_FIELD(heightSpeed, kManagedFieldPublic)
    ZELKO_FIELD(pitchSpeed, kManagedFieldPublic)
    ZELKO_FIELD(startHeight, kManagedFieldPublic)
    ZELKO_FIELD(height, kManagedFieldPublic)
    ZELKO_FIELD(distance, kManagedFieldPublic)
    ZELKO_FIELD(heightSlider, kManagedFieldPrivate)
    ZELKO_FIELD(heightOffset, kManagedFieldPrivate)
    ZELKO_FIELD(euler, kManagedFieldPrivate)
    ZELKO_FIELD(pitchGoal, kManagedFieldPrivate)
    ZELKO_FIELD(pitch, kManagedFieldPrivate)
    ZELKO_FIELD(dz, kManagedFieldPrivate)
    ZELKO_FIELD(dy, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
