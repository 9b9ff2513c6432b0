#pragma once
// The physics interface other modules reach physics through (GetIPhysics; null while the physics
// module is not registered). The operations keep the table order the module was written against;
// the three kit-object releases are one operation under three entries. Main thread only.
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Collider;
class CapsuleCollider;
class GameObject;
class Mesh;
class OverlapUserCallback;
class Rigidbody;
struct ManagedObject;
struct CollisionRecord;
class Matrix4x4f;
namespace physkit
{
class PxBase;
class PxInputStream;
}

struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

// A collider's shape for modules that only draw or compare it.
struct ColliderShapeDescription
{
    enum Kind : int32_t
    {
        kMesh = 0,
        kBox = 1,
        kSphere = 2,
        kCapsule = 3
    };
    Collider* collider = nullptr;
    int32_t kind = 0;
    Vector3f position;
    Quaternionf rotation;
    // Box: world size; sphere: the diameter thrice; capsule: (2r, length + 2r, 2r) along Y of the
    // rotation; mesh: the diagonal of the world rotation-and-scale matrix.
    Vector3f size;
    Mesh* mesh = nullptr;
};

class IPhysics
{
public:
    virtual ~IPhysics() {}
    virtual void OverlapBoxWithCallback(const Vector3f& center, const Quaternionf& rotation, const Vector3f& halfExtents, int32_t layerMask,
                                        int32_t queryTriggerInteraction, OverlapUserCallback& callback) = 0;
    virtual bool GetColliderShape(Collider* collider, ColliderShapeDescription& description) = 0;
    virtual void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                        dynamic_array<Collider*>& colliders) = 0;
    virtual void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) = 0;
    virtual Vector3f GetRigidbodyVelocity(Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual bool GetRigidbodyIsKinematic(Rigidbody& body) = 0;
    virtual void SetCapsuleColliderHeight(CapsuleCollider& collider, float height) = 0;
    virtual ManagedObject* CreateScriptingCollision(const CollisionRecord& record) = 0;
    virtual int32_t GetColliderMaterialID(Collider& collider) = 0;
    virtual int32_t GetMeshColliderMeshID(Collider& collider) = 0;
    virtual physkit::PxBase* CreateKitMeshFromMesh(const Mesh& mesh, bool convex, uint32_t cookingOptions, const Matrix4x4f& transform,
                                                   uint32_t transformFlags, float skinWidth) = 0;
    virtual void CookMeshToBuffer(const Mesh& mesh, bool convex, uint32_t cookingOptions, bool platformFlag, dynamic_array<uint8_t>& bytes) = 0;
    virtual void Unused() = 0;
    virtual void ReleaseKitObject(physkit::PxBase* object) = 0;
    virtual physkit::PxBase* CreateKitHeightField(physkit::PxInputStream& stream) = 0;
    virtual void ReleaseKitHeightField(physkit::PxBase* object) = 0;
    virtual void ReleaseKitMesh(physkit::PxBase* object) = 0;
    virtual physkit::PxBase* CreateKitMeshFromCookedData(bool convex, const uint8_t* bytes, uint32_t length) = 0;
    virtual void FreeCookedBuffer(dynamic_array<uint8_t>* bytes) = 0;
    virtual void SyncTransformsIfAutoSync() = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    virtual void SetAutoSyncTransforms(bool autoSync) = 0;
};

// How the modules beside physics find a game object's rigidbody without the physics headers (audio
// picks its update mode and its velocity by it): the physics module installs the function before
// main; while it is null, no game object has a rigidbody. Written before main, read afterwards.
struct PhysicsComponentHooks
{
    // The first of the game object's components that is a rigidbody, or null.
    Rigidbody* (*findRigidbody)(const GameObject& object) = nullptr;
};
PhysicsComponentHooks& GetPhysicsComponentHooks();
