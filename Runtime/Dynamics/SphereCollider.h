#pragma once
// The collider whose shape is a sphere: a radius and a centre in the game object's local space.
// Main thread only.
#include "Runtime/Dynamics/Collider.h"

class SphereCollider : public Collider
{
    ZELKO_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
public:
    SphereCollider(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    AABB GetWorldBounds() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    // The radius scaled by the largest axis of the world scale, at least 1e-5.
    float GetWorldRadius() const;
    Vector3f GetWorldCenter() const;

private:
    float m_Radius;
    Vector3f m_Center;
};
