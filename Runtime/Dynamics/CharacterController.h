#pragma once
// A collider that is not simulated: a capsule that moves only when a script calls Move, and
// writes the resulting position back to its transform. It owns one kit controller (a
// ControllerRecord until the physics kit is part of the program) while its game object is
// active and it is enabled; without one, Move does nothing and answers 0. Main thread only.
#include "Runtime/Dynamics/Collider.h"

// The kit's capsule controller. Without obstacles in the scene a move goes the whole way; the
// collision flags a move reports (1 sides, 2 above, 4 below) are the scene's stand-in answer.
struct ControllerRecord
{
    Vector3f position;
    uint32_t collisionFlags = 0;
    Vector3f lastDisplacement;
    float lastElapsedTime = 0.0f;
};

class CharacterController : public Collider
{
    ZELKO_DECLARE_OBJECT_CLASS(CharacterController, Collider)
public:
    enum
    {
        kCollidedSides = 1,
        kCollidedAbove = 2,
        kCollidedBelow = 4
    };

    CharacterController(MemLabelId label, ObjectCreationMode mode);
    ~CharacterController() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnDeactivate(int operation) override;
    void Reset() override;
    void SetEnabled(bool enabled) override;
    // A controller is never a trigger.
    void SetIsTrigger(bool trigger) override;
    AABB GetWorldBounds() override;

    // Moves by the displacement; answers the collision flags of the move.
    uint8_t Move(const Vector3f& displacement);
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool IsGrounded() const { return (m_CollisionFlags & kCollidedBelow) != 0; }
    uint32_t GetCollisionFlags() const { return m_CollisionFlags; }

    void SetRadius(float radius) { m_Radius = radius; }
    void SetHeight(float height) { m_Height = height; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    // The radius and the cylinder length under the world scale, each at least 1e-5.
    void ComputeScaledSize(float& radius, float& cylinderLength) const;

    // The collider's own shape creation stays reachable; a controller makes its capsule here.
    using Collider::Create;
    void Create();
    void Cleanup() override;
    ControllerRecord* GetController() const { return m_Controller; }

private:
    Vector3f GetWorldCenter() const;

    ControllerRecord* m_Controller;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    Vector3f m_Velocity;
    uint32_t m_CollisionFlags;
    double m_LastMoveTime;
};

// The kit's controller manager of the physics world's scene: made when the world starts,
// released when it stops, made again for a rebuilt scene (only when it existed). Main thread only.
namespace physkit { class PxControllerManager; }
void CreateControllerManager();
void ReleaseControllerManager();
void RecreateControllerManager();
physkit::PxControllerManager* GetControllerManager();
