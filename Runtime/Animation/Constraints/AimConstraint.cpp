#include "Runtime/Animation/Constraints/AimConstraint.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

RTTI AimConstraint::s_TypeRecord;

AimConstraint::AimConstraint(MemLabelId label, ObjectCreationMode mode) : Constraint(label, mode) {}

AimConstraint::~AimConstraint() = default;

template<class TransferFunction>
void AimConstraint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TransferConstraint(transfer);
    transfer.Transfer(m_RotationAtRest, "m_RotationAtRest");
    transfer.Transfer(m_RotationOffset, "m_RotationOffset");
    transfer.Transfer(m_AimVector, "m_AimVector");
    transfer.Transfer(m_UpVector, "m_UpVector");
    transfer.Transfer(m_WorldUpVector, "m_WorldUpVector");
    transfer.Transfer(m_WorldUpObject, "m_WorldUpObject");
    transfer.Transfer(m_UpType, "m_UpType");
    transfer.Transfer(m_RotationAxis, "m_RotationAxis");
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(AimConstraint)

void AimConstraint::RegisterClass()
{
    RegisterObjectClassOf<AimConstraint>("AimConstraint", "", "Animation", 1100, kClassFlagSealed);
}

void AimConstraint::FillJobRecord(ConstraintJobRecord& record) const
{
    const ConstraintEvaluationChoice c = ChooseEvaluation();
    record.kind = kConstraintAim;
    record.rotationAtRest = c.restValues ? m_RotationAtRest : Vector3f::zero;
    record.rotationOffset = c.offsets ? m_RotationOffset : Vector3f::zero;
    record.rotationAxes = c.axisMasks ? GetRotationAxes() : 7;
    record.weight = c.weight;
    record.aimVector = m_AimVector;
    record.upVector = m_UpVector;
    record.worldUpVector = m_WorldUpVector;
    record.worldUpType = m_UpType;
    record.worldUpObject = ResolveTransformAccess(m_WorldUpObject);
}
