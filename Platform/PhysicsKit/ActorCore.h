#pragma once
// What static and dynamic actors share: the body of the world underneath (its user pointer names
// the core), the actor's shapes as children of one compound (or the one shape, or an empty shape),
// the actor frame kept apart from the centre-of-mass frame the body moves, and the dynamic
// settings the step applies. While in a scene it names the scene and the scene's world, and the
// scene lists it. The program's thread, between steps; the step reads it.
#include "Platform/PhysicsKit/KitArray.h"
#include "Platform/PhysicsKit/KitWorldTypes.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

class btDiscreteDynamicsWorld;
class btEmptyShape;

namespace physkit
{
namespace internal
{
class PhysicsImpl;
class SceneImpl;
class ShapeImpl;

class ActorCore
{
public:
    ActorCore(PhysicsImpl& physics, PxRigidActor& owner, bool dynamic, const PxTransform& pose);
    ~ActorCore();

    PxTransform GetGlobalPose() const
    {
        if (m_CMassIsIdentity)
            return FromWorld(m_Body->getWorldTransform());
        return FromWorld(m_Body->getWorldTransform() * ToWorld(m_CMass).inverse());
    }
    void SetGlobalPose(const PxTransform& pose)
    {
        const btTransform body = m_CMassIsIdentity ? ToWorld(pose) : ToWorld(pose) * ToWorld(m_CMass);
        // A turned body's world-space inertia follows its new orientation before the next solve.
        const bool turned = m_Dynamic && !(m_Body->getWorldTransform().getBasis() == body.getBasis());
        m_Body->setWorldTransform(body);
        m_Body->setInterpolationWorldTransform(body);
        if (turned)
            m_Body->updateInertiaTensor();
        MarkBoundsDirty();
    }
    void SetGlobalPosition(const PxVec3& position)
    {
        if (!m_CMassIsIdentity)
        {
            PxTransform pose = GetGlobalPose();
            pose.p = position;
            SetGlobalPose(pose);
            return;
        }
        // The orientation stays, so the world-space inertia does too. The pose is built in a copy:
        // writing the origin in place and then copying the pose to the interpolation pose reads
        // the origin back before its narrower stores have landed, which stalls.
        btTransform body = m_Body->getWorldTransform();
        body.setOrigin(ToWorld(position));
        m_Body->setWorldTransform(body);
        m_Body->setInterpolationWorldTransform(body);
        MarkBoundsDirty();
    }
    // Queries find bodies by their broad-phase boxes: a moved body's box is brought up to date by
    // the next query or step, not at every pose change. A body moved again before that is
    // already listed, which is the common case of a sync and is answered here without a call.
    void MarkBoundsDirty()
    {
        if (!m_BoundsDirty)
            ListDirtyBounds();
    }
    void ListDirtyBounds();
    void SetCMassLocalPose(const PxTransform& pose);

    PxShape* CreateShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& pose, PxU32 flags);
    // Ends the shape's pairs (reports and wake-ups through the scene) and frees it.
    void ReleaseShape(ShapeImpl& shape, bool wakeOnLostTouch);
    // The shape of a contact point: the child index of a compound, else the only shape.
    ShapeImpl* ShapeAt(int index) const
    {
        if (m_Body->getCollisionShape() == m_Compound)
            return index >= 0 && PxU32(index) < m_Shapes.Size() ? m_Shapes[PxU32(index)] : nullptr;
        return m_FirstShape;
    }
    // The compound follows the shape list; a body without shapes uses an empty shape.
    void RebuildChildren();
    // The mass and the mass-space tensor as set; the shapes do not change them.
    void UpdateMassProperties();
    void ApplyGravityFlag();
    void ApplyContinuousDetection();

    // What the step's loops over the actors, the solver and a pose change read and write of a
    // core comes first: with the owner's table pointer and user data it fills the actor's first
    // cache line, and the contact filter's fields follow in the second.
    bool m_BoundsDirty = false;
    bool m_Dynamic;
    bool m_CMassIsIdentity = true;
    bool m_HasPush = false;
    bool m_HasTarget = false;
    PxU32 m_Flags = 0;
    SceneImpl* m_Scene = nullptr;
    // The body lives in m_BodyStorage, beside the core.
    btRigidBody* m_Body = nullptr;
    PxReal m_WakeCounter = 0.4f;
    PxReal m_SleepThreshold = 0.005f;
    PxReal m_LinearDamping = 0.0f;
    PxReal m_AngularDamping = 0.05f;
    PxReal m_MaxAngularVelocity = 7.0f;
    PxReal m_MaxDepenetrationVelocity = 1e32f;
    PxU32 m_PositionIterations = 4;
    PxU32 m_VelocityIterations = 1;
    btCompoundShape* m_Compound = nullptr;
    // The first of m_Shapes (null without shapes), beside the body: the contact callbacks ask for
    // it per point, and the list's storage is rarely in the cache then.
    ShapeImpl* m_FirstShape = nullptr;
    KitArray<ShapeImpl*> m_Shapes;
    // The body in the actor's own memory, right after what the step reads of the core: the step
    // reads the core and the body of each actor in turn, and with the actors side by side
    // (KitSlab) so are their bodies. What the step does not read follows.
    alignas(16) unsigned char m_BodyStorage[sizeof(btRigidBody)];
    // The scene's world while the actor is in it.
    btDiscreteDynamicsWorld* m_World = nullptr;
    PhysicsImpl& m_Physics;
    PxRigidActor& m_Owner;
    btEmptyShape* m_Empty = nullptr;
    PxTransform m_CMass;
    PxReal m_Mass = 1.0f;
    PxVec3 m_Inertia{1.0f, 1.0f, 1.0f};
    PxU32 m_ActorFlags = 0;
    // Accumulated until the next step, in the modes they act by.
    btVector3 m_Force{0, 0, 0}, m_Torque{0, 0, 0}, m_Impulse{0, 0, 0}, m_TorqueImpulse{0, 0, 0};
    btVector3 m_VelocityChange{0, 0, 0}, m_AngularVelocityChange{0, 0, 0};
    PxTransform m_Target;

    void ClearPushes()
    {
        m_Force = m_Torque = m_Impulse = m_TorqueImpulse = btVector3(0, 0, 0);
        m_VelocityChange = m_AngularVelocityChange = btVector3(0, 0, 0);
        m_HasPush = false;
    }
};
}
}
