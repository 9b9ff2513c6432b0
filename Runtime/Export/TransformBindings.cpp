// Internal calls of the managed Transform: poses in world and local space, the parent and the
// children, direction and point conversions, look-at and the search by path. Each checks its
// transform first (an empty NullReferenceException for a null or destroyed one); values arrive
// and leave by reference, and every result pointer is checked before it is written. Main thread.
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using ZelkoEngine::Quaternion;
using ZelkoEngine::Vector3;

// The transform is resolved before ret is looked at, so a null self is reported even when ret is
// null as well. The other calls that write a result keep the same order.
void Transform_get_position_Injected(ScriptingObjectPtr self, Vector3* ret)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    WriteBindingResult(ret, ToManaged(transform.GetPosition()));
}

void Transform_set_position_Injected(ScriptingObjectPtr self, const Vector3* value)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    // The text "value" is the parameter name that the exception reports for a null address. The
    // value is read before SetPosition is entered, so a null leaves the transform as it was. World
    // positions are converted: under a parent at (10, 0, 0), turned 90 degrees about Y with scale
    // 2, (10, 4, 0) is stored as the local (0, 2, 0).
    transform.SetPosition(ToNative(ReadBindingValue(value, "value")));
}

void Transform_get_localPosition_Injected(ScriptingObjectPtr self, Vector3* ret)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    // Relative to the parent; for a root this is the same as the world position.
    WriteBindingResult(ret, ToManaged(transform.GetLocalPosition()));
}

void Transform_set_localPosition_Injected(ScriptingObjectPtr self, const Vector3* value)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    transform.SetLocalPosition(ToNative(ReadBindingValue(value, "value")));
}

void Transform_get_rotation_Injected(ScriptingObjectPtr self, Quaternion* ret)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    // The world rotation includes the turns of the parents, so a child with an identity local
    // rotation reports its parent's.
    WriteBindingResult(ret, ToManaged(transform.GetRotation()));
}

void Transform_set_rotation_Injected(ScriptingObjectPtr self, const Quaternion* value)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    // Setting the world identity on a child makes its local rotation the inverse of its parent's:
    // under a parent turned 90 degrees about Y it becomes -90 degrees.
    transform.SetRotation(ToNative(ReadBindingValue(value, "value")));
}

void Transform_get_localRotation_Injected(ScriptingObjectPtr self, Quaternion* ret)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    WriteBindingResult(ret, ToManaged(transform.GetLocalRotation()));
}

void Transform_set_localRotation_Injected(ScriptingObjectPtr self, const Quaternion* value)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    transform.SetLocalRotation(ToNative(ReadBindingValue(value, "value")));
}

void Transform_get_localScale_Injected(ScriptingObjectPtr self, Vector3* ret)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    // The scale is exchanged in local space only, so a parent's scale does not show in it.
    WriteBindingResult(ret, ToManaged(transform.GetLocalScale()));
}

void Transform_set_localScale_Injected(ScriptingObjectPtr self, const Vector3* value)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    transform.SetLocalScale(ToNative(ReadBindingValue(value, "value")));
}

ScriptingObjectPtr Transform_GetParent(ScriptingObjectPtr self)
{
    // A root has a null parent, which comes back to the script as null. Otherwise the parent's
    // existing wrapper is reused, so scripts can compare the results by reference.
    return GetOrCreateScriptingWrapper(GetScriptingObjectSelf<Transform>(self).GetParent());
}

// A null or destroyed parent makes the transform a root.
bool Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, int32_t worldPositionStays)
{
    // The two objects are resolved differently on purpose: a missing self raises, while a missing
    // parent is a valid request.
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    // With the flag set, a child at world (12, 0, 0) stays there when detached. Without it the
    // local numbers are kept, so the child moves along with the new parent's pose.
    return transform.SetParentInternal(GetScriptingObjectArgument<Transform>(parent),
                                       worldPositionStays != 0 ? kWorldPositionStays : kLocalPositionStays);
}

void Transform_Internal_LookAt_Injected(ScriptingObjectPtr self, const Vector3* worldPosition, const Vector3* worldUp)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    // Read into a local first so that a null worldPosition is always reported ahead of a null
    // worldUp; as two arguments of one call, their order of evaluation would be unspecified.
    const Vector3f target = ToNative(ReadBindingValue(worldPosition, "worldPosition"));
    Transform::LookAt(transform, target, ToNative(ReadBindingValue(worldUp, "worldUp")));
}

void Transform_TransformDirection_Injected(ScriptingObjectPtr self, const Vector3* direction, Vector3* ret)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    // The inner read runs first, so with both addresses null the exception names "direction" and
    // not "ret". Scale is not applied: under a 90 degree turn about Y and a scale of 2, (0, 0, 1)
    // gives (1, 0, 0).
    WriteBindingResult(ret, ToManaged(transform.TransformDirection(ToNative(ReadBindingValue(direction, "direction")))));
}

void Transform_InverseTransformDirection_Injected(ScriptingObjectPtr self, const Vector3* direction, Vector3* ret)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    // The reverse of the conversion above: under the same turn, the world direction (1, 0, 0)
    // gives the local (0, 0, 1).
    WriteBindingResult(ret, ToManaged(transform.InverseTransformDirection(ToNative(ReadBindingValue(direction, "direction")))));
}

void Transform_TransformPoint_Injected(ScriptingObjectPtr self, const Vector3* position, Vector3* ret)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    // Unlike a direction, a point takes scale, turn and position: for a transform at (12, 0, 0)
    // with a world scale of 2, turned about Y, (0, 1, 0) gives (12, 2, 0).
    WriteBindingResult(ret, ToManaged(transform.TransformPoint(ToNative(ReadBindingValue(position, "position")))));
}

int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    // Counts direct children only, inactive ones included; grandchildren are left out.
    return GetScriptingObjectSelf<Transform>(self).GetChildrenCount();
}

// A null managed path reaches the search as a null text, which finds nothing.
ScriptingObjectPtr Transform_FindRelativeTransformWithPath(ScriptingObjectPtr self, ScriptingStringPtr path,
                                                           int32_t isActiveOnly)
{
    // Resolved before the path is examined, so a destroyed transform raises even when the path is
    // null.
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    if (path == nullptr)
        return GetOrCreateScriptingWrapper(transform.FindRelativeTransformWithPath(nullptr, isActiveOnly != 0));
    // Kept in a named local so that the pointer from c_str stays valid for the whole search.
    const core::string utf8 = ScriptingStringToUtf8(path);
    return GetOrCreateScriptingWrapper(transform.FindRelativeTransformWithPath(utf8.c_str(), isActiveOnly != 0));
}

// Valid indices run from 0 to the child count less 1; with two children, 2 and -1 both raise
// "Transform child out of bounds".
ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform& transform = GetScriptingObjectSelf<Transform>(self);
    ScriptingExceptionPtr exception = nullptr;
    Transform* child = Transform::GetChild(transform, index, &exception);
    // The native call hands its error back through the out parameter instead of raising it, so it
    // has to be tested before child is used.
    if (exception != nullptr)
        RaiseScriptingException(exception);
    return GetOrCreateScriptingWrapper(child);
}
}

// There is one line for each of the nineteen functions above. The binding test expects exactly
// that many Transform calls, so adding one here means raising the number there.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, get_position_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, set_position_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, get_localPosition_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, set_localPosition_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, get_rotation_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, set_rotation_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, get_localRotation_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, set_localRotation_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, get_localScale_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, set_localScale_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, GetParent)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, SetParent)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, Internal_LookAt_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, TransformDirection_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, InverseTransformDirection_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, TransformPoint_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, get_childCount)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, FindRelativeTransformWithPath)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Transform, GetChild)
