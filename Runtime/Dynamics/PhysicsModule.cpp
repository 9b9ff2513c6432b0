/*
 * Gives code outside the physics module one object through which to reach it.
 * RegisterPhysicsModule hands the module registry a create and a destroy function, and these
 * install and remove the single instance as the physics interface. Calls on a body or collider go
 * straight to that component, while scene queries, gravity and transform syncing look the manager
 * up again on each call and fall back to a neutral result without one. Mesh cooking is passed on
 * to free functions of the same names, and kit objects handed out here are given back through
 * ReleaseKitObject.
 */
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SimulationCallbackReceiver.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

namespace
{
// The one instance, owned here. Null before creation and again after destruction, so a module can
// be created anew later.
PhysicsModule* s_Module = nullptr;

void NoPhysicsModuleCallback() {}

void CreatePhysicsModule()
{
    // A second creation keeps the installed instance, so pointers already taken from the interface
    // stay valid.
    if (s_Module != nullptr)
        return;
    s_Module = ZELKO_NEW(PhysicsModule, kMemPhysics)();
    SetIPhysics(s_Module);
}

void DestroyPhysicsModule()
{
    if (s_Module == nullptr)
        return;
    // The interface is cleared before the delete, so that nobody can fetch a pointer to a
    // destroyed module.
    SetIPhysics(nullptr);
    ZELKO_DELETE(s_Module, kMemPhysics);
    s_Module = nullptr;
}
}

void RegisterPhysicsModule()
{
    GetModuleRegistry().RegisterModule(&GetPhysicsModuleRuntimeTypes(), &NoPhysicsModuleCallback, &CreatePhysicsModule, &DestroyPhysicsModule);
}

void PhysicsModule::OverlapBoxWithCallback(const Vector3f& center, const Quaternionf& rotation, const Vector3f& halfExtents,
                                           int32_t layerMask, int32_t queryTriggerInteraction, OverlapUserCallback& callback)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->GetSceneQuery().OverlapBoxWithCallback(center, rotation, halfExtents, layerMask, queryTriggerInteraction, callback);
}

bool PhysicsModule::GetColliderShape(Collider* collider, ColliderShapeDescription& description)
{
    // The collider must sit on a game object, because the pose below is read from that object's
    // transform. Collider, mesh and rotation are written before the type is known, so a false
    // result can leave the description partly filled.
    if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
        return false;
    Transform& transform = *collider->GetGameObject().GetTransformPtr();
    description.collider = collider;
    description.mesh = nullptr;
    description.rotation = transform.GetRotation();
    if (BoxCollider* box = dynamic_pptr_cast<BoxCollider>(collider))
    {
        description.kind = ColliderShapeDescription::kBox;
        description.position = box->GetWorldCenter();
        // The description holds full edge lengths: half extents of (0.5, 1, 2) become (1, 2, 4).
        description.size = box->ComputeHalfExtents() * 2.0f;
        return true;
    }
    if (SphereCollider* sphere = dynamic_pptr_cast<SphereCollider>(collider))
    {
        // A sphere stays a sphere under uneven scale by taking the largest axis. Radius 0.5 with
        // scale (1, -3, 2) uses 3 and gives a diameter of 3; Abs keeps a mirrored axis from losing
        // to a smaller positive one.
        const Vector3f scale = Abs(transform.GetApproximateWorldScale());
        const float diameter = sphere->GetRadius() * FloatMax(FloatMax(scale.x, scale.y), scale.z) * 2.0f;
        description.kind = ColliderShapeDescription::kSphere;
        description.position = sphere->GetWorldCenter();
        description.size = Vector3f(diameter, diameter, diameter);
        return true;
    }
    if (CapsuleCollider* capsule = dynamic_pptr_cast<CapsuleCollider>(collider))
    {
        float radius = 0.0f, length = 0.0f;
        // Length is the straight part between the two caps, so the full height adds one radius at
        // each end: radius 0.5 and length 1 give a size of (1, 2, 1).
        capsule->ComputeScaledSize(Vector3f::one, radius, length);
        description.kind = ColliderShapeDescription::kCapsule;
        description.position = capsule->GetWorldCenter();
        // The description's Y axis is the capsule's axis.
        const float half = std::sqrt(0.5f);
        // Direction 0 turns by -90 degrees about Z, which takes Y to X; direction 2 turns by 90
        // degrees about X, which takes Y to Z. Any other value keeps the collider's own rotation.
        // The turn is multiplied on the right so that it applies in the collider's local space.
        if (capsule->GetDirection() == 0)
            description.rotation = description.rotation * Quaternionf(0.0f, 0.0f, -half, half);
        else if (capsule->GetDirection() == 2)
            description.rotation = description.rotation * Quaternionf(half, 0.0f, 0.0f, half);
        description.size = Vector3f(2.0f * radius, length + 2.0f * radius, 2.0f * radius);
        return true;
    }
    if (MeshCollider* meshCollider = dynamic_pptr_cast<MeshCollider>(collider))
    {
        const InstanceID meshID = meshCollider->GetSharedMesh();
        // An ID of 0 means no mesh is assigned. An ID whose object isn't loaded, or isn't a Mesh,
        // also ends in a false result.
        Mesh* mesh = meshID != 0 ? dynamic_pptr_cast<Mesh>(Object::IDToPointer(meshID)) : nullptr;
        if (mesh == nullptr)
            return false;
        const Matrix4x4f localToWorld = transform.GetLocalToWorldMatrix();
        description.kind = ColliderShapeDescription::kMesh;
        description.position = transform.GetPosition();
        // For a mesh, size holds the diagonal of the local-to-world matrix instead of an extent:
        // an unrotated object scaled by (2, 3, 4) gives (2, 3, 4).
        description.size = Vector3f(localToWorld.Get(0, 0), localToWorld.Get(1, 1), localToWorld.Get(2, 2));
        description.mesh = mesh;
        return true;
    }
    return false;
}

void PhysicsModule::GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                           dynamic_array<Collider*>& colliders)
{
    dynamic_array<Zelko::Component*> found(kMemTempAlloc);
    GetComponentsInChildren(gameObject, includeInactive, *Collider::GetTypeStatic(), found);
    colliders.clear();
    // The cast needs no check because the search was limited to the Collider type.
    for (Zelko::Component* component : found)
        colliders.push_back(static_cast<Collider*>(component));
    if (includeDisabled)
        return;
    // The index advances only past an enabled collider. After a removal the same slot holds the
    // former last entry, which still has to be tested: with A disabled, [A, B, C] becomes [C, B]
    // and C is looked at next.
    for (size_t i = 0; i < colliders.size();)
    {
        if (colliders[i]->GetEnabled())
        {
            ++i;
            continue;
        }
        colliders[i] = colliders.back();
        colliders.pop_back();
    }
}

// Applies the same four values that GetRigidbodyState reads, so a state captured from a body can
// be put back later.
void PhysicsModule::SetRigidbodyState(Rigidbody& body, const RigidbodyState& state)
{
    body.SetPosition(state.position, true);
    body.SetRotation(state.rotation, true);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(Rigidbody& body, RigidbodyState& state)
{
    state.position = body.GetPosition();
    state.rotation = body.GetRotation();
    state.velocity = body.GetVelocity();
    state.angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Rigidbody& body)
{
    return body.GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    PhysicsManager* manager = GetPhysicsManager();
    // Without a manager there is no gravity, rather than a default one.
    return manager != nullptr ? manager->GetGravity() : Vector3f::zero;
}

bool PhysicsModule::GetRigidbodyIsKinematic(Rigidbody& body)
{
    return body.GetIsKinematic();
}

void PhysicsModule::SetCapsuleColliderHeight(CapsuleCollider& collider, float height)
{
    collider.SetHeight(height);
}

ManagedObject* PhysicsModule::CreateScriptingCollision(const CollisionRecord& record)
{
    // The leading :: picks the free function. Without it the name would find this method and call
    // itself without end; the cooking calls below need it for the same reason.
    return ::CreateScriptingCollision(record);
}

int32_t PhysicsModule::GetColliderMaterialID(Collider& collider)
{
    // The material's instance ID, so the caller gets a number and not a pointer to the material.
    return int32_t(collider.GetMaterial());
}

int32_t PhysicsModule::GetMeshColliderMeshID(Collider& collider)
{
    MeshCollider* meshCollider = dynamic_pptr_cast<MeshCollider>(&collider);
    // 0 stands both for a collider of another type and for a mesh collider with no mesh assigned.
    return meshCollider != nullptr ? int32_t(meshCollider->GetSharedMesh()) : 0;
}

physkit::PxBase* PhysicsModule::CreateKitMeshFromMesh(const Mesh& mesh, bool convex, uint32_t cookingOptions, const Matrix4x4f& transform,
                                                      uint32_t transformFlags, float skinWidth)
{
    return ::CreateKitMeshFromMesh(mesh, convex, cookingOptions, transform, transformFlags, skinWidth);
}

void PhysicsModule::CookMeshToBuffer(const Mesh& mesh, bool convex, uint32_t cookingOptions, bool platformFlag, dynamic_array<uint8_t>& bytes)
{
    ::CookMeshToBuffer(mesh, convex, cookingOptions, platformFlag, bytes);
}

// Null is accepted, so callers can pass on the result of a failed creation. The height-field and
// mesh releases in the header end here too.
void PhysicsModule::ReleaseKitObject(physkit::PxBase* object)
{
    if (object != nullptr)
        object->release();
}

physkit::PxBase* PhysicsModule::CreateKitHeightField(physkit::PxInputStream& stream)
{
    physkit::PxPhysics* physics = GetKitPhysics();
    // The physics object exists only while the kit runs; without it the stream is left unread.
    return physics != nullptr ? physics->createHeightField(stream) : nullptr;
}

physkit::PxBase* PhysicsModule::CreateKitMeshFromCookedData(bool convex, const uint8_t* bytes, uint32_t length)
{
    return ::CreateKitMeshFromCookedData(convex, bytes, length);
}

// Empties the array and gives its memory back, but the array object itself still belongs to the
// caller.
void PhysicsModule::FreeCookedBuffer(dynamic_array<uint8_t>* bytes)
{
    if (bytes != nullptr)
        bytes->clear_dealloc();
}

void PhysicsModule::SyncTransformsIfAutoSync()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->SyncTransformsIfAutoSync();
}

bool PhysicsModule::GetAutoSyncTransforms()
{
    PhysicsManager* manager = GetPhysicsManager();
    // Reads as off when there is no manager, and a value set at such a time is dropped, not kept
    // for a later manager.
    return manager != nullptr && manager->GetAutoSyncTransforms();
}

void PhysicsModule::SetAutoSyncTransforms(bool autoSync)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->SetAutoSyncTransforms(autoSync);
}
