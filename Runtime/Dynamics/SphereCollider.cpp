/*
 * Keeps a kit sphere in step with a radius and a centre held in local space. The setters store
 * their value first and then run the matching change hook, which reads the member back, so a value
 * set while there is no shape still takes effect when one is made. A new radius or scale rewrites
 * the geometry of the existing shape, while Create releases the old shape and builds another; both
 * take their size from GetWorldRadius.
 */
#include "Runtime/Dynamics/SphereCollider.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsKitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

RTTI SphereCollider::s_TypeRecord;

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f)
{
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f::zero;
}

void SphereCollider::ResetFromContext()
{
    // Without renderer bounds the collider takes its defaults.
    SetRadius(0.5f);
    SetCenter(Vector3f::zero);
}

void SphereCollider::OnAfterLoad(AwakeFromLoadMode mode)
{
    // Loading writes the members directly, so a shape that already exists still has its old size
    // and place until the setters push the loaded values into it.
    if (GetShape() != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::OnAfterLoad(mode);
}

void SphereCollider::Create(Rigidbody* ignoredBody)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->CompletePendingPhysicsWork();
    if (GetShape() != nullptr)
        Cleanup();
    CreateWithGeometry(physkit::PxSphereGeometry(GetWorldRadius()), ignoredBody);
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    OnScaleChanged();
}

void SphereCollider::OnScaleChanged()
{
    physkit::PxShape* shape = GetShape();
    if (shape == nullptr)
        return;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->CompletePendingPhysicsWork();
    physkit::PxSphereGeometry sphere;
    shape->getSphereGeometry(sphere);
    sphere.radius = GetWorldRadius();
    shape->setGeometry(sphere);
    // The body's mass properties depend on the size of its shapes, so they are refreshed after the
    // geometry has changed.
    UpdateBodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    OnTransformChanged(true);
}

void SphereCollider::GetShapeWorldPose(Transform& transform, Vector3f& position, Quaternionf& rotation)
{
    GetCenteredShapeWorldPose(transform, m_Center, position, rotation);
}

float SphereCollider::GetWorldRadius() const
{
    Transform* transform = GetTransformOrNull();
    const Vector3f scale = transform != nullptr ? Abs(transform->GetApproximateWorldScale()) : Vector3f::one;
    // A radius of 0.5 under the scale (2, -3, 1) gives 0.5 * 3 = 1.5. The outer Abs covers a
    // negative stored radius, and the lower bound keeps a zero scale from producing a sphere of
    // radius 0.
    const float radius = Abs(m_Radius * FloatMax(FloatMax(scale.x, scale.y), scale.z));
    return FloatMax(radius, 1e-5f);
}

Vector3f SphereCollider::GetWorldCenter() const
{
    return WorldPointOf(m_Center);
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center", kMetaCompactStyle);
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(SphereCollider)

void SphereCollider::RegisterClass()
{
    RegisterObjectClassOf<SphereCollider>("SphereCollider", "", "Physics", 135, kClassFlagSealed);
}
