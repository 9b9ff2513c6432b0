/*
 * Each late update describes the plane in camera space, lets Skew rebuild the third row of the
 * current projection from it, and writes the result back to the camera.
 */
#include "Game/Services/NearPlaneSkew.h"
#include <limits>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AxisClamp.h"
#include "Game/Services/Camera2DTracker.h"
#include "Game/Services/CameraZoomer.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/TransformTracker.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;

Matrix4x4 NearPlaneSkew::Skew(Matrix4x4 projection, Vector4 clipPlane)
{
    // Zero counts as positive, so a plane with no x or y tilt still selects a real corner.
    auto sign = [](float v) { return v >= 0.0f ? 1.0f : -1.0f; };
    const Vector4 corner = Matrix4x4::op_Multiply(Matrix4x4::Inverse(projection), Vector4{sign(clipPlane.x), sign(clipPlane.y), 1.0f, 1.0f});
    // The factor makes the scaled plane's dot product with the corner 2. Subtracting the corner's
    // w of 1 leaves clip z at 1, so the corner stays on the far plane.
    const Vector4 c = Vector4::op_Multiply(clipPlane, 2.0f / Vector4::Dot(clipPlane, corner));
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
    const Vector3 n = view.MultiplyVector(Vector3{0.0f, -1.0f, 0.0f}).get_normalized();
    // The last component makes points on the plane evaluate to 0. With n = (0, -1, 0) and p = (0,
    // -2, -5) it is -2, and a point at y = -3 gives 3 - 2 = 1, the positive side.
    const Vector4 clipPlane{n.x, n.y, n.z, -Vector3::Dot(n, p)};
    camera->set_projectionMatrix(Skew(projection, clipPlane));
}

ZELKO_BEGIN_MANAGED_CLASS(NearPlaneSkew, GAME_ASSEMBLY, "", "NearPlaneSkew", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(plane, kManagedFieldPublic)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)
    ZELKO_VIRTUAL_METHOD(Skew, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
