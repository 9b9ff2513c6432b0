#include "Game/Gameplay/Camera/CameraRig.h"
#include <cmath>
#include "Game/Gameplay/Camera/CameraRigSupport.h"
#include "Game/Gameplay/Camera/CameraZone.h"
#include "Game/Gameplay/Camera/FollowStepResult.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/CameraSliders/CameraHeightSlider.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;

void CameraRig::Ctor()
{
    slowFollowSpeed = 1.0f;
    fastFollowSpeed = 4.5f;
    followSpeed = 4.5f;
    heightSpeed = 3.0f;
    pitchSpeed = 3.0f;
    startHeight = 20.0f;
    height = 20.0f;
    introFlightTime = 3.0f;
    distanceFar = 3.0f;
    distance = 3.0f;
    distanceNear = 1.0f;
}

void CameraRig::Start()
{
    registry = Gameplay::RequiredRegistry();
    GameObject* zoneObject = registry->GetCameraTargetObject();
    zoomZone = Object::op_Implicit(zoneObject) ? zoneObject->GetComponent<CameraZone>() : nullptr;
    Tween::CameraFadeAdd();
    heightSlider = Gameplay::RequiredComponentOf<CameraHeightSlider>(SceneRegistry::FindCameraHelperObject());
    height = startHeight;
    distance = distanceFar;
    SetState(5);
    if (!System::StringOperations::IsNullOrEmpty(pathName))
    {
        ManagedArray* nodes = Tween::GetPath(pathName);
        if (nodes != nullptr && nodes->length > 0)
            get_transform()->set_position(nodes->At<Vector3>(0));
        Tween::MoveTo(get_gameObject(), Tween::Hash({{TweenKeys::Path, nodes},
                                                      {TweenKeys::Time, introFlightTime},
                                                      {TweenKeys::Loop, GameNames::IntroFlightLoopKind},
                                                      {TweenKeys::Easing, TweenEasing::Linear},
                                                      {TweenKeys::LookTarget, defaultTarget},
                                                      {TweenKeys::OnComplete, GameNames::IntroFlightDoneMessage}}));
        return;
    }
    SetState(1);
}

void CameraRig::FrameStep()
{
    if (Object::op_Implicit(targetMarker))
        targetMarker->set_position(get_transform()->get_position());
    if ((state == 0 || state == 1) && Object::op_Implicit(target))
        FollowStep();
}

void CameraRig::FollowStep()
{
    const Vector3 t = target->get_transform()->get_position();
    if (Object::op_Implicit(targetMarker))
        targetMarker->set_position(t);
    if (zoomZone != nullptr && Object::op_Implicit(zoomZone))
        zoomZone->get_transform()->set_position(t);
    if (heightSlider == nullptr)
        RaiseManagedNullReference();
    heightOffset = heightSlider->GetValue();
    Transform* camera = get_transform();
    const FollowStepResult step = ComputeFollowStep(camera->get_position(), t, pitch, Time::get_deltaTime(), followSpeed, heightSpeed,
                                                    pitchSpeed, height + heightOffset, distance);
    camera->set_position(step.position);
    dy = step.dy;
    dz = step.dz;
    pitchGoal = step.pitchGoal;
    pitch = step.pitch;
    euler = Vector3{pitch, 0.0f, 0.0f};
    camera->set_eulerDegrees(euler);
}

void CameraRig::SetState(int32_t value)
{
    if (heightSlider != nullptr)
        heightSlider->SetShown(false);
    const bool hasZone = zoomZone != nullptr && Object::op_Implicit(zoomZone);
    if (hasZone)
        zoomZone->SetActive(false);
    state = value;
    switch (value)
    {
    case 0:
        if (heightSlider != nullptr)
            heightSlider->SetShown(true);
        pitch = get_transform()->get_eulerDegrees().x;
        followSpeed = fastFollowSpeed;
        if (hasZone)
            zoomZone->SetActive(true);
        break;
    case 1:
        target = defaultTarget;
        followSpeed = slowFollowSpeed;
        break;
    case 2:
        Tween::CameraFadeTo(Tween::Hash({{TweenKeys::Amount, 1.0f}, {TweenKeys::Time, 1.0f}, {TweenKeys::Easing, TweenEasing::Linear}}));
        break;
    default:
        break;
    }
}

void CameraRig::SetTarget(GameObject* object)
{
    if (Object::op_Implicit(object))
        target = object->get_transform();
}

void CameraRig::FlyTo(GameObject* object, float atHeight)
{
    if (!Object::op_Implicit(object))
        RaiseManagedNullReference();
    Transform* camera = get_transform();
    const Vector3 at = camera->get_position();
    camera->set_position(Vector3{at.x, atHeight, at.z});
    Tween::LookTo(get_gameObject(), Tween::Hash({{TweenKeys::LookTarget, object->get_transform()->get_position()}, {TweenKeys::Time, 2.0f}}));
}

void CameraRig::FlyToKeepHeight(GameObject* object)
{
    FlyTo(object, get_transform()->get_position().y);
}

void CameraRig::LookDown()
{
    Tween::RotateTo(get_gameObject(), Tween::Hash({{TweenKeys::Rotation, Vector3{90.0f, 0.0f, 0.0f}}, {TweenKeys::Time, 3.0f}}));
}

void CameraRig::ZoomIn()
{
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, distance},
                                                   {TweenKeys::To, distanceNear},
                                                   {TweenKeys::Time, 2.0f},
                                                   {TweenKeys::OnUpdate, GameNames::SetDistanceMessage}}));
}

void CameraRig::ZoomOut()
{
    Tween::ValueTo(get_gameObject(), Tween::Hash({{TweenKeys::From, distance},
                                                   {TweenKeys::To, distanceFar},
                                                   {TweenKeys::Time, 2.0f},
                                                   {TweenKeys::OnUpdate, GameNames::SetDistanceMessage}}));
}

ZELKO_BEGIN_MANAGED_CLASS(CameraRig, GAME_ASSEMBLY, "", "CameraRig", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(defaultTarget, kManagedFieldPublic)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(targetMarker, kManagedFieldPublic)
    ZELKO_FIELD(slowFollowSpeed, kManagedFieldPublic)
    ZELKO_FIELD(fastFollowSpeed, kManagedFieldPublic)
    ZELKO_FIELD(followSpeed, kManagedFieldPublic)
    ZELKO_FIELD(heightSpeed, kManagedFieldPublic)
    ZELKO_FIELD(pitchSpeed, kManagedFieldPublic)
    ZELKO_FIELD(startHeight, kManagedFieldPublic)
    ZELKO_FIELD(height, kManagedFieldPublic)
    ZELKO_FIELD(pathName, kManagedFieldPublic)
    ZELKO_FIELD(introFlightTime, kManagedFieldPublic)
    ZELKO_FIELD(distanceFar, kManagedFieldPublic)
    ZELKO_FIELD(distance, kManagedFieldPublic)
    ZELKO_FIELD(distanceNear, kManagedFieldPublic)
    ZELKO_FIELD(heightSlider, kManagedFieldPrivate)
    ZELKO_FIELD(heightOffset, kManagedFieldPrivate)
    ZELKO_FIELD(zoomZone, kManagedFieldPrivate)
    ZELKO_FIELD(state, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(euler, kManagedFieldPrivate)
    ZELKO_FIELD(pitchGoal, kManagedFieldPrivate)
    ZELKO_FIELD(pitch, kManagedFieldPrivate)
    ZELKO_FIELD(dz, kManagedFieldPrivate)
    ZELKO_FIELD(dy, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetState, kManagedMethodPublic)
    ZELKO_METHOD(GetState, kManagedMethodPublic)
    ZELKO_METHOD(SetTarget, kManagedMethodPublic)
    ZELKO_METHOD(GetIntroFlightTime, kManagedMethodPublic)
    ZELKO_METHOD(FlyTo, kManagedMethodPublic)
    ZELKO_METHOD(FlyToKeepHeight, kManagedMethodPublic)
    ZELKO_METHOD(LookDown, kManagedMethodPublic)
    ZELKO_METHOD(ZoomIn, kManagedMethodPublic)
    ZELKO_METHOD(ZoomOut, kManagedMethodPublic)
    ZELKO_METHOD(SetDistance, kManagedMethodPublic)
    ZELKO_METHOD(IntroFlightDone, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
