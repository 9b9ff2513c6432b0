#pragma once
// Drives its transform's local scale toward the weighted geometric mean of its sources' world scales,
// on the axes its flags select.
// Registers with the ConstraintManager while enabled on an active GameObject. Main thread.
#include <cstdint>
#include "Runtime/Animation/Constraints/Constraint.h"
#include "Runtime/Math/Vector3.h"

class ScaleConstraint : public Constraint
{
    ZELKO_DECLARE_OBJECT_CLASS(ScaleConstraint, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    ScaleConstraint(MemLabelId label, ObjectCreationMode mode);
    ~ScaleConstraint() override;

    // The scale axes, x in bit 0 (never above 7).
    int32_t GetScaleAxes() const { return ConstraintAxisBits(m_ScaleAxis, 0); }
    void SetScaleAtRest(const Vector3f& value) { m_ScaleAtRest = value; }
    void SetScaleOffset(const Vector3f& value) { m_ScaleOffset = value; }
    void SetScaleAxis(uint8_t value) { m_ScaleAxis = value; }

    void FillJobRecord(ConstraintJobRecord& record) const override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector3f m_ScaleAtRest = Vector3f::one;
    Vector3f m_ScaleOffset = Vector3f::one;
    uint8_t m_ScaleAxis = 7;
};
