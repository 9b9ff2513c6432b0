#pragma once
// The first managed classes of the core module ("ZelkoEngine.CoreModule.dll"): the object
// wrappers, the yield instructions, the coroutine and async-operation handles and the helpers
// the engine calls by name. Managed objects follow the runtime's rules: collected heap, no C++
// virtual functions, any attached thread may read them; the engine reaches them only through the
// scripting backend.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace ZelkoEngine
{
    // The wrapper of an engine object: m_CachedPtr is the native object, null once it was
    // destroyed; such a wrapper compares equal to null.
    struct Object : ManagedObject
    {
        void* m_CachedPtr;

        static bool op_Equality(Object* a, Object* b);
        static bool op_Inequality(Object* a, Object* b);
        static bool op_Implicit(Object* exists);
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(Object, m_CachedPtr) == 16, "m_CachedPtr is the first field");

    struct Component : Object
    {
        ZELKO_MANAGED_CLASS();
    };
    struct Transform : Component
    {
        ZELKO_MANAGED_CLASS();
    };
    struct Behaviour : Component
    {
        ZELKO_MANAGED_CLASS();
    };
    struct MonoBehaviour : Behaviour
    {
        ZELKO_MANAGED_CLASS();
    };
    struct ScriptableObject : Object
    {
        ZELKO_MANAGED_CLASS();
    };
    struct GameObject : Object
    {
        ZELKO_MANAGED_CLASS();
    };
    // The two attributes that make non-public fields serialized.
    struct SerializeField : System::Attribute
    {
        ZELKO_MANAGED_CLASS();
    };
    struct SerializePrivateVariables : System::Attribute
    {
        ZELKO_MANAGED_CLASS();
    };

    struct YieldInstruction : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };
    struct WaitForSeconds : YieldInstruction
    {
        float m_Seconds;
        ZELKO_MANAGED_CLASS();
    };
    struct WaitForFixedUpdate : YieldInstruction
    {
        ZELKO_MANAGED_CLASS();
    };
    struct WaitForEndOfFrame : YieldInstruction
    {
        ZELKO_MANAGED_CLASS();
    };

    // The script-side handle of a native coroutine record; its finalizer hands the record back
    // to the main thread.
    struct Coroutine : YieldInstruction
    {
        void* m_Ptr;
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(Coroutine, m_Ptr) == 16, "the record address is the first field");

    // The script-side handle of a native operation; it holds one reference on the operation,
    // which its finalizer gives back on the main thread.
    struct AsyncOperation : YieldInstruction
    {
        void* m_Ptr;
        int32_t m_CompletedEvents;
        void InvokeCompletionEvent();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(AsyncOperation, m_Ptr) == 16, "the record address is the first field");

    // Steps of a coroutine called by the engine: MoveNext answers through an address so that no
    // boxed bool is made per step; InvokeMember calls a method by name with one argument.
    struct SetupCoroutine : ManagedObject
    {
        static void InvokeMoveNext(System::Collections::IEnumerator* enumerator, void* returnValueAddress);
        static ManagedObject* InvokeMember(ManagedObject* target, ManagedString* name, ManagedObject* argument);
        ZELKO_MANAGED_CLASS();
    };

    // The DefaultExecutionOrder attribute: its order is the attribute data (an int32).
    struct DefaultExecutionOrder : System::Attribute
    {
        ZELKO_MANAGED_CLASS();
    };

    struct AttributeHelperEngine : ManagedObject
    {
        static int32_t GetDefaultExecutionOrderFor(System::Type* type);
        static System::Type* GetParentTypeDisallowingMultipleInclusion(System::Type* type);
        static ManagedArray* GetRequiredComponents(System::Type* type);
        ZELKO_MANAGED_CLASS();
    };

    struct ISerializationCallbackReceiver : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    struct ZelkoSynchronizationContext : ManagedObject
    {
        static int32_t s_InitializeCount;
        static void InitializeSynchronizationContext();
        static void ExecuteTasks();
        ZELKO_MANAGED_CLASS();
    };

    struct UnhandledExceptionHandler : ManagedObject
    {
        static int32_t s_RegisterCount;
        static void RegisterUECatcher();
        ZELKO_MANAGED_CLASS();
    };

    // A script class carrying this attribute allows one instance of itself (or of a class
    // derived from it) per game object.
    struct DisallowMultipleComponent : System::Attribute
    {
        ZELKO_MANAGED_CLASS();
    };

    // The RequireComponent attribute: its data is a RequireComponentTypes record naming up to
    // three classes the script needs beside it on its game object.
    struct RequireComponent : System::Attribute
    {
        ZELKO_MANAGED_CLASS();
    };
    struct RequireComponentTypes
    {
        ManagedClass* types[3];
    };

    // The exception the engine raises for its own failures (undefined tags, detached components).
    struct ZelkoException : System::SystemException
    {
        ZELKO_MANAGED_CLASS();
    };
}
