#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

RTTI Collider::s_TypeRecord;

Collider::Collider(MemLabelId label, ObjectCreationMode mode)
    : Zelko::Component(label, mode), m_IsTrigger(false), m_Enabled(true), m_IgnoredColliders(kMemPhysics)
{
}

void Collider::CleanupBeforeDestroy()
{
    // The others must not keep a pointer to this collider once it is gone.
    dynamic_array<Collider*> ignored(m_IgnoredColliders);
    for (Collider* other : ignored)
        other->SetIgnoreCollision(*this, false);
    m_IgnoredColliders.clear();
    Super::CleanupBeforeDestroy();
}

void Collider::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
}

AABB Collider::GetTransformPointBounds() const
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    return AABB(transform != nullptr ? transform->GetPosition() : Vector3f::zero, Vector3f::zero);
}

AABB Collider::GetWorldBounds()
{
    return GetTransformPointBounds();
}

void Collider::SetIgnoreCollision(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    Collider** end = m_IgnoredColliders.end();
    Collider** found = std::lower_bound(m_IgnoredColliders.begin(), end, &other);
    const bool present = found != end && *found == &other;
    if (ignore && !present)
        m_IgnoredColliders.insert(found, &other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(found);
}

bool Collider::IsIgnoringCollision(const Collider& other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(&other));
}

void Collider::RegisterClass()
{
    RegisterObjectClassOf<Collider>("Collider", "", "Physics", 56, kClassFlagAbstract);
}
