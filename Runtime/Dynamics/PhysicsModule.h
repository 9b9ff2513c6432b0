#pragma once
// The physics module's interface object, installed as the physics interface (GetIPhysics) from
// the module's registration until its cleanup. No data of its own: every operation forwards to
// the physics manager, the components or the mesh cooking. Main thread only.
#include "Runtime/Interfaces/IPhysics.h"

class PhysicsModule : public IPhysics
{
public:
    void OverlapBoxWithCallback(const Vector3f& center, const Quaternionf& rotation, const Vector3f& halfExtents, int32_t layerMask,
                                int32_t queryTriggerInteraction, OverlapUserCallback& callback) override;
    // False for no collider or a mesh collider (there is no mesh collider component here).
    bool GetColliderShape(Collider* collider, ColliderShapeDescription& description) override;
    // Depth first, the object's own colliders first; without includeDisabled each disabled one is
    // replaced by the last, so the order of the rest is not kept.
    void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                dynamic_array<Collider*>& colliders) override;
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override;
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) override;
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override;
    Vector3f GetGravity() override;
    bool GetRigidbodyIsKinematic(Rigidbody& body) override;
    void SetCapsuleColliderHeight(CapsuleCollider& collider, float height) override;
    ManagedObject* CreateScriptingCollision(const CollisionRecord& record) override;
    int32_t GetColliderMaterialID(Collider& collider) override;
    // 0: there is no mesh collider component here.
    int32_t GetMeshColliderMeshID(Collider& collider) override;
    physkit::PxBase* CreateKitMeshFromMesh(const Mesh& mesh, bool convex, uint32_t cookingOptions, const Matrix4x4f& transform,
                                           uint32_t transformFlags, float skinWidth) override;
    void CookMeshToBuffer(const Mesh& mesh, bool convex, uint32_t cookingOptions, bool platformFlag, dynamic_array<uint8_t>& bytes) override;
    void Unused() override {}
    void ReleaseKitObject(physkit::PxBase* object) override;
    // Null: the kit has no height fields.
    physkit::PxBase* CreateKitHeightField(physkit::PxInputStream& stream) override;
    void ReleaseKitHeightField(physkit::PxBase* object) override { ReleaseKitObject(object); }
    void ReleaseKitMesh(physkit::PxBase* object) override { ReleaseKitObject(object); }
    physkit::PxBase* CreateKitMeshFromCookedData(bool convex, const uint8_t* bytes, uint32_t length) override;
    void FreeCookedBuffer(dynamic_array<uint8_t>* bytes) override;
    void SyncTransformsIfAutoSync() override;
    bool GetAutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool autoSync) override;
};

// Installs the interface when the module registry starts the physics module.
void RegisterPhysicsModule();
