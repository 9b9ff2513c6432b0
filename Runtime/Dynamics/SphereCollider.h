#pragma once
// The collider whose shape is a sphere: a radius and a centre in the game object's local space;
// its kit shape is a sphere of the world radius at the scaled centre. Main thread only.
#include "Runtime/Dynamics/Collider.h"

class SphereCollider : public Collider
{
    ZELKO_DECLARE_OBJECT_CLASS(SphereCollider, Collider)
public:
    SphereCollider(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    AABB GetWorldBounds() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // The radius scaled by the largest axis of the world scale, at least 1e-5.
    float GetWorldRadius() const;
    Vector3f GetWorldCenter() const;

protected:
    bool HasKitGeometry() const override { return true; }
    physkit::PxShape* CreateKitShape(physkit::PxRigidActor& actor, const physkit::PxTransform& localPose) override;

private:
    float m_Radius;
    Vector3f m_Center;
};
