/*
 * Builds a kit capsule from a radius, a height, an axis and a centre, and updates the shape when
 * one of them or the world scale changes. Radius and height pass through ComputeScaledSize into
 * the geometry, where the axis picks the scale components that count; centre and axis pass through
 * GetShapeWorldPose into the pose. OnAfterLoad repeats the setters on the loaded fields if a shape
 * exists, otherwise Create reads them later.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"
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

#include <cmath>

RTTI CapsuleCollider::s_TypeRecord;

CapsuleCollider::CapsuleCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0.0f, 0.0f, 0.0f)
{
}

void CapsuleCollider::OnAfterLoad(AwakeFromLoadMode mode)
{
    CompletePendingPhysicsWorkIfAny();
    if (GetShape() != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        SetDirection(m_Direction);
    }
    Super::OnAfterLoad(mode);
}

void CapsuleCollider::Reset()
{
    CompletePendingPhysicsWorkIfAny();
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f::zero;
}

void CapsuleCollider::ResetFromContext()
{
    // Without renderer bounds the collider takes its defaults.
    CompletePendingPhysicsWorkIfAny();
    // Goes through the setters, unlike Reset, so an existing shape follows at once.
    SetRadius(0.5f);
    SetHeight(1.0f);
    SetCenter(Vector3f::zero);
    SetDirection(1);
}

void CapsuleCollider::ComputeScaledSize(const Vector3f& multiplier, float& radius, float& cylinderLength) const
{
    Transform* transform = GetTransformOrNull();
    Vector3f scale = transform != nullptr ? transform->GetApproximateWorldScale() : Vector3f::one;
    for (int axis = 0; axis < 3; ++axis)
        scale[axis] *= multiplier[axis];
    // A stored direction outside the three axes would index past the scale: it counts as X.
    const int d = m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 0;
    const float height = FloatMax(std::fabs(m_Height * scale[d]), 1e-5f);
    const float r = m_Radius * FloatMax(std::fabs(scale[(d + 1) % 3]), std::fabs(scale[(d + 2) % 3]));
    cylinderLength = height - 2.0f * r;
    // The radius wins over the height: height 1 with radius 0.5 leaves no cylinder, so the shape
    // is almost a sphere, and a smaller height does not shrink it further.
    if (cylinderLength < 1e-5f)
        cylinderLength = 1e-5f;
    radius = FloatMax(r, 1e-5f);
}

// Both results are quarter turns: -90 degrees about Z takes X to -Y, and 90 degrees about Y takes
// X to -Z. The sign does not matter, as a capsule is the same from both ends. Other directions
// give no turn, in line with ComputeScaledSize.
Quaternionf CapsuleCollider::GetAxisRotation() const
{
    if (m_Direction == 1)
        return Quaternionf(0.0f, 0.0f, -0.70710677f, 0.70710677f);
    if (m_Direction == 2)
        return Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    return Quaternionf();
}

void CapsuleCollider::Create(Rigidbody* ignoredBody)
{
    CompletePendingPhysicsWorkIfAny();
    if (GetShape() != nullptr)
        Cleanup();
    float radius, length;
    ComputeScaledSize(Vector3f::one, radius, length);
    // The kit takes half of the cylinder length, without the round caps.
    CreateWithGeometry(physkit::PxCapsuleGeometry(radius, length * 0.5f), ignoredBody);
}

void CapsuleCollider::RefreshGeometry()
{
    physkit::PxShape* shape = GetShape();
    if (shape == nullptr)
        return;
    physkit::PxCapsuleGeometry capsule;
    shape->getCapsuleGeometry(capsule);
    float radius, length;
    ComputeScaledSize(Vector3f::one, radius, length);
    capsule.radius = radius;
    capsule.halfHeight = length * 0.5f;
    shape->setGeometry(capsule);
    UpdateBodyMass();
}

void CapsuleCollider::OnScaleChanged()
{
    CompletePendingPhysicsWorkIfAny();
    RefreshGeometry();
}

void CapsuleCollider::SetRadius(float radius)
{
    CompletePendingPhysicsWorkIfAny();
    m_Radius = radius;
    RefreshGeometry();
}

void CapsuleCollider::SetHeight(float height)
{
    CompletePendingPhysicsWorkIfAny();
    m_Height = height;
    RefreshGeometry();
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    CompletePendingPhysicsWorkIfAny();
    m_Center = center;
    OnTransformChanged(true);
}

void CapsuleCollider::SetDirection(int32_t direction)
{
    CompletePendingPhysicsWorkIfAny();
    m_Direction = direction;
    OnTransformChanged(true);
}

void CapsuleCollider::GetShapeWorldPose(Transform& transform, Vector3f& position, Quaternionf& rotation)
{
    Quaternionf world;
    GetCenteredShapeWorldPose(transform, m_Center, position, world);
    // The axis turn applies first, in the shape's own space, and the world rotation after it;
    // swapping the factors would turn the capsule about world axes.
    rotation = world * GetAxisRotation();
}

Vector3f CapsuleCollider::GetWorldCenter() const
{
    return WorldPointOf(m_Center);
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction", kMetaBit23);
    transfer.Transfer(m_Center, "m_Center");
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(CapsuleCollider)

void CapsuleCollider::RegisterClass()
{
    RegisterObjectClassOf<CapsuleCollider>("CapsuleCollider", "", "Physics", 136, kClassFlagSealed);
}
