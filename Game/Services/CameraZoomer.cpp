/*
 * Each late update turns the wanted zoom into a camera position: limit the zoom, project it from
 * the rest position along the view, test the line from the origin for obstacles, then move the
 * camera by the resulting zoom. Start must have run before, because it supplies the rest position
 * and the transform that the update works from.
 */
#include "Game/Services/CameraZoomer.h"
#include <limits>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AxisClamp.h"
#include "Game/Services/Camera2DTracker.h"
#include "Game/Services/CameraUtilitiesHelpers.h"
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

namespace
{
// Every layer but 2 (ignore ray casts) and 8.
constexpr int32_t kZoomObstacleLayers = -261;
}

void CameraZoomer::Ctor()
{
    zoomMin = -5.0f;
    zoomMax = 5.0f;
    smoothTime = 1.0f;
}

void CameraZoomer::Start()
{
    // The rest position is read once: LateUpdate overwrites the local position, so reading it
    // there would add the offset again each frame.
    ownTransform = get_transform();
    restLocal = ownTransform->get_localPosition();
    currentZoom = zoom;
}

void CameraZoomer::LateUpdate()
{
    zoom = Mathf::Clamp(zoom, zoomMin, zoomMax);
    Transform* parent = Needed(Needed(ownTransform)->get_parent());
    const Vector3 forward = ownTransform->get_forward();
    // forward is a world direction and restLocal a point in the parent's space, so the offset is
    // turned into the parent's axes before the sum goes back to world space.
    const Vector3 wanted = parent->TransformPoint(Vector3::op_Addition(restLocal, parent->InverseTransformDirection(Vector3::op_Multiply(forward, zoom))));
    RaycastHit hit{};
    float distance = zoom;
    if (Physics::Linecast(Needed(origin)->get_position(), wanted, hit, kZoomObstacleLayers))
        distance = Vector3::Magnitude(Vector3::op_Subtraction(Vector3::op_Addition(hit.get_point(), forward), parent->TransformPoint(restLocal)));
    // A distance measured from a hit has not been limited yet: with the default limits, 7 becomes
    // 5.
    targetZoom = Mathf::Clamp(distance, zoomMin, zoomMax);
    // From 4 to 2 the zoom eases; from 2 to 4 it jumps unless smoothForward is set. zoomVelocity
    // keeps the easing speed between frames.
    if (smoothForward || targetZoom <= currentZoom)
        currentZoom = Mathf::SmoothDamp(currentZoom, targetZoom, zoomVelocity, smoothTime, kNoSpeedLimit, Time::get_deltaTime());
    else
        currentZoom = targetZoom;
    ownTransform->set_localPosition(Vector3::op_Addition(restLocal, parent->InverseTransformDirection(Vector3::op_Multiply(forward, currentZoom))));
}

ZELKO_BEGIN_MANAGED_CLASS(CameraZoomer, GAME_ASSEMBLY, "", "CameraZoomer", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(origin, kManagedFieldPublic)
    ZELKO_FIELD(zoom, kManagedFieldPublic)
    ZELKO_FIELD(zoomMin, kManagedFieldPublic)
    ZELKO_FIELD(zoomMax, kManagedFieldPublic)
    ZELKO_FIELD(smoothTime, kManagedFieldPublic)
    ZELKO_FIELD(smoothForward, kManagedFieldPublic)
    ZELKO_FIELD(restLocal, kManagedFieldPrivate)
    ZELKO_FIELD(ownTransform, kManagedFieldPrivate)
    ZELKO_FIELD(currentZoom, kManagedFieldPrivate)
    ZELKO_FIELD(targetZoom, kManagedFieldPrivate)
    ZELKO_FIELD(zoomVelocity, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
