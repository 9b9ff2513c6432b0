#pragma once
// The base of every collision shape of a game object: the trigger flag, the enabled flag, the
// world bounds of the shape and the colliders whose pairs with this one are ignored (kept sorted
// by address, without duplicates, so a pair test is a binary search). A shape exists while the
// game object is active and the collider enabled; with the physics kit running, a collider whose
// class has kit geometry owns a kit shape on its game object's body, or on a static actor of its
// own when the game object has no body. Main thread only.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/ListNode.h"

class Rigidbody;
namespace physkit
{
class PxRigidActor;
class PxRigidStatic;
class PxShape;
struct PxTransform;
}

class Collider;

// A warning or error a collider queues for the next step to log once, with the collider's scene
// hierarchy path; owned by its collider, linked into the physics manager's list until printed.
struct DeferredPhysicsMessage
{
    DeferredPhysicsMessage() : node(this), message(""), collider(nullptr), isWarning(1) {}
    ListNode<DeferredPhysicsMessage> node;
    const char* message;
    Collider* collider;
    uint8_t isWarning;
};

class Collider : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(Collider, Zelko::Component)
public:
    Collider(MemLabelId label, ObjectCreationMode mode);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnDeactivate(int operation) override;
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

    // ---- Kit shape ----
    // (Re)makes the kit shape when the collider has one to make; without the kit nothing happens.
    void CreateShape();
    void ReleaseShape();
    // The body's actor went and took the shape with it; a collider that still has a shape stands
    // alone on a static actor.
    void OnBodyActorReleased();
    // A moved transform moves a static actor; a scaled one remakes the shape.
    void OnTransformChanged(bool teleport);
    void OnScaleChanged();
    physkit::PxShape* GetShape() const { return m_Shape; }
    physkit::PxRigidStatic* GetStaticActor() const { return m_StaticActor; }
    Rigidbody* GetAttachedBody() const;

protected:
    virtual bool HasKitGeometry() const { return false; }
    // The collider's geometry on the actor at the local pose; null for classes without kit geometry.
    virtual physkit::PxShape* CreateKitShape(physkit::PxRigidActor& actor, const physkit::PxTransform& localPose);

    // The bounds without a shape.
    AABB GetTransformPointBounds() const;

    bool m_IsTrigger;
    bool m_Enabled;
    dynamic_array<Collider*> m_IgnoredColliders;
    physkit::PxShape* m_Shape;
    physkit::PxRigidStatic* m_StaticActor;
    bool m_CountedEnabled;
};
