/*
 * Serializes a rotation constraint's rest value, offset and axis flags, and passes them on in a
 * job record of the rotation kind. ChooseEvaluation decides which of them count, and a rotation
 * that does not count is replaced by zero. No blending happens here.
 */
#include "Runtime/Animation/Constraints/RotationConstraint.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

RTTI RotationConstraint::s_TypeRecord;

RotationConstraint::RotationConstraint(MemLabelId label, ObjectCreationMode mode) : Constraint(label, mode) {}

RotationConstraint::~RotationConstraint() = default;

template<class TransferFunction>
void RotationConstraint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TransferConstraint(transfer);
    transfer.Transfer(m_RotationAtRest, "m_RotationAtRest");
    transfer.Transfer(m_RotationOffset, "m_RotationOffset");
    transfer.Transfer(m_RotationAxis, "m_RotationAxis");
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(RotationConstraint)

void RotationConstraint::RegisterClass()
{
    RegisterObjectClassOf<RotationConstraint>("RotationConstraint", "", "Animation", 1104, kClassFlagSealed);
}

void RotationConstraint::FillJobRecord(ConstraintJobRecord& record) const
{
    const ConstraintEvaluationChoice c = ChooseEvaluation();
    record.kind = kConstraintRotation;
    // Rest value and offset are chosen separately: with rest 10 about x and offset 20 about y,
    // mode 0 with AppliesOffsets off still passes the 10 but a zero offset, and mode 3 passes a
    // zero rest with the 20.
    record.rotationAtRest = c.restValues ? m_RotationAtRest : Vector3f::zero;
    record.rotationOffset = c.offsets ? m_RotationOffset : Vector3f::zero;
    record.rotationAxes = c.axisMasks ? GetRotationAxes() : 7;
    record.weight = c.weight;
}
