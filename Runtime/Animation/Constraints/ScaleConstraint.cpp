/*
 * Serializes a scale constraint's rest value, offset and axis flags, and passes them on in a job
 * record of the scale kind. ChooseEvaluation decides which of them count. A scale that does not
 * count becomes one, not zero as in the position and rotation constraints, because scales combine
 * by multiplying.
 */
#include "Runtime/Animation/Constraints/ScaleConstraint.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

RTTI ScaleConstraint::s_TypeRecord;

ScaleConstraint::ScaleConstraint(MemLabelId label, ObjectCreationMode mode) : Constraint(label, mode) {}

ScaleConstraint::~ScaleConstraint() = default;

template<class TransferFunction>
void ScaleConstraint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TransferConstraint(transfer);
    transfer.Transfer(m_ScaleAtRest, "m_ScaleAtRest");
    transfer.Transfer(m_ScaleOffset, "m_ScaleOffset");
    transfer.Transfer(m_ScaleAxis, "m_ScaleAxis");
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(ScaleConstraint)

void ScaleConstraint::RegisterClass()
{
    RegisterObjectClassOf<ScaleConstraint>("ScaleConstraint", "", "Animation", 1105, kClassFlagSealed);
}

void ScaleConstraint::FillJobRecord(ConstraintJobRecord& record) const
{
    const ConstraintEvaluationChoice c = ChooseEvaluation();
    record.kind = kConstraintScale;
    record.scaleAtRest = c.restValues ? m_ScaleAtRest : Vector3f::one;
    // One leaves a product unchanged; a zero offset would flatten the transform on the driven
    // axes.
    record.scaleOffset = c.offsets ? m_ScaleOffset : Vector3f::one;
    record.scaleAxes = c.axisMasks ? GetScaleAxes() : 7;
    record.weight = c.weight;
}
