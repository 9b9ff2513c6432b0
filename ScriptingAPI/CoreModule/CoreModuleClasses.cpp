/*
 * Implements the core classes that scripts see and registers them with the managed runtime. Object
 * methods mostly forward to the engine through the internal calls declared at the top, while
 * instantiation adds checks before and after the call and raises managed exceptions. Coroutine and
 * AsyncOperation own a native handle that is released when they are finalized, and SetupCoroutine
 * lets native code step an enumerator or call a script method by name. AttributeHelperEngine
 * answers questions about a script class by walking from it towards its bases and reading the
 * attributes recorded on each class. The tables in the second half bind the C++ members to managed
 * names, and some of the code above them looks methods up through such tables.
 */
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "ScriptingAPI/CoreModule/HandleOwningClass.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedInvoke.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <cstring>
#include <vector>

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // Internal calls exchange plain ManagedObject pointers. The Object wrappers below cast
        // results to the expected type with static_cast, which checks nothing at run time, so the
        // cast has to agree with the managed method named in the string.
        typedef ManagedObject* Ptr;

        // The string gives the managed class, method and parameter types, and the template
        // argument gives the native signature; the two must be changed together. These two calls
        // take the raw native pointer rather than the managed object that holds it, which lets
        // them serve as release functions for the finalizers below.
        ManagedInternalCall<void(void*)> s_ReleaseCoroutine("ZelkoEngine.Coroutine::ReleaseCoroutine(System.IntPtr)");
        ManagedInternalCall<void(void*)> s_DestroyAsyncOperation("ZelkoEngine.AsyncOperation::InternalDestroy(System.IntPtr)");

        ManagedInternalCall<Ptr(Ptr)> s_GetName("ZelkoEngine.Object::GetName(ZelkoEngine.Object)");
        ManagedInternalCall<void(Ptr, Ptr)> s_SetName("ZelkoEngine.Object::SetName(ZelkoEngine.Object,System.String)");
        // Here the string lists one parameter but the call takes two: the object it is invoked on
        // comes first and is not part of the managed parameter list. GetName and SetName, by
        // contrast, name their object explicitly in the string.
        ManagedInternalCall<void(Ptr, int32_t)> s_SetHideFlags("ZelkoEngine.Object::set_hideFlags(ZelkoEngine.HideFlags)");
        ManagedInternalCall<Ptr(Ptr)> s_ToString("ZelkoEngine.Object::ToString(ZelkoEngine.Object)");
        ManagedInternalCall<void(Ptr, float)> s_Destroy("ZelkoEngine.Object::Destroy(ZelkoEngine.Object,System.Single)");
        ManagedInternalCall<Ptr(Ptr)> s_FindObjectsOfType("ZelkoEngine.Object::FindObjectsOfType(System.Type)");
        ManagedInternalCall<void(Ptr)> s_DontDestroyOnLoad("ZelkoEngine.Object::DontDestroyOnLoad(ZelkoEngine.Object)");
        ManagedInternalCall<Ptr(Ptr)> s_CloneSingle("ZelkoEngine.Object::Internal_CloneSingle(ZelkoEngine.Object)");
        ManagedInternalCall<Ptr(Ptr, const Vector3*, const Quaternion*)> s_InstantiateSingle(
            "ZelkoEngine.Object::Internal_InstantiateSingle_Injected(ZelkoEngine.Object,ZelkoEngine.Vector3&,ZelkoEngine.Quaternion&)");

        // Kept as an array, not a pointer, because the callers compute the length with sizeof
        // minus one for the terminator: 44 bytes give 43 characters. Declared as a const char*,
        // sizeof would yield the size of the pointer instead.
        const char kNullSourceMessage[] = "The Object you want to instantiate is null.";
        const char kFailedCloneMessage[] = "Instantiate failed because the clone was destroyed during creation. This can happen if DestroyImmediate is called in MonoBehaviour.Awake.";
    }

    int32_t Object::GetHashCode() { return ManagedObject::GetHashCode(); }

    // Null is not rejected here. A null argument and an object of another class both leave o null,
    // so the second test tells them apart: the foreign object gives false at once, while a real
    // null goes on to SameEngineObject, which decides whether this object counts as equal to null.
    bool Object::Equals(ManagedObject* other)
    {
        Object* o = other != nullptr && ManagedClassHasParent(other->klass, &Object::s_ManagedClass) ? static_cast<Object*>(other) : nullptr;
        if (other != nullptr && o == nullptr)
            return false; // an object of another class
        return SameEngineObject(this, o);
    }

    ManagedString* Object::ToString() { return static_cast<ManagedString*>(s_ToString(this)); }

    // Tests the native pointer held in the managed object, not the managed reference. A null
    // reference raises, so callers that may hold null have to check before asking.
    bool Object::HasNativeObject(Object* object)
    {
        if (object == nullptr)
            RaiseManagedNullReference();
        return object->m_CachedPtr != nullptr;
    }

    ManagedString* Object::get_name() { return static_cast<ManagedString*>(s_GetName(this)); }
    void Object::set_name(ManagedString* value) { s_SetName(this, value); }
    void Object::set_hideFlags(HideFlags value) { s_SetHideFlags(this, int32_t(value)); }
    void Object::Destroy(Object* object, float delay) { s_Destroy(object, delay); }
    // Uses the same internal call as Destroy with a delay of zero, so it is not a separate,
    // immediate kind of destruction. The class table registers it under the name "Destroy" too,
    // which makes it the one-argument overload for managed code.
    void Object::DestroyNow(Object* object) { s_Destroy(object, 0.0f); }
    ManagedArray* Object::FindObjectsOfType(System::Type* type) { return static_cast<ManagedArray*>(s_FindObjectsOfType(type)); }
    void Object::DontDestroyOnLoad(Object* target) { s_DontDestroyOnLoad(target); }
    Object* Object::Internal_CloneSingle(Object* data) { return static_cast<Object*>(s_CloneSingle(data)); }

    // The internal call takes the two values by reference, as the & in its signature shows. The
    // parameters are local copies, so their addresses are valid only until this call returns.
    Object* Object::Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation)
    {
        return static_cast<Object*>(s_InstantiateSingle(data, &position, &rotation));
    }

    // Looks only at the reference itself: an object that is non-null but has lost its native side
    // passes. The managed message is converted to UTF-8 because CreateManagedException takes a C
    // string.
    void Object::RequireNonNull(ManagedObject* argument, ManagedString* message)
    {
        if (argument == nullptr)
            RaiseManagedException(CreateManagedException(&System::ArgumentException::s_ManagedClass,
                                                         ManagedStringToUtf8(message).c_str()));
    }

    Object* Object::Instantiate(Object* source, Vector3 position, Quaternion rotation)
    {
        // Has to come first, since the class test that follows reads source->klass. Without this
        // check a null source would be dereferenced before the ArgumentException could be raised.
        RequireNonNull(source, NewManagedString(kNullSourceMessage, sizeof(kNullSourceMessage) - 1));
        // A scriptable object is an asset without a place in the scene.
        if (ManagedClassHasParent(source->klass, &ScriptableObject::s_ManagedClass))
            RaiseManagedException(CreateManagedException(&System::ArgumentException::s_ManagedClass,
                                                         "Cannot instantiate a ScriptableObject with a position and rotation"));
        Object* clone = Internal_InstantiateSingle(source, position, rotation);
        // The clone is compared through op_Equality instead of a raw pointer test, because the
        // failure being reported is a clone that was destroyed while it was being created, not
        // merely a null result. CloneChecked makes the same test after its own call.
        if (op_Equality(clone, nullptr))
            RaiseManagedException(ZelkoException::Create(kFailedCloneMessage));
        return clone;
    }

    // The variant without position and rotation. It makes the same null check and clone check as
    // Instantiate but has no ScriptableObject test, since that restriction concerns only placing
    // an object in the scene.
    Object* Object::CloneChecked(Object* original)
    {
        RequireNonNull(original, NewManagedString(kNullSourceMessage, sizeof(kNullSourceMessage) - 1));
        Object* clone = Internal_CloneSingle(original);
        if (op_Equality(clone, nullptr))
            RaiseManagedException(ZelkoException::Create(kFailedCloneMessage));
        return clone;
    }

    // The literal 30 is the message length in characters without the terminator and must follow
    // any change to the text.
    void ZelkoException::Ctor()
    {
        m_Message = NewManagedString("A Zelko engine error occurred.", 30);
        m_HResult = kZelkoExceptionResult;
    }

    // Stores the message as given, null included, and sets the same result code as the
    // parameterless constructor, so the code does not depend on which constructor ran.
    void ZelkoException::CtorWithMessage(ManagedString* message)
    {
        m_Message = message;
        m_HResult = kZelkoExceptionResult;
    }

    // Serialized exception data is not kept in this runtime: the exception starts as the
    // parameterless one.
    void ZelkoException::CtorFromSerialized(ManagedObject*, ManagedObject*) { Ctor(); }

    // Builds the exception for native code, which then raises it itself. The result code is set
    // here so that an exception made this way carries the same one as an exception made by a
    // constructor; a null from CreateManagedException is passed on to the caller.
    ZelkoException* ZelkoException::Create(const char* message)
    {
        auto* exception = static_cast<ZelkoException*>(CreateManagedException(&ZelkoException::s_ManagedClass, message));
        if (exception != nullptr)
            exception->m_HResult = kZelkoExceptionResult;
        return exception;
    }

    // Finalizers run on the collector's finalizer thread; the native records belong to the main
    // thread, so their release is queued there.
    void Coroutine::Finalize()
    {
        // The class passed is Coroutine itself, the class that declares this finalizer, and not
        // the class of the object at hand. That distinction matters when the base finalizer is
        // looked up, as RunBaseFinalizer shows.
        FinalizeNativeHandle<s_ReleaseCoroutine>(this, &Coroutine::s_ManagedClass, m_Ptr, kReleaseOnMainThread);
    }

    // The handler is cleared before it runs, so a handler that raises is not called again.
    void AsyncOperation::InvokeCompletionEvent()
    {
        // The local copy is needed because the field is emptied before the call. A handler that is
        // stored in the field while this one runs is therefore neither lost nor called now; it
        // waits for the next invocation.
        System::Delegate* handler = m_completeCallback;
        if (handler == nullptr)
            return;
        m_completeCallback = nullptr;
        System::InvokeManagedDelegate<void>(handler, static_cast<ManagedObject*>(this));
    }

    void AsyncOperation::Finalize()
    {
        FinalizeNativeHandle<s_DestroyAsyncOperation>(this, &AsyncOperation::s_ManagedClass, m_Ptr, kReleaseOnMainThread);
    }

    // The instruction acts as its own enumerator: it has a next step for as long as
    // get_keepWaiting returns true, and the wait ends when that turns false. The property is
    // evaluated afresh on each call.
    bool ScriptedWaitInstruction::MoveNext()
    {
        // The search runs once, on the first call, and the result is shared by all instances. It
        // depends on the exact name "get_keepWaiting" in this class's method table below; if the
        // two drift apart the lookup yields null.
        static const ManagedMethod* const keepWaiting = [] {
            for (const ManagedMethod& method : s_ManagedClass.methods)
                if (std::strcmp(method.name, "get_keepWaiting") == 0)
                    return &method;
            return static_cast<const ManagedMethod*>(nullptr);
        }();
        // The record found is the abstract declaration, which has no body of its own, so the call
        // must be dispatched virtually to reach the override in the script's class.
        return CallManagedVirtual<bool>(this, keepWaiting);
    }

    // Advances the enumerator one step and writes the answer as a single byte, 1 or 0, to the
    // address supplied by native code. The address is checked before the enumerator, so when both
    // are null the caller gets the ArgumentException and not the null reference exception.
    void SetupCoroutine::InvokeMoveNext(System::Collections::IEnumerator* enumerator, void* returnValueAddress)
    {
        if (returnValueAddress == nullptr)
        {
            auto* exception = static_cast<System::ArgumentException*>(
                CreateManagedException(&System::ArgumentException::s_ManagedClass, "Return value address cannot be 0."));
            // The parameter name is set separately from the message; 18 is its length in
            // characters.
            exception->m_ParamName = NewManagedString("returnValueAddress", 18);
            RaiseManagedException(exception);
        }
        // Taken by position, not by name: MoveNext must remain the first method in the table of
        // IEnumerator. Reordering that table would make this call a different method without any
        // compile error.
        static const ManagedMethod* const moveNext = &System::Collections::IEnumerator::s_ManagedClass.methods[0];
        if (enumerator == nullptr)
            RaiseManagedNullReference();
        *static_cast<uint8_t*>(returnValueAddress) = CallManagedVirtual<bool>(enumerator, moveNext) ? 1 : 0;
    }

    // An instance method of the name, public or not, found from the object's class up through its
    // bases, that takes no argument for a null value and one argument that accepts the value
    // otherwise.
    ManagedObject* SetupCoroutine::InvokeMember(ManagedObject* target, ManagedString* name, ManagedObject* argument)
    {
        // The name is checked along with the target because it is converted to UTF-8 next, ahead
        // of the walk over the classes.
        if (target == nullptr || name == nullptr)
            RaiseManagedNullReference();
        const std::string utf8 = ManagedStringToUtf8(name);
        const int parameterCount = argument != nullptr ? 1 : 0;
        // The most derived class is searched first, and within a class the table order decides
        // between overloads that fit. With Hit(int) listed before Hit(float), a boxed float skips
        // the first, because its class differs, and is accepted by the second.
        for (ManagedClass* klass = target->klass; klass != nullptr; klass = klass->parent)
            for (const ManagedMethod& method : klass->methods)
            {
                if (method.IsStatic() || method.ParameterCount() != parameterCount || std::strcmp(method.name, utf8.c_str()) != 0)
                    continue;
                void* value = argument;
                if (parameterCount == 1)
                {
                    // A value-type parameter demands exactly the argument's class, with no numeric
                    // conversion, so a boxed int does not fit a float parameter. A reference
                    // parameter accepts a class that descends from it, System.Object accepts
                    // everything, and a parameter type without a class record is not checked.
                    ManagedClass* parameter = method.parameterTypes[0]->klass;
                    if (parameter != nullptr && parameter->isValueType)
                    {
                        if (argument->klass != parameter)
                            continue;
                        // Invocation expects a pointer to the bare value for a value type, but the
                        // object pointer itself for a reference type, which is why value starts
                        // out as the argument.
                        value = UnboxManagedObject(argument);
                    }
                    else if (parameter != nullptr && parameter != &ManagedCore::g_Object &&
                             !ManagedClassHasParent(argument->klass, parameter))
                        continue;
                }
                ManagedObject* exception = nullptr;
                // The match may be a base class declaration, so it is resolved against the target
                // again to reach an override. The argument list is the address of the single
                // value, or null when there are no parameters. An exception from the method comes
                // back through the last parameter and is raised from here, after the invocation
                // has ended.
                ManagedObject* result = InvokeManagedMethod(GetManagedVirtualMethod(target, &method), target,
                                                            parameterCount == 1 ? &value : nullptr, &exception);
                if (exception != nullptr)
                    RaiseManagedException(exception);
                return result;
            }
        // Reached when no class in the chain has a fitting method, which includes a method of the
        // right name whose parameters do not fit. The function has no return after this, so it
        // relies on the raise not coming back.
        RaiseManagedExceptionByName("System", "MissingMethodException", utf8.c_str());
    }

    // ---- the engine's questions about script classes -------------------------------------------

    ManagedArray* AttributeHelperEngine::s_SingleInstanceArray = nullptr;
    ManagedArray* AttributeHelperEngine::s_RequiresComponentsArray = nullptr;
    ManagedArray* AttributeHelperEngine::s_RunInEditModeArray = nullptr;

    namespace
    {
        // Makes a one-element array holding an instance of the attribute class. The instance is
        // only allocated; no constructor is called here. If the array cannot be made, null is
        // returned and no instance is allocated.
        ManagedArray* OneAttributeArray(ManagedClass* attributeClass)
        {
            ManagedArray* array = NewManagedArray(attributeClass, 1);
            if (array != nullptr)
                array->At<ManagedObject*>(0) = AllocateManagedObject(attributeClass);
            return array;
        }

        // A null type becomes a null class, which EndsWalk treats as the end. The walks built on
        // these two helpers therefore make no steps for a null type and answer null or false,
        // instead of raising as GetCustomAttributeOfType does.
        ManagedClass* ClassOf(System::Type* type) { return type != nullptr ? type->m_Class : nullptr; }

        // MonoBehaviour itself is excluded, so attributes on it or its bases are not seen. A class
        // that does not derive from it is walked up to its root.
        bool EndsWalk(const ManagedClass* klass) { return klass == nullptr || klass == &MonoBehaviour::s_ManagedClass; }

        System::Type* TypeOrNull(ManagedClass* klass)
        {
            return klass != nullptr ? static_cast<System::Type*>(GetManagedSystemType(klass)) : nullptr;
        }
    }

    // Fills the three shared arrays, which are null until it has run. The class table registers it
    // as the static initializer and exposes the arrays under managed names that differ from the
    // C++ ones.
    void AttributeHelperEngine::StaticInitialize()
    {
        s_SingleInstanceArray = OneAttributeArray(&SingleInstanceAttribute::s_ManagedClass);
        s_RequiresComponentsArray = OneAttributeArray(&RequiresComponentsAttribute::s_ManagedClass);
        s_RunInEditModeArray = OneAttributeArray(&RunInEditModeAttribute::s_ManagedClass);
    }

    // Returns the class closest to MonoBehaviour that carries the attribute, not the one closest
    // to the given type. If Enemy and its subclass Boss are both marked, asking for Boss yields
    // Enemy, so the limit covers the whole family. Null means no class in the chain is marked.
    System::Type* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(System::Type* type)
    {
        std::vector<ManagedClass*> walk;
        for (ManagedClass* klass = ClassOf(type); !EndsWalk(klass); klass = klass->parent)
            walk.push_back(klass);
        // Parent links lead only upwards, so the chain is collected first and then read backwards
        // to meet the base classes before the derived ones.
        for (auto klass = walk.rbegin(); klass != walk.rend(); ++klass)
            if (ManagedAttributesContain((*klass)->attributes, &SingleInstanceAttribute::s_ManagedClass))
                return TypeOrNull(*klass);
        return nullptr;
    }

    // The result has two shapes. A single attribute on a class directly below MonoBehaviour, with
    // nothing gathered from subclasses, gives an array of exactly three entries in which unused
    // slots are null. Otherwise the classes are gathered into an array without nulls, most derived
    // class first and duplicates kept. Callers have to tolerate null entries.
    ManagedArray* AttributeHelperEngine::GetRequiredComponents(System::Type* type)
    {
        std::vector<ManagedClass*> required;
        bool listMade = false;
        for (ManagedClass* klass = ClassOf(type); !EndsWalk(klass); klass = klass->parent)
        {
            std::vector<const RequireComponentTypes*> declared;
            for (const ManagedAttribute& attribute : klass->attributes)
                if (attribute.klass == &RequiresComponentsAttribute::s_ManagedClass)
                {
                    static const RequireComponentTypes kNone = {{nullptr, nullptr, nullptr}};
                    declared.push_back(attribute.data != nullptr ? static_cast<const RequireComponentTypes*>(attribute.data) : &kNone);
                }
            // Say B derives from A, A derives from MonoBehaviour, and each requires one component,
            // Y and X. For A this returns {X, null, null}. For B the parent is not MonoBehaviour,
            // so Y goes into the list; at A listMade is already set, X is appended, and the result
            // is {Y, X}. If B declares nothing, asking for B takes this shortcut at A.
            if (!listMade && declared.size() == 1 && klass->parent == &MonoBehaviour::s_ManagedClass)
            {
                ManagedArray* types = NewManagedArray(&System::Type::s_ManagedClass, 3);
                if (types == nullptr)
                    RaiseManagedExceptionByName("System", "OutOfMemoryException", "required components");
                for (int32_t i = 0; i < 3; ++i)
                    types->At<ManagedObject*>(i) = TypeOrNull(declared[0]->types[i]);
                return types;
            }
            for (const RequireComponentTypes* requirement : declared)
            {
                // Set for each declaration even if its slots are all null, since it records that
                // an attribute was seen, not that a class was required. It also closes the
                // shortcut above for the base classes still to come.
                listMade = true;
                for (ManagedClass* requiredClass : requirement->types)
                    if (requiredClass != nullptr)
                        required.push_back(requiredClass);
            }
        }
        // Null says that no class in the chain declares a requirement. Declarations that name no
        // class lead to an empty array instead, so the two cases remain distinct.
        if (!listMade)
            return nullptr;
        ManagedArray* types = NewManagedArray(&System::Type::s_ManagedClass, int32_t(required.size()));
        if (types == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "required components");
        for (size_t i = 0; i < required.size(); ++i)
            types->At<ManagedObject*>(int32_t(i)) = GetManagedSystemType(required[i]);
        return types;
    }

    // One marked class anywhere between the type and MonoBehaviour is enough, so subclasses
    // inherit the mark.
    bool AttributeHelperEngine::CheckIsEditorScript(System::Type* type)
    {
        for (ManagedClass* klass = ClassOf(type); !EndsWalk(klass); klass = klass->parent)
            if (ManagedAttributesContain(klass->attributes, &RunInEditModeAttribute::s_ManagedClass))
                return true;
        return false;
    }

    // Attribute data is the bytes of the attribute class's fields, so the object is a copy of it.
    ManagedObject* AttributeHelperEngine::GetCustomAttributeOfType(System::Type* type, ManagedClass* attributeClass)
    {
        if (type == nullptr)
            RaiseManagedNullReference();
        // Unlike the walks above, this one does not stop at MonoBehaviour. The nearest class wins,
        // and an attribute derived from the requested class matches as well, in which case the
        // object returned is of that derived class.
        for (ManagedClass* klass = type->m_Class; klass != nullptr; klass = klass->parent)
            for (const ManagedAttribute& attribute : klass->attributes)
                if (attribute.klass != nullptr && ManagedClassHasParent(attribute.klass, attributeClass))
                {
                    ManagedObject* object = AllocateManagedObject(attribute.klass);
                    if (object == nullptr)
                        RaiseManagedExceptionByName("System", "OutOfMemoryException", attribute.klass->name);
                    // Raw bytes are copied only when the attribute class holds no references;
                    // otherwise the object is returned as it was allocated. The outer loop goes
                    // through the base classes because each class lists just its own fields.
                    if (attribute.data != nullptr && !attribute.klass->hasReferences)
                        for (const ManagedClass* owner = attribute.klass; owner != nullptr; owner = owner->parent)
                            for (const ManagedField& field : owner->fields)
                                if (field.offset >= int32_t(sizeof(ManagedObject)))
                                    std::memcpy(reinterpret_cast<char*>(object) + field.offset,
                                                static_cast<const char*>(attribute.data) + field.offset - sizeof(ManagedObject),
                                                size_t(GetManagedArrayElementSizeOfClass(field.type->klass)));
                    return object;
                }
        return nullptr;
    }

    // A class without the attribute takes the order of its nearest marked base class, and 0 if
    // there is none. An explicit order of 0 cannot be told apart from a missing attribute.
    int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(System::Type* type)
    {
        DefaultExecutionOrder* order = GetCustomAttributeOfType<DefaultExecutionOrder>(type);
        return order != nullptr ? order->get_order() : 0;
    }

}

using namespace ZelkoEngine;

// The tables from here on define what managed code sees, and their names may differ from the C++
// ones: constructors appear as ".ctor", and DestroyNow shares the name "Destroy". Where a member
// is overloaded, as with the Ctor variants of RequiresComponentsAttribute, a static_cast picks the
// one to register, and every overload needs its own line. Renaming an entry also affects lookups
// by name, such as MoveNext's search for "get_keepWaiting" and InvokeMember.
ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::HideFlags, CORE_MODULE, "ZelkoEngine", "HideFlags")
    ZELKO_ENUM_VALUE("None", kHideFlagsNone)
    ZELKO_ENUM_VALUE("HideInHierarchy", kHideInHierarchy)
    ZELKO_ENUM_VALUE("HideInInspector", kHideInInspector)
    ZELKO_ENUM_VALUE("DontSaveInEditor", kDontSaveInEditor)
    ZELKO_ENUM_VALUE("NotEditable", kNotEditable)
    ZELKO_ENUM_VALUE("DontSaveInBuild", kDontSaveInBuild)
    ZELKO_ENUM_VALUE("DontUnloadUnusedAsset", kDontUnloadUnusedAsset)
    ZELKO_ENUM_VALUE("DontSave", kDontSave)
    ZELKO_ENUM_VALUE("HideAndDontSave", kHideAndDontSave)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(ZelkoEngine::SendMessageOptions, CORE_MODULE, "ZelkoEngine", "SendMessageOptions")
    ZELKO_ENUM_VALUE("RequireReceiver", SendMessageOptions::RequireReceiver)
    ZELKO_ENUM_VALUE("DontRequireReceiver", SendMessageOptions::DontRequireReceiver)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Object, CORE_MODULE, "ZelkoEngine", "Object", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_CachedPtr, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(GetHashCode, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Equals, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
    ZELKO_METHOD(op_Equality, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(op_Inequality, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(op_Implicit, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SameEngineObject, kManagedMethodPrivate)
    ZELKO_METHOD(HasNativeObject, kManagedMethodPrivate)
    ZELKO_METHOD(GetNativePointer, kManagedMethodPrivate)
    ZELKO_METHOD(get_name, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_name, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_hideFlags, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Destroy, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(&Self::DestroyNow, "Destroy", kManagedMethodPublic)
    ZELKO_METHOD(FindObjectsOfType, kManagedMethodPublic)
    ZELKO_METHOD(DontDestroyOnLoad, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<Object* (*)(Object*, Vector3, Quaternion)>(&Self::Instantiate), "Instantiate", kManagedMethodPublic)
    ZELKO_METHOD(RequireNonNull, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_CloneSingle, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_InstantiateSingle, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(YieldInstruction, CORE_MODULE, "ZelkoEngine", "YieldInstruction", ManagedObject)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(WaitForSeconds, CORE_MODULE, "ZelkoEngine", "WaitForSeconds", YieldInstruction)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(seconds, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(WaitForFixedUpdate, CORE_MODULE, "ZelkoEngine", "WaitForFixedUpdate", YieldInstruction)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(WaitForEndOfFrame, CORE_MODULE, "ZelkoEngine", "WaitForEndOfFrame", YieldInstruction)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Coroutine, CORE_MODULE, "ZelkoEngine", "Coroutine", YieldInstruction)
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::AsyncOperation, CORE_MODULE, "ZelkoEngine", "AsyncOperation", YieldInstruction)
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
    ZELKO_FIELD(m_completeCallback, kManagedFieldPrivate)
    ZELKO_METHOD(InvokeCompletionEvent, kManagedMethodPrivate)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ScriptedWaitInstruction, CORE_MODULE, "ZelkoEngine", "ScriptedWaitInstruction", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_ABSTRACT_METHOD(get_keepWaiting, bool(), kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SetupCoroutine, CORE_MODULE, "ZelkoEngine", "SetupCoroutine", ManagedObject)
    ZELKO_METHOD(InvokeMoveNext, kManagedMethodPublic)
    ZELKO_METHOD(InvokeMember, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DefaultExecutionOrder, CORE_MODULE, "ZelkoEngine", "DefaultExecutionOrder", System::Attribute)
    ZELKO_FIELD(m_Order, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_order, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AttributeHelperEngine, CORE_MODULE, "ZelkoEngine", "AttributeHelperEngine", ManagedObject)
    ZELKO_STATIC_FIELD(AttributeHelperEngine::s_SingleInstanceArray, "_disallowMultipleComponentArray", kManagedFieldPublic)
    ZELKO_STATIC_FIELD(AttributeHelperEngine::s_RequiresComponentsArray, "_requireComponentArray", kManagedFieldPublic)
    ZELKO_STATIC_FIELD(AttributeHelperEngine::s_RunInEditModeArray, "_executeInEditModeArray", kManagedFieldPublic)
    ZELKO_STATIC_INITIALIZER(&AttributeHelperEngine::StaticInitialize)
    ZELKO_METHOD(GetParentTypeDisallowingMultipleInclusion, kManagedMethodPrivate)
    ZELKO_METHOD(GetRequiredComponents, kManagedMethodPrivate)
    ZELKO_METHOD(CheckIsEditorScript, kManagedMethodPrivate)
    ZELKO_METHOD(GetDefaultExecutionOrderFor, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SerializeField, CORE_MODULE, "ZelkoEngine", "SerializeField", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SerializePrivateVariables, CORE_MODULE, "ZelkoEngine", "SerializePrivateVariables", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(ISerializationCallbackReceiver, CORE_MODULE, "ZelkoEngine", "ISerializationCallbackReceiver")
    ZELKO_ABSTRACT_METHOD(OnBeforeSerialize, void(), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(OnAfterDeserialize, void(), kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SingleInstanceAttribute, CORE_MODULE, "ZelkoEngine", "SingleInstanceAttribute", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RequiresComponentsAttribute, CORE_MODULE, "ZelkoEngine", "RequiresComponentsAttribute", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Type0, kManagedFieldPublic)
    ZELKO_FIELD(m_Type1, kManagedFieldPublic)
    ZELKO_FIELD(m_Type2, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(System::Type*)>(&Self::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(System::Type*, System::Type*)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(System::Type*, System::Type*, System::Type*)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RunInEditModeAttribute, CORE_MODULE, "ZelkoEngine", "RunInEditModeAttribute", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ComponentMenuAttribute, CORE_MODULE, "ZelkoEngine", "ComponentMenuAttribute", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_AddComponentMenu, kManagedFieldPrivate)
    ZELKO_FIELD(m_Ordering, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*)>(&Self::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*, int32_t)>(&Self::Ctor), ".ctor",
                       kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ExcludeFromObjectFactoryAttribute, CORE_MODULE, "ZelkoEngine", "ExcludeFromObjectFactoryAttribute", System::Attribute)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ExcludeFromPresetAttribute, CORE_MODULE, "ZelkoEngine", "ExcludeFromPresetAttribute", System::Attribute)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoException, CORE_MODULE, "ZelkoEngine", "ZelkoException", System::SystemException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::CtorWithMessage, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::CtorFromSerialized, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

namespace HandleOwningDetail
{
    // The failure is logged and goes no further, so one handle that cannot be released does not
    // stop the caller. The formatting stays within one statement because the C strings point into
    // temporaries that live only until its end.
    void LogReleaseFailure(const char* releaseName, ManagedObject* exception)
    {
        ErrorString(Format("%s raised while releasing a native handle: %s", releaseName,
                           GetManagedExceptionMessage(exception).c_str()).c_str());
    }

    // The lookup starts from the class that declares the running finalizer, not from the object's
    // own class. For an object of a subclass that inherits the finalizer, starting at the object's
    // class could find the same finalizer again and recurse without end. Nothing happens when
    // there is no parent or the parent has no finalizer.
    void RunBaseFinalizer(ManagedObject* self, const ManagedClass* declaringClass)
    {
        const ManagedMethod* base = declaringClass->parent != nullptr ? declaringClass->parent->finalizer : nullptr;
        if (base != nullptr && base->function != nullptr)
            reinterpret_cast<void (*)(void*)>(base->function)(self);
    }
}
