#pragma once
// A shape of an actor: its geometry, the world's shape made from it, its pose under the actor,
// its material, flags, filter data and contact and rest offsets. It holds its material and mesh
// while it lives. The filter version changes whenever what the pair filter reads changes, so the
// scene filters a pair again. Freed when detached or when its actor goes; the program's thread.
#include "Platform/PhysicsKit/PhysicsKit.h"

class btCollisionShape;

namespace physkit
{
namespace internal
{
class ActorCore;
class MaterialImpl;
class PhysicsImpl;

// The world shape of a kit geometry; null when the geometry is not valid or not supported.
btCollisionShape* MakeWorldShape(const PxGeometry& geometry);
// The world shape a kit shape of the geometry uses (a sphere is shared with every other of its
// radius), and its return; the kit shape of a contact is found through its actor.
btCollisionShape* AcquireWorldShape(PhysicsImpl& physics, const PxGeometry& geometry);
void ReleaseWorldShape(PhysicsImpl& physics, btCollisionShape* shape);

class ShapeImpl final : public PxShape
{
public:
    ShapeImpl(ActorCore& actor, PxRigidActor& owner, btCollisionShape* shape, MaterialImpl* material, const PxTransform& pose,
              const PxGeometry& geometry, PxU32 flags, PxU32 serial);
    ~ShapeImpl() override;
    // A shape in the physics object's shape memory, counted as a live kit object; null when no
    // memory is left. Destroy ends one made so.
    static ShapeImpl* Create(ActorCore& actor, PxRigidActor& owner, btCollisionShape* shape, MaterialImpl* material,
                             const PxTransform& pose, const PxGeometry& geometry, PxU32 flags, PxU32 serial);
    static void Destroy(ShapeImpl* shape);

    PxGeometryType getGeometryType() const override { return m_Geometry.getType(); }
    PxGeometryHolder getGeometry() const override { return m_Geometry; }
    bool getSphereGeometry(PxSphereGeometry& geometry) const override;
    bool getBoxGeometry(PxBoxGeometry& geometry) const override;
    bool getCapsuleGeometry(PxCapsuleGeometry& geometry) const override;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const override;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const override;
    bool getHeightFieldGeometry(PxHeightFieldGeometry& geometry) const override;
    void setGeometry(const PxGeometry& geometry) override;
    PxTransform getLocalPose() const override { return m_Pose; }
    void setLocalPose(const PxTransform& pose) override;
    PxRigidActor& getActor() const override { return m_Owner; }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize) const override;
    void setMaterials(PxMaterial* const* materials, PxU32 count) override;
    PxU32 getFlags() const override { return m_Flags; }
    void setFlags(PxU32 flags) override;
    void setSimulationFilterData(const PxFilterData& data) override;
    PxFilterData getSimulationFilterData() const override { return m_SimulationFilter; }
    void setQueryFilterData(const PxFilterData& data) override { m_QueryFilter = data; }
    PxFilterData getQueryFilterData() const override { return m_QueryFilter; }
    void setRestOffset(PxReal offset) override;
    PxReal getRestOffset() const override { return m_RestOffset; }
    void setContactOffset(PxReal offset) override;
    PxReal getContactOffset() const override { return m_ContactOffset; }
    void release() override;

    // What the contact filter and the material callback read of a shape for every point comes
    // first: with the table pointer and user data it fills the shape's first cache line.
    // Null once the shape was detached: it is then only waiting for its last reference.
    ActorCore* m_Actor;
    PxU32 m_Flags;
    PxU32 m_Serial;
    // Bumped whenever what the filter shader reads changes.
    PxU32 m_FilterVersion = 1;
    PxReal m_ContactOffset = 0.02f;
    btCollisionShape* m_Shape;
    MaterialImpl* m_Material;
    PxRigidActor& m_Owner;
    PxReal m_RestOffset = 0.0f;
    PxTransform m_Pose;
    PxGeometryHolder m_Geometry;
    PxFilterData m_SimulationFilter;
    PxFilterData m_QueryFilter;
};
}
}
