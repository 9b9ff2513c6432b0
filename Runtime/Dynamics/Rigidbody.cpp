#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsKitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

RTTI Rigidbody::s_TypeRecord;

namespace
{
constexpr float kMinMass = 1e-7f;
constexpr float kMaxMass = 1e9f;
// Deactivation code of a component that is about to be destroyed.
constexpr int kWillDestroyComponentDeactivate = 2;

bool IsZero(const Vector3f& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The constraint bits of an axis triple are consecutive: X, then Y, then Z.
Vector3f ZeroFrozenAxes(Vector3f v, int32_t constraints, int32_t xBit)
{
    for (int axis = 0; axis < 3; ++axis)
        if (constraints & (xBit << axis))
            v[axis] = 0.0f;
    return v;
}
}

bool IsUnitQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(Magnitude(q) - 1.0f) < 0.01f;
}

Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode)
    : Zelko::Component(label, mode),
      m_Actor(nullptr),
      m_DepthNode(this),
      m_Interpolate(kNoInterpolation),
      m_MaxAngularVelocity(7.0f),
      m_Mass(1.0f),
      m_InScene(false),
      m_IsKinematic(false),
      m_Constraints(0),
      m_KinematicFollowsTransform(false)
{
    m_InterpolationInfo.body = this;
}

Rigidbody::~Rigidbody()
{
    ReleaseActor();
}

void Rigidbody::CleanupBeforeDestroy()
{
    ReleaseActor();
    Super::CleanupBeforeDestroy();
}

void Rigidbody::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    const bool active = IsActive();
    Create(active);
    if (active)
        TeleportToTransform();
    if (!m_IsKinematic)
        m_KinematicFollowsTransform = false;
}

void Rigidbody::OnDeactivate(int operation)
{
    // Out of the scene, the actor keeps its velocities and settings for the next activation.
    if (operation != kWillDestroyComponentDeactivate)
        Create(false);
}

void Rigidbody::Reset()
{
    Super::Reset();
    SetMass(1.0f);
    SetConstraints(0);
    SetIsKinematic(false);
}

// ---- Actor ----

void Rigidbody::Create(bool inScene)
{
    physkit::PxPhysics* physics = GetKitPhysics();
    PhysicsManager* manager = GetPhysicsManager();
    if (m_Actor == nullptr && physics != nullptr)
    {
        Vector3f position = Vector3f::zero;
        Quaternionf rotation;
        if (Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr)
            transform->GetPositionAndRotation(position, rotation);
        if (!IsUnitQuaternion(rotation))
            rotation = Quaternionf();
        m_Actor = physics->createRigidDynamic(ToKit(position, rotation));
        if (m_Actor != nullptr)
        {
            m_Actor->userData = this;
            m_Actor->setMass(m_Mass);
            m_Actor->setMaxAngularVelocity(m_MaxAngularVelocity);
            if (manager != nullptr)
            {
                m_Actor->setSleepThreshold(manager->GetSleepThreshold());
                m_Actor->setSolverIterationCounts(manager->GetDefaultSolverIterations(), manager->GetDefaultSolverVelocityIterations());
            }
            if (m_IsKinematic)
                m_Actor->setRigidBodyFlag(physkit::eKINEMATIC, true);
            AttachColliderShapes();
        }
    }
    physkit::PxScene* scene = GetKitScene();
    const bool wasInScene = m_InScene;
    m_InScene = inScene && m_Actor != nullptr && scene != nullptr;
    if (m_Actor == nullptr || wasInScene == m_InScene)
        return;
    if (m_InScene)
    {
        scene->addActor(*m_Actor);
        RelinkInManager();
        if (manager != nullptr)
            manager->SetBodyTransformInterest(*this, true);
    }
    else
    {
        if (m_Actor->getScene() != nullptr)
            m_Actor->getScene()->removeActor(*m_Actor);
        m_DepthNode.RemoveFromList();
        if (manager != nullptr)
            manager->SetBodyTransformInterest(*this, false);
    }
    UpdateInterpolationLink();
}

void Rigidbody::AttachColliderShapes()
{
    if (m_GameObject == nullptr)
        return;
    for (const ComponentPair& pair : m_GameObject->GetComponentContainer())
        if (Collider* collider = dynamic_pptr_cast<Collider>(pair.GetComponentPtr()))
            collider->CreateShape();
}

void Rigidbody::ReleaseActor()
{
    if (m_Actor != nullptr)
    {
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->SetBodyTransformInterest(*this, false);
        m_Actor->release();
        m_Actor = nullptr;
        // The shapes went with the actor: the colliders stand alone from now on.
        if (m_GameObject != nullptr)
            for (const ComponentPair& pair : m_GameObject->GetComponentContainer())
                if (Collider* collider = dynamic_pptr_cast<Collider>(pair.GetComponentPtr()))
                    collider->OnBodyActorReleased();
    }
    m_DepthNode.RemoveFromList();
    m_InterpolationInfo.node.RemoveFromList();
    m_InScene = false;
}

void Rigidbody::RelinkInManager()
{
    PhysicsManager* manager = GetPhysicsManager();
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (manager == nullptr || transform == nullptr || !IsInScene())
        return;
    manager->SetBodyDepth(int(transform->GetDepth()), m_DepthNode);
}

void Rigidbody::UpdateInterpolationLink()
{
    PhysicsManager* manager = GetPhysicsManager();
    const bool wanted = IsInScene() && (m_Interpolate == kInterpolate || m_Interpolate == kExtrapolate);
    if (!wanted || manager == nullptr)
    {
        m_InterpolationInfo.node.RemoveFromList();
        return;
    }
    if (!m_InterpolationInfo.node.IsInList())
    {
        const physkit::PxTransform pose = m_Actor->getGlobalPose();
        m_InterpolationInfo.position = FromKit(pose.p);
        m_InterpolationInfo.rotation = FromKit(pose.q);
        m_InterpolationInfo.disabled = 0;
        manager->GetInterpolationList().PushBack(m_InterpolationInfo.node);
    }
}

void Rigidbody::SetInterpolation(int32_t mode)
{
    m_Interpolate = mode;
    UpdateInterpolationLink();
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor == nullptr || m_Actor->isSleeping();
}

void Rigidbody::WakeUp()
{
    if (IsInScene() && !m_IsKinematic)
        m_Actor->wakeUp();
}

// ---- Settings ----

void Rigidbody::SetMass(float mass)
{
    m_Mass = mass < kMinMass ? kMinMass : FloatMin(mass, kMaxMass);
    if (m_Actor != nullptr)
        m_Actor->setMass(m_Mass);
}

float Rigidbody::GetMass() const
{
    return m_Mass;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    if (m_IsKinematic == kinematic)
        return;
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    m_Actor->setRigidBodyFlag(physkit::eKINEMATIC, kinematic);
    m_KinematicFollowsTransform = kinematic;
    WakeUp();
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // Releasing an axis lets the body move again.
    if ((m_Constraints & ~constraints) != 0)
        WakeUp();
    m_Constraints = constraints;
}

void Rigidbody::SetMaxAngularVelocity(float value)
{
    m_MaxAngularVelocity = value;
    if (m_Actor != nullptr)
        m_Actor->setMaxAngularVelocity(value);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getMaxAngularVelocity() : m_MaxAngularVelocity;
}

// ---- Forces ----

KitForceMode Rigidbody::GetKitForceMode(int32_t mode)
{
    static const KitForceMode kModes[] = {kKitImpulse, kKitVelocityChange, kKitForce, kKitForce, kKitAcceleration};
    return mode >= 1 && mode <= 5 ? kModes[mode - 1] : kKitForce;
}

Vector3f Rigidbody::ConvertForceMode(const Vector3f& vector, int32_t mode, float mass, KitForceMode& kitMode)
{
    kitMode = GetKitForceMode(mode);
    if (kitMode == kKitVelocityChange)
    {
        kitMode = kKitImpulse;
        return vector * mass;
    }
    if (kitMode == kKitAcceleration)
    {
        kitMode = kKitForce;
        return vector * mass;
    }
    return vector;
}

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    if (!IsInScene() || IsZero(force) || m_IsKinematic)
        return;
    KitForceMode kitMode;
    const Vector3f converted = ConvertForceMode(force, mode, m_Mass, kitMode);
    m_Actor->addForce(ToKit(converted), physkit::PxForceMode(kitMode));
}

void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode)
{
    if (!IsInScene() || IsZero(torque) || m_IsKinematic)
        return;
    m_Actor->addTorque(ToKit(torque), physkit::PxForceMode(GetKitForceMode(mode)));
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode)
{
    if (!IsInScene() || IsZero(force) || m_IsKinematic)
        return;
    KitForceMode kitMode;
    const Vector3f converted = ConvertForceMode(force, mode, m_Mass, kitMode);
    // A force off the centre of mass also turns the body.
    const Vector3f torque = Cross(position - GetWorldCenterOfMass(), converted);
    m_Actor->addForce(ToKit(converted), physkit::PxForceMode(kitMode));
    if (!IsZero(torque))
        m_Actor->addTorque(ToKit(torque), physkit::PxForceMode(kitMode));
}

Vector3f Rigidbody::ClosestPointOnBody(const Vector3f& point, float& sqrDistance)
{
    bool anyShape = false;
    Vector3f closest = Vector3f::zero;
    sqrDistance = INFINITY;
    if (m_GameObject != nullptr)
        for (const ComponentPair& pair : m_GameObject->GetComponentContainer())
        {
            Collider* collider = dynamic_pptr_cast<Collider>(pair.GetComponentPtr());
            if (collider == nullptr || !collider->HasShape())
                continue;
            anyShape = true;
            const AABB bounds = collider->GetWorldBounds();
            const Vector3f candidate = Min(Max(point, bounds.GetMin()), bounds.GetMax());
            const float distance = SqrMagnitude(candidate - point);
            if (distance < sqrDistance)
            {
                sqrDistance = distance;
                closest = candidate;
            }
        }
    if (!anyShape)
    {
        closest = GetWorldCenterOfMass();
        sqrDistance = SqrMagnitude(closest - point);
    }
    return closest;
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int32_t mode)
{
    if (!IsInScene())
        return;
    const Vector3f lifted(position.x, position.y - upwardsModifier, position.z);
    float sqrDistance;
    Vector3f closest = ClosestPointOnBody(position, sqrDistance);
    if (upwardsModifier != 0.0f)
    {
        float unused;
        closest = ClosestPointOnBody(lifted, unused);
    }
    float falloff = 1.0f;
    if (radius > 1e-5f)
    {
        const float t = std::sqrt(sqrDistance) / radius;
        falloff = t < 0.0f ? 1.0f : 1.0f - FloatMin(t, 1.0f);
    }
    Vector3f direction(0.0f, 1.0f, 0.0f);
    Vector3f toClosest = closest - lifted;
    Vector3f toCenter = GetWorldCenterOfMass() - lifted;
    if (Magnitude(toClosest) > 1e-5f)
        direction = Normalize(toClosest);
    else if (Magnitude(toCenter) > 1e-5f)
        direction = Normalize(toCenter);
    // Beyond the radius the fall-off is 0, and a zero force is ignored.
    AddForceAtPosition(direction * (falloff * force), closest, mode);
}

// ---- Motion ----

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getLinearVelocity()) : Vector3f::zero;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setLinearVelocity(ToKit(ZeroFrozenAxes(velocity, m_Constraints, kFreezePositionX)), false);
    WakeUp();
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getAngularVelocity()) : Vector3f::zero;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setAngularVelocity(ToKit(ZeroFrozenAxes(velocity, m_Constraints, kFreezeRotationX)), false);
    WakeUp();
}

// Kinematic targets exist only in the scene; the body reaches the target during the next step.
// The part of the pose not given keeps the current target, or the pose without one.
void Rigidbody::SetKinematicTarget(const Vector3f* position, const Quaternionf* rotation)
{
    if (!IsInScene())
        return;
    physkit::PxTransform target;
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    if (position != nullptr)
        target.p = ToKit(*position);
    if (rotation != nullptr)
        target.q = ToKit(Normalize(*rotation));
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        SetKinematicTarget(&position, nullptr);
        m_KinematicFollowsTransform = false;
        return;
    }
    physkit::PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToKit(position);
    m_Actor->setGlobalPose(pose, false);
    WakeUp();
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        SetKinematicTarget(nullptr, &rotation);
        m_KinematicFollowsTransform = false;
        return;
    }
    physkit::PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToKit(Normalize(rotation));
    m_Actor->setGlobalPose(pose, false);
    WakeUp();
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    if (m_Actor == nullptr)
        return Vector3f::zero;
    const physkit::PxTransform pose = m_Actor->getGlobalPose();
    const Vector3f local = FromKit(m_Actor->getCMassLocalPose().p);
    const Quaternionf q = FromKit(pose.q);
    const Quaternionf rotated = q * Quaternionf(local.x, local.y, local.z, 0.0f) * Conjugate(q);
    return FromKit(pose.p) + Vector3f(rotated.x, rotated.y, rotated.z);
}

void Rigidbody::SetPosition(const Vector3f& position, bool teleport)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic && !teleport)
    {
        SetKinematicTarget(&position, nullptr);
        return;
    }
    physkit::PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToKit(position);
    m_Actor->setGlobalPose(pose, false);
    m_InterpolationInfo.disabled = 1;
    WakeUp();
}

void Rigidbody::SetRotation(const Quaternionf& rotation, bool teleport)
{
    if (m_Actor == nullptr || !IsUnitQuaternion(rotation))
        return;
    if (m_IsKinematic && !teleport)
    {
        SetKinematicTarget(nullptr, &rotation);
        return;
    }
    physkit::PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToKit(Normalize(rotation));
    m_Actor->setGlobalPose(pose, false);
    m_InterpolationInfo.disabled = 1;
    WakeUp();
}

void Rigidbody::SyncFromTransform(bool teleport)
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (m_Actor == nullptr || transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    if (!IsUnitQuaternion(rotation))
        return;
    if (m_IsKinematic && !teleport)
    {
        SetKinematicTarget(&position, &rotation);
        return;
    }
    m_Actor->setGlobalPose(ToKit(position, Normalize(rotation)), false);
    m_InterpolationInfo.disabled = 1;
    WakeUp();
}

void Rigidbody::TeleportToTransform()
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (m_Actor == nullptr || transform == nullptr)
        return;
    SyncFromTransform(true);
    if (m_IsKinematic)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        SetKinematicTarget(&position, &rotation);
        m_KinematicFollowsTransform = true;
    }
    WakeUp();
}

void Rigidbody::RegisterClass()
{
    RegisterObjectClassOf<Rigidbody>("Rigidbody", "", "Physics", 54, kClassFlagSealed);
}
