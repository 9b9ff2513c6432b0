#pragma once
// The collider whose shape is a box of a full size and a centre in the game object's local space;
// its kit box has the size times the world scale, made positive (a negative size or scale on an
// existing shape queues a warning for the next step) and at least 2^-23 per half extent. Main
// thread only.
#include "Runtime/Dynamics/Collider.h"

class BoxCollider : public Collider
{
    ZELKO_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    BoxCollider(MemLabelId label, ObjectCreationMode mode);
    ~BoxCollider() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ResetFromContext() override;
    void Create(Rigidbody* ignoredBody) override;
    void Cleanup() override;
    void OnScaleChanged() override;
    void GetShapeWorldPose(Transform& transform, Vector3f& position, Quaternionf& rotation) override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    Vector3f ComputeHalfExtents(const Vector3f& multiplier = Vector3f::one);
    Vector3f GetWorldCenter() const;

private:
    void UnlinkWarnings();

    Vector3f m_Center;
    Vector3f m_Size;
    DeferredPhysicsMessage m_NegativeScaleWarning;
    DeferredPhysicsMessage m_StaticBatchWarning;
};
