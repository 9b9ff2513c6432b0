/*
 * Holds five independent scripts that adjust a transform or a camera in late update, once other
 * movement of the frame is done: two followers, a zoom that reacts to obstacles, a rotation limit
 * and a tilted near plane. They do not call one another and share only the constants below. All
 * but NearPlaneSkew cache their transform in Start, which must run before LateUpdate uses it.
 */
#include "Game/Services/CameraUtilities.h"
#include <limits>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;

namespace
{
// Passed as the maximum speed, so that smoothTime alone decides how quickly a value catches up.
constexpr float kNoSpeedLimit = std::numeric_limits<float>::infinity();
// Every layer but 2 (ignore ray casts) and 8.
constexpr int32_t kZoomObstacleLayers = -261;
}

void TransformTracker::Start()
{
    ownTransform = get_transform();
}

void TransformTracker::LateUpdate()
{
    // Copies the position without smoothing. The null check on target also covers the copyFacing
    // branch.
    Needed(ownTransform)->set_position(Needed(target)->get_position());
    // The rotation is rebuilt from the target's forward direction and world up, so a roll of the
    // target about its own forward axis is not copied.
    if (copyFacing)
        ownTransform->set_rotation(Quaternion::LookRotation(target->get_forward(), Vector3::get_up()));
}

void Camera2DTracker::Start()
{
    ownTransform = get_transform();
}

void Camera2DTracker::LateUpdate()
{
    const float dt = Time::get_deltaTime();
    Vector3 position = Needed(ownTransform)->get_position();
    // The velocity is both read and updated by the call, which is why it lives in a field, with
    // one component for each axis.
    position.x = Mathf::SmoothDamp(position.x, Needed(target)->get_position().x, followVelocity.x, smoothTime, kNoSpeedLimit, dt);
    ownTransform->set_position(position);
    position = ownTransform->get_position();
    position.y = Mathf::SmoothDamp(position.y, target->get_position().y, followVelocity.y, smoothTime, kNoSpeedLimit, dt);
    ownTransform->set_position(position);
}

// With these defaults the zoom reaches from 5 units behind the rest position to 5 units ahead of
// it, as negative values move against the forward direction.
void CameraZoomer::Ctor()
{
    zoomMin = -5.0f;
    zoomMax = 5.0f;
    smoothTime = 1.0f;
}

void CameraZoomer::Start()
{
    ownTransform = get_transform();
    // Every zoom offset is added to this stored position and not to the current one, so offsets do
    // not pile up from frame to frame.
    restLocal = ownTransform->get_localPosition();
    // Starts at the zoom already set, so the first frame does not ease in from zero.
    currentZoom = zoom;
}

void CameraZoomer::LateUpdate()
{
    // The limited value goes back into the field: a zoom of 8 under the default limits is stored
    // as 5, and the excess is not remembered.
    zoom = Mathf::Clamp(zoom, zoomMin, zoomMax);
    // The offset is worked out in the parent's space, so the object must have a parent.
    Transform* parent = Needed(Needed(ownTransform)->get_parent());
    const Vector3 forward = ownTransform->get_forward();
    // forward is a world direction while restLocal is in the parent's space; the direction is
    // converted before the two are added, and the sum is then turned into a world point for the
    // line test.
    const Vector3 wanted = parent->TransformPoint(Vector3::op_Addition(restLocal, parent->InverseTransformDirection(Vector3::op_Multiply(forward, zoom))));
    RaycastHit hit{};
    float distance = zoom;
    // Without an obstacle between origin and the wanted point, distance stays at the requested
    // zoom.
    if (Physics::Linecast(Needed(origin)->get_position(), wanted, hit, kZoomObstacleLayers))
        distance = Vector3::Magnitude(Vector3::op_Subtraction(Vector3::op_Addition(hit.get_point(), forward), parent->TransformPoint(restLocal)));
    targetZoom = Mathf::Clamp(distance, zoomMin, zoomMax);
    // Moving to a smaller zoom is always eased; moving to a larger one is eased only with
    // smoothForward. Without it, going from -4 to -1 happens in one frame, while going from -1 to
    // -4 takes time.
    if (smoothForward || targetZoom <= currentZoom)
        currentZoom = Mathf::SmoothDamp(currentZoom, targetZoom, zoomVelocity, smoothTime, kNoSpeedLimit, Time::get_deltaTime());
    else
        currentZoom = targetZoom;
    ownTransform->set_localPosition(Vector3::op_Addition(restLocal, parent->InverseTransformDirection(Vector3::op_Multiply(forward, currentZoom))));
}

void AxisClamp::Start()
{
    ownTransform = get_transform();
    switch (axis)
    {
    case 0: axisVector = Vector3{1.0f, 0.0f, 0.0f}; break;
    case 1: axisVector = Vector3{0.0f, 1.0f, 0.0f}; break;
    case 2: axisVector = Vector3{0.0f, 0.0f, 1.0f}; break;
    default: break;
    }
    // Only the angle about the chosen axis is taken, so the starting tilt about the other two does
    // not shift the limits.
    const float angle = ownTransform->get_localEulerDegrees().get_Item(axis);
    const Quaternion start = Quaternion::AngleAxis(angle, axisVector);
    minRotation = Quaternion::op_Multiply(start, Quaternion::AngleAxis(minAngle, axisVector));
    maxRotation = Quaternion::op_Multiply(start, Quaternion::AngleAxis(maxAngle, axisVector));
    range = maxAngle - minAngle;
}

void AxisClamp::LateUpdate()
{
    Vector3 euler = Needed(ownTransform)->get_localEulerDegrees();
    const Quaternion now = Quaternion::AngleAxis(euler.get_Item(axis), axisVector);
    const float toMin = Quaternion::Angle(now, minRotation);
    const float toMax = Quaternion::Angle(now, maxRotation);
    if (toMin > range || toMax > range)
    {
        // Equal distances choose the minimum. Only the chosen component is then replaced; the
        // other two are written back as they were read.
        const Quaternion limit = toMin <= toMax ? minRotation : maxRotation;
        euler.set_Item(axis, limit.get_eulerDegrees().get_Item(axis));
    }
    ownTransform->set_localEulerDegrees(euler);
}

// Replaces the near plane of a projection with clipPlane, given in camera space, by rewriting the
// matrix's third row. The matrix is passed by value, so the caller's copy stays as it was.
Matrix4x4 NearPlaneSkew::Skew(Matrix4x4 projection, Vector4 clipPlane)
{
    // Zero counts as positive, so the point below is always a corner of the view volume and never
    // the middle of an edge.
    auto sign = [](float v) { return v >= 0.0f ? 1.0f : -1.0f; };
    const Vector4 corner = Matrix4x4::op_Multiply(Matrix4x4::Inverse(projection), Vector4{sign(clipPlane.x), sign(clipPlane.y), 1.0f, 1.0f});
    // Scales the plane so that its dot product with the corner is 2, which makes the new far plane
    // pass through that corner. A raw product of 4 gives a factor of 0.5. The product must not be
    // zero, so the plane may not run through the corner.
    const Vector4 c = Vector4::op_Multiply(clipPlane, 2.0f / Vector4::Dot(clipPlane, corner));
    // With clip depth running from -w to w, the near plane is the sum of the third and fourth
    // rows, so the third becomes c minus the fourth. The other rows stay as they are, so only
    // depth changes and not where points land on the screen.
    projection.m20 = c.x - projection.m30;
    projection.m21 = c.y - projection.m31;
    projection.m22 = c.z - projection.m32;
    projection.m23 = c.w - projection.m33;
    return projection;
}

void NearPlaneSkew::LateUpdate()
{
    Camera* camera = Needed(get_gameObject()->GetComponent<Camera>());
    const Matrix4x4 projection = camera->get_projectionMatrix();
    const Matrix4x4 view = camera->get_worldToCameraMatrix();
    const Vector3 p = view.MultiplyPoint(Needed(plane)->get_position());
    // The normal is world down, taken into camera space. Only the position of plane is used, so
    // turning that object has no effect.
    const Vector3 n = view.MultiplyVector(Vector3{0.0f, -1.0f, 0.0f}).get_normalized();
    // The last component makes the equation zero at p: with n = (0, 0, -1) and p = (0, 0, -5) it
    // is -5, and 5 - 5 = 0.
    const Vector4 clipPlane{n.x, n.y, n.z, -Vector3::Dot(n, p)};
    camera->set_projectionMatrix(Skew(projection, clipPlane));
}

// In the tables from here on, public fields are the settings and private ones hold what the
// methods work out for themselves.
ZELKO_BEGIN_MANAGED_CLASS(TransformTracker, GAME_ASSEMBLY, "", "TransformTracker", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(copyFacing, kManagedFieldPublic)
    ZELKO_FIELD(ownTransform, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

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

ZELKO_BEGIN_MANAGED_CLASS(AxisClamp, GAME_ASSEMBLY, "", "AxisClamp", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(axis, kManagedFieldPublic)
    ZELKO_FIELD(minAngle, kManagedFieldPublic)
    ZELKO_FIELD(maxAngle, kManagedFieldPublic)
    ZELKO_FIELD(ownTransform, kManagedFieldPrivate)
    ZELKO_FIELD(axisVector, kManagedFieldPrivate)
    ZELKO_FIELD(minRotation, kManagedFieldPrivate)
    ZELKO_FIELD(maxRotation, kManagedFieldPrivate)
    ZELKO_FIELD(range, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NearPlaneSkew, GAME_ASSEMBLY, "", "NearPlaneSkew", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(plane, kManagedFieldPublic)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)
    ZELKO_VIRTUAL_METHOD(Skew, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
