#pragma once
// Turns its transform so that its aim vector points at the weighted position of its sources, twisted
// so that its up vector follows the world up of its up type, on the Euler axes its flags select.
// Registers with the ConstraintManager while enabled on an active GameObject. Main thread.
#include <cstdint>
#include "Runtime/Animation/Constraints/Constraint.h"
#include "Runtime/Math/Vector3.h"

class AimConstraint : public Constraint
{
    ZELKO_DECLARE_OBJECT_CLASS(AimConstraint, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    AimConstraint(MemLabelId label, ObjectCreationMode mode);
    ~AimConstraint() override;

    // The rotation axes, x in bit 0 (never above 7).
    int32_t GetRotationAxes() const { return ConstraintAxisBits(m_RotationAxis, 0); }
    void SetRotationAtRest(const Vector3f& value) { m_RotationAtRest = value; }
    void SetRotationOffset(const Vector3f& value) { m_RotationOffset = value; }
    void SetAimVector(const Vector3f& value) { m_AimVector = value; }
    void SetUpVector(const Vector3f& value) { m_UpVector = value; }
    void SetWorldUpVector(const Vector3f& value) { m_WorldUpVector = value; }
    void SetWorldUpObject(const PPtr<Transform>& value) { m_WorldUpObject = value; }
    void SetUpType(int32_t value) { m_UpType = value; }
    void SetRotationAxis(uint8_t value) { m_RotationAxis = value; }

    void FillJobRecord(ConstraintJobRecord& record) const override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector3f m_RotationAtRest = Vector3f::zero;
    Vector3f m_RotationOffset = Vector3f::zero;
    Vector3f m_AimVector = Vector3f::zAxis;
    Vector3f m_UpVector = Vector3f::yAxis;
    Vector3f m_WorldUpVector = Vector3f::yAxis;
    PPtr<Transform> m_WorldUpObject = PPtr<Transform>();
    int32_t m_UpType = kWorldUpScene;
    uint8_t m_RotationAxis = 7;
};
