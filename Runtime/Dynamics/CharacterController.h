#pragma once
// A collider that is not simulated: a kinematic capsule of the kit's controller library that moves
// only when a script calls Move (or an animator hands it root motion). A move slides along
// obstacles, climbs steps up to the step offset, refuses slopes steeper than the slope limit,
// tells every touched collider to the game object as "OnControllerColliderHit" and writes the new
// position back to the transform. It owns one kit controller (whose actor's single shape is the
// collider's shape) while its game object is active and it is enabled; without one, Move does
// nothing and answers 0. The capsule always stands along Y. Main thread only.
#include "Runtime/Dynamics/Collider.h"

struct RootMotionData;
namespace physkit
{
class PxController;
class PxControllerManager;
}

// One obstacle a move touched: the collider (for another controller, that controller), the
// contact point and normal, and the direction and length of the motion, all in world space.
struct ControllerHitRecord
{
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f direction;
    float length;
};

class CharacterController : public Collider
{
    ZELKO_DECLARE_OBJECT_CLASS(CharacterController, Collider)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    enum
    {
        kCollidedSides = 1,
        kCollidedAbove = 2,
        kCollidedBelow = 4
    };

    CharacterController(MemLabelId label, ObjectCreationMode mode);
    ~CharacterController() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ResetFromContext() override;
    // A controller is never a trigger.
    void SetIsTrigger(bool trigger) override;
    AABB GetWorldBounds() override;
    // The body argument is not used: a controller stands on its own kinematic actor.
    void Create(Rigidbody* ignoredBody) override;
    void Cleanup() override;
    bool RecreateIfBodyChanged() override { return false; }
    void OnScaleChanged() override;
    void OnTransformChanged(bool updateBodyMass) override;
    void Create() { Create(nullptr); }
    // The controller's shape carries no contact report bits.
    void OnSupportedMessagesChanged(uint32_t) override {}

    // Moves by the displacement; answers the collision flags of the move.
    uint8_t Move(const Vector3f& displacement);
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool IsGrounded() const { return (m_CollisionFlags & kCollidedBelow) != 0; }
    uint32_t GetCollisionFlags() const { return m_CollisionFlags; }
    // Root motion of an animator: gravity accumulates into the vertical speed while it drives.
    void ApplyRootMotion(RootMotionData& motion);

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees) { m_SlopeLimit = degrees; }
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset) { m_StepOffset = offset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width) { m_SkinWidth = width; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
    bool GetDetectCollisions() const { return m_DetectCollisions != 0; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    void SetVerticalSpeed(float speed) { m_VerticalSpeed = speed; }
    // The radius and the cylinder length under the world scale, each at least 1e-5.
    void ComputeScaledSize(float& radius, float& cylinderLength) const;
    // Logs each problem of the settings; true when there was none.
    bool CheckSettings();

    physkit::PxController* GetController() const { return m_Controller; }

private:
    Vector3f GetWorldCenter() const;

    physkit::PxController* m_Controller;
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    uint8_t m_DetectCollisions;
    float m_VerticalSpeed;
    Vector3f m_Velocity;
    uint32_t m_CollisionFlags;
    double m_LastMoveTime;
};

// The kit's controller manager of the physics world's scene: made when the world starts,
// released when it stops (every controller gives up its kit controller first), made again for a
// rebuilt scene (only when it existed). Main thread only.
void CreateControllerManager();
void ReleaseControllerManager();
void RecreateControllerManager();
physkit::PxControllerManager* GetControllerManager();
