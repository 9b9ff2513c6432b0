/*
 * Keeps the rest pose, the axis byte and the per-source offset lists of a parent constraint and
 * hands them to evaluation in two parts. FillJobRecord gives the values that hold for the whole
 * constraint, while GetSourceOffsets answers for one source at a time, which is why the record
 * gets no offset here. Transfer moves the two lists separately, so nothing here keeps their
 * lengths equal to each other or to the source count.
 */
#include "Runtime/Animation/Constraints/ParentConstraint.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

RTTI ParentConstraint::s_TypeRecord;

ParentConstraint::ParentConstraint(MemLabelId label, ObjectCreationMode mode) : Constraint(label, mode), m_TranslationOffsets(label), m_RotationOffsets(label) {}

ParentConstraint::~ParentConstraint() = default;

template<class TransferFunction>
void ParentConstraint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    TransferConstraint(transfer);
    transfer.Transfer(m_TranslationAtRest, "m_TranslationAtRest");
    transfer.Transfer(m_RotationAtRest, "m_RotationAtRest");
    transfer.Transfer(m_TranslationOffsets, "m_TranslationOffsets");
    transfer.Transfer(m_RotationOffsets, "m_RotationOffsets");
    transfer.Transfer(m_AffectAxes, "m_AffectAxes");
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(ParentConstraint)

void ParentConstraint::RegisterClass()
{
    RegisterObjectClassOf<ParentConstraint>("ParentConstraint", "", "Animation", 1102, kClassFlagSealed);
}

void ParentConstraint::FillJobRecord(ConstraintJobRecord& record) const
{
    const ConstraintEvaluationChoice c = ChooseEvaluation();
    record.kind = kConstraintParent;
    record.translationAtRest = c.restValues ? m_TranslationAtRest : Vector3f::zero;
    record.rotationAtRest = c.restValues ? m_RotationAtRest : Vector3f::zero;
    record.translationAxes = c.axisMasks ? GetTranslationAxes() : 7;
    record.rotationAxes = c.axisMasks ? GetRotationAxes() : 7;
    record.weight = c.weight;
}

void ParentConstraint::GetSourceOffsets(uint32_t source, Vector3f& translation, Vector3f& rotation) const
{
    // Each list is checked on its own. With one translation offset (0, 0, 2) and no rotation
    // offsets, source 0 gets that translation and a zero rotation, and source 1 gets zero for
    // both.
    translation = source < m_TranslationOffsets.size() ? m_TranslationOffsets[source] : Vector3f::zero;
    rotation = source < m_RotationOffsets.size() ? m_RotationOffsets[source] : Vector3f::zero;
}
