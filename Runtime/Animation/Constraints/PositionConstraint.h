#pragma once
// Drives its transform's local position toward the weighted world position of its sources, on the
// translation axes its flags select.
// Registers with the ConstraintManager while enabled on an active GameObject. Main thread.
#include <cstdint>
#include "Runtime/Animation/Constraints/Constraint.h"
#include "Runtime/Math/Vector3.h"

class PositionConstraint : public Constraint
{
    ZELKO_DECLARE_OBJECT_CLASS(PositionConstraint, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    PositionConstraint(MemLabelId label, ObjectCreationMode mode);
    ~PositionConstraint() override;

    // The translation axes, x in bit 0 (never above 7).
    int32_t GetTranslationAxes() const { return ConstraintAxisBits(m_TranslationAxis, 0); }
    void SetTranslationAtRest(const Vector3f& value) { m_TranslationAtRest = value; }
    void SetTranslationOffset(const Vector3f& value) { m_TranslationOffset = value; }
    void SetTranslationAxis(uint8_t value) { m_TranslationAxis = value; }

    void FillJobRecord(ConstraintJobRecord& record) const override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector3f m_TranslationAtRest = Vector3f::zero;
    Vector3f m_TranslationOffset = Vector3f::zero;
    uint8_t m_TranslationAxis = 7;
};
