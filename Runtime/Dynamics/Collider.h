#pragma once
// The base of every collision shape of a game object. A collider has at most one kit shape: none
// while its game object is inactive, it is disabled or the kit is not running; else on the actor
// of the nearest active body on its game object or above it, or alone on a static actor of its
// own. The shape's user data is the collider; its filter words carry the layer, the contact
// report bits, the actor kind and the collider's instance ID, which the pair filter resolves
// through the table of live colliders (filled while a shape exists), never by address. The
// colliders whose pairs with this one are ignored stay sorted by address without duplicates.
// Main thread only; the pair filter reads the table and the ignore lists inside a step, while the
// main thread waits for it.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/ListNode.h"

class PhysicMaterial;
class Rigidbody;
class Transform;
namespace physkit
{
class PxGeometry;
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

// Contact report bits of simulation filter word 0 for a handled-message mask.
uint32_t ContactReportBits(uint32_t handledMessages);
// True when the mask holds the message's bit (only messages that have a mask bit can be held).
bool MaskHoldsMessage(uint32_t mask, const struct MessageDefinition& message);

class Collider : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(Collider, Zelko::Component)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Collider(MemLabelId label, ObjectCreationMode mode);
    ~Collider() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnDeactivate(int operation) override;
    void OnSupportedMessagesChanged(uint32_t mask) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    // The body the shape sits on; null without a shape or on a static actor.
    virtual Rigidbody* GetRigidbody() const;
    // World-space bounds of the shape; without one, the transform's position with zero extents.
    virtual AABB GetWorldBounds();
    // Builds the kit geometry and ends in CreateWithGeometry; classes without kit geometry make none.
    virtual void Create(Rigidbody* ignoredBody);
    virtual void Cleanup();
    virtual void Recreate();
    virtual void CreateIfNeeded();
    virtual bool RecreateIfBodyChanged();
    virtual void OnScaleChanged() {}
    // A moved transform moves the shape: its static actor, or its pose on the body.
    virtual void OnTransformChanged(bool updateBodyMass);
    // The transform moved without turning or scaling: a shape on its own game object's body keeps
    // its place in the body and only wakes it; any other shape takes the full pose update.
    void OnTransformMoved();
    // The shape's world pose without scale: the transform's, plus the class's centre and axis.
    virtual void GetShapeWorldPose(Transform& transform, Vector3f& position, Quaternionf& rotation);
    virtual void UpdateStaticActorPose();

    // A collider on a game object that is active and enabled is meant to have a shape.
    bool HasShape() const { return m_Enabled && IsActive(); }
    physkit::PxShape* GetShape() const { return m_Shape; }
    // Starts the fetch of the shape pointer, which GetRigidbody follows.
    // Tuned on bench/PhysicsBenchmarks.cpp (SyncTransforms1000).
    void FetchShapeField() const { __builtin_prefetch(&m_Shape); }
    // The static actor the shape stands on alone; null on a body or without a shape.
    physkit::PxRigidStatic* GetStaticActor() const;

    void CreateWithGeometry(const physkit::PxGeometry& geometry, Rigidbody* ignoredBody);
    Rigidbody* FindAttachedRigidbody(Rigidbody* ignoredBody) const;
    bool CalculateRelativeShapePose(Transform& bodyTransform, physkit::PxTransform& pose);
    void SetShapeLocalPose(const physkit::PxTransform& pose);
    // A pose change of the shape wakes the dynamic, non-kinematic body it sits on.
    void WakeBodyForPoseChange();
    void UpdateBodyMass();
    void SetMaterial(PPtr<PhysicMaterial> material);
    InstanceID GetMaterial() const { return m_Material.GetInstanceID(); }
    void SetIgnoreCollision(Collider& other, bool ignore);
    bool IsIgnoringCollision(const Collider& other) const;
    void SetCollisionsDisabled(bool disabled);
    void SetCollisionDetectionMode(int mode);
    void RecreateIgnoringBody(Rigidbody* body);
    void OnLayersChanged();
    void OnForceRecreate();
    float GetContactOffset() const { return m_ContactOffset; }

    // The live collider of an instance ID, among those that have a shape; null otherwise.
    static Collider* FindLiveCollider(InstanceID id);

protected:
    void CreateShape(const physkit::PxGeometry& geometry, physkit::PxRigidActor& actor, int collisionDetectionMode, bool collisionsDisabled);
    // The shape flags for the trigger state, from the current ones.
    uint32_t ComputeShapeFlags(uint32_t current) const;
    Transform* GetTransformOrNull() const;
    // The world point of a local centre, and the pose at it with the transform's rotation.
    Vector3f WorldPointOf(const Vector3f& center) const;
    void GetCenteredShapeWorldPose(Transform& transform, const Vector3f& center, Vector3f& position, Quaternionf& rotation) const;
    // The bounds without a shape.
    AABB GetTransformPointBounds() const;
    void RegisterWithManager();
    void UnregisterFromManager();
    // For classes that make their shape without CreateShape: the table of live colliders.
    void AddToLiveColliders();
    void RemoveFromLiveColliders();

    PPtr<PhysicMaterial> m_Material;
    physkit::PxShape* m_Shape;
    bool m_IsTrigger;
    bool m_Enabled;
    dynamic_array<Collider*> m_IgnoredColliders;
    float m_ContactOffset;
    bool m_RegisteredWithManager;
};
