#pragma once
// The collider whose shape is a sphere: a radius and a centre in the game object's local space;
// its kit shape is a sphere of the world radius (the radius times the largest axis of the world
// scale, at least 1e-5) at the world point of the centre. Main thread only.
#include "Runtime/Dynamics/Collider.h"

class SphereCollider : public Collider
{
    ZELKO_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    SphereCollider(MemLabelId label, ObjectCreationMode mode);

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
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetWorldRadius() const;
    Vector3f GetWorldCenter() const;

private:
    float m_Radius;
    Vector3f m_Center;
};
