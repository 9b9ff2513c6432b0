#pragma once
// Value types of the bindings: managed vectors and quaternions read from and written to managed
// memory by reference. A null argument pointer raises ArgumentNullException with the managed
// parameter name; a null result pointer raises it for "ret" before anything is written.
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

inline Vector3f ToNative(const ZelkoEngine::Vector3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf ToNative(const ZelkoEngine::Quaternion& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
inline Ray ToNative(const ZelkoEngine::Ray& ray) { return Ray(ToNative(ray.m_Origin), ToNative(ray.m_Direction)); }
inline ZelkoEngine::Vector3 ToManaged(const Vector3f& v) { return ZelkoEngine::Vector3{v.x, v.y, v.z}; }
inline ZelkoEngine::Quaternion ToManaged(const Quaternionf& q) { return ZelkoEngine::Quaternion{q.x, q.y, q.z, q.w}; }

inline void CheckBindingPointer(const void* pointer, const char* parameterName)
{
    if (pointer == nullptr)
        RaiseArgumentNullException(parameterName);
}

template<class T>
const T& ReadBindingValue(const T* value, const char* parameterName)
{
    CheckBindingPointer(value, parameterName);
    return *value;
}

template<class T>
T& CheckBindingResult(T* result)
{
    CheckBindingPointer(result, "ret");
    return *result;
}

template<class T>
void WriteBindingResult(T* result, const T& value)
{
    CheckBindingResult(result) = value;
}

// The native record a handle-owning managed object keeps in its first field. A null object or a
// zero record raises ArgumentNullException for "_zelko_self".
template<class T>
T& GetNativeRecordSelf(ScriptingObjectPtr self)
{
    T* record = self != nullptr ? *reinterpret_cast<T**>(reinterpret_cast<char*>(self) + 16) : nullptr;
    if (record == nullptr)
        RaiseArgumentNullException("_zelko_self");
    return *record;
}
