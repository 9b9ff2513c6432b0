/*
 * Turns a kit geometry into the shape the dynamics world collides with, and keeps a kit shape in
 * step with its world shape and with the users it counts on its material and mesh.
 * AcquireWorldShape and ReleaseWorldShape are a pair: spheres go through the physics object's
 * shared list, the other types get a shape of their own. Setters that refuse their input report it
 * and leave the old state. A new geometry or pose has the actor rebuild its children, while
 * changed flags or filter data move the filter version.
 */
#include "Platform/PhysicsKit/ShapeImpl.h"
#include "Platform/PhysicsKit/ActorCore.h"
#include "Platform/PhysicsKit/HeightFieldImpl.h"
#include "Platform/PhysicsKit/HullShape.h"
#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/KitWorldTypes.h"
#include "Platform/PhysicsKit/MaterialImpl.h"
#include "Platform/PhysicsKit/MeshBase.h"
#include "Platform/PhysicsKit/PhysicsImpl.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <cmath>

namespace physkit
{
namespace internal
{
// The world shape of a kit geometry; null when the geometry is not valid or not supported.
btCollisionShape* MakeWorldShape(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE:
        {
            const PxSphereGeometry& sphere = static_cast<const PxSphereGeometry&>(geometry);
            return sphere.isValid() ? WorldNew<btSphereShape>(sphere.radius) : nullptr;
        }
        case PxGeometryType::eBOX:
        {
            const PxBoxGeometry& box = static_cast<const PxBoxGeometry&>(geometry);
            if (!box.isValid() || !IsFinite(box.halfExtents))
                return nullptr;
            btBoxShape* shape = WorldNew<btBoxShape>(ToWorld(box.halfExtents));
            // The world's box keeps a margin inside its extents; the kit's box is exact.
            shape->setMargin(0.0f);
            return shape;
        }
        case PxGeometryType::eCAPSULE:
        {
            const PxCapsuleGeometry& capsule = static_cast<const PxCapsuleGeometry&>(geometry);
            // The world's capsule height runs between the two cap centres: radius 0.25 with half
            // height 0.5 gives 2 * 0.5 = 1.0 here, for a capsule 1.5 long overall along X.
            return capsule.isValid() ? WorldNew<btCapsuleShapeX>(capsule.radius, 2.0f * capsule.halfHeight) : nullptr;
        }
        case PxGeometryType::eCONVEXMESH:
        {
            const PxConvexMeshGeometry& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
            return convex.isValid() ? WorldNew<HullShape>(*static_cast<const ConvexMeshImpl*>(convex.convexMesh), convex.scale) : nullptr;
        }
        case PxGeometryType::eTRIANGLEMESH:
        {
            const PxTriangleMeshGeometry& triangles = static_cast<const PxTriangleMeshGeometry&>(geometry);
            if (!triangles.isValid())
                return nullptr;
            // This wraps the mesh's own world shape with a scale, so the bounding tree is shared
            // and not built again. The wrapper does not own the mesh, which must outlive it.
            return WorldNew<btScaledBvhTriangleMeshShape>(static_cast<const TriangleMeshImpl*>(triangles.triangleMesh)->m_Shape,
                                                          ToWorld(triangles.scale.scale));
        }
        case PxGeometryType::eHEIGHTFIELD:
        {
            // The field's surface is its triangles, scaled by the field's scales.
            PxTriangleMeshGeometry triangles;
            // The geometry filled in is a triangle mesh, so the inner call takes the triangle mesh
            // case and goes no deeper. A field that cannot be given as triangles yields null.
            return HeightFieldAsTriangles(geometry, triangles) ? MakeWorldShape(triangles) : nullptr;
        }
        default: return nullptr;
    }
}

// Spheres are looked up by radius and counted in the shared list; another type gets a new shape on
// each call. After a null there is nothing to give back.
btCollisionShape* AcquireWorldShape(PhysicsImpl& physics, const PxGeometry& geometry)
{
    if (geometry.getType() != PxGeometryType::eSPHERE)
        return MakeWorldShape(geometry);
    const PxSphereGeometry& sphere = static_cast<const PxSphereGeometry&>(geometry);
    return sphere.isValid() ? physics.m_SharedSpheres.Acquire(sphere.radius) : nullptr;
}

void ReleaseWorldShape(PhysicsImpl& physics, btCollisionShape* shape)
{
    // The list is asked first and answers false for a shape it does not hold; only then is the
    // shape deleted here. Deleting a shared sphere directly would pull it from under its other
    // users.
    if (shape != nullptr && !physics.m_SharedSpheres.Release(shape))
        WorldDelete(shape);
}

ShapeImpl::ShapeImpl(ActorCore& actor, PxRigidActor& owner, btCollisionShape* shape, MaterialImpl* material, const PxTransform& pose,
                     const PxGeometry& geometry, PxU32 flags, PxU32 serial)
    : m_Actor(&actor), m_Flags(flags), m_Serial(serial), m_Shape(shape), m_Material(material), m_Owner(owner), m_Pose(pose),
      m_Geometry(geometry)
{
    m_Material->AddUser();
    AddMeshUser(m_Geometry);
}

// On null, no user was counted and the world shape still belongs to the caller; on success the new
// shape owns it and gives it back in its destructor.
ShapeImpl* ShapeImpl::Create(ActorCore& actor, PxRigidActor& owner, btCollisionShape* shape, MaterialImpl* material,
                             const PxTransform& pose, const PxGeometry& geometry, PxU32 flags, PxU32 serial)
{
    void* memory = actor.m_Physics.m_ShapeMemory.Allocate();
    if (memory == nullptr)
        return nullptr;
    CountLiveObject();
    return new (memory) ShapeImpl(actor, owner, shape, material, pose, geometry, flags, serial);
}

void ShapeImpl::Destroy(ShapeImpl* shape)
{
    if (shape == nullptr)
        return;
    // Taken before the destructor runs, since the slab is reached through a member of the shape.
    // The actor pointer must still be set, as the destructor uses it too.
    KitSlab& memory = shape->m_Actor->m_Physics.m_ShapeMemory;
    shape->~ShapeImpl();
    memory.Free(shape);
    UncountLiveObject();
}

ShapeImpl::~ShapeImpl()
{
    // The world's shape reads the mesh: it goes first.
    ReleaseWorldShape(m_Actor->m_Physics, m_Shape);
    RemoveMeshUser(m_Geometry);
    m_Material->RemoveUser();
}

// On a type mismatch this getter and the ones below leave the caller's geometry unchanged.
bool ShapeImpl::getSphereGeometry(PxSphereGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::eSPHERE)
        return false;
    geometry = m_Geometry.sphere();
    return true;
}

bool ShapeImpl::getBoxGeometry(PxBoxGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::eBOX)
        return false;
    geometry = m_Geometry.box();
    return true;
}

bool ShapeImpl::getCapsuleGeometry(PxCapsuleGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::eCAPSULE)
        return false;
    geometry = m_Geometry.capsule();
    return true;
}

bool ShapeImpl::getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::eCONVEXMESH)
        return false;
    geometry = m_Geometry.convexMesh();
    return true;
}

bool ShapeImpl::getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::eTRIANGLEMESH)
        return false;
    geometry = m_Geometry.triangleMesh();
    return true;
}

bool ShapeImpl::getHeightFieldGeometry(PxHeightFieldGeometry& geometry) const
{
    if (m_Geometry.getType() != PxGeometryType::eHEIGHTFIELD)
        return false;
    geometry = m_Geometry.heightField();
    return true;
}

PxU32 ShapeImpl::getMaterials(PxMaterial** buffer, PxU32 bufferSize) const
{
    if (bufferSize == 0)
        return 0;
    buffer[0] = m_Material;
    return 1;
}

void ShapeImpl::setMaterials(PxMaterial* const* materials, PxU32 count)
{
    if (count == 0 || materials == nullptr || materials[0] == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setMaterials: at least one material is needed.");
        return;
    }
    MaterialImpl* material = static_cast<MaterialImpl*>(materials[0]);
    // The new material gains its user before the old one loses its own, so setting the same
    // material again cannot drop its count to zero on the way.
    material->AddUser();
    m_Material->RemoveUser();
    m_Material = material;
}

void ShapeImpl::setFlags(PxU32 flags)
{
    if ((flags & eSIMULATION_SHAPE) != 0 && (flags & eTRIGGER_SHAPE) != 0)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setFlags: a shape cannot be a simulation shape and a trigger shape at once.");
        return;
    }
    if (flags != m_Flags)
        ++m_FilterVersion;
    m_Flags = flags;
}

void ShapeImpl::setSimulationFilterData(const PxFilterData& data)
{
    m_SimulationFilter = data;
    ++m_FilterVersion;
}

void ShapeImpl::setRestOffset(PxReal offset)
{
    // Rest must stay strictly below contact, so the order of two calls matters: from the defaults
    // 0 and 0.02, a rest offset of 0.05 is refused until the contact offset has been raised above
    // 0.05.
    if (std::isfinite(offset) && offset < m_ContactOffset)
        m_RestOffset = offset;
    else
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setRestOffset: the rest offset must be below the contact offset.");
}

void ShapeImpl::setContactOffset(PxReal offset)
{
    if (std::isfinite(offset) && offset >= 0.0f && offset > m_RestOffset)
        m_ContactOffset = offset;
    else
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setContactOffset: the contact offset must be non-negative and above the rest offset.");
}

void ShapeImpl::release()
{
    if (m_Actor != nullptr)
        m_Actor->ReleaseShape(*this, true);
}

void ShapeImpl::setGeometry(const PxGeometry& geometry)
{
    if (geometry.getType() != m_Geometry.getType())
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setGeometry: the geometry type of a shape cannot change.");
        return;
    }
    // The new world shape is taken before the old one is given back, so a failure changes nothing.
    // For a sphere set to its present radius, with no other user, the count goes 1, 2, 1 and the
    // shared shape survives.
    btCollisionShape* shape = AcquireWorldShape(m_Actor->m_Physics, geometry);
    if (shape == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setGeometry: the geometry is not valid.");
        return;
    }
    btCollisionShape* old = m_Shape;
    const PxGeometryHolder oldGeometry = m_Geometry;
    m_Shape = shape;
    m_Geometry.storeAny(geometry);
    AddMeshUser(m_Geometry);
    // The children are rebuilt before the old world shape is released, or the compound would still
    // point at it. The old mesh loses its user last, because the old world shape reads it.
    m_Actor->RebuildChildren();
    ReleaseWorldShape(m_Actor->m_Physics, old);
    RemoveMeshUser(oldGeometry);
}

void ShapeImpl::setLocalPose(const PxTransform& pose)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxShape::setLocalPose: pose is not valid.");
        return;
    }
    // The pose it has already leaves the compound alone: a rebuild takes the body out of the world
    // and back, which drops its contact pairs and costs a broad-phase removal per call.
    if (SamePose(pose, m_Pose))
        return;
    m_Pose = pose;
    m_Actor->RebuildChildren();
}
}
}
