#pragma once
// Moves and turns its transform as if it were the child of the weighted blend of its sources, each
// with its own translation and rotation offset, on the translation and rotation axes of its axis byte.
// Registers with the ConstraintManager while enabled on an active GameObject. Main thread.
#include <cstdint>
#include "Runtime/Animation/Constraints/Constraint.h"
#include "Runtime/Math/Vector3.h"

class ParentConstraint : public Constraint
{
    ZELKO_DECLARE_OBJECT_CLASS(ParentConstraint, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    ParentConstraint(MemLabelId label, ObjectCreationMode mode);
    ~ParentConstraint() override;

    // The translation axes, x in bit 0 (never above 7).
    int32_t GetTranslationAxes() const { return ConstraintAxisBits(m_AffectAxes, 0); }
    // The rotation axes: bits 3-5 of the axis byte, moved down to x in bit 0.
    int32_t GetRotationAxes() const { return ConstraintAxisBits(m_AffectAxes, 3); }
    // Translation axes in bits 0-2, rotation axes in bits 3-5.
    void SetAffectAxes(uint8_t axes) { m_AffectAxes = axes; }
    // The offsets of source i, zero where the lists fall short.
    void GetSourceOffsets(uint32_t source, Vector3f& translation, Vector3f& rotation) const override;
    dynamic_array<Vector3f>& GetTranslationOffsetsForEdit() { return m_TranslationOffsets; }
    dynamic_array<Vector3f>& GetRotationOffsetsForEdit() { return m_RotationOffsets; }
    void SetTranslationAtRest(const Vector3f& value) { m_TranslationAtRest = value; }
    void SetRotationAtRest(const Vector3f& value) { m_RotationAtRest = value; }

    void FillJobRecord(ConstraintJobRecord& record) const override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector3f m_TranslationAtRest = Vector3f::zero;
    Vector3f m_RotationAtRest = Vector3f::zero;
    dynamic_array<Vector3f> m_TranslationOffsets;
    dynamic_array<Vector3f> m_RotationOffsets;
    uint8_t m_AffectAxes = 0x3f;
};
