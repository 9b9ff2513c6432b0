#pragma once
// Drives its transform's local rotation toward the weighted blend of its sources' world rotations, on
// the Euler axes its flags select. Rest and offset rotations in Euler degrees.
// Registers with the ConstraintManager while enabled on an active GameObject. Main thread.
#include <cstdint>
#include "Runtime/Animation/Constraints/Constraint.h"
#include "Runtime/Math/Vector3.h"

class RotationConstraint : public Constraint
{
    ZELKO_DECLARE_OBJECT_CLASS(RotationConstraint, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    RotationConstraint(MemLabelId label, ObjectCreationMode mode);
    ~RotationConstraint() override;

    // The rotation axes, x in bit 0 (never above 7).
    int32_t GetRotationAxes() const { return ConstraintAxisBits(m_RotationAxis, 0); }
    void SetRotationAtRest(const Vector3f& value) { m_RotationAtRest = value; }
    void SetRotationOffset(const Vector3f& value) { m_RotationOffset = value; }
    void SetRotationAxis(uint8_t value) { m_RotationAxis = value; }

    void FillJobRecord(ConstraintJobRecord& record) const override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector3f m_RotationAtRest = Vector3f::zero;
    Vector3f m_RotationOffset = Vector3f::zero;
    uint8_t m_RotationAxis = 7;
};
