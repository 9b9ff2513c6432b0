#pragma once
// Managed classes and methods of the physics module ("ZelkoEngine.PhysicsModule.dll"): the classes of the wrappers that contact
// messages and character-controller hits create.
// Looked up by name once per scripting start (see ScriptingClassRecord.h); entries in this order,
// a null entry is a failed lookup.
#include "Runtime/Scripting/ScriptingClassRecord.h"

#define PHYSICS_SCRIPTING_CLASSES(ENTRY) \
    ENTRY(boxCollider, ClassLogged, "ZelkoEngine", "BoxCollider", nullptr) \
    ENTRY(capsuleCollider, ClassLogged, "ZelkoEngine", "CapsuleCollider", nullptr) \
    ENTRY(collider, ClassLogged, "ZelkoEngine", "Collider", nullptr) \
    ENTRY(collision, ClassLogged, "ZelkoEngine", "Collision", nullptr) \
    ENTRY(contactPoint, ClassQuiet, "ZelkoEngine", "ContactPoint", nullptr) \
    ENTRY(controllerColliderHit, ClassLogged, "ZelkoEngine", "ControllerColliderHit", nullptr) \
    ENTRY(meshCollider, ClassLogged, "ZelkoEngine", "MeshCollider", nullptr) \
    ENTRY(raycastHit, ClassQuiet, "ZelkoEngine", "RaycastHit", nullptr) \
    ENTRY(sphereCollider, ClassLogged, "ZelkoEngine", "SphereCollider", nullptr)

ZELKO_DECLARE_SCRIPTING_CLASS_RECORD(PhysicsScriptingClasses, PHYSICS_SCRIPTING_CLASSES)
