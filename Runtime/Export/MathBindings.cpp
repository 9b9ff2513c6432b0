// Internal calls of the managed Quaternion, Matrix4x4, AnimationCurve and Gradient. The value
// calls read and write managed values by address and keep nothing; the curve and gradient calls
// create and free the native records their managed objects own. Curves and gradients are plain
// native memory, freed on whichever thread the managed finalizer runs; the rest is main thread.
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"

#include <cmath>
#include <cstring>

namespace
{
using ZelkoEngine::Matrix4x4;
using ManagedQuaternion = ZelkoEngine::Quaternion;
using ManagedVector3 = ZelkoEngine::Vector3;

// The sign bits of the vector part flip; the length stays.
void Quaternion_Inverse_Injected(ManagedQuaternion* rotation, ManagedQuaternion* ret)
{
    const ManagedQuaternion q = ReadBindingValue(rotation, "rotation");
    WriteBindingResult(ret, ToManaged(Conjugate(ToNative(q))));
}

void Quaternion_Internal_FromEulerRad_Injected(ManagedVector3* euler, ManagedQuaternion* ret)
{
    const Vector3f angles = ToNative(ReadBindingValue(euler, "euler"));
    WriteBindingResult(ret, ToManaged(EulerToQuaternion(angles, kOrderScripting)));
}

// Normalised first; a rotation shorter than 1e-5 converts as the identity.
void Quaternion_Internal_ToEulerRad_Injected(ManagedQuaternion* rotation, ManagedVector3* ret)
{
    Quaternionf q = ToNative(ReadBindingValue(rotation, "rotation"));
    const float length = Magnitude(q);
    if (length < 1e-5f)
        q = Quaternionf::identity();
    else
        q = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
    WriteBindingResult(ret, ToManaged(QuaternionToEuler(q, kOrderScripting)));
}

// A zero (or shorter than 1e-6) axis gives the identity whatever the angle.
void Quaternion_AngleAxis_Injected(float angle, ManagedVector3* axis, ManagedQuaternion* ret)
{
    const Vector3f v = ToNative(ReadBindingValue(axis, "axis"));
    CheckBindingResult(ret);
    const float length = Magnitude(v);
    if (!(length > 1e-6f))
    {
        *ret = ToManaged(Quaternionf::identity());
        return;
    }
    const float half = angle / 360.0f * (2.0f * kPI) * 0.5f;
    const float s = std::sin(half);
    *ret = ManagedQuaternion{v.x / length * s, v.y / length * s, v.z / length * s, std::cos(half)};
}

void Quaternion_LookRotation_Injected(ManagedVector3* forward, ManagedVector3* upwards, ManagedQuaternion* ret)
{
    const Vector3f look = ToNative(ReadBindingValue(forward, "forward"));
    const Vector3f up = ToNative(ReadBindingValue(upwards, "upwards"));
    CheckBindingResult(ret);
    Quaternionf q = Quaternionf::identity();
    if (!LookRotationToQuaternion(look, up, q))
    {
        const float length = Magnitude(look);
        if (length > 1e-5f)
            q = FromToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), look / length);
        else
            DebugStringToFile("Look rotation viewing vector is zero", __FILE__, __LINE__, kLog);
    }
    *ret = ToManaged(q);
}

// A singular matrix gives the zero matrix, written whole like any other result.
void Matrix4x4_Inverse_Injected(Matrix4x4* m, Matrix4x4* ret)
{
    static_assert(sizeof(Matrix4x4) == sizeof(Matrix4x4f), "the managed matrix is the native matrix");
    Matrix4x4f source(&ReadBindingValue(m, "m").m00);
    CheckBindingResult(ret);
    Matrix4x4f inverse;
    Matrix4x4f::Invert(source, inverse);
    static_assert(sizeof(inverse.m_Data) == sizeof(*ret));
    std::memcpy(&ret->m00, inverse.m_Data, sizeof(inverse.m_Data));
}

// The keys are copied and sorted by time; a null or empty array gives a curve without keys.
void* AnimationCurve_Internal_Create(ScriptingArrayPtr keys)
{
    static_assert(sizeof(ZelkoEngine::Keyframe) == sizeof(Keyframe), "the managed key is the native key");
    const int32_t count = keys != nullptr ? GetScriptingArrayLength(keys) : 0;
    const Keyframe* first =
        count > 0 ? static_cast<const Keyframe*>(GetScriptingArrayElementPtr(keys, 0, sizeof(Keyframe))) : nullptr;
    return AnimationCurve::CreateFromKeys(first, static_cast<size_t>(count));
}

void AnimationCurve_Internal_Destroy(void* curve)
{
    AnimationCurve::Delete(static_cast<AnimationCurve*>(curve));
}

void* Gradient_Init()
{
    return CreateGradientFromScripting();
}

// The handle is cleared with the record, so a second release finds nothing to free.
void Gradient_Cleanup(ScriptingObjectPtr self)
{
    Gradient& gradient = GetNativeRecordSelf<Gradient>(self);
    *reinterpret_cast<void**>(UnboxScriptingObject(self)) = nullptr;
    DestroyGradientFromScripting(&gradient);
}
}

void Register_Quaternion_Inverse_Injected()
{
    RegisterInternalCall("ZelkoEngine.Quaternion::Inverse_Injected", &Quaternion_Inverse_Injected);
}

void Register_Quaternion_Internal_FromEulerRad_Injected()
{
    RegisterInternalCall("ZelkoEngine.Quaternion::Internal_FromEulerRad_Injected", &Quaternion_Internal_FromEulerRad_Injected);
}

void Register_Quaternion_Internal_ToEulerRad_Injected()
{
    RegisterInternalCall("ZelkoEngine.Quaternion::Internal_ToEulerRad_Injected", &Quaternion_Internal_ToEulerRad_Injected);
}

void Register_Quaternion_AngleAxis_Injected()
{
    RegisterInternalCall("ZelkoEngine.Quaternion::AngleAxis_Injected", &Quaternion_AngleAxis_Injected);
}

void Register_Quaternion_LookRotation_Injected()
{
    RegisterInternalCall("ZelkoEngine.Quaternion::LookRotation_Injected", &Quaternion_LookRotation_Injected);
}

void Register_Matrix4x4_Inverse_Injected()
{
    RegisterInternalCall("ZelkoEngine.Matrix4x4::Inverse_Injected", &Matrix4x4_Inverse_Injected);
}

void Register_AnimationCurve_Internal_Create()
{
    RegisterInternalCall("ZelkoEngine.AnimationCurve::Internal_Create", &AnimationCurve_Internal_Create);
}

void Register_AnimationCurve_Internal_Destroy()
{
    RegisterInternalCall("ZelkoEngine.AnimationCurve::Internal_Destroy", &AnimationCurve_Internal_Destroy);
}

void Register_Gradient_Init()
{
    RegisterInternalCall("ZelkoEngine.Gradient::Init", &Gradient_Init);
}

void Register_Gradient_Cleanup()
{
    RegisterInternalCall("ZelkoEngine.Gradient::Cleanup", &Gradient_Cleanup);
}
