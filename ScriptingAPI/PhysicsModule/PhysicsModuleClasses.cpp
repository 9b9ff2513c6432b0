/*
 * Describes the physics types to the managed runtime. Each block ties a C++ struct to its
 * assembly, namespace, managed name and, for classes, its parent, then lists the fields the
 * runtime has to know. The structs come from the module's headers, whose static asserts pin
 * offsets and sizes, so a field added or moved there has to be matched in the block here.
 */
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

// One name for every block, so that all these types are registered under the same assembly.
#define PHYSICS_MODULE "ZelkoEngine.PhysicsModule.dll"

using namespace ZelkoEngine;

// Rigidbody and CharacterController are leaves and carry the sealed attribute. Collider must not,
// because CharacterController names it as its parent.
ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Rigidbody, PHYSICS_MODULE, "ZelkoEngine", "Rigidbody", Component)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Collider, PHYSICS_MODULE, "ZelkoEngine", "Collider", Component)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::CharacterController, PHYSICS_MODULE, "ZelkoEngine", "CharacterController",
                          ZelkoEngine::Collider)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(ZelkoEngine::RaycastHit, PHYSICS_MODULE, "ZelkoEngine", "RaycastHit")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Point, kManagedFieldPrivate)
    ZELKO_FIELD(m_Normal, kManagedFieldPrivate)
    ZELKO_FIELD(m_FaceID, kManagedFieldPrivate)
    ZELKO_FIELD(m_Distance, kManagedFieldPrivate)
    ZELKO_FIELD(m_UV, kManagedFieldPrivate)
    ZELKO_FIELD(m_Collider, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(ZelkoEngine::ContactPoint, PHYSICS_MODULE, "ZelkoEngine", "ContactPoint")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Point, kManagedFieldPrivate)
    ZELKO_FIELD(m_Normal, kManagedFieldPrivate)
    ZELKO_FIELD(m_ThisColliderInstanceID, kManagedFieldPrivate)
    ZELKO_FIELD(m_OtherColliderInstanceID, kManagedFieldPrivate)
    ZELKO_FIELD(m_Separation, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::Collision, PHYSICS_MODULE, "ZelkoEngine", "Collision", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Impulse, kManagedFieldPrivate)
    ZELKO_FIELD(m_RelativeVelocity, kManagedFieldPrivate)
    ZELKO_FIELD(m_Rigidbody, kManagedFieldPrivate)
    ZELKO_FIELD(m_Collider, kManagedFieldPrivate)
    ZELKO_FIELD(m_Contacts, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()
