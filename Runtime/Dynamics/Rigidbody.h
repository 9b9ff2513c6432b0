#pragma once
// The component that makes a game object a simulated body. It owns one dynamic actor of the
// physics kit (while the kit runs), in the kit scene while its game object is active, filed in the
// physics manager's list of its hierarchy depth and, when it interpolates, in its interpolation
// list. Settings and forces go to the actor at once. Forces on a body outside the scene or on a
// kinematic body, and zero vectors, are ignored. Main thread only.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/ListNode.h"

class Collider;

namespace physkit { class PxRigidDynamic; struct PxTransform; }
class Rigidbody;

// The kit's force modes.
enum KitForceMode
{
    kKitForce = 0,
    kKitImpulse = 1,
    kKitVelocityChange = 2,
    kKitAcceleration = 3
};

// The pose an interpolating body had before the last step; owned by the body, linked into the
// physics manager's interpolation list while the body interpolates in the scene.
struct RigidbodyInterpolationInfo
{
    RigidbodyInterpolationInfo() : node(this), disabled(0), body(nullptr) {}
    ListNode<RigidbodyInterpolationInfo> node;
    // Set when a script moved the body since the last step: it is not interpolated until the next.
    // Early in the record: it shares a cache line with the body's step flags.
    uint8_t disabled;
    Vector3f position;
    Quaternionf rotation;
    Rigidbody* body;
};

// The record of the message "OnAnimatorMoveBuiltin": the animation's root motion of a frame.
struct RootMotionData
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight = 0.0f;
    // Set by the first body that applies the record.
    uint8_t handled = 0;
};

class Rigidbody : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(Rigidbody, Zelko::Component)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    enum Interpolation
    {
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2
    };
    // Bits of the constraints: frozen position axes, then frozen rotation axes.
    enum
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
        kFreezeRotation = 112
    };

    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnDeactivate(int operation) override;
    void OnSupportedMessagesChanged(uint32_t mask) override;
    void CheckConsistency() override;
    void Reset() override;

    // ---- Settings ----
    // Clamped to [1e-7, 1e9]; NaN is refused and the mass stays.
    void SetMass(float mass);
    float GetMass() const;
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool use);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetConstraints(int32_t constraints);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetCenterOfMass(const Vector3f& position);
    Vector3f GetCenterOfMass() const;
    void SetSolverIterations(int32_t count);
    void SetSolverVelocityIterations(int32_t count);
    void SetMaxAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    // 0 none, 1 interpolate between steps, 2 extrapolate by the velocities.
    void SetInterpolation(int32_t mode);
    int32_t GetInterpolation() const { return m_Interpolate; }
    bool GetKinematicFollowsTransform() const { return m_KinematicFollowsTransform; }
    bool IsSleeping() const;
    void WakeUp();
    // Mass, centre of mass and inertia from the attached colliders (triggers excluded), as far as
    // they are implicit.
    void UpdateMassDistribution();

    // ---- Forces and motion ----
    // The kit mode and vector of an engine force mode: velocity change and acceleration become
    // impulse and force times the mass; unknown modes act as force.
    static Vector3f ConvertForceMode(const Vector3f& vector, int32_t mode, float mass, KitForceMode& kitMode);
    static KitForceMode GetKitForceMode(int32_t mode);
    void AddForce(const Vector3f& force, int32_t mode);
    void AddTorque(const Vector3f& torque, int32_t mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int32_t mode);
    // The point of the body's shapes closest to the point (the centre of mass without shapes).
    Vector3f ClosestPointOnBody(const Vector3f& point, float& sqrDistance);
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    Vector3f GetWorldCenterOfMass() const;
    void TeleportToTransform();
    // The transform's pose into the actor: a kinematic body moves to it during the next step.
    void SyncFromTransform(bool teleport);
    void SetPosition(const Vector3f& position, bool teleport);
    // SetPosition for a caller that has completed the pending physics work itself (the transform
    // sync does it once for all the bodies it moves).
    void SetPositionWorkCompleted(const Vector3f& position, bool teleport);
    void SetRotation(const Quaternionf& rotation, bool teleport);
    void SetKinematicTarget(const Vector3f& position, const Quaternionf& rotation);
    void SetKinematicTargetPosition(const Vector3f& position);
    void SetKinematicTargetRotation(const Quaternionf& rotation);
    // Frozen axes: position from the transform, velocity and inertia components zero.
    void ApplyConstraints();
    void ApplyRootMotion(RootMotionData& motion);

    // ---- Actor ----
    // Makes the actor, or moves it into or out of the scene keeping its state.
    void Create(bool inScene);
    void ReleaseActor(bool recreateColliders = false);
    physkit::PxRigidDynamic* GetActor() const { return m_Actor; }
    // Starts the fetch of the fields a transform sync reads and writes.
    // Tuned on bench/PhysicsBenchmarks.cpp (SyncTransforms1000).
    void FetchSyncFields() const
    {
        __builtin_prefetch(&m_Actor);
        __builtin_prefetch(&m_InterpolationInfo);
    }
    bool IsInScene() const { return m_Actor != nullptr && m_InScene; }
    // Files the body in the depth list of its transform.
    void RelinkInManager();
    // Takes the body out of its manager's depth list, telling the manager's write-back order.
    void UnlinkDepthNode();
    ListNode<Rigidbody>& GetDepthNode() { return m_DepthNode; }
    RigidbodyInterpolationInfo& GetInterpolationInfo() { return m_InterpolationInfo; }
    void UpdateInterpolationRecord();
    // The non-convex mesh colliders that found this body when they made their shape (or were
    // refused one): they are made again when the kinematic state changes.
    List& GetNonConvexMeshColliders() { return m_NonConvexMeshColliders; }

private:
    void UpdateInterpolationLink() { UpdateInterpolationRecord(); }
    physkit::PxTransform CurrentKinematicTarget();
    void SetSolverCount(int32_t count, bool velocity);
    // The colliders whose shapes sit on the actor.
    void GetShapeColliders(dynamic_array<Collider*>& colliders) const;

    // What the transform sync and the write-back read of every body come first, with the record's
    // interpolation mark, in the object's first two cache lines.
    physkit::PxRigidDynamic* m_Actor;
    bool m_IsKinematic;
    bool m_KinematicFollowsTransform;
    uint8_t m_Interpolate;
    int32_t m_Constraints;
    RigidbodyInterpolationInfo m_InterpolationInfo;
    ListNode<Rigidbody> m_DepthNode;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InScene;
    bool m_ImplicitInertiaTensor;
    bool m_ImplicitCenterOfMass;
    bool m_UseGravity;
    int32_t m_CollisionDetection;
    int32_t m_AppliedCollisionDetection;
    bool m_DetectCollisions;
    bool m_AppliedDetectCollisions;
    float m_MaxAngularVelocity;
    List m_NonConvexMeshColliders;
};

// A unit quaternion: all four components finite and a length within 0.01 of 1.
bool IsUnitQuaternion(const Quaternionf& rotation);
