#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/PhysicsKitConversions.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Transform/Transform.h"

RTTI SphereCollider::s_TypeRecord;

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f)
{
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f::zero;
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (GetShape() != nullptr)
        CreateShape();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (GetShape() != nullptr)
        CreateShape();
}

physkit::PxShape* SphereCollider::CreateKitShape(physkit::PxRigidActor& actor, const physkit::PxTransform& localPose)
{
    physkit::PxMaterial* material = GetDefaultKitMaterial();
    if (material == nullptr)
        return nullptr;
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    const Vector3f scale = transform != nullptr ? transform->GetApproximateWorldScale() : Vector3f::one;
    physkit::PxTransform pose = localPose;
    pose.p = ToKit(Vector3f(m_Center.x * scale.x, m_Center.y * scale.y, m_Center.z * scale.z));
    return actor.createShape(physkit::PxSphereGeometry(GetWorldRadius()), *material, pose);
}

float SphereCollider::GetWorldRadius() const
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    const Vector3f scale = transform != nullptr ? Abs(transform->GetApproximateWorldScale()) : Vector3f::one;
    const float radius = Abs(m_Radius * FloatMax(FloatMax(scale.x, scale.y), scale.z));
    return FloatMax(radius, 1e-5f);
}

Vector3f SphereCollider::GetWorldCenter() const
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

AABB SphereCollider::GetWorldBounds()
{
    if (!HasShape())
        return GetTransformPointBounds();
    const float radius = GetWorldRadius();
    return AABB(GetWorldCenter(), Vector3f(radius, radius, radius));
}

void SphereCollider::RegisterClass()
{
    RegisterObjectClassOf<SphereCollider>("SphereCollider", "", "Physics", 135, kClassFlagSealed);
}
