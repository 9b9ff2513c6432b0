#pragma once
// Turns its transform's z axis toward the weighted position of its sources, its up vector following
// the scene up or the up object; always on all three rotation axes, at its weight unclamped.
// Registers with the ConstraintManager while enabled on an active GameObject. Main thread.
#include <cstdint>
#include "Runtime/Animation/Constraints/Constraint.h"
#include "Runtime/Math/Vector3.h"

class LookAtConstraint : public Constraint
{
    ZELKO_DECLARE_OBJECT_CLASS(LookAtConstraint, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    LookAtConstraint(MemLabelId label, ObjectCreationMode mode);
    ~LookAtConstraint() override;

    void SetRotationAtRest(const Vector3f& value) { m_RotationAtRest = value; }
    void SetRotationOffset(const Vector3f& value) { m_RotationOffset = value; }
    void SetUpVector(const Vector3f& value) { m_UpVector = value; }
    void SetWorldUpObject(const PPtr<Transform>& value) { m_WorldUpObject = value; }
    void SetUseUpObject(bool value) { m_UseUpObject = value; }

    void FillJobRecord(ConstraintJobRecord& record) const override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector3f m_RotationAtRest = Vector3f::zero;
    Vector3f m_RotationOffset = Vector3f::zero;
    Vector3f m_UpVector = Vector3f::yAxis;
    PPtr<Transform> m_WorldUpObject = PPtr<Transform>();
    bool m_UseUpObject = false;
};
