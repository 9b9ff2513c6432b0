/*
 * Turns a stored local size and centre into a box shape of the physics kit and keeps that shape in
 * step with later changes. Size and world scale meet in ComputeHalfExtents, which Create uses for
 * a new shape and OnScaleChanged for an existing one; the centre goes into the pose instead. The
 * setters store first and then push, and OnAfterLoad runs them again on the freshly read fields.
 * The setters, Create and OnScaleChanged complete pending physics work before they change
 * anything.
 */
#include "Runtime/Dynamics/BoxCollider.h"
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
#include <type_traits>

RTTI BoxCollider::s_TypeRecord;

namespace
{
const char* const kNegativeScaleWarning =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the convex MeshCollider.";
const char* const kStaticBatchWarning =
    "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined meshes cannot be expected to have the same size as the original Mesh.\nPlease either add the BoxColliders in the Editor or avoid setting the GameObject to Static.";

}

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(1.0f, 1.0f, 1.0f)
{
    m_NegativeScaleWarning.message = kNegativeScaleWarning;
    m_StaticBatchWarning.message = kStaticBatchWarning;
}

BoxCollider::~BoxCollider()
{
    UnlinkWarnings();
}

// The nodes are members of this collider, so a list that still held one after the collider's death
// would point into freed memory. Removing a node that is in no list is allowed: ComputeHalfExtents
// does so on its first run.
void BoxCollider::UnlinkWarnings()
{
    m_NegativeScaleWarning.node.RemoveFromList();
    m_StaticBatchWarning.node.RemoveFromList();
}

void BoxCollider::CleanupBeforeDestroy()
{
    CompletePendingPhysicsWorkIfAny();
    UnlinkWarnings();
    Super::CleanupBeforeDestroy();
}

void BoxCollider::Cleanup()
{
    UnlinkWarnings();
    Super::Cleanup();
}

void BoxCollider::OnAfterLoad(AwakeFromLoadMode mode)
{
    CompletePendingPhysicsWorkIfAny();
    // Without a shape there is nothing to push; the loaded fields wait until Create reads them.
    if (GetShape() != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::OnAfterLoad(mode);
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f::zero;
    m_Size = Vector3f::one;
}

void BoxCollider::ResetFromContext()
{
    // Without renderer bounds the collider takes its defaults.
    CompletePendingPhysicsWorkIfAny();
    SetSize(Vector3f::one);
    SetCenter(Vector3f::zero);
}

// Each half extent is size * scale * multiplier / 2, made positive. Size (2, 1, 1) under scale (1,
// -3, 1) gives (1, 1.5, 0.5) and counts as negative; a negative size under a negative scale
// cancels out and does not.
Vector3f BoxCollider::ComputeHalfExtents(const Vector3f& multiplier)
{
    Transform* transform = GetTransformOrNull();
    const Vector3f scale = transform != nullptr ? transform->GetApproximateWorldScale() : Vector3f::one;
    Vector3f half;
    bool negative = false;
    for (int axis = 0; axis < 3; ++axis)
    {
        half[axis] = m_Size[axis] * scale[axis] * multiplier[axis] * 0.5f;
        if (half[axis] < 0.0f)
        {
            half[axis] = -half[axis];
            negative = true;
        }
    }
    // Taking the node out first keeps it from being queued twice, and withdraws an earlier warning
    // whose cause is gone.
    m_NegativeScaleWarning.node.RemoveFromList();
    if (GetShape() != nullptr && negative)
        if (PhysicsManager* manager = GetPhysicsManager())
        {
            m_NegativeScaleWarning.collider = this;
            m_NegativeScaleWarning.isWarning = 1;
            manager->GetDeferredMeshWarnings().PushBack(m_NegativeScaleWarning.node);
        }
    // A zero size would give a box without thickness, which the kit does not accept as valid
    // geometry.
    for (int axis = 0; axis < 3; ++axis)
        half[axis] = FloatMax(half[axis], 1.1920929e-7f);
    return half;
}

void BoxCollider::Create(Rigidbody* ignoredBody)
{
    CompletePendingPhysicsWorkIfAny();
    if (GetShape() != nullptr)
        Cleanup();
    CreateWithGeometry(physkit::PxBoxGeometry(ToKit(ComputeHalfExtents())), ignoredBody);
}

void BoxCollider::OnScaleChanged()
{
    CompletePendingPhysicsWorkIfAny();
    physkit::PxShape* shape = GetShape();
    if (shape == nullptr)
        return;
    physkit::PxBoxGeometry box;
    shape->getBoxGeometry(box);
    box.halfExtents = ToKit(ComputeHalfExtents());
    shape->setGeometry(box);
    UpdateBodyMass();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    CompletePendingPhysicsWorkIfAny();
    // Stored before the call below, which computes the extents from m_Size.
    m_Size = size;
    OnScaleChanged();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    CompletePendingPhysicsWorkIfAny();
    m_Center = center;
    OnTransformChanged(true);
}

void BoxCollider::GetShapeWorldPose(Transform& transform, Vector3f& position, Quaternionf& rotation)
{
    GetCenteredShapeWorldPose(transform, m_Center, position, rotation);
}

Vector3f BoxCollider::GetWorldCenter() const
{
    return WorldPointOf(m_Center);
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    // For older data, extents of 0.5 become a size of 1. The local value starts from half the
    // current size, so a read that leaves it untouched gives the same m_Size back. The flag then
    // skips the read of m_Size, which such data does not hold.
    bool readExtents = false;
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        if (!transfer.IsStoredVersion(2))
        {
            // Older data holds half sizes.
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents");
            m_Size = extents * 2.0f;
            readExtents = true;
        }
    if (!readExtents)
        transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(BoxCollider)

void BoxCollider::RegisterClass()
{
    RegisterObjectClassOf<BoxCollider>("BoxCollider", "", "Physics", 65, kClassFlagSealed);
}
