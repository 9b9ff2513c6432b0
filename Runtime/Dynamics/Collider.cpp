#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsKitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

RTTI Collider::s_TypeRecord;

Collider::Collider(MemLabelId label, ObjectCreationMode mode)
    : Zelko::Component(label, mode),
      m_IsTrigger(false),
      m_Enabled(true),
      m_IgnoredColliders(kMemPhysics),
      m_Shape(nullptr),
      m_StaticActor(nullptr),
      m_CountedEnabled(false)
{
}

void Collider::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    if (HasShape())
        CreateShape();
    else
        ReleaseShape();
}

void Collider::OnDeactivate(int operation)
{
    (void)operation;
    ReleaseShape();
}

Rigidbody* Collider::GetAttachedBody() const
{
    return m_GameObject != nullptr ? m_GameObject->QueryComponent<Rigidbody>() : nullptr;
}

physkit::PxShape* Collider::CreateKitShape(physkit::PxRigidActor&, const physkit::PxTransform&)
{
    return nullptr;
}

void Collider::CreateShape()
{
    ReleaseShape();
    physkit::PxPhysics* physics = GetKitPhysics();
    physkit::PxScene* scene = GetKitScene();
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (physics == nullptr || scene == nullptr || transform == nullptr || !HasShape() || !HasKitGeometry())
        return;
    Rigidbody* body = GetAttachedBody();
    physkit::PxRigidActor* actor = body != nullptr ? body->GetActor() : nullptr;
    if (actor == nullptr && body != nullptr)
        return; // the body makes its actor later and attaches the shape then
    if (actor == nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        m_StaticActor = physics->createRigidStatic(ToKit(position, Normalize(rotation)));
        if (m_StaticActor == nullptr)
            return;
        m_StaticActor->userData = this;
        actor = m_StaticActor;
    }
    m_Shape = CreateKitShape(*actor, physkit::PxTransform());
    if (m_Shape == nullptr)
    {
        if (m_StaticActor != nullptr)
            m_StaticActor->release();
        m_StaticActor = nullptr;
        return;
    }
    m_Shape->userData = this;
    if (m_StaticActor != nullptr)
        scene->addActor(*m_StaticActor);
    if (!m_CountedEnabled)
        if (PhysicsManager* manager = GetPhysicsManager())
        {
            manager->OnColliderEnabledChanged(*this, true);
            m_CountedEnabled = true;
        }
}

void Collider::ReleaseShape()
{
    if (m_StaticActor != nullptr)
        m_StaticActor->release();
    else if (m_Shape != nullptr)
        m_Shape->release();
    m_StaticActor = nullptr;
    m_Shape = nullptr;
    if (m_CountedEnabled)
    {
        m_CountedEnabled = false;
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->OnColliderEnabledChanged(*this, false);
    }
}

void Collider::OnBodyActorReleased()
{
    if (m_StaticActor != nullptr)
        return;
    m_Shape = nullptr;
    if (m_CountedEnabled)
    {
        m_CountedEnabled = false;
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->OnColliderEnabledChanged(*this, false);
    }
    if (m_GameObject != nullptr && !m_GameObject->IsDestroying())
        CreateShape();
}

void Collider::OnTransformChanged(bool)
{
    // A shape on a body moves with the body's actor.
    if (m_StaticActor == nullptr)
        return;
    Transform* transform = m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    m_StaticActor->setGlobalPose(ToKit(position, Normalize(rotation)));
}

void Collider::OnScaleChanged()
{
    if (m_Shape != nullptr)
        CreateShape();
}

void Collider::CleanupBeforeDestroy()
{
    ReleaseShape();
    // The others must not keep a pointer to this collider once it is gone.
    dynamic_array<Collider*> ignored(m_IgnoredColliders);
    for (Collider* other : ignored)
        other->SetIgnoreCollision(*this, false);
    m_IgnoredColliders.clear();
    Super::CleanupBeforeDestroy();
}

void Collider::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    if (HasShape())
        CreateShape();
    else
        ReleaseShape();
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
