#pragma once
// The core module's object classes and serialization attributes as the script-field serializer
// sees them: ZelkoEngine.Object with m_CachedPtr at 16 (the engine object, null when it is gone)
// and m_InstanceID, the behaviour and scriptable-object roots that end a script's field walk, the
// serialization-callback interface and the two attributes that make non-public fields serialized.
// Registered once at start-up; objects are managed-heap objects of the attached threads.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace ZelkoEngine
{
    struct Object : ManagedObject
    {
        void* m_CachedPtr;
        int32_t m_InstanceID;
        ZELKO_MANAGED_CLASS();
    };
    static_assert(sizeof(Object) == 32, "m_CachedPtr at 16, m_InstanceID at 24");

    struct Component : Object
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

    struct ISerializationCallbackReceiver : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    struct SerializeField : System::Attribute
    {
        ZELKO_MANAGED_CLASS();
    };
    struct SerializePrivateVariables : System::Attribute
    {
        ZELKO_MANAGED_CLASS();
    };
}
