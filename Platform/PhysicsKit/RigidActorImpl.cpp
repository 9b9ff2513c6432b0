/*
 * Turns calls on the public actor interface into changes of an ActorCore and its Bullet body.
 * Arguments are checked first, so a refused call returns before the core is touched. Velocities
 * and activation states go straight to the body, while forces and torques are summed in the core
 * and wait for the scene's next step, which also uses the stored damping, spin limit, sleep
 * threshold and kinematic target. Creating an actor enters its core in the physics object's list,
 * and releasing it undoes that after leaving the scene.
 */
#include "Platform/PhysicsKit/RigidActorImpl.h"
#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/PhysicsImpl.h"
#include "Platform/PhysicsKit/SceneImpl.h"
#include "Platform/PhysicsKit/ShapeImpl.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace physkit
{
namespace internal
{
template<class Interface>
RigidActorImpl<Interface>::RigidActorImpl(PhysicsImpl& physics, bool dynamic, const PxTransform& pose)
    : m_Core(physics, *this, dynamic, pose)
{
    physics.m_Actors.PushBack(&m_Core);
}

template<class Interface>
PxScene* RigidActorImpl<Interface>::getScene() const
{
    return m_Core.m_Scene;
}

template<class Interface>
void RigidActorImpl<Interface>::release()
{
    // Leaving the scene comes first because RemoveCore still needs the core's shapes and body.
    // After Destroy the object is gone, so nothing may follow it.
    if (m_Core.m_Scene != nullptr)
        m_Core.m_Scene->RemoveCore(m_Core);
    m_Core.m_Physics.m_Actors.Remove(&m_Core);
    Destroy();
}

template<class Interface>
void RigidActorImpl<Interface>::Destroy()
{
    DeleteObject(this);
}

template<class Interface>
void RigidActorImpl<Interface>::setGlobalPose(const PxTransform& pose, bool autowake)
{
    if (!IsValidPose(pose))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::setGlobalPose: pose is not valid.");
        return;
    }
    m_Core.SetGlobalPose(pose);
    // OnPoseSet is empty in the base, so a static actor ignores autowake; the dynamic actor
    // overrides it to wake up.
    if (autowake)
        OnPoseSet();
}

template<class Interface>
void RigidActorImpl<Interface>::setGlobalPosition(const PxVec3& position, bool autowake)
{
    if (!IsFinite(position))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::setGlobalPose: pose is not valid.");
        return;
    }
    m_Core.SetGlobalPosition(position);
    if (autowake)
        OnPoseSet();
}

template<class Interface>
PxShape* RigidActorImpl<Interface>::createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose, PxU32 flags)
{
    return m_Core.CreateShape(geometry, material, localPose, flags);
}

template<class Interface>
void RigidActorImpl<Interface>::detachShape(PxShape& shape, bool wakeOnLostTouch)
{
    ShapeImpl& impl = static_cast<ShapeImpl&>(shape);
    // The shape's back pointer decides ownership, so a shape of another actor, or one already
    // detached, is refused instead of being released from the wrong core.
    if (impl.m_Actor != &m_Core)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidActor::detachShape: the shape is not attached to this actor.");
        return;
    }
    m_Core.ReleaseShape(impl, wakeOnLostTouch);
}

template<class Interface>
void RigidActorImpl<Interface>::setActorFlag(PxActorFlag flag, bool value)
{
    // The flag is widened to PxU32 before it is inverted, so clearing one flag leaves the other
    // bits as they were.
    m_Core.m_ActorFlags = value ? (m_Core.m_ActorFlags | flag) : (m_Core.m_ActorFlags & ~PxU32(flag));
    m_Core.ApplyGravityFlag();
}

// Copies a window of the shape list and returns how many pointers were written. With 5 shapes,
// startIndex 4 and room for 2, one pointer is written; a startIndex at or past the end gives 0.
template<class Interface>
PxU32 RigidActorImpl<Interface>::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 written = 0;
    for (PxU32 i = startIndex; i < m_Core.m_Shapes.Size() && written < bufferSize; ++i)
        buffer[written++] = m_Core.m_Shapes[i];
    return written;
}

// The member templates are defined in this source file, so both instances are created here,
// matching the extern template declarations in the header. An actor over another interface would
// need its own line.
template class RigidActorImpl<PxRigidStatic>;
template class RigidActorImpl<PxRigidDynamic>;

RigidDynamicImpl::RigidDynamicImpl(PhysicsImpl& physics, const PxTransform& pose)
    : RigidActorImpl(physics, true, pose)
{
    m_Core.UpdateMassProperties();
}

// The slab reference is taken before the destructor runs, because m_Core, through which it is
// reached, no longer exists afterwards. The destructor is called by hand since the memory goes
// back to the slab and not to delete.
void RigidDynamicImpl::Destroy()
{
    KitSlab& slab = m_Core.m_Physics.m_DynamicActors;
    this->~RigidDynamicImpl();
    slab.Free(this);
    UncountLiveObject();
}

void RigidDynamicImpl::OnPoseSet()
{
    if (!IsKinematic())
        wakeUp();
}

void RigidDynamicImpl::setCMassLocalPose(const PxTransform& pose)
{
    if (IsValidPose(pose))
        m_Core.SetCMassLocalPose(pose);
}

void RigidDynamicImpl::setMass(PxReal mass)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    // Zero is accepted.
    if (!(mass >= 0.0f) || !std::isfinite(mass))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidDynamic::setMass: mass must be non-negative.");
        return;
    }
    m_Core.m_Mass = mass;
    m_Core.UpdateMassProperties();
}

void RigidDynamicImpl::setMassSpaceInertiaTensor(const PxVec3& m)
{
    if (!IsFinite(m) || m.x < 0.0f || m.y < 0.0f || m.z < 0.0f)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::setMassSpaceInertiaTensor: components must be non-negative and finite.");
        return;
    }
    m_Core.m_Inertia = m;
    m_Core.UpdateMassProperties();
}

void RigidDynamicImpl::setLinearDamping(PxReal damping)
{
    if (SetNonNegative(damping, "PxRigidDynamic::setLinearDamping"))
        m_Core.m_LinearDamping = damping;
}

void RigidDynamicImpl::setAngularDamping(PxReal damping)
{
    if (SetNonNegative(damping, "PxRigidDynamic::setAngularDamping"))
        m_Core.m_AngularDamping = damping;
}

void RigidDynamicImpl::setMaxDepenetrationVelocity(PxReal velocity)
{
    // Unlike the damping setters this one refuses zero, and the negated comparison catches NaN as
    // well.
    if (!(velocity > 0.0f))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::setMaxDepenetrationVelocity: the velocity must be positive.");
        return;
    }
    m_Core.m_MaxDepenetrationVelocity = velocity;
}

void RigidDynamicImpl::setLinearVelocity(const PxVec3& velocity, bool autowake)
{
    if (!IsFinite(velocity))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::setLinearVelocity: the velocity is not valid.");
        return;
    }
    // Takes effect at once, not at the next step as a push does. With autowake false a sleeping
    // body stays asleep, and the step passes over it.
    m_Core.m_Body->setLinearVelocity(ToWorld(velocity));
    if (autowake && !IsKinematic())
        wakeUp();
}

void RigidDynamicImpl::setAngularVelocity(const PxVec3& velocity, bool autowake)
{
    if (!IsFinite(velocity))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::setAngularVelocity: the velocity is not valid.");
        return;
    }
    m_Core.m_Body->setAngularVelocity(ToWorld(velocity));
    if (autowake && !IsKinematic())
        wakeUp();
}

// Adds the push to the sum that matches its mode; RunStep applies the sums and clears them.
// Several calls before one step therefore add up.
void RigidDynamicImpl::addForce(const PxVec3& force, PxForceMode mode, bool autowake)
{
    if (!Pushable(force, "PxRigidBody::addForce"))
        return;
    const btVector3 v = ToWorld(force);
    switch (mode)
    {
        case eIMPULSE: m_Core.m_Impulse += v; break;
        case eVELOCITY_CHANGE: m_Core.m_VelocityChange += v; break;
        // An acceleration is stored as a force by multiplying by the mass, which the solver
        // divides out again: 3 on a body of mass 2 becomes a force of 6. The mass is the one at
        // the time of the call, so a later setMass does not rescale it.
        case eACCELERATION: m_Core.m_Force += v * m_Core.m_Mass; break;
        default: m_Core.m_Force += v; break;
    }
    // RunStep looks at the sums only when this is set. It skips sleeping bodies before that, so a
    // push given with autowake false waits until the body is awake, unless putToSleep drops it.
    m_Core.m_HasPush = true;
    if (autowake)
        wakeUp();
}

void RigidDynamicImpl::addTorque(const PxVec3& torque, PxForceMode mode, bool autowake)
{
    if (!Pushable(torque, "PxRigidBody::addTorque"))
        return;
    const btVector3 v = ToWorld(torque);
    switch (mode)
    {
        case eIMPULSE: m_Core.m_TorqueImpulse += v; break;
        case eVELOCITY_CHANGE: m_Core.m_AngularVelocityChange += v; break;
        // The angular counterpart of multiplying by the mass: the world inertia tensor, recovered
        // by inverting the inverse one, turns an angular acceleration into a torque for the body's
        // current orientation.
        case eACCELERATION: m_Core.m_Torque += m_Core.m_Body->getInvInertiaTensorWorld().inverse() * v; break;
        default: m_Core.m_Torque += v; break;
    }
    m_Core.m_HasPush = true;
    if (autowake)
        wakeUp();
}

void RigidDynamicImpl::setRigidBodyFlag(PxRigidBodyFlag flag, bool value)
{
    // Checked before any flag is written, so a refusal leaves the flags and the Bullet body in
    // agreement. Height fields count like triangle meshes here.
    if (flag == eKINEMATIC && !value)
        for (const ShapeImpl* shape : m_Core.m_Shapes)
            if (shape->getGeometryType() == PxGeometryType::eTRIANGLEMESH || shape->getGeometryType() == PxGeometryType::eHEIGHTFIELD)
            {
                KIT_REPORT(eINVALID_PARAMETER, "PxRigidBody::setRigidBodyFlag: a body with triangle mesh shapes must stay kinematic.");
                return;
            }
    const PxU32 flags = value ? (m_Core.m_Flags | flag) : (m_Core.m_Flags & ~PxU32(flag));
    // Setting a flag to the value it already has must do nothing; otherwise a repeated eKINEMATIC
    // would zero the velocities and refile the body.
    if (flags == m_Core.m_Flags)
        return;
    m_Core.m_Flags = flags;
    // Continuous detection does not depend on the kinematic state, so this path neither refiles
    // nor wakes the body.
    if (flag == eENABLE_BODY_CCD)
    {
        m_Core.ApplyContinuousDetection();
        return;
    }
    btRigidBody& body = *m_Core.m_Body;
    if (IsKinematic())
    {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        // Bullet does not deactivate a body in this state, so a kinematic actor does not report
        // itself as sleeping.
        body.forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // The forced call is needed because Bullet's setActivationState ignores a change away from
        // DISABLE_DEACTIVATION.
        body.forceActivationState(ACTIVE_TAG);
        // A target left over from the kinematic time would still be returned by
        // getKinematicTarget.
        m_Core.m_HasTarget = false;
    }
    // Mass properties follow the new flags and are brought up to date before the body is filed
    // again, since Bullet sorts a body by its state when it is added.
    m_Core.UpdateMassProperties();
    if (m_Core.m_Scene != nullptr)
        m_Core.m_Scene->Refile(m_Core);
    if (!IsKinematic())
        wakeUp();
}

void RigidDynamicImpl::wakeUp()
{
    if (IsKinematic())
        return;
    m_Core.m_Body->forceActivationState(ACTIVE_TAG);
    m_Core.m_Body->setDeactivationTime(0.0f);
    // Outside a scene there is no configured value, so 0.4 stands in; addActor replaces it with
    // the scene's own when an awake, non-kinematic body is added.
    m_Core.m_WakeCounter = m_Core.m_Scene != nullptr ? m_Core.m_Scene->m_Desc.wakeCounterResetValue : 0.4f;
}

void RigidDynamicImpl::putToSleep()
{
    if (IsKinematic())
        return;
    m_Core.m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Core.m_Body->setAngularVelocity(btVector3(0, 0, 0));
    // Pending pushes are dropped too, or they would act as soon as the body woke.
    m_Core.ClearPushes();
    m_Core.m_WakeCounter = 0.0f;
    m_Core.m_Body->forceActivationState(ISLAND_SLEEPING);
}

// A positive time wakes a sleeping body. Zero does not put an awake one to sleep at once: RunStep
// does that after the next step that leaves its energy below the threshold.
void RigidDynamicImpl::setWakeCounter(PxReal seconds)
{
    m_Core.m_WakeCounter = seconds;
    if (seconds > 0.0f && isSleeping())
    {
        m_Core.m_Body->forceActivationState(ACTIVE_TAG);
        m_Core.m_WakeCounter = seconds;
    }
}

void RigidDynamicImpl::setSleepThreshold(PxReal threshold)
{
    if (SetNonNegative(threshold, "PxRigidDynamic::setSleepThreshold"))
        m_Core.m_SleepThreshold = threshold;
}

void RigidDynamicImpl::setMaxAngularVelocity(PxReal velocity)
{
    if (SetNonNegative(velocity, "PxRigidDynamic::setMaxAngularVelocity"))
        m_Core.m_MaxAngularVelocity = velocity;
}

void RigidDynamicImpl::setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations)
{
    // Both counts are checked before either is stored, so one bad value leaves the pair unchanged.
    if (positionIterations < 1 || positionIterations > 255 || velocityIterations < 1 || velocityIterations > 255)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxRigidDynamic::setSolverIterationCounts: counts must be within 1 and 255.");
        return;
    }
    m_Core.m_PositionIterations = positionIterations;
    m_Core.m_VelocityIterations = velocityIterations;
}

void RigidDynamicImpl::getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const
{
    positionIterations = m_Core.m_PositionIterations;
    velocityIterations = m_Core.m_VelocityIterations;
}

void RigidDynamicImpl::setKinematicTarget(const PxTransform& destination)
{
    if (!IsKinematic() || m_Core.m_Scene == nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxRigidDynamic::setKinematicTarget: the body must be kinematic and in a scene.");
        return;
    }
    if (!IsValidPose(destination))
        return;
    // Only recorded here; the next step moves the body and clears m_HasTarget. A second call
    // before that step replaces the first target.
    m_Core.m_Target = destination;
    m_Core.m_HasTarget = true;
}

bool RigidDynamicImpl::getKinematicTarget(PxTransform& target) const
{
    // False once a step has used the target, and the caller's variable is then left untouched.
    if (!m_Core.m_HasTarget)
        return false;
    target = m_Core.m_Target;
    return true;
}

bool RigidDynamicImpl::SetNonNegative(PxReal value, const char* operation)
{
    // NaN fails the comparison and infinity fails isfinite, so both reach the report.
    if (value >= 0.0f && std::isfinite(value))
        return true;
    KIT_REPORT(eINVALID_PARAMETER, "%s: the value must be non-negative and finite.", operation);
    return false;
}

bool RigidDynamicImpl::Pushable(const PxVec3& v, const char* operation)
{
    if (!IsFinite(v))
    {
        KIT_REPORT(eINVALID_PARAMETER, "%s: the vector is not valid.", operation);
        return false;
    }
    // Pushes are applied by a scene's step to non-kinematic bodies, so without either condition
    // the sum would just linger in the core.
    if (IsKinematic() || m_Core.m_Scene == nullptr)
    {
        KIT_REPORT(eINVALID_OPERATION, "%s: the body must be dynamic and in a scene.", operation);
        return false;
    }
    return true;
}

ActorCore& CoreOf(PxActor& actor)
{
    // The two actor classes derive from different template instances and share no base that holds
    // m_Core, so the concrete type picks the cast. The casts are unchecked and rely on
    // getConcreteType being right.
    if (actor.getConcreteType() == PxConcreteType::eRIGID_DYNAMIC)
        return static_cast<RigidDynamicImpl&>(actor).m_Core;
    return static_cast<RigidStaticImpl&>(actor).m_Core;
}
}
}
