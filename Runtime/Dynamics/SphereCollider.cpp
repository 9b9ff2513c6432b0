#include "Runtime/Dynamics/SphereCollider.h"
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
