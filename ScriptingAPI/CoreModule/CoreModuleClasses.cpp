#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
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
        typedef ManagedObject* Ptr;

        ManagedInternalCall<void(void*)> s_ReleaseCoroutine("ZelkoEngine.Coroutine::ReleaseCoroutine(System.IntPtr)");
        ManagedInternalCall<void(void*)> s_DestroyAsyncOperation("ZelkoEngine.AsyncOperation::InternalDestroy(System.IntPtr)");

        ManagedInternalCall<Ptr(Ptr)> s_GetName("ZelkoEngine.Object::GetName(ZelkoEngine.Object)");
        ManagedInternalCall<void(Ptr, Ptr)> s_SetName("ZelkoEngine.Object::SetName(ZelkoEngine.Object,System.String)");
        ManagedInternalCall<void(Ptr, int32_t)> s_SetHideFlags("ZelkoEngine.Object::set_hideFlags(ZelkoEngine.HideFlags)");
        ManagedInternalCall<Ptr(Ptr)> s_ToString("ZelkoEngine.Object::ToString(ZelkoEngine.Object)");
        ManagedInternalCall<void(Ptr, float)> s_Destroy("ZelkoEngine.Object::Destroy(ZelkoEngine.Object,System.Single)");
        ManagedInternalCall<Ptr(Ptr)> s_FindObjectsOfType("ZelkoEngine.Object::FindObjectsOfType(System.Type)");
        ManagedInternalCall<void(Ptr)> s_DontDestroyOnLoad("ZelkoEngine.Object::DontDestroyOnLoad(ZelkoEngine.Object)");
        ManagedInternalCall<Ptr(Ptr)> s_CloneSingle("ZelkoEngine.Object::Internal_CloneSingle(ZelkoEngine.Object)");
        ManagedInternalCall<Ptr(Ptr, const Vector3*, const Quaternion*)> s_InstantiateSingle(
            "ZelkoEngine.Object::Internal_InstantiateSingle_Injected(ZelkoEngine.Object,ZelkoEngine.Vector3&,ZelkoEngine.Quaternion&)");

        const char kNullSourceMessage[] = "The Object you want to instantiate is null.";
        const char kFailedCloneMessage[] = "Instantiate failed because the clone was destroyed during creation. This can happen if DestroyImmediate is called in MonoBehaviour.Awake.";
    }

    int32_t Object::GetHashCode() { return ManagedObject::GetHashCode(); }

    bool Object::Equals(ManagedObject* other)
    {
        Object* o = other != nullptr && ManagedClassHasParent(other->klass, &Object::s_ManagedClass) ? static_cast<Object*>(other) : nullptr;
        if (other != nullptr && o == nullptr)
            return false; // an object of another class
        return SameEngineObject(this, o);
    }

    ManagedString* Object::ToString() { return static_cast<ManagedString*>(s_ToString(this)); }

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
    void Object::DestroyNow(Object* object) { s_Destroy(object, 0.0f); }
    ManagedArray* Object::FindObjectsOfType(System::Type* type) { return static_cast<ManagedArray*>(s_FindObjectsOfType(type)); }
    void Object::DontDestroyOnLoad(Object* target) { s_DontDestroyOnLoad(target); }
    Object* Object::Internal_CloneSingle(Object* data) { return static_cast<Object*>(s_CloneSingle(data)); }

    Object* Object::Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation)
    {
        return static_cast<Object*>(s_InstantiateSingle(data, &position, &rotation));
    }

    void Object::RequireNonNull(ManagedObject* argument, ManagedString* message)
    {
        if (argument == nullptr)
            RaiseManagedException(CreateManagedException(&System::ArgumentException::s_ManagedClass,
                                                         ManagedStringToUtf8(message).c_str()));
    }

    Object* Object::Instantiate(Object* source, Vector3 position, Quaternion rotation)
    {
        RequireNonNull(source, NewManagedString(kNullSourceMessage, sizeof(kNullSourceMessage) - 1));
        // A scriptable object is an asset without a place in the scene.
        if (ManagedClassHasParent(source->klass, &ScriptableObject::s_ManagedClass))
            RaiseManagedException(CreateManagedException(&System::ArgumentException::s_ManagedClass,
                                                         "Cannot instantiate a ScriptableObject with a position and rotation"));
        Object* clone = Internal_InstantiateSingle(source, position, rotation);
        if (op_Equality(clone, nullptr))
            RaiseManagedException(ZelkoException::Create(kFailedCloneMessage));
        return clone;
    }

    void ZelkoException::Ctor()
    {
        m_Message = NewManagedString("A Zelko engine error occurred.", 30);
        m_HResult = kZelkoExceptionResult;
    }

    void ZelkoException::CtorWithMessage(ManagedString* message)
    {
        m_Message = message;
        m_HResult = kZelkoExceptionResult;
    }

    // Serialized exception data is not kept in this runtime: the exception starts as the
    // parameterless one.
    void ZelkoException::CtorFromSerialized(ManagedObject*, ManagedObject*) { Ctor(); }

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
        FinalizeNativeHandle<s_ReleaseCoroutine>(this, &Coroutine::s_ManagedClass, m_Ptr, kReleaseOnMainThread);
    }

    void AsyncOperation::InvokeCompletionEvent() { ++m_CompletedEvents; }

    void AsyncOperation::Finalize()
    {
        FinalizeNativeHandle<s_DestroyAsyncOperation>(this, &AsyncOperation::s_ManagedClass, m_Ptr, kReleaseOnMainThread);
    }

    void SetupCoroutine::InvokeMoveNext(System::Collections::IEnumerator* enumerator, void* returnValueAddress)
    {
        static const ManagedMethod* const moveNext = &System::Collections::IEnumerator::s_ManagedClass.methods[0];
        *static_cast<bool*>(returnValueAddress) = CallManagedVirtual<bool>(enumerator, moveNext);
    }

    ManagedObject* SetupCoroutine::InvokeMember(ManagedObject* target, ManagedString* name, ManagedObject* argument)
    {
        if (target == nullptr || name == nullptr)
            RaiseManagedNullReference();
        std::vector<char> utf8(size_t(name->length) * 4 + 1);
        utf8[ConvertManagedStringToUtf8(name, utf8.data())] = 0;
        for (ManagedClass* klass = target->klass; klass != nullptr; klass = klass->parent)
            for (const ManagedMethod& method : klass->methods)
            {
                if (method.IsStatic() || method.ParameterCount() != 1 || std::strcmp(method.name, utf8.data()) != 0)
                    continue;
                const ManagedType* parameter = method.parameterTypes[0];
                void* value = argument;
                if (parameter->klass != nullptr && parameter->klass->isValueType)
                {
                    if (argument == nullptr || argument->klass != parameter->klass)
                        RaiseManagedExceptionByName("System", "ArgumentException", "argument does not match the parameter");
                    value = UnboxManagedObject(argument);
                }
                else if (argument != nullptr && parameter->klass != nullptr &&
                         !ManagedClassHasParent(argument->klass, parameter->klass) &&
                         parameter->klass != &ManagedCore::g_Object)
                    RaiseManagedExceptionByName("System", "ArgumentException", "argument does not match the parameter");
                ManagedObject* exception = nullptr;
                ManagedObject* result = InvokeManagedMethod(GetManagedVirtualMethod(target, &method), target, &value, &exception);
                if (exception != nullptr)
                    RaiseManagedException(exception);
                return result;
            }
        RaiseManagedExceptionByName("System", "MissingMethodException", utf8.data());
    }

    int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(System::Type* type)
    {
        if (type == nullptr)
            return 0;
        for (const ManagedAttribute& attribute : type->m_Class->attributes)
            if (attribute.klass == &DefaultExecutionOrder::s_ManagedClass && attribute.data != nullptr)
                return *static_cast<const int32_t*>(attribute.data);
        return 0;
    }

    // Walks from the class toward MonoBehaviour; the nearest class carrying the attribute wins.
    System::Type* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(System::Type* type)
    {
        for (ManagedClass* klass = type != nullptr ? type->m_Class : nullptr;
             klass != nullptr && klass != &MonoBehaviour::s_ManagedClass; klass = klass->parent)
            for (const ManagedAttribute& attribute : klass->attributes)
                if (attribute.klass == &DisallowMultipleComponent::s_ManagedClass)
                    return static_cast<System::Type*>(GetManagedSystemType(klass));
        return nullptr;
    }

    // The classes that the class and its bases require, most derived first; null when none.
    ManagedArray* AttributeHelperEngine::GetRequiredComponents(System::Type* type)
    {
        std::vector<ManagedClass*> required;
        for (ManagedClass* klass = type != nullptr ? type->m_Class : nullptr;
             klass != nullptr && klass != &MonoBehaviour::s_ManagedClass; klass = klass->parent)
            for (const ManagedAttribute& attribute : klass->attributes)
                if (attribute.klass == &RequireComponent::s_ManagedClass && attribute.data != nullptr)
                    for (ManagedClass* requiredClass : static_cast<const RequireComponentTypes*>(attribute.data)->types)
                        if (requiredClass != nullptr)
                            required.push_back(requiredClass);
        if (required.empty())
            return nullptr;
        ManagedArray* types = NewManagedArray(&System::Type::s_ManagedClass, int32_t(required.size()));
        for (size_t i = 0; i < required.size(); ++i)
            types->At<ManagedObject*>(int32_t(i)) = GetManagedSystemType(required[i]);
        return types;
    }

}

using namespace ZelkoEngine;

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
    ZELKO_METHOD(Instantiate, kManagedMethodPublic)
    ZELKO_METHOD(RequireNonNull, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_CloneSingle, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_InstantiateSingle, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Component, CORE_MODULE, "ZelkoEngine", "Component", ZelkoEngine::Object)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Transform, CORE_MODULE, "ZelkoEngine", "Transform", Component)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Behaviour, CORE_MODULE, "ZelkoEngine", "Behaviour", Component)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MonoBehaviour, CORE_MODULE, "ZelkoEngine", "MonoBehaviour", Behaviour)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ScriptableObject, CORE_MODULE, "ZelkoEngine", "ScriptableObject", ZelkoEngine::Object)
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
    ZELKO_FIELD(m_CompletedEvents, kManagedFieldPrivate)
    ZELKO_METHOD(InvokeCompletionEvent, kManagedMethodPrivate)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SetupCoroutine, CORE_MODULE, "ZelkoEngine", "SetupCoroutine", ManagedObject)
    ZELKO_METHOD(InvokeMoveNext, kManagedMethodPublic)
    ZELKO_METHOD(InvokeMember, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DefaultExecutionOrder, CORE_MODULE, "ZelkoEngine", "DefaultExecutionOrder", System::Attribute)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AttributeHelperEngine, CORE_MODULE, "ZelkoEngine", "AttributeHelperEngine", ManagedObject)
    ZELKO_METHOD(GetDefaultExecutionOrderFor, kManagedMethodPrivate)
    ZELKO_METHOD(GetParentTypeDisallowingMultipleInclusion, kManagedMethodPrivate)
    ZELKO_METHOD(GetRequiredComponents, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GameObject, CORE_MODULE, "ZelkoEngine", "GameObject", Object)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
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

ZELKO_BEGIN_MANAGED_CLASS(DisallowMultipleComponent, CORE_MODULE, "ZelkoEngine", "DisallowMultipleComponent", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RequireComponent, CORE_MODULE, "ZelkoEngine", "RequireComponent", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoException, CORE_MODULE, "ZelkoEngine", "ZelkoException", System::SystemException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::CtorWithMessage, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::CtorFromSerialized, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

namespace HandleOwningDetail
{
    void LogReleaseFailure(const char* releaseName, ManagedObject* exception)
    {
        ErrorString(Format("%s raised while releasing a native handle: %s", releaseName,
                           GetManagedExceptionMessage(exception).c_str()).c_str());
    }

    void RunBaseFinalizer(ManagedObject* self, const ManagedClass* declaringClass)
    {
        const ManagedMethod* base = declaringClass->parent != nullptr ? declaringClass->parent->finalizer : nullptr;
        if (base != nullptr && base->function != nullptr)
            reinterpret_cast<void (*)(void*)>(base->function)(self);
    }
}
