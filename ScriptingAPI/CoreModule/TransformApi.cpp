// The script side of transforms: each property is one internal call with its value passed by
// address; the moves and turns combine those calls with the value types' math. No state is kept
// here. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

// Module name under which the enum and the top-level classes at the end are registered.
#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;

        // Each handle pairs a C++ signature with the internal call's full managed name, and the
        // two must be kept in step by hand. Structs go by address, const where the value is only
        // an input, and booleans go as int32_t.
        ManagedInternalCall<void(Ptr, Vector3*)> s_GetLocalPosition(
            "ZelkoEngine.Transform::get_localPosition_Injected(ZelkoEngine.Vector3&)");
        ManagedInternalCall<void(Ptr, const Vector3*)> s_SetLocalPosition(
            "ZelkoEngine.Transform::set_localPosition_Injected(ZelkoEngine.Vector3&)");
        ManagedInternalCall<void(Ptr, Quaternion*)> s_GetRotation("ZelkoEngine.Transform::get_rotation_Injected(ZelkoEngine.Quaternion&)");
        ManagedInternalCall<void(Ptr, const Quaternion*)> s_SetRotation(
            "ZelkoEngine.Transform::set_rotation_Injected(ZelkoEngine.Quaternion&)");
        ManagedInternalCall<void(Ptr, Quaternion*)> s_GetLocalRotation(
            "ZelkoEngine.Transform::get_localRotation_Injected(ZelkoEngine.Quaternion&)");
        ManagedInternalCall<void(Ptr, const Quaternion*)> s_SetLocalRotation(
            "ZelkoEngine.Transform::set_localRotation_Injected(ZelkoEngine.Quaternion&)");
        ManagedInternalCall<void(Ptr, Vector3*)> s_GetLocalScale("ZelkoEngine.Transform::get_localScale_Injected(ZelkoEngine.Vector3&)");
        ManagedInternalCall<void(Ptr, const Vector3*)> s_SetLocalScale(
            "ZelkoEngine.Transform::set_localScale_Injected(ZelkoEngine.Vector3&)");
        ManagedInternalCall<Ptr(Ptr)> s_GetParent("ZelkoEngine.Transform::GetParent()");
        ManagedInternalCall<bool(Ptr, Ptr, int32_t)> s_SetParent("ZelkoEngine.Transform::SetParent(ZelkoEngine.Transform,System.Boolean)");
        ManagedInternalCall<void(Ptr, const Vector3*, const Vector3*)> s_LookAt(
            "ZelkoEngine.Transform::Internal_LookAt_Injected(ZelkoEngine.Vector3&,ZelkoEngine.Vector3&)");
        // In the conversion calls the first vector is the input and the second receives the
        // result.
        ManagedInternalCall<void(Ptr, const Vector3*, Vector3*)> s_TransformDirection(
            "ZelkoEngine.Transform::TransformDirection_Injected(ZelkoEngine.Vector3&,ZelkoEngine.Vector3&)");
        ManagedInternalCall<void(Ptr, const Vector3*, Vector3*)> s_InverseTransformDirection(
            "ZelkoEngine.Transform::InverseTransformDirection_Injected(ZelkoEngine.Vector3&,ZelkoEngine.Vector3&)");
        ManagedInternalCall<void(Ptr, const Vector3*, Vector3*)> s_TransformPoint(
            "ZelkoEngine.Transform::TransformPoint_Injected(ZelkoEngine.Vector3&,ZelkoEngine.Vector3&)");
        ManagedInternalCall<int32_t(Ptr)> s_GetChildCount("ZelkoEngine.Transform::get_childCount()");
        ManagedInternalCall<Ptr(Ptr, int32_t)> s_GetChild("ZelkoEngine.Transform::GetChild(System.Int32)");
        // The call takes the starting transform as an ordinary parameter, so it appears in the
        // name, unlike the implicit object of the instance calls.
        ManagedInternalCall<Ptr(Ptr, Ptr, int32_t)> s_FindRelative(
            "ZelkoEngine.Transform::FindRelativeTransformWithPath(ZelkoEngine.Transform,System.String,System.Boolean)");

        const char kRectTransformParentWarning[] =
            "Parent of RectTransform is being set with parent property. Consider using the SetParent method instead, with the "
            "worldPositionStays argument set to false. This will retain local orientation and scale rather than world "
            "orientation and scale, which can prevent common UI scaling issues.";
    }

    // The world position handles are static members of Transform, not file-local like the others,
    // which makes them reachable through the class.
    ManagedInternalCall<void(ManagedObject*, Vector3*)> Transform::s_GetPositionCall(
        "ZelkoEngine.Transform::get_position_Injected(ZelkoEngine.Vector3&)");
    ManagedInternalCall<void(ManagedObject*, const Vector3*)> Transform::s_SetPositionCall(
        "ZelkoEngine.Transform::set_position_Injected(ZelkoEngine.Vector3&)");

    // Pattern of all the struct getters here: the engine fills a local through its address, and
    // the local is returned by value. Nothing is cached, so each read costs one internal call and
    // shows the engine's present state.
    Vector3 Transform::get_localPosition()
    {
        Vector3 value;
        s_GetLocalPosition(this, &value);
        return value;
    }
    // The by-value parameter is itself the storage whose address is passed. It lives only until
    // the call returns, so the pointer is of no use to the engine afterwards. The other struct
    // setters work the same way.
    void Transform::set_localPosition(Vector3 value) { s_SetLocalPosition(this, &value); }

    Quaternion Transform::get_rotation()
    {
        Quaternion value;
        s_GetRotation(this, &value);
        return value;
    }
    void Transform::set_rotation(Quaternion value) { s_SetRotation(this, &value); }

    Quaternion Transform::get_localRotation()
    {
        Quaternion value;
        s_GetLocalRotation(this, &value);
        return value;
    }
    void Transform::set_localRotation(Quaternion value) { s_SetLocalRotation(this, &value); }

    Vector3 Transform::get_localScale()
    {
        Vector3 value;
        s_GetLocalScale(this, &value);
        return value;
    }
    void Transform::set_localScale(Vector3 value) { s_SetLocalScale(this, &value); }

    // The angles are derived from the quaternion on each read, so they can differ from those last
    // written: 370 and 10 degrees about one axis are the same orientation.
    Vector3 Transform::get_eulerDegrees() { return get_rotation().get_eulerDegrees(); }
    // Replaces all three angles at once. Changing a single one means reading the vector, altering
    // that component and writing the whole back.
    void Transform::set_eulerDegrees(Vector3 value) { set_rotation(Quaternion::FromEulerDegrees(value)); }
    Vector3 Transform::get_localEulerDegrees() { return get_localRotation().get_eulerDegrees(); }
    void Transform::set_localEulerDegrees(Vector3 value) { set_localRotation(Quaternion::FromEulerDegrees(value)); }
    // The unit forward axis turned by the world rotation, so the result is a direction in world
    // space.
    Vector3 Transform::get_forward() { return Quaternion::op_Multiply(get_rotation(), Vector3::get_forward()); }
    // Replaces the whole rotation. Only the direction is given to LookRotation, so a roll the
    // transform had around its forward axis is not carried over.
    void Transform::set_forward(Vector3 value) { set_rotation(Quaternion::LookRotation(value)); }

    // The cast is unchecked and relies on the internal call returning nothing but transforms.
    Transform* Transform::get_parent() { return static_cast<Transform*>(s_GetParent(this)); }

    // Warns for a RectTransform and then sets the parent all the same. Of the ways to set a parent
    // here, this property is the only one that warns.
    void Transform::set_parent(Transform* value)
    {
        // A null klass skips the class test and the warning, but not the reparenting. The text's
        // length is passed as sizeof less 1, which leaves out the terminating zero and holds only
        // while the constant is a char array and not a pointer.
        if (klass != nullptr && ManagedClassHasParent(klass, &RectTransform::s_ManagedClass))
            Debug::LogWarning(NewManagedString(kRectTransformParentWarning, sizeof(kRectTransformParentWarning) - 1), this);
        // A property has no place for a second argument, so worldPositionStays is fixed at true,
        // the opposite of what the warning recommends for a RectTransform.
        SetParent(value, true);
    }

    // Reads the same as get_parent. The pair differs from the parent property only in its setter,
    // which goes straight to SetParent without the warning.
    Transform* Transform::get_parentDirect() { return get_parent(); }
    void Transform::set_parentDirect(Transform* value) { SetParent(value, true); }
    void Transform::SetParent(Transform* parent) { SetParent(parent, true); }
    // Each way of setting a parent ends here. The engine's bool answer is not handed on, so a
    // caller that needs the outcome has to read the parent back.
    void Transform::SetParent(Transform* parent, bool worldPositionStays) { s_SetParent(this, parent, worldPositionStays ? 1 : 0); }

    void Transform::Translate(Vector3 translation, Space relativeTo)
    {
        const Vector3 position = get_position();
        // Any value other than World counts as Self and turns the offset by the transform's
        // orientation first. For a transform turned 90 degrees about y, an offset of (0, 0, 1)
        // moves it along the world x axis in Self, but along world z in World.
        if (relativeTo != Space::World)
            translation = TransformDirection(translation);
        // Both branches have an offset in world space by now, so it can be added to the world
        // position.
        set_position(Vector3::op_Addition(position, translation));
    }

    // Without a space the move follows the transform's own axes.
    void Transform::Translate(Vector3 translation) { Translate(translation, Space::Self); }

    // The world turn keeps the result as r * (r^-1 * q * r), reading the rotation three times.
    void Transform::Rotate(Vector3 eulers, Space relativeTo)
    {
        // The three angles become one quaternion, so either branch applies them as a single turn.
        const Quaternion turn = Quaternion::FromEulerDegrees(eulers.x, eulers.y, eulers.z);
        if (relativeTo == Space::Self)
        {
            // Multiplying on the right makes the turn happen about the transform's own axes.
            // Working on the local rotation leaves the parent's rotation out of it.
            set_localRotation(Quaternion::op_Multiply(get_localRotation(), turn));
            return;
        }
        // On paper the whole product equals q * r, a turn about the world axes. In floating point
        // the longer form can round differently, so shortening it may change the last digits of
        // results.
        const Quaternion current = get_rotation();
        const Quaternion inverse = Quaternion::Inverse(get_rotation());
        // The world turn expressed in the transform's own frame, which is why the last step can
        // append it on the right, as the Self branch does with its turn.
        const Quaternion inWorld = Quaternion::op_Multiply(Quaternion::op_Multiply(inverse, turn), get_rotation());
        set_rotation(Quaternion::op_Multiply(current, inWorld));
    }

    void Transform::Rotate(Vector3 eulers) { Rotate(eulers, Space::Self); }
    // The float forms pack the angles as x, y, z in that order and share the vector form's code.
    void Transform::Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo) { Rotate(Vector3{xAngle, yAngle, zAngle}, relativeTo); }
    void Transform::Rotate(float xAngle, float yAngle, float zAngle) { Rotate(Vector3{xAngle, yAngle, zAngle}, Space::Self); }

    // A target that converts to false, as null does, leaves the rotation as it is and raises
    // nothing. The test has to come first because the next step reads the target's position.
    void Transform::LookAt(Transform* target, Vector3 worldUp)
    {
        if (Object::op_Implicit(target))
            Internal_LookAt(target->get_position(), worldUp);
    }

    void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) { Internal_LookAt(worldPosition, worldUp); }
    // Uses the up vector of Vector3 as the up direction when the caller names none.
    void Transform::LookAt(Vector3 worldPosition) { Internal_LookAt(worldPosition, Vector3::get_up()); }
    // Meeting point of the three LookAt forms. Both vectors are parameters of this method, so
    // their addresses are valid just for the duration of the call.
    void Transform::Internal_LookAt(Vector3 worldPosition, Vector3 worldUp) { s_LookAt(this, &worldPosition, &worldUp); }

    // Input and result are separate variables, so the engine does not write over the vector it is
    // reading. Translate relies on this conversion for moves in Self space.
    Vector3 Transform::TransformDirection(Vector3 direction)
    {
        Vector3 result;
        s_TransformDirection(this, &direction, &result);
        return result;
    }

    // The opposite direction of TransformDirection, from world space back to the transform's own.
    Vector3 Transform::InverseTransformDirection(Vector3 direction)
    {
        Vector3 result;
        s_InverseTransformDirection(this, &direction, &result);
        return result;
    }

    Vector3 Transform::TransformPoint(Vector3 position)
    {
        Vector3 result;
        s_TransformPoint(this, &position, &result);
        return result;
    }

    int32_t Transform::get_childCount() { return s_GetChildCount(this); }
    // The index is passed on without a range check here. The enumerator hands over its own index
    // through this method as well.
    Transform* Transform::GetChild(int32_t index) { return static_cast<Transform*>(s_GetChild(this, index)); }

    // Only null is refused here; an empty path is not null and goes on to the engine. The false
    // means the search is not limited to active objects.
    Transform* Transform::Find(ManagedString* path)
    {
        if (path == nullptr)
            RaiseManagedArgumentNull("n");
        return FindRelativeTransformWithPath(this, path, false);
    }

    // Starts from the transform given as a parameter. It checks neither argument for null; Find
    // has already checked the path when it calls.
    Transform* Transform::FindRelativeTransformWithPath(Transform* transform, ManagedString* path, bool isActiveOnly)
    {
        return static_cast<Transform*>(s_FindRelative(transform, path, isActiveOnly ? 1 : 0));
    }

    // Each call allocates a new enumerator, so nested loops over the same transform each keep
    // their own position.
    System::Collections::IEnumerator* Transform::GetEnumerator()
    {
        Enumerator* enumerator = static_cast<Enumerator*>(AllocateManagedObject(&Enumerator::s_ManagedClass));
        // A failed allocation comes back as null and has to become a managed exception before Ctor
        // writes into the object.
        if (enumerator == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "Transform/Enumerator");
        enumerator->Ctor(this);
        // The interface is declared through ZELKO_INTERFACE in the class table at the end. The
        // cast leaves the address unchanged, so the caller holds the same managed object.
        return reinterpret_cast<System::Collections::IEnumerator*>(enumerator);
    }

    void Transform::Enumerator::Ctor(Transform* outerTransform)
    {
        // The position before the first child. MoveNext has to run once before get_Current has a
        // child to return.
        currentIndex = -1;
        outer = outerTransform;
    }

    ManagedObject* Transform::Enumerator::get_Current()
    {
        // A missing transform is reported as a managed null reference, which scripts can catch,
        // before the pointer is used.
        if (outer == nullptr)
            RaiseManagedNullReference();
        // The child is looked up afresh on each read and not remembered from MoveNext, so a change
        // in the children's order can make the same position return another child. Before the
        // first MoveNext, the index handed over is -1.
        return outer->GetChild(currentIndex);
    }

    bool Transform::Enumerator::MoveNext()
    {
        if (outer == nullptr)
            RaiseManagedNullReference();
        // The count is read again at each step, so children added or removed during a loop change
        // where it ends.
        const int32_t count = outer->get_childCount();
        // The index moves before the comparison: with two children it goes from -1 to 0 and 1,
        // both true, then to 2, which ends the loop. Detaching the current child inside the loop
        // moves the later ones down, so the next step passes over one of them.
        return ++currentIndex < count;
    }

    // Keeps the transform, so the same enumerator can walk its children again from the start.
    void Transform::Enumerator::Reset() { currentIndex = -1; }
}

using namespace ZelkoEngine;

// The script names are tied to the C++ enumerators, so the numbers are written in one place only.
ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::Space, CORE_MODULE, "ZelkoEngine", "Space")
    ZELKO_ENUM_VALUE("World", Space::World)
    ZELKO_ENUM_VALUE("Self", Space::Self)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Transform, CORE_MODULE, "ZelkoEngine", "Transform", Component)
    ZELKO_METHOD(get_position, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_position, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_localPosition, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_localPosition, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_rotation, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_rotation, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_localRotation, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_localRotation, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_localScale, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_localScale, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_eulerDegrees, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_eulerDegrees, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_localEulerDegrees, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_localEulerDegrees, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_forward, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_forward, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_parent, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_parent, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_parentDirect, kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_METHOD(set_parentDirect, kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Transform*)>(&Self::SetParent), "SetParent", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Transform*, bool)>(&Self::SetParent), "SetParent", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Vector3, Space)>(&Self::Translate), "Translate", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Vector3)>(&Self::Translate), "Translate", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Vector3, Space)>(&Self::Rotate), "Rotate", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Vector3)>(&Self::Rotate), "Rotate", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(float, float, float, Space)>(&Self::Rotate), "Rotate", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(float, float, float)>(&Self::Rotate), "Rotate", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Transform*, Vector3)>(&Self::LookAt), "LookAt", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Vector3, Vector3)>(&Self::LookAt), "LookAt", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(Vector3)>(&Self::LookAt), "LookAt", kManagedMethodPublic)
    ZELKO_METHOD(Internal_LookAt, kManagedMethodPrivate)
    ZELKO_METHOD(TransformDirection, kManagedMethodPublic)
    ZELKO_METHOD(InverseTransformDirection, kManagedMethodPublic)
    ZELKO_METHOD(TransformPoint, kManagedMethodPublic)
    ZELKO_METHOD(get_childCount, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetChild, kManagedMethodPublic)
    ZELKO_METHOD(Find, kManagedMethodPublic)
    ZELKO_METHOD(FindRelativeTransformWithPath, kManagedMethodPrivate)
    ZELKO_METHOD(GetEnumerator, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Transform::Enumerator, Transform, "Enumerator", ManagedObject)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(outer, kManagedFieldPrivate)
    ZELKO_FIELD(currentIndex, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RectTransform, CORE_MODULE, "ZelkoEngine", "RectTransform", Transform)
    ZELKO_STATIC_FIELD(RectTransform::s_ReapplyDrivenProperties, "reapplyDrivenProperties", kManagedFieldPrivate)
    ZELKO_METHOD(SendReapplyDrivenProperties, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
