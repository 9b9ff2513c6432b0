#pragma once
// The first managed classes of the core module ("ZelkoEngine.CoreModule.dll"): the object
// wrappers, the yield instructions, the coroutine and async-operation handles and the helpers
// the engine calls by name. Managed objects follow the runtime's rules: collected heap, no C++
// virtual functions, any attached thread may read them; the engine reaches them only through the
// scripting backend.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

[[noreturn]] void RaiseManagedNullReference();
namespace System
{
    struct Delegate;
}

namespace ZelkoEngine
{
    namespace TypedLookup
    {
        ManagedObject* Convert(ManagedObject* object, ManagedClass* klass);
    }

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
        // A clone of the source converted to its class; a null source raises ArgumentException
        // before anything is cloned, a clone that did not survive ZelkoException.
        static Object* CloneChecked(Object* original);
        template<class T> static T* Instantiate(T* original)
        {
            return static_cast<T*>(TypedLookup::Convert(CloneChecked(original), &T::s_ManagedClass));
        }
        template<class T> static T* Instantiate(T* original, Vector3 position, Quaternion rotation)
        {
            return static_cast<T*>(TypedLookup::Convert(Instantiate(static_cast<Object*>(original), position, rotation),
                                                        &T::s_ManagedClass));
        }
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(Object, m_CachedPtr) == 16, "m_CachedPtr is the first field");

    struct Component;
    struct Transform;
    struct GameObject;
    struct ScriptableObject;
    namespace TypedLookup
    {
        // The conversion of a typed result: null stays null, an object of the class (or derived
        // from it) is returned, anything else raises InvalidCastException naming both classes.
        ManagedObject* Convert(ManagedObject* object, ManagedClass* klass);
        // The soft form: an object of another class yields null.
        ManagedObject* ConvertOrNull(ManagedObject* object, ManagedClass* klass);
        // An array whose elements are of the class (or derived from it); InvalidCastException else.
        ManagedArray* ConvertArray(ManagedObject* array, ManagedClass* elementClass);
        inline System::Type* TypeOf(ManagedClass* klass) { return static_cast<System::Type*>(GetManagedSystemType(klass)); }
    }

    // How a sent message treats a missing receiver; the engine's delivery does not act on it.
    enum class SendMessageOptions : int32_t
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1
    };

    // A component of a game object: no state of its own, every member reaches the engine object
    // that m_CachedPtr designates. The shortcuts through gameObject raise NullReferenceException
    // before any lookup once the game object is gone. Main thread.
    struct Component : Object
    {
        Transform* get_transform();
        GameObject* get_gameObject();
        Component* GetComponent(System::Type* type);
        // The engine writes the found component (or null) into the word at the address.
        void GetComponentFastPath(System::Type* type, void* resultAddress);
        Component* GetComponentInChildren(System::Type* type, bool includeInactive);
        ManagedArrayOf<Component*>* GetComponents(System::Type* type);
        ManagedString* get_tag();
        void SendMessage(ManagedString* methodName, ManagedObject* value, SendMessageOptions options);
        void SendMessage(ManagedString* methodName);

        template<class T> T* GetComponent()
        {
            ManagedObject* result = nullptr;
            GetComponentFastPath(TypedLookup::TypeOf(&T::s_ManagedClass), &result);
            return static_cast<T*>(result);
        }
        template<class T> T* GetComponentInChildren()
        {
            return static_cast<T*>(TypedLookup::Convert(GetComponentInChildren(TypedLookup::TypeOf(&T::s_ManagedClass), false),
                                                        &T::s_ManagedClass));
        }
        template<class T> ManagedArrayOf<T*>* GetComponents();
        ZELKO_MANAGED_CLASS();
    };

    // The position of a game object in space and in the hierarchy; the engine owns both, so
    // every member is one or a few internal calls with values passed by address. Main thread.
    enum class Space : int32_t
    {
        World = 0,
        Self = 1
    };
    struct Transform : Component
    {
        // Inline, so that a script's position access costs the internal call alone.
        Vector3 get_position()
        {
            Vector3 value;
            s_GetPositionCall(this, &value);
            return value;
        }
        // By reference: the caller's value is read where it is, with no copy made for the call.
        void set_position(const Vector3& value) { s_SetPositionCall(this, &value); }
        static ManagedInternalCall<void(ManagedObject*, Vector3*)> s_GetPositionCall;
        static ManagedInternalCall<void(ManagedObject*, const Vector3*)> s_SetPositionCall;
        Vector3 get_localPosition();
        void set_localPosition(Vector3 value);
        Quaternion get_rotation();
        void set_rotation(Quaternion value);
        Quaternion get_localRotation();
        void set_localRotation(Quaternion value);
        Vector3 get_localScale();
        void set_localScale(Vector3 value);
        Vector3 get_eulerDegrees();
        void set_eulerDegrees(Vector3 value);
        Vector3 get_localEulerDegrees();
        void set_localEulerDegrees(Vector3 value);
        Vector3 get_forward();
        void set_forward(Vector3 value);
        Transform* get_parent();
        // A rect transform warns once per call that its layout parent should be set otherwise.
        void set_parent(Transform* value);
        Transform* get_parentDirect();
        void set_parentDirect(Transform* value);
        void SetParent(Transform* parent);
        void SetParent(Transform* parent, bool worldPositionStays);
        void Translate(Vector3 translation, Space relativeTo);
        void Translate(Vector3 translation);
        void Rotate(Vector3 eulers, Space relativeTo);
        void Rotate(Vector3 eulers);
        void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo);
        void Rotate(float xAngle, float yAngle, float zAngle);
        void LookAt(Transform* target, Vector3 worldUp);
        void LookAt(Vector3 worldPosition, Vector3 worldUp);
        void LookAt(Vector3 worldPosition);
        void Internal_LookAt(Vector3 worldPosition, Vector3 worldUp);
        Vector3 TransformDirection(Vector3 direction);
        Vector3 InverseTransformDirection(Vector3 direction);
        Vector3 TransformPoint(Vector3 position);
        int32_t get_childCount();
        Transform* GetChild(int32_t index);
        // ArgumentNullException for a null path; "" finds the transform itself.
        Transform* Find(ManagedString* path);
        static Transform* FindRelativeTransformWithPath(Transform* transform, ManagedString* path, bool isActiveOnly);
        System::Collections::IEnumerator* GetEnumerator();

        // Walks the children by index, asking the engine for the count and the child each time,
        // so children added or removed meanwhile change where it stops.
        struct Enumerator : ManagedObject
        {
            Transform* outer;
            int32_t currentIndex;
            void Ctor(Transform* outerTransform);
            ManagedObject* get_Current();
            bool MoveNext();
            void Reset();
            ZELKO_MANAGED_CLASS();
        };
        ZELKO_MANAGED_CLASS();
    };
    struct RectTransform : Transform
    {
        // One rect transform, no result; nothing in the system subscribes (RenderingApi.h).
        struct ReapplyDrivenProperties;
        static ReapplyDrivenProperties* s_ReapplyDrivenProperties;
        // Engine-called: invokes the callback when one is set.
        static void SendReapplyDrivenProperties(RectTransform* driven);
        ZELKO_MANAGED_CLASS();
    };

    struct Behaviour : Component
    {
        bool get_enabled();
        void set_enabled(bool value);
        ZELKO_MANAGED_CLASS();
    };
    struct Coroutine;
    // The base of every script behaviour: delayed calls by name and coroutines, carried out by
    // the engine's script component; the members add the argument checks. Main thread.
    struct MonoBehaviour : Behaviour
    {
        void Ctor() {}
        bool IsInvoking();
        bool IsInvoking(ManagedString* methodName);
        void CancelInvoke();
        void CancelInvoke(ManagedString* methodName);
        void Invoke(ManagedString* methodName, float time);
        // A rate in (0, 0.00001] (either sign below it too) raises ZelkoException; 0 calls once.
        void InvokeRepeated(ManagedString* methodName, float time, float repeatRate);
        Coroutine* StartCoroutine(ManagedString* methodName);
        Coroutine* StartCoroutine(ManagedString* methodName, ManagedObject* value);
        Coroutine* StartCoroutine(System::Collections::IEnumerator* routine);
        Coroutine* StartCoroutine_Auto(System::Collections::IEnumerator* routine);
        void StopCoroutine(System::Collections::IEnumerator* routine);
        void StopCoroutine(Coroutine* routine);
        void StopCoroutine(ManagedString* methodName);
        void StopAllCoroutines();
        bool get_useGUILayout();
        void set_useGUILayout(bool value);
        static void print(ManagedObject* message);
        ManagedString* GetScriptClassName();

        static bool Internal_IsInvokingAll(MonoBehaviour* self);
        static void Internal_CancelInvokeAll(MonoBehaviour* self);
        static void InvokeDelayed(MonoBehaviour* self, ManagedString* methodName, float time, float repeatRate);
        static void CancelInvoke(MonoBehaviour* self, ManagedString* methodName);
        static bool IsInvoking(MonoBehaviour* self, ManagedString* methodName);
        static bool IsObjectMonoBehaviour(Object* object);
        ZELKO_MANAGED_CLASS();
    };
    struct ScriptableObject : Object
    {
        // Gives a wrapper made by script code its native object; the engine logs that
        // CreateInstance should have been used.
        void Ctor();
        static void CreateScriptableObject(ScriptableObject* self);
        static ScriptableObject* CreateInstance(System::Type* type);
        static ScriptableObject* CreateScriptableObjectInstanceFromType(System::Type* type);
        template<class T> static T* CreateInstance()
        {
            return static_cast<T*>(TypedLookup::Convert(CreateScriptableObjectInstanceFromType(TypedLookup::TypeOf(&T::s_ManagedClass)),
                                                        &T::s_ManagedClass));
        }
        ZELKO_MANAGED_CLASS();
    };

    // A thing in the scene: a name, a tag, an active switch and components, all kept by the
    // engine. The constructors create the engine object and bind it to the new wrapper.
    struct GameObject : Object
    {
        void Ctor(ManagedString* name);
        void Ctor();
        // A new game object of the name (null for the default) with its transform.
        static GameObject* New(ManagedString* name);
        static GameObject* Find(ManagedString* name);
        static GameObject* FindGameObjectWithTag(ManagedString* tag);
        static GameObject* FindWithTag(ManagedString* tag);
        static ManagedArrayOf<GameObject*>* FindGameObjectsWithTag(ManagedString* tag);
        Transform* get_transform();
        ManagedString* get_tag();
        void set_tag(ManagedString* value);
        void set_active(bool value);
        void SetActive(bool value);
        bool get_activeInHierarchy();
        Component* GetComponent(System::Type* type);
        // Inline: the typed GetComponent<T> is the internal call alone.
        void GetComponentFastPath(System::Type* type, void* resultAddress)
        {
            s_GetComponentFastPathCall(this, type, static_cast<ManagedObject**>(resultAddress));
        }
        static ManagedInternalCall<void(ManagedObject*, ManagedObject*, ManagedObject**)> s_GetComponentFastPathCall;
        Component* GetComponentInChildren(System::Type* type, bool includeInactive);
        ManagedArray* GetComponentsInternal(System::Type* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                            bool includeInactive, bool reverse, ManagedObject* resultList);
        ManagedArrayOf<Component*>* GetComponents(System::Type* type);
        Component* AddComponent(System::Type* componentType);
        Component* Internal_AddComponentWithType(System::Type* componentType);
        void SendMessage(ManagedString* methodName, ManagedObject* value, SendMessageOptions options);
        void SendMessage(ManagedString* methodName, ManagedObject* value);
        void SendMessage(ManagedString* methodName);

        template<class T> T* GetComponent()
        {
            ManagedObject* result = nullptr;
            GetComponentFastPath(TypedLookup::TypeOf(&T::s_ManagedClass), &result);
            return static_cast<T*>(result);
        }
        template<class T> T* GetComponentInChildren(bool includeInactive)
        {
            return static_cast<T*>(TypedLookup::Convert(
                GetComponentInChildren(TypedLookup::TypeOf(&T::s_ManagedClass), includeInactive), &T::s_ManagedClass));
        }
        template<class T> T* GetComponentInChildren() { return GetComponentInChildren<T>(false); }
        template<class T> ManagedArrayOf<T*>* GetComponents()
        {
            return static_cast<ManagedArrayOf<T*>*>(TypedLookup::ConvertArray(
                GetComponentsInternal(TypedLookup::TypeOf(&T::s_ManagedClass), true, false, true, false, nullptr),
                &T::s_ManagedClass));
        }
        template<class T> T* AddComponent()
        {
            return static_cast<T*>(TypedLookup::ConvertOrNull(Internal_AddComponentWithType(TypedLookup::TypeOf(&T::s_ManagedClass)),
                                                             &T::s_ManagedClass));
        }
        ZELKO_MANAGED_CLASS();
    };

    template<class T> ManagedArrayOf<T*>* Component::GetComponents()
    {
        GameObject* owner = get_gameObject();
        if (owner == nullptr)
            RaiseManagedNullReference();
        return owner->GetComponents<T>();
    }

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
    // which its finalizer gives back on the main thread. The completion handler runs at most
    // once: it is cleared when invoked.
    struct AsyncOperation : YieldInstruction
    {
        void* m_Ptr;
        System::Delegate* m_completeCallback;
        void InvokeCompletionEvent();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(AsyncOperation, m_Ptr) == 16, "the record address is the first field");

    // A wait that the deriving script decides: the coroutine goes on once keepWaiting is false.
    // The deriving class registers get_keepWaiting as the override of the abstract property.
    struct ScriptedWaitInstruction : ManagedObject
    {
        void Ctor() {}
        ManagedObject* get_Current() { return nullptr; }
        bool MoveNext();
        void Reset() {}
        ZELKO_MANAGED_CLASS();
    };

    // Steps of a coroutine called by the engine: MoveNext answers through an address so that no
    // boxed bool is made per step; InvokeMember calls an instance method by name, with no
    // argument for a null value and with the value otherwise.
    struct SetupCoroutine : ManagedObject
    {
        static void InvokeMoveNext(System::Collections::IEnumerator* enumerator, void* returnValueAddress);
        static ManagedObject* InvokeMember(ManagedObject* target, ManagedString* name, ManagedObject* argument);
        ZELKO_MANAGED_CLASS();
    };

    // The default position of a script class in the update order. Registered on a class with its
    // order as the attribute data (an int32, the layout of the one field).
    struct DefaultExecutionOrder : System::Attribute
    {
        int32_t m_Order;
        void Ctor(int32_t order) { m_Order = order; }
        int32_t get_order() { return m_Order; }
        ZELKO_MANAGED_CLASS();
    };

    // The engine's questions about script classes. Each walks from the class toward MonoBehaviour
    // (which is not examined), reading only the attributes each class declares itself.
    struct AttributeHelperEngine : ManagedObject
    {
        static ManagedArray* s_SingleInstanceArray;
        static ManagedArray* s_RequiresComponentsArray;
        static ManagedArray* s_RunInEditModeArray;
        static void StaticInitialize();

        // The most basic class of the walk that carries SingleInstanceAttribute; null when none.
        static System::Type* GetParentTypeDisallowingMultipleInclusion(System::Type* type);
        // The first class with one requirement directly below MonoBehaviour answers its three
        // types as they are; otherwise the non-null types of every requirement, in walk order.
        static ManagedArray* GetRequiredComponents(System::Type* type);
        static bool CheckIsEditorScript(System::Type* type);
        static int32_t GetDefaultExecutionOrderFor(System::Type* type);
        // The first attribute of the class (its own, then its bases') of T or derived from it, as
        // a new object holding the attribute's data; null when none.
        static ManagedObject* GetCustomAttributeOfType(System::Type* type, ManagedClass* attributeClass);
        template<class T> static T* GetCustomAttributeOfType(System::Type* type)
        {
            return static_cast<T*>(GetCustomAttributeOfType(type, &T::s_ManagedClass));
        }
        ZELKO_MANAGED_CLASS();
    };

    struct ISerializationCallbackReceiver : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    // A script class carrying this attribute allows one instance of itself (or of a class
    // derived from it) per game object.
    struct SingleInstanceAttribute : System::Attribute
    {
        void Ctor() {}
        ZELKO_MANAGED_CLASS();
    };

    // The classes a script needs beside it on its game object, each may be null. Registered on a
    // class with a RequireComponentTypes record as the attribute data.
    struct RequiresComponentsAttribute : System::Attribute
    {
        System::Type* m_Type0;
        System::Type* m_Type1;
        System::Type* m_Type2;
        void Ctor(System::Type* requiredComponent) { m_Type0 = requiredComponent; }
        void Ctor(System::Type* requiredComponent, System::Type* requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }
        void Ctor(System::Type* requiredComponent, System::Type* requiredComponent2, System::Type* requiredComponent3)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
            m_Type2 = requiredComponent3;
        }
        ZELKO_MANAGED_CLASS();
    };
    struct RequireComponentTypes
    {
        ManagedClass* types[3];
    };

    // The class's behaviour also runs outside play mode.
    struct RunInEditModeAttribute : System::Attribute
    {
        void Ctor() {}
        ZELKO_MANAGED_CLASS();
    };

    // Where an editor lists the component; nothing in the player reads it.
    struct ComponentMenuAttribute : System::Attribute
    {
        ManagedString* m_AddComponentMenu;
        int32_t m_Ordering;
        void Ctor(ManagedString* menuName) { m_AddComponentMenu = menuName; m_Ordering = 0; }
        void Ctor(ManagedString* menuName, int32_t order) { m_AddComponentMenu = menuName; m_Ordering = order; }
        ZELKO_MANAGED_CLASS();
    };

    // Markers on engine classes that the engine resolves by name at start.
    struct ExcludeFromObjectFactoryAttribute : System::Attribute
    {
        void Ctor() {}
        ZELKO_MANAGED_CLASS();
    };
    struct ExcludeFromPresetAttribute : System::Attribute
    {
        void Ctor() {}
        ZELKO_MANAGED_CLASS();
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
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::SendMessageOptions);
ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::Space);
