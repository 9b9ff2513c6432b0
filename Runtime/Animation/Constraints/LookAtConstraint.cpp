/*
 * Keeps the look-at settings and turns them into a job record of the aim kind, with the aim axis
 * fixed to z and all three rotation axes driven. Transfer moves the settings through
 * serialization, and FillJobRecord reads them afresh each time a record is wanted. Unlike
 * RotationConstraint, it works out the effect of the evaluation mode itself instead of calling
 * ChooseEvaluation.
 */
#include "Runtime/Animation/Constraints/LookAtConstraint.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

RTTI LookAtConstraint::s_TypeRecord;

LookAtConstraint::LookAtConstraint(MemLabelId label, ObjectCreationMode mode) : Constraint(label, mode) {}

LookAtConstraint::~LookAtConstraint() = default;

template<class TransferFunction>
void LookAtConstraint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TransferConstraint(transfer);
    transfer.Transfer(m_RotationAtRest, "m_RotationAtRest");
    transfer.Transfer(m_RotationOffset, "m_RotationOffset");
    transfer.Transfer(m_UpVector, "m_UpVector");
    transfer.Transfer(m_WorldUpObject, "m_WorldUpObject");
    transfer.Transfer(m_UseUpObject, "m_UseUpObject");
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(LookAtConstraint)

void LookAtConstraint::RegisterClass()
{
    RegisterObjectClassOf<LookAtConstraint>("LookAtConstraint", "", "Animation", 1101, kClassFlagSealed);
}

void LookAtConstraint::FillJobRecord(ConstraintJobRecord& record) const
{
    const int32_t mode = GetEvaluationMode();
    // Mode 3 applies the offset even with AppliesOffsets off, mode 0 obeys the flag, and other
    // modes give zero. With rest 10 and offset 20, mode 0 with the flag off yields 0 and 0, where
    // RotationConstraint keeps the rest value 10.
    const bool offsets = mode == 0 ? AppliesOffsets() : mode == 3;
    record.kind = kConstraintAim;
    record.rotationAtRest = AppliesOffsets() && mode == 0 ? m_RotationAtRest : Vector3f::zero;
    record.rotationOffset = offsets ? m_RotationOffset : Vector3f::zero;
    record.rotationAxes = 7;
    record.weight = GetWeight();
    record.aimVector = Vector3f::zAxis;
    record.upVector = m_UpVector;
    record.worldUpVector = Vector3f::zero;
    record.worldUpType = m_UseUpObject ? kWorldUpObject : kWorldUpScene;
    record.worldUpObject = ResolveTransformAccess(m_WorldUpObject);
}
