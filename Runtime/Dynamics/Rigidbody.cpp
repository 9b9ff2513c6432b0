#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Collider.h"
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
      m_Mass(1.0f),
      m_InScene(false),
      m_IsKinematic(false),
      m_Constraints(0),
      m_KinematicFollowsTransform(false)
{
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
    if (m_Actor == nullptr)
    {
        m_Actor = ZELKO_NEW(BodyRecord, kMemPhysics)();
        m_Actor->mass = m_Mass;
        m_Actor->kinematic = m_IsKinematic;
    }
    m_InScene = inScene;
}

void Rigidbody::ReleaseActor()
{
    if (m_Actor != nullptr)
        ZELKO_DELETE(m_Actor, kMemPhysics);
    m_InScene = false;
}

void Rigidbody::WakeUp()
{
    if (IsInScene() && !m_Actor->kinematic)
        m_Actor->awake = true;
}

// ---- Settings ----

void Rigidbody::SetMass(float mass)
{
    m_Mass = mass < kMinMass ? kMinMass : FloatMin(mass, kMaxMass);
    if (m_Actor != nullptr)
        m_Actor->mass = m_Mass;
}

float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->mass : m_Mass;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr || m_Actor->kinematic == kinematic)
        return;
    m_Actor->kinematic = kinematic;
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
    if (m_Actor != nullptr)
        m_Actor->maxAngularVelocity = value;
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
    if (!IsInScene() || IsZero(force) || m_Actor->kinematic)
        return;
    KitForceMode kitMode;
    const Vector3f converted = ConvertForceMode(force, mode, m_Mass, kitMode);
    m_Actor->pushes.push_back(BodyPush{kBodyPushForce, kitMode, converted, Vector3f::zero});
    m_Actor->awake = true;
}

void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode)
{
    if (!IsInScene() || IsZero(torque) || m_Actor->kinematic)
        return;
    m_Actor->pushes.push_back(BodyPush{kBodyPushTorque, GetKitForceMode(mode), torque, Vector3f::zero});
    m_Actor->awake = true;
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode)
{
    if (!IsInScene() || IsZero(force) || m_Actor->kinematic)
        return;
    KitForceMode kitMode;
    const Vector3f converted = ConvertForceMode(force, mode, m_Mass, kitMode);
    m_Actor->pushes.push_back(BodyPush{kBodyPushForceAtPosition, kitMode, converted, position});
    m_Actor->awake = true;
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
    return m_Actor != nullptr ? m_Actor->linearVelocity : Vector3f::zero;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->linearVelocity = ZeroFrozenAxes(velocity, m_Constraints, kFreezePositionX);
    WakeUp();
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->angularVelocity : Vector3f::zero;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->angularVelocity = ZeroFrozenAxes(velocity, m_Constraints, kFreezeRotationX);
    WakeUp();
}

// Kinematic targets exist only in the scene; the body reaches the target during the next step.
// The part of the pose not given keeps the current target, or the pose without one.
void Rigidbody::SetKinematicTarget(const Vector3f* position, const Quaternionf* rotation)
{
    if (!IsInScene())
        return;
    if (!m_Actor->hasKinematicTarget)
    {
        m_Actor->targetPosition = m_Actor->position;
        m_Actor->targetRotation = m_Actor->rotation;
    }
    if (position != nullptr)
        m_Actor->targetPosition = *position;
    if (rotation != nullptr)
        m_Actor->targetRotation = *rotation;
    m_Actor->hasKinematicTarget = true;
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (m_Actor->kinematic)
    {
        SetKinematicTarget(&position, nullptr);
        m_KinematicFollowsTransform = false;
        return;
    }
    m_Actor->position = position;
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
    if (m_Actor->kinematic)
    {
        SetKinematicTarget(nullptr, &rotation);
        m_KinematicFollowsTransform = false;
        return;
    }
    m_Actor->rotation = rotation;
    WakeUp();
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor != nullptr ? m_Actor->position : Vector3f::zero;
}

void Rigidbody::TeleportToTransform()
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (m_Actor == nullptr || transform == nullptr)
        return;
    transform->GetPositionAndRotation(m_Actor->position, m_Actor->rotation);
    if (m_Actor->kinematic)
    {
        SetKinematicTarget(&m_Actor->position, &m_Actor->rotation);
        m_KinematicFollowsTransform = true;
    }
    m_Actor->awake = true;
}

void Rigidbody::RegisterClass()
{
    RegisterObjectClassOf<Rigidbody>("Rigidbody", "", "Physics", 54, kClassFlagSealed);
}
