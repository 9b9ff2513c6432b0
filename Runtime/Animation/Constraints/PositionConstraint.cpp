/*
 * Holds a position constraint's rest value, offset and axis flags, and copies them into a job
 * record as ChooseEvaluation directs. Transfer serializes the same three settings after the base
 * data, in a fixed order. FillJobRecord only prepares the input: no position is computed here and
 * the transform is not touched.
 */
#include "Runtime/Animation/Constraints/PositionConstraint.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

RTTI PositionConstraint::s_TypeRecord;

PositionConstraint::PositionConstraint(MemLabelId label, ObjectCreationMode mode) : Constraint(label, mode) {}

PositionConstraint::~PositionConstraint() = default;

template<class TransferFunction>
void PositionConstraint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TransferConstraint(transfer);
    transfer.Transfer(m_TranslationAtRest, "m_TranslationAtRest");
    transfer.Transfer(m_TranslationOffset, "m_TranslationOffset");
    transfer.Transfer(m_TranslationAxis, "m_TranslationAxis");
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(PositionConstraint)

void PositionConstraint::RegisterClass()
{
    RegisterObjectClassOf<PositionConstraint>("PositionConstraint", "", "Animation", 1103, kClassFlagSealed);
}

void PositionConstraint::FillJobRecord(ConstraintJobRecord& record) const
{
    const ConstraintEvaluationChoice c = ChooseEvaluation();
    record.kind = kConstraintPosition;
    record.translationAtRest = c.restValues ? m_TranslationAtRest : Vector3f::zero;
    record.translationOffset = c.offsets ? m_TranslationOffset : Vector3f::zero;
    // Flags of 2 drive y alone in mode 0, but once the choice drops the masks all three axes are
    // driven, as happens with AppliesOffsets off.
    record.translationAxes = c.axisMasks ? GetTranslationAxes() : 7;
    record.weight = c.weight;
}
