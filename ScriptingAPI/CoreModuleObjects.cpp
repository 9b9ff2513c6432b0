/*
 * Registers the engine's base object classes, one callback interface and two attributes with the
 * managed runtime, tying C++ structs to managed type names. Each class entry also names its
 * parent's C++ type, so the table repeats the struct inheritance and has to change along with it.
 * The interface entry names no parent and lists its two methods as abstract.
 */
#include "ScriptingAPI/CoreModuleObjects.h"

// A macro rather than a variable, so the registration macros below receive a plain string literal.
#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

// Both fields are private to managed code although the C++ members are public. Derived entries
// list no fields of their own and reach these two through the parent argument.
ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Object, CORE_MODULE, "ZelkoEngine", "Object", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_CachedPtr, kManagedFieldPrivate)
    ZELKO_FIELD(m_InstanceID, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Component, CORE_MODULE, "ZelkoEngine", "Component", ZelkoEngine::Object)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Behaviour, CORE_MODULE, "ZelkoEngine", "Behaviour", ZelkoEngine::Component)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::MonoBehaviour, CORE_MODULE, "ZelkoEngine", "MonoBehaviour", ZelkoEngine::Behaviour)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::ScriptableObject, CORE_MODULE, "ZelkoEngine", "ScriptableObject", ZelkoEngine::Object)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GameObject, CORE_MODULE, "ZelkoEngine", "GameObject", ZelkoEngine::Object)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(ZelkoEngine::ISerializationCallbackReceiver, CORE_MODULE, "ZelkoEngine",
                              "ISerializationCallbackReceiver")
    ZELKO_ABSTRACT_METHOD(OnBeforeSerialize, void(), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(OnAfterDeserialize, void(), kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::SerializeField, CORE_MODULE, "ZelkoEngine", "SerializeField", System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::SerializePrivateVariables, CORE_MODULE, "ZelkoEngine", "SerializePrivateVariables",
                          System::Attribute)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()
