#pragma once
// The component that makes a game object a simulated body. It owns one dynamic actor of the
// physics kit (a BodyRecord until the kit is part of the program), in the scene while its game
// object is active, and pushes every setting and force to it at once. Forces on a body outside
// the scene or on a kinematic body, and zero vectors, are ignored. Main thread only.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/BodyRecord.h"

class Rigidbody : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(Rigidbody, Zelko::Component)
public:
    // Bits of the constraints: frozen position axes, then frozen rotation axes.
    enum
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64
    };

    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnDeactivate(int operation) override;
    void Reset() override;

    // ---- Settings ----
    // Clamped to [1e-7, 1e9].
    void SetMass(float mass);
    float GetMass() const;
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int32_t constraints);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetMaxAngularVelocity(float value);

    // ---- Forces and motion ----
    // The kit mode and vector of a managed force mode: velocity change and acceleration become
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
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    Vector3f GetWorldCenterOfMass() const;
    void TeleportToTransform();

    // ---- Actor ----
    // Makes the actor, or moves it into or out of the scene keeping its state.
    void Create(bool inScene);
    void ReleaseActor();
    BodyRecord* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_Actor != nullptr && m_InScene; }

private:
    void WakeUp();
    void SetKinematicTarget(const Vector3f* position, const Quaternionf* rotation);

    BodyRecord* m_Actor;
    float m_Mass;
    bool m_InScene;
    bool m_IsKinematic;
    int32_t m_Constraints;
    bool m_KinematicFollowsTransform;
};

// A unit quaternion: all four components finite and a length within 0.01 of 1.
bool IsUnitQuaternion(const Quaternionf& rotation);
