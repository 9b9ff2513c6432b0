#pragma once
// The first managed classes of the core module ("ZelkoEngine.CoreModule.dll"): the object
// wrappers, the yield instructions, the coroutine and async-operation handles and the helpers
// the engine calls by name. Managed objects follow the runtime's rules: collected heap, no C++
// virtual functions, any attached thread may read them; the engine reaches them only through the
// scripting backend.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace ZelkoEngine
{
    struct Vector3;
    struct Quaternion;

    // Flags the engine stores on an object, passed as a 32-bit integer.
    enum HideFlags : int32_t
    {
        kHideFlagsNone = 0,
        kHideInHierarchy = 1,
        kHideInInspector = 2,
        kDontSaveInEditor = 4,
        kNotEditable = 8,
        kDontSaveInBuild = 16,
        kDontUnloadUnusedAsset = 32,
        kDontSave = 52,
        kHideAndDontSave = 61
    };

    // The wrapper of an engine object: m_CachedPtr is the native object, zero until the engine
    // binds it and again once the object was destroyed; such a dead wrapper compares equal to
    // null. Only the engine writes the field. Main thread.
    struct Object : ManagedObject
    {
        void* m_CachedPtr;

        void Ctor() {}
        int32_t GetHashCode();
        bool Equals(ManagedObject* other);
        ManagedString* ToString();
        static bool op_Equality(Object* a, Object* b) { return SameEngineObject(a, b); }
        static bool op_Inequality(Object* a, Object* b) { return !SameEngineObject(a, b); }
        static bool op_Implicit(Object* exists) { return !SameEngineObject(exists, nullptr); }
        static bool SameEngineObject(Object* a, Object* b)
        {
            if (b == nullptr)
                return a == nullptr || a->m_CachedPtr == nullptr;
            if (a == nullptr)
                return b->m_CachedPtr == nullptr;
            return a == b;
        }
        static bool HasNativeObject(Object* object);
        void* GetNativePointer() { return m_CachedPtr; }
        ManagedString* get_name();
        void set_name(ManagedString* value);
        void set_hideFlags(HideFlags value);
        static void Destroy(Object* object, float delay);
        static void DestroyNow(Object* object);
        static ManagedArray* FindObjectsOfType(System::Type* type);
        static void DontDestroyOnLoad(Object* target);
        // Refuses a null source and sources of the refused class before any engine call, and a
        // clone that did not survive with ZelkoException.
        static Object* Instantiate(Object* source, Vector3 position, Quaternion rotation);
        static void RequireNonNull(ManagedObject* argument, ManagedString* message);
        static Object* Internal_CloneSingle(Object* data);
        static Object* Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation);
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
        void Ctor() {}
        ZELKO_MANAGED_CLASS();
    };
    // The engine reads seconds by offset when a coroutine yields the object.
    struct WaitForSeconds : YieldInstruction
    {
        float seconds;
        void Ctor(float value) { seconds = value; }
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

    // The exception the engine raises for its own failures (undefined tags, detached components,
    // clones that did not survive); its result code is kZelkoExceptionResult.
    constexpr int32_t kZelkoExceptionResult = int32_t(0x80004003u);
    struct ZelkoException : System::SystemException
    {
        void Ctor();
        void CtorWithMessage(ManagedString* message);
        void CtorFromSerialized(ManagedObject* info, ManagedObject* context);
        static ZelkoException* Create(const char* message);
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::HideFlags);
