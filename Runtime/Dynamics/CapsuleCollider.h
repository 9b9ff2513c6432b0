#pragma once
// The collider whose shape is a capsule of a radius and a full height along one local axis
// (0 X, 1 Y, 2 Z; other values act as X) around a centre in the game object's local space. The
// kit capsule lies along the shape's X axis: the axis rotation turns it onto the chosen one. Its
// radius and cylinder length are at least 1e-5. Main thread only.
#include "Runtime/Dynamics/Collider.h"

class CapsuleCollider : public Collider
{
    ZELKO_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    CapsuleCollider(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ResetFromContext() override;
    void Create(Rigidbody* ignoredBody) override;
    void OnScaleChanged() override;
    void GetShapeWorldPose(Transform& transform, Vector3f& position, Quaternionf& rotation) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int32_t GetDirection() const { return m_Direction; }
    void SetDirection(int32_t direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // The kit radius and the cylinder length.
    void ComputeScaledSize(const Vector3f& multiplier, float& radius, float& cylinderLength) const;
    Quaternionf GetAxisRotation() const;
    Vector3f GetWorldCenter() const;

private:
    void RefreshGeometry();

    float m_Radius;
    float m_Height;
    int32_t m_Direction;
    Vector3f m_Center;
};
