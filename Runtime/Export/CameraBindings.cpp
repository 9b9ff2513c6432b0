// Internal calls of the camera's view, projection and screen rays. Matrices travel as sixteen
// column-major floats, as both sides store them. Main thread.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

#include <cstring>

namespace
{
static_assert(sizeof(ZelkoEngine::Matrix4x4) == sizeof(Matrix4x4f), "both matrices are sixteen floats");

void CopyOut(const Matrix4x4f& matrix, ZelkoEngine::Matrix4x4* out)
{
    std::memcpy(static_cast<void*>(out), matrix.GetPtr(), sizeof(Matrix4x4f));
}

void Camera_get_worldToCameraMatrix_Injected(ScriptingObjectPtr self, ZelkoEngine::Matrix4x4* out)
{
    CopyOut(GetScriptingObjectSelf<Camera>(self).GetWorldToCameraMatrix(), out);
}

void Camera_get_projectionMatrix_Injected(ScriptingObjectPtr self, ZelkoEngine::Matrix4x4* out)
{
    CopyOut(GetScriptingObjectSelf<Camera>(self).GetProjectionMatrix(), out);
}

void Camera_set_projectionMatrix_Injected(ScriptingObjectPtr self, const ZelkoEngine::Matrix4x4* value)
{
    Camera& camera = GetScriptingObjectSelf<Camera>(self);
    Matrix4x4f projection;
    std::memcpy(projection.GetPtr(), static_cast<const void*>(value), sizeof(Matrix4x4f));
    camera.SetProjectionMatrix(projection);
}

// Every eye is the mono eye: the system has no stereo rendering.
void Camera_ScreenPointToRay_Injected(ScriptingObjectPtr self, const ZelkoEngine::Vector2* position, int32_t, ZelkoEngine::Ray* out)
{
    const Ray ray = GetScriptingObjectSelf<Camera>(self).ScreenPointToRay(Vector2f(position->x, position->y));
    out->m_Origin = ZelkoEngine::Vector3{ray.origin.x, ray.origin.y, ray.origin.z};
    out->m_Direction = ZelkoEngine::Vector3{ray.direction.x, ray.direction.y, ray.direction.z};
}
}

#define ZELKO_REGISTER_CAMERA_CALL(METHOD)                                                                             \
    void Register_Camera_##METHOD() { RegisterInternalCall("ZelkoEngine.Camera::" #METHOD, &Camera_##METHOD); }
ZELKO_REGISTER_CAMERA_CALL(get_worldToCameraMatrix_Injected)
ZELKO_REGISTER_CAMERA_CALL(get_projectionMatrix_Injected)
ZELKO_REGISTER_CAMERA_CALL(set_projectionMatrix_Injected)
ZELKO_REGISTER_CAMERA_CALL(ScreenPointToRay_Injected)
#undef ZELKO_REGISTER_CAMERA_CALL
