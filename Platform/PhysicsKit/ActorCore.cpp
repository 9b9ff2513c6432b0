/*
 * Keeps a Bullet rigid body in agreement with an actor's shapes, centre of mass, mass, gravity
 * flag and continuous detection. Adding or releasing a shape, or moving the centre of mass, ends
 * in a rebuild that refills the compound, picks the collision shape the body uses, reapplies the
 * mass and tells the scene. The body works in the centre-of-mass frame, while callers give and get
 * poses in the actor frame.
 */
#include "Platform/PhysicsKit/ActorCore.h"
#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/MaterialImpl.h"
#include "Platform/PhysicsKit/PhysicsImpl.h"
#include "Platform/PhysicsKit/SceneImpl.h"
#include "Platform/PhysicsKit/ShapeImpl.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

namespace physkit
{
namespace internal
{
ActorCore::ActorCore(PhysicsImpl& physics, PxRigidActor& owner, bool dynamic, const PxTransform& pose)
    : m_Dynamic(dynamic), m_Physics(physics), m_Owner(owner)
{
    m_Empty = WorldNew<btEmptyShape>();
    m_Compound = WorldNew<btCompoundShape>(false, 0);
    btRigidBody::btRigidBodyConstructionInfo info(dynamic ? 1.0f : 0.0f, nullptr, m_Empty, btVector3(1, 1, 1));
    info.m_friction = 0.5f;
    info.m_restitution = 0.0f;
    // Damping is the kit's own, applied before each step.
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    // Bullet counts a body as resting only while its speed is below the threshold, which is never
    // true at zero, so its own sleeping does not set in. The core carries its own wake counter and
    // sleep threshold.
    info.m_linearSleepingThreshold = 0.0f;
    info.m_angularSleepingThreshold = 0.0f;
    // Built in place inside the core, so it must be ended by an explicit destructor call and never
    // by delete.
    m_Body = new (m_BodyStorage) btRigidBody(info);
    m_Body->setUserPointer(this);
    // This flag makes Bullet call the contact-added callback for the body's contact points.
    m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    m_Body->setWorldTransform(ToWorld(pose));
    m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
}

// The body goes before the compound and the empty shape, since it may still point at either one.
ActorCore::~ActorCore()
{
    m_Physics.m_ShapeCount -= m_Shapes.Size();
    for (ShapeImpl* shape : m_Shapes)
        ShapeImpl::Destroy(shape);
    m_Body->~btRigidBody();
    WorldDelete(m_Compound);
    WorldDelete(m_Empty);
}

void ActorCore::SetCMassLocalPose(const PxTransform& pose)
{
    // Read before m_CMass changes, because the actor pose is computed from it. With the actor at x
    // = 10 and the centre moved from 0 to x = 2, the body goes to 12 and the actor still reads 12
    // - 2 = 10.
    const PxTransform actorPose = GetGlobalPose();
    m_CMass = pose;
    m_CMassIsIdentity = ToWorld(pose) == btTransform::getIdentity();
    RebuildChildren();
    SetGlobalPose(actorPose);
}

void ActorCore::UpdateMassProperties()
{
    if (!m_Dynamic)
        return;
    const bool kinematic = (m_Flags & eKINEMATIC) != 0;
    // Bullet treats mass 0 as immovable. m_Mass and m_Inertia stay untouched, so a call after the
    // kinematic flag is cleared restores them.
    m_Body->setMassProps(kinematic ? 0.0f : m_Mass, kinematic ? btVector3(0, 0, 0) : ToWorld(m_Inertia));
    m_Body->updateInertiaTensor();
}

void ActorCore::ApplyGravityFlag()
{
    if (!m_Dynamic)
        return;
    if ((m_ActorFlags & eDISABLE_GRAVITY) != 0)
    {
        // The flag only keeps the world from assigning its gravity. What the body already holds
        // must be zeroed as well.
        m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(btVector3(0, 0, 0));
    }
    else
    {
        m_Body->setFlags(m_Body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        if (m_World != nullptr)
            m_Body->setGravity(m_World->getGravity());
    }
}

void ActorCore::ApplyContinuousDetection()
{
    if ((m_Flags & eENABLE_BODY_CCD) == 0 || m_Shapes.Size() == 0)
    {
        m_Body->setCcdMotionThreshold(0.0f);
        m_Body->setCcdSweptSphereRadius(0.0f);
        return;
    }
    btVector3 center;
    btScalar radius = 0.0f;
    m_Body->getCollisionShape()->getBoundingSphere(center, radius);
    // Bullet sweeps the body only when a step moves it further than the threshold; 0 turns that
    // off. A bounding radius of 2 gives a threshold and a swept sphere of 1 each.
    m_Body->setCcdMotionThreshold(radius * 0.5f);
    m_Body->setCcdSweptSphereRadius(radius * 0.5f);
}

void ActorCore::ListDirtyBounds()
{
    if (m_Scene == nullptr || m_BoundsDirty)
        return;
    // Marked only once the push succeeded, so after a failed one the next pose change tries again.
    if (m_Scene->m_DirtyBounds.PushBack(this))
        m_BoundsDirty = true;
}

void ActorCore::ReleaseShape(ShapeImpl& shape, bool wakeOnLostTouch)
{
    // The pairs end while the shape still exists, and it leaves the list before it is destroyed so
    // that the rebuild cannot reach it.
    if (m_Scene != nullptr)
        m_Scene->EndShapePairs(shape, false, wakeOnLostTouch);
    m_Shapes.Remove(&shape);
    --m_Physics.m_ShapeCount;
    ShapeImpl::Destroy(&shape);
    RebuildChildren();
}

void ActorCore::RebuildChildren()
{
    m_FirstShape = m_Shapes.Size() != 0 ? m_Shapes[0] : nullptr;
    while (m_Compound->getNumChildShapes() > 0)
        m_Compound->removeChildShapeByIndex(m_Compound->getNumChildShapes() - 1);
    const btTransform toCMass = ToWorld(m_CMass).inverse();
    // Children are added in list order because ShapeAt uses a contact's child index as an index
    // into m_Shapes. Their poses are relative to the centre of mass: with it at x = 2, a shape at
    // x = 5 becomes a child at x = 3.
    for (ShapeImpl* shape : m_Shapes)
        m_Compound->addChildShape(toCMass * ToWorld(shape->m_Pose), shape->m_Shape);
    // One shape at the centre of mass needs no compound around it.
    btCollisionShape* wanted = m_Empty;
    if (m_Shapes.Size() == 1 && (toCMass * ToWorld(m_Shapes[0]->m_Pose)) == btTransform::getIdentity())
        wanted = m_Shapes[0]->m_Shape;
    else if (m_Shapes.Size() != 0)
        wanted = m_Compound;
    if (m_Body->getCollisionShape() != wanted)
        m_Body->setCollisionShape(wanted);
    UpdateMassProperties();
    if (m_Scene != nullptr)
        m_Scene->Refile(*this);
}

PxShape* ActorCore::CreateShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& pose, PxU32 flags)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::createShape: the local pose is not valid.");
        return nullptr;
    }
    if ((flags & eSIMULATION_SHAPE) != 0 && (flags & eTRIGGER_SHAPE) != 0)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::createShape: a shape cannot be a simulation shape and a trigger shape at once.");
        return nullptr;
    }
    btCollisionShape* shape = AcquireWorldShape(m_Physics, geometry);
    if (shape == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::createShape: the geometry is not valid.");
        return nullptr;
    }
    // The serial advances even when creation fails, so serials can have gaps.
    ShapeImpl* created = ShapeImpl::Create(*this, m_Owner, shape, const_cast<MaterialImpl*>(static_cast<const MaterialImpl*>(&material)),
                                           pose, geometry, flags, m_Physics.m_NextShapeSerial++);
    if (created == nullptr)
    {
        // No ShapeImpl took over the acquired world shape, so it is given back here.
        ReleaseWorldShape(m_Physics, shape);
        return nullptr;
    }
    ++m_Physics.m_ShapeCount;
    m_Shapes.PushBack(created);
    RebuildChildren();
    // Comes after the rebuild because it measures the collision shape the body has now.
    ApplyContinuousDetection();
    return created;
}
}
}
