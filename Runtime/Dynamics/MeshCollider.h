#pragma once
// The collider whose shape is made from a mesh: its convex hull or its triangles. Where the kit's
// mesh scale can express the world scale (no skew, no mirroring under non-uniform scale) and the
// cooking options are the default ones, the shape uses the mesh's shared kit mesh scaled by the
// world scale; otherwise the collider cooks a private kit mesh with the world rotation-and-scale
// baked in (which needs a readable mesh), owned by the shape's life. A non-convex collider on a
// non-kinematic body, or one that is a trigger, has no shape and queues an error for the next
// step. The collider is in its mesh's user list while it has built from it, and a non-convex one
// is in its body's list of non-convex mesh colliders. Main thread only.
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Matrix3x3.h"

class Mesh;
namespace physkit
{
class PxBase;
}

class MeshCollider : public Collider
{
    ZELKO_DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    MeshCollider(MemLabelId label, ObjectCreationMode mode);
    ~MeshCollider() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SetIsTrigger(bool trigger) override;
    void Create(Rigidbody* ignoredBody) override;
    void Cleanup() override;
    void OnScaleChanged() override;
    void OnTransformChanged(bool updateBodyMass) override;

    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    InstanceID GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    void SetSharedMesh(InstanceID mesh);
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width);
    int32_t GetCookingOptions() const { return m_CookingOptions; }
    void SetCookingOptions(int32_t options) { m_CookingOptions = options; }
    bool GetUsesSharedKitMesh() const { return m_UsesSharedKitMesh; }
    // The mesh's data changed since the shape was built.
    bool GetMeshModified() const { return m_MeshModified; }
    void OnDidModifyMesh() { m_MeshModified = true; }

    // The kit mesh for the current transform and options, with the kit scale it needs; null when
    // the mesh is missing, empty or cannot be cooked. A private mesh of the current shape is
    // released once another one was obtained.
    physkit::PxBase* PrepareKitMesh(Vector3f& scale, bool& usesShared);
    // Whether the world scale matrix can only be had by baking it into the vertices.
    static bool NeedsScaleBaking(uint32_t transformType, const Matrix3x3f& scale);
    // The private kit mesh of the current shape; null without one or on the shared one.
    physkit::PxBase* GetUnsharedKitMesh() const;
    void CreateWithKitMesh(physkit::PxBase* kitMesh, Rigidbody* ignoredBody, const Vector3f& scale);

    static float ClampSkinWidth(float width);

private:
    Mesh* GetMeshObject() const;
    void UnlinkNodes();

    bool m_Convex;
    bool m_UsesSharedKitMesh;
    PPtr<Mesh> m_Mesh;
    InstanceID m_BuiltMesh;
    ListNode<Object> m_MeshUserNode;
    ListNode<Collider> m_BodyListNode;
    DeferredPhysicsMessage m_ConcaveWarning;
    bool m_MeshModified;
    int32_t m_CookingOptions;
    float m_SkinWidth;
    float m_AppliedSkinWidth;
    int32_t m_BuiltCookingOptions;
};
