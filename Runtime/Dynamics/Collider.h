#pragma once
// The base of every collision shape of a game object: the trigger flag, the enabled flag, the
// world bounds of the shape and the colliders whose pairs with this one are ignored (kept sorted
// by address, without duplicates, so a pair test is a binary search). A shape exists while the
// game object is active and the collider enabled. Main thread only.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"

class Collider : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(Collider, Zelko::Component)
public:
    Collider(MemLabelId label, ObjectCreationMode mode);

    void CleanupBeforeDestroy() override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    virtual void SetIsTrigger(bool trigger) { m_IsTrigger = trigger; }
    // World-space bounds of the shape; without one, the transform's position with zero extents.
    virtual AABB GetWorldBounds();

    bool HasShape() const { return m_Enabled && IsActive(); }
    void SetIgnoreCollision(Collider& other, bool ignore);
    bool IsIgnoringCollision(const Collider& other) const;

protected:
    // The bounds without a shape.
    AABB GetTransformPointBounds() const;

    bool m_IsTrigger;
    bool m_Enabled;
    dynamic_array<Collider*> m_IgnoredColliders;
};
