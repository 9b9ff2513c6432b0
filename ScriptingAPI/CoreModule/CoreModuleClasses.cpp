#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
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
    bool Object::op_Equality(Object* a, Object* b)
    {
        bool aNull = a == nullptr || a->m_CachedPtr == nullptr;
        bool bNull = b == nullptr || b->m_CachedPtr == nullptr;
        if (aNull || bNull)
            return aNull && bNull;
        return a == b;
    }

    bool Object::op_Inequality(Object* a, Object* b) { return !op_Equality(a, b); }
    bool Object::op_Implicit(Object* exists) { return !op_Equality(exists, nullptr); }

    namespace
    {
        ManagedInternalCall<void(void*)> s_ReleaseCoroutine("ZelkoEngine.Coroutine::ReleaseCoroutine");

        ManagedInternalCall<void(void*)> s_DestroyAsyncOperation("ZelkoEngine.AsyncOperation::InternalDestroy");

        void ReleaseCoroutineOnMainThread(void* record) { s_ReleaseCoroutine(record); }
        void DestroyAsyncOperationOnMainThread(void* operation) { s_DestroyAsyncOperation(operation); }
    }

    // Finalizers run on the collector's finalizer thread; the native record belongs to the main
    // thread, so its release is queued there.
    void Coroutine::Finalize()
    {
        if (m_Ptr != nullptr)
            QueueManagedMainThreadWork(&ReleaseCoroutineOnMainThread, m_Ptr);
        m_Ptr = nullptr;
    }

    void AsyncOperation::InvokeCompletionEvent() { ++m_CompletedEvents; }

    void AsyncOperation::Finalize()
    {
        if (m_Ptr != nullptr)
            QueueManagedMainThreadWork(&DestroyAsyncOperationOnMainThread, m_Ptr);
        m_Ptr = nullptr;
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

    int32_t ZelkoSynchronizationContext::s_InitializeCount = 0;
    void ZelkoSynchronizationContext::InitializeSynchronizationContext() { ++s_InitializeCount; }
    void ZelkoSynchronizationContext::ExecuteTasks() {}

    int32_t UnhandledExceptionHandler::s_RegisterCount = 0;
    void UnhandledExceptionHandler::RegisterUECatcher() { ++s_RegisterCount; }
}

using namespace ZelkoEngine;

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Object, CORE_MODULE, "ZelkoEngine", "Object", ManagedObject)
    ZELKO_FIELD(m_CachedPtr, kManagedFieldPrivate)
    ZELKO_METHOD(op_Equality, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(op_Inequality, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(op_Implicit, kManagedMethodPublic | kManagedMethodSpecialName)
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
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(WaitForSeconds, CORE_MODULE, "ZelkoEngine", "WaitForSeconds", YieldInstruction)
    ZELKO_FIELD(m_Seconds, kManagedFieldPrivate)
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

ZELKO_BEGIN_MANAGED_CLASS(ZelkoSynchronizationContext, CORE_MODULE, "ZelkoEngine", "ZelkoSynchronizationContext", ManagedObject)
    ZELKO_METHOD(InitializeSynchronizationContext, kManagedMethodPrivate)
    ZELKO_METHOD(ExecuteTasks, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(UnhandledExceptionHandler, CORE_MODULE, "ZelkoEngine", "UnhandledExceptionHandler", ManagedObject)
    ZELKO_METHOD(RegisterUECatcher, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DisallowMultipleComponent, CORE_MODULE, "ZelkoEngine", "DisallowMultipleComponent", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RequireComponent, CORE_MODULE, "ZelkoEngine", "RequireComponent", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoException, CORE_MODULE, "ZelkoEngine", "ZelkoException", System::SystemException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
ZELKO_END_MANAGED_CLASS()
