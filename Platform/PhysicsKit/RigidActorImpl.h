#pragma once
// The kit's actors: a static actor and a dynamic one, both over an ActorCore they own. The
// dynamic actor checks every setting it is given (a refused one is reported and changes nothing),
// wakes on a pose, velocity or push unless asked not to, and keeps pushes until the next step. A
// triangle-mesh body stays kinematic. Released actors leave their scene first. The program's
// thread.
#include "Platform/PhysicsKit/ActorCore.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

namespace physkit
{
namespace internal
{
template<class Interface>
class RigidActorImpl : public Interface
{
public:
    RigidActorImpl(PhysicsImpl& physics, bool dynamic, const PxTransform& pose);

    PxScene* getScene() const override;
    void release() override;
    PxTransform getGlobalPose() const override { return m_Core.GetGlobalPose(); }
    void setGlobalPose(const PxTransform& pose, bool autowake) override;
    void setGlobalPosition(const PxVec3& position, bool autowake) override;
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose, PxU32 flags) override;
    void detachShape(PxShape& shape, bool wakeOnLostTouch) override;
    void setActorFlag(PxActorFlag flag, bool value) override;
    PxU32 getActorFlags() const override { return m_Core.m_ActorFlags; }
    PxU32 getNbShapes() const override { return m_Core.m_Shapes.Size(); }
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const override;

    virtual void OnPoseSet() {}
    ActorCore m_Core;

protected:
    // Ends the actor and gives its memory back to where it came from.
    virtual void Destroy();
};

extern template class RigidActorImpl<PxRigidStatic>;
extern template class RigidActorImpl<PxRigidDynamic>;

class RigidStaticImpl final : public RigidActorImpl<PxRigidStatic>
{
public:
    RigidStaticImpl(PhysicsImpl& physics, const PxTransform& pose) : RigidActorImpl(physics, false, pose) {}
    PxConcreteType getConcreteType() const override { return PxConcreteType::eRIGID_STATIC; }
};

class RigidDynamicImpl final : public RigidActorImpl<PxRigidDynamic>
{
public:
    RigidDynamicImpl(PhysicsImpl& physics, const PxTransform& pose);
    PxConcreteType getConcreteType() const override { return PxConcreteType::eRIGID_DYNAMIC; }
    void OnPoseSet() override;
    // Dynamic actors live in the physics object's slab.
    void Destroy() override;

    void setCMassLocalPose(const PxTransform& pose) override;
    PxTransform getCMassLocalPose() const override { return m_Core.m_CMass; }
    void setMass(PxReal mass) override;
    PxReal getMass() const override { return m_Core.m_Mass; }
    void setMassSpaceInertiaTensor(const PxVec3& m) override;
    PxVec3 getMassSpaceInertiaTensor() const override { return m_Core.m_Inertia; }
    void setLinearDamping(PxReal damping) override;
    PxReal getLinearDamping() const override { return m_Core.m_LinearDamping; }
    void setAngularDamping(PxReal damping) override;
    PxReal getAngularDamping() const override { return m_Core.m_AngularDamping; }
    void setMaxDepenetrationVelocity(PxReal velocity) override;
    PxReal getMaxDepenetrationVelocity() const override { return m_Core.m_MaxDepenetrationVelocity; }
    PxVec3 getLinearVelocity() const override { return FromWorld(m_Core.m_Body->getLinearVelocity()); }
    void setLinearVelocity(const PxVec3& velocity, bool autowake) override;
    PxVec3 getAngularVelocity() const override { return FromWorld(m_Core.m_Body->getAngularVelocity()); }
    void setAngularVelocity(const PxVec3& velocity, bool autowake) override;
    void addForce(const PxVec3& force, PxForceMode mode, bool autowake) override;
    void addTorque(const PxVec3& torque, PxForceMode mode, bool autowake) override;
    void setRigidBodyFlag(PxRigidBodyFlag flag, bool value) override;
    PxU32 getRigidBodyFlags() const override { return m_Core.m_Flags; }

    bool isSleeping() const override { return m_Core.m_Body->getActivationState() == ISLAND_SLEEPING; }
    void wakeUp() override;
    void putToSleep() override;
    void setWakeCounter(PxReal seconds) override;
    PxReal getWakeCounter() const override { return m_Core.m_WakeCounter; }
    void setSleepThreshold(PxReal threshold) override;
    PxReal getSleepThreshold() const override { return m_Core.m_SleepThreshold; }
    void setMaxAngularVelocity(PxReal velocity) override;
    PxReal getMaxAngularVelocity() const override { return m_Core.m_MaxAngularVelocity; }
    void setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations) override;
    void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const override;
    void setKinematicTarget(const PxTransform& destination) override;
    bool getKinematicTarget(PxTransform& target) const override;

private:
    bool SetNonNegative(PxReal value, const char* operation);
    bool IsKinematic() const { return (m_Core.m_Flags & eKINEMATIC) != 0; }
    bool Pushable(const PxVec3& v, const char* operation);
};

// The core of one of the kit's actors.
ActorCore& CoreOf(PxActor& actor);
}
}
