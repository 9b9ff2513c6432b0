// Internal calls of the camera's clip planes, masks, pixel rect, view, projection, screen rays
// and picking raycasts. Matrices travel as sixteen column-major floats, as both sides store them.
// Main thread.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

#include <cstring>

namespace
{
// The matrix calls below copy sizeof(Matrix4x4f) raw bytes in both directions, so a size
// difference would overrun one side or leave part of it unwritten. The check covers the size only;
// the element order has to be kept the same by hand.
static_assert(sizeof(ZelkoEngine::Matrix4x4) == sizeof(Matrix4x4f), "both matrices are sixteen floats");

// Shared by the two matrix getters. It writes through the pointer without a test, so the caller
// has to supply storage for a whole matrix.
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
    // The camera is looked up before the managed matrix is read. The bytes then go into a local
    // native matrix, so the camera is given a Matrix4x4f and not a reinterpreted managed pointer.
    Camera& camera = GetScriptingObjectSelf<Camera>(self);
    Matrix4x4f projection;
    std::memcpy(projection.GetPtr(), static_cast<const void*>(value), sizeof(Matrix4x4f));
    camera.SetProjectionMatrix(projection);
}

// Every eye is the mono eye: the system has no stereo rendering.
void Camera_ScreenPointToRay_Injected(ScriptingObjectPtr self, const ZelkoEngine::Vector2* position, int32_t, ZelkoEngine::Ray* out)
{
    // The unnamed integer parameter is the eye. It is accepted to keep the managed signature and
    // has no effect on the ray. The position is passed on unscaled and unclamped.
    const Ray ray = GetScriptingObjectSelf<Camera>(self).ScreenPointToRay(Vector2f(position->x, position->y));
    out->m_Origin = ZelkoEngine::Vector3{ray.origin.x, ray.origin.y, ray.origin.z};
    out->m_Direction = ZelkoEngine::Vector3{ray.direction.x, ray.direction.y, ray.direction.z};
}

float Camera_get_nearClipPlane(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<Camera>(self).GetNear();
}

float Camera_get_farClipPlane(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<Camera>(self).GetFar();
}

int32_t Camera_get_cullingMask(ScriptingObjectPtr self)
{
    // The mask crosses as a signed integer with its bits kept, so a mask with all 32 bits set
    // reads as -1 in managed code. Scripts should test bits, not compare sizes.
    return int32_t(GetScriptingObjectSelf<Camera>(self).GetCullingMask());
}

int32_t Camera_get_eventMask(ScriptingObjectPtr self)
{
    return int32_t(GetScriptingObjectSelf<Camera>(self).GetEventMask());
}

int32_t Camera_get_clearFlags(ScriptingObjectPtr self)
{
    return int32_t(GetScriptingObjectSelf<Camera>(self).GetClearFlags());
}

int32_t Camera_get_targetDisplay(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<Camera>(self).GetTargetDisplay();
}

void Camera_get_pixelRect_Injected(ScriptingObjectPtr self, ZelkoEngine::Rect* out)
{
    // The rect is fetched once into a local, so the four values written out belong to the same
    // answer.
    const Rectf rect = GetScriptingObjectSelf<Camera>(self).GetPixelRect();
    *out = ZelkoEngine::Rect{rect.x, rect.y, rect.width, rect.height};
}

// Used by both raycasts below. It rebuilds the ray from its components, so nothing here depends on
// the managed and native ray types sharing a layout.
Ray ToRay(const ZelkoEngine::Ray* ray)
{
    return Ray(Vector3f(ray->m_Origin.x, ray->m_Origin.y, ray->m_Origin.z), Vector3f(ray->m_Direction.x, ray->m_Direction.y, ray->m_Direction.z));
}

ScriptingObjectPtr Camera_RaycastTry_Injected(ScriptingObjectPtr self, const ZelkoEngine::Ray* ray, float distance, int32_t layerMask)
{
    // The distance and the layer mask are passed on as the script gave them. A miss comes back as
    // a null object, and the wrapper lookup is reached only with a real game object.
    GameObject* hit = GetScriptingObjectSelf<Camera>(self).RaycastTry(ToRay(ray), distance, layerMask);
    return hit != nullptr ? GetOrCreateScriptingWrapper(hit) : nullptr;
}

ScriptingObjectPtr Camera_RaycastTry2D_Injected(ScriptingObjectPtr self, const ZelkoEngine::Ray* ray, float distance, int32_t layerMask)
{
    // Same steps as the call above, but it asks the camera's 2D query; the two are separate, so a
    // change to how hits are returned belongs in both.
    GameObject* hit = GetScriptingObjectSelf<Camera>(self).RaycastTry2D(ToRay(ray), distance, layerMask);
    return hit != nullptr ? GetOrCreateScriptingWrapper(hit) : nullptr;
}
}

// Renders the camera now, as a script asks, with the device state kept around it.
void Camera_Render(ScriptingObjectPtr self)
{
    // Unlike the functions above, this one stands outside the unnamed namespace and so has
    // external linkage; its name must stay unique across the program.
    GetScriptingObjectSelf<Camera>(self).RenderFromManagedCall();
}

// Class and method name joined by an underscore give the function's name above, as in Camera and
// get_nearClipPlane. A rename therefore has to be made in both places, and a new call needs its
// own line here.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, get_worldToCameraMatrix_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, get_projectionMatrix_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, set_projectionMatrix_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, ScreenPointToRay_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, get_nearClipPlane)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, get_farClipPlane)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, get_cullingMask)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, get_eventMask)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, get_clearFlags)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, get_targetDisplay)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, get_pixelRect_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, RaycastTry_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, RaycastTry2D_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Camera, Render)
