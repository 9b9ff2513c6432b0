#pragma once
#include <cstdint>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/Transform.h"

class IAnimationBinding;

extern MessageDefinition kRectTransformRemoved;
extern MessageDefinition kRectTransformDimensionsChange;

namespace UI
{
// A rectangle within the parent rect transform's rectangle (or a zero one for other parents).
struct Rectf
{
    float x, y, width, height;
    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// A transform for user-interface layout. The anchors, anchored position, size delta and pivot
// are the truth; the local x and y and `derivedRect` follow from them and the parent's rectangle,
// and a local position moved through the plain transform setters is read back into the anchored
// position before any rect value is used. `rectDirty` says the derived values are stale.
// Main thread only; the nesting counter and the change-system ids are globals without locks.
class RectTransform : public Transform
{
    ZELKO_DECLARE_OBJECT_CLASS(RectTransform, Transform)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    enum UpdateResult : uint32_t
    {
        kLocalPositionChanged = 1,
        kRectChanged = 2
    };

    RectTransform(MemLabelId label, ObjectCreationMode mode);

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void ResetFromContext() override;
    void OnDeactivate(int mode) override;
    void ResetDerivedFields() override;

    Vector2f GetAnchorMin() const { return m_AnchorMin; }
    Vector2f GetAnchorMax() const { return m_AnchorMax; }
    Vector2f GetSizeDelta() const { return m_SizeDelta; }
    Vector2f GetPivot() const { return m_Pivot; }
    Vector2f GetAnchoredPosition();
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    void SetAnchoredPositionRaw(const Vector2f& value) { m_AnchoredPosition = value; }

    Rectf GetRect();
    uint32_t UpdateRect();
    uint32_t UpdateRectRecursive(bool sendMessage, const Rectf* newRect);
    void SyncFromTransformChanges();
    void SendReapplyDrivenProperties();
    void CaptureWorldRect(Vector3f& worldPosition, Vector2f& size);
    void RestoreWorldRect(const Vector3f& worldPosition, const Vector2f& size, bool sendMessage);

    static void UpdateChangedRectTransforms();
    // -1 outside class set-up.
    static int32_t GetChangeSystem();
    static int32_t GetParentHierarchyChangeSystem();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();
    // The animation binding of the properties, made and registered with the animation module when
    // one is installed (null otherwise); class set-up and cleanup call these.
    static IAnimationBinding* SetupPropertyBinding();
    static void CleanupPropertyBinding();

private:
    // The anchor reference points A and B in the parent's rectangle.
    void GetAnchorPoints(Vector2f& a, Vector2f& b);
    // A + (B - A) * pivot: where the pivot sits with a zero anchored position.
    Vector2f GetPivotReference(const Vector2f& a, const Vector2f& b) const;
    void DeriveAnchoredPosition(bool apply);
    void EnsureParentInterest();
    void ResetRectFields();
    void SetRectValue(Vector2f& field, const Vector2f& value);

    Rectf m_DerivedRect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_LoadingUpdate;
    bool m_RectDirty;
};

// What the layers above the rect transform do for it, each installed by its own layer before main
// when that layer is linked, and skipped while null. Written before main, read afterwards.
struct RectTransformHooks
{
    // The managed rect transform's reapply of its driven properties (the managed runtime).
    void (*reapplyDrivenProperties)(RectTransform& rect) = nullptr;
    // Sizes a reset rect from the sprite of its game object's sprite renderer (the sprite module).
    void (*resetFromSpriteRenderer)(RectTransform& rect) = nullptr;
    // Puts the layout update into its player-loop step, or takes it out for null (the player loop).
    void (*setLayoutUpdateStep)(void (*update)()) = nullptr;
};
RectTransformHooks& GetRectTransformHooks();

// Per component within 10 units in the last place; +0 and -0 are equal.
bool ApproximatelyEqual(const Vector2f& a, const Vector2f& b);
}
