/*
 * Keeps a user-interface rectangle in step with its parent: anchors, anchored position, size delta
 * and pivot go in, and a local x and y plus a rectangle around the pivot come out. A setter first
 * reads pending moves of the plain local position back into the anchored position, then stores its
 * value and lays out this transform and, if its rectangle changed, its children. Two change
 * systems, registered at class set-up, report moved positions and new parents. Positions written
 * by the layout leave out this class's own change bit, so they are not mistaken for outside moves.
 */
#include "Runtime/Transform/RectTransform/RectTransform.h"
#include <cstring>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

MessageDefinition kRectTransformRemoved("OnRectTransformRemoved", kMessageSendToScripts);
// Sent by UpdateRectRecursive when the rectangle itself changed, not when only the local position
// did.
MessageDefinition kRectTransformDimensionsChange("OnRectTransformDimensionsChange", kMessageSendToScripts);

namespace UI
{
RTTI RectTransform::s_TypeRecord;

namespace
{
// Both ids are -1 outside class set-up and cleanup; a negative id turns read-back and parent
// tracking off.
TransformChangeSystemHandle gRectTransformGlobalTChangeSystem = -1;
TransformHierarchyChangeSystemHandle gRectTransformParentHierarchyChangeSystem = -1;
// At one level, the outermost update, pending moves are still read back; at two or more
// SyncFromTransformChanges returns at once, so nested setters do not start further walks.
int s_UpdateNesting = 0;

// Counts one level of rect-transform updates for the time it lives.
struct NestingScope
{
    NestingScope() { ++s_UpdateNesting; }
    ~NestingScope() { --s_UpdateNesting; }
};

uint64_t ChangeBit()
{
    // The result is 0 while no system is registered. The one is widened before the shift because
    // an id such as 40 would overflow an int.
    return gRectTransformGlobalTChangeSystem >= 0 ? uint64_t(1) << gRectTransformGlobalTChangeSystem : 0;
}

// The float's bits on a line monotonic in its value.
int64_t OrderedBits(float value)
{
    int32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    // Negative floats grow in bit pattern as they fall in value, so they are mirrored: -0.0f
    // (0x80000000) maps to 0 and the next float below it (0x80000001) to -1. The 64-bit result
    // keeps the difference of two such numbers from overflowing.
    return bits < 0 ? int64_t(0x80000000u) - int64_t(uint32_t(bits)) : int64_t(bits);
}

bool ApproximatelyEqual(float a, float b)
{
    // With different signs only +0 and -0 count as equal; the smallest positive and negative
    // floats do not, though they lie just two steps apart.
    if (std::signbit(a) != std::signbit(b))
        return a == b;
    int64_t difference = OrderedBits(a) - OrderedBits(b);
    return difference <= 10 && difference >= -10;
}

// Callback of the parent-change system. The layout fields stay as they are and the rectangle is
// worked out anew against the new parent; plain transforms in the batch are skipped.
void OnParentChanged(const TransformAccess* accesses, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = accesses[i].hierarchy->transforms[accesses[i].index];
        if (RectTransform* rect = dynamic_pptr_cast<RectTransform>(transform))
        {
            NestingScope scope;
            rect->UpdateRectRecursive(true, nullptr);
        }
    }
}

void OnBeforeParentChanged(Object*, int32_t, MessageData*)
{
    // Pending moves must become anchored positions while the old parent is still in place, because
    // the same local x and y would give a different anchored position against the new parent's
    // rectangle.
    RectTransform::UpdateChangedRectTransforms();
}
}

bool ApproximatelyEqual(const Vector2f& a, const Vector2f& b)
{
    return ApproximatelyEqual(a.x, b.x) && ApproximatelyEqual(a.y, b.y);
}

RectTransform::RectTransform(MemLabelId label, ObjectCreationMode mode)
    : Transform(label, mode),
      m_DerivedRect{0, 0, 0, 0},
      m_AnchorMin(0.5f, 0.5f),
      m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(0, 0),
      m_SizeDelta(100, 100),
      m_Pivot(0.5f, 0.5f),
      m_LoadingUpdate(false),
      m_RectDirty(true)
{
}

int32_t RectTransform::GetChangeSystem()
{
    return gRectTransformGlobalTChangeSystem;
}

int32_t RectTransform::GetParentHierarchyChangeSystem()
{
    return gRectTransformParentHierarchyChangeSystem;
}

// ---- Resets ----

void RectTransform::ResetRectFields()
{
    // The anchored position is left alone here: Reset zeroes it itself, while ResetDerivedFields
    // keeps it.
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_SizeDelta = Vector2f(100, 100);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_RectDirty = true;
}

void RectTransform::Reset()
{
    Super::Reset();
    ResetRectFields();
    m_AnchoredPosition = Vector2f(0, 0);
}

void RectTransform::ResetDerivedFields()
{
    Super::ResetDerivedFields();
    ResetRectFields();
    // Runs after the defaults are set, so that a size chosen by the hook is not overwritten with
    // 100 by 100.
    ResetFromContext();
}

RectTransformHooks& GetRectTransformHooks()
{
    // A function-local static is built on first use, so a layer can install its hook during static
    // initialisation whatever the order of the source files.
    static RectTransformHooks hooks;
    return hooks;
}

void RectTransform::ResetFromContext()
{
    if (void (*reset)(RectTransform&) = GetRectTransformHooks().resetFromSpriteRenderer)
        reset(*this);
}

// ---- Derived values ----

void RectTransform::GetAnchorPoints(Vector2f& a, Vector2f& b)
{
    // Stays zero at the root or under a plain transform; both anchor points are then (0, 0) and
    // the size comes from the size delta alone.
    Rectf parent{0, 0, 0, 0};
    if (RectTransform* parentRect = dynamic_pptr_cast<RectTransform>(GetParent()))
    {
        // A stale parent is laid out first, and its own call to this method does the same for a
        // stale grandparent, so the chain settles from the top down. This path sends no dimension
        // messages.
        if (parentRect->m_RectDirty)
            parentRect->UpdateRect();
        parent = parentRect->m_DerivedRect;
    }
    // For a parent rectangle (-100, -50, 200, 100), anchor minimum (0, 0) gives a = (-100, -50)
    // and anchor maximum (1, 1) gives b = (100, 50).
    a = Vector2f(parent.x + parent.width * m_AnchorMin.x, parent.y + parent.height * m_AnchorMin.y);
    b = Vector2f(parent.x + parent.width * m_AnchorMax.x, parent.y + parent.height * m_AnchorMax.y);
}

Vector2f RectTransform::GetPivotReference(const Vector2f& a, const Vector2f& b) const
{
    return Vector2f(a.x + (b.x - a.x) * m_Pivot.x, a.y + (b.y - a.y) * m_Pivot.y);
}

// Lays out this transform alone and reports through the UpdateResult flags what changed; children
// and listeners are left to UpdateRectRecursive.
uint32_t RectTransform::UpdateRect()
{
    EnsureParentInterest();
    Vector2f a, b;
    GetAnchorPoints(a, b);
    Vector2f span = b - a;
    uint32_t result = 0;

    Vector3f stored = GetLocalPosition();
    Vector2f xy = GetPivotReference(a, b) + m_AnchoredPosition;
    // The layout owns only x and y, so the stored z passes through untouched.
    Vector3f local(xy.x, xy.y, stored.z);
    if (!(local == stored))
    {
        // Leaves out this class's own bit; with it set, the next read-back would treat the
        // layout's result as a move made from outside.
        SetLocalPositionExcluding(local, ChangeBit());
        QueueHierarchyForDispatch();
        result |= kLocalPositionChanged;
    }

    // The size delta is added to the distance between the anchors: a span of 200 with a delta of
    // -20 gives 180. Nothing clamps the sum, so a delta below minus the span gives a negative
    // size.
    float width = span.x + m_SizeDelta.x;
    float height = span.y + m_SizeDelta.y;
    // The rectangle is measured from the pivot, which lies at its origin: size 180 by 90 with
    // pivot (1, 0) gives (-180, 0, 180, 90).
    Rectf rect{-width * m_Pivot.x, -height * m_Pivot.y, width, height};
    if (!(rect == m_DerivedRect))
    {
        m_DerivedRect = rect;
        result |= kRectChanged;
    }
    m_RectDirty = false;
    return result;
}

// Goes down the tree from this transform. With `newRect` the given rectangle is taken as it is and
// the position is not worked out; with null both follow from the layout fields.
uint32_t RectTransform::UpdateRectRecursive(bool sendMessage, const Rectf* newRect)
{
    uint32_t result = kRectChanged;
    if (newRect != nullptr)
    {
        if (*newRect == m_DerivedRect)
            return 0;
        m_DerivedRect = *newRect;
    }
    else
    {
        result = UpdateRect();
        // Children anchor to this rectangle and not to where it sits, so when only the position
        // moved the walk ends here, without a message.
        if (!(result & kRectChanged))
            return result;
    }
    for (Transform* child : GetChildrenInternal())
        if (RectTransform* rect = dynamic_pptr_cast<RectTransform>(child))
            rect->UpdateRectRecursive(sendMessage, nullptr);
    // Comes after the loop, so a listener on this object finds the children already laid out.
    if (sendMessage && GetGameObjectPtr() != nullptr)
    {
        MessageData data;
        SendMessage(kRectTransformDimensionsChange, data);
    }
    return result;
}

Rectf RectTransform::GetRect()
{
    // Reading back comes first, since it can change the anchored position and run a layout of its
    // own.
    SyncFromTransformChanges();
    if (m_RectDirty)
        UpdateRect();
    return m_DerivedRect;
}

Vector2f RectTransform::GetAnchoredPosition()
{
    SyncFromTransformChanges();
    return m_AnchoredPosition;
}

// ---- Setters ----

void RectTransform::SetRectValue(Vector2f& field, const Vector2f& value)
{
    NestingScope scope;
    // Must precede the store: a pending move has to be measured from the reference point of the
    // old field values, and without this step the layout below would overwrite the moved position.
    SyncFromTransformChanges();
    // Tested after the read-back, which may itself have changed `field`. The value is dropped only
    // if both components lie within ten float steps; near 100 that is about 0.000076.
    if (ApproximatelyEqual(value, field))
        return;
    field = value;
    UpdateRectRecursive(true, nullptr);
}

// None of these setters limits its range: anchors outside 0 to 1 and negative size deltas are
// stored as given.
void RectTransform::SetAnchorMin(const Vector2f& value) { SetRectValue(m_AnchorMin, value); }
void RectTransform::SetAnchorMax(const Vector2f& value) { SetRectValue(m_AnchorMax, value); }
void RectTransform::SetAnchoredPosition(const Vector2f& value) { SetRectValue(m_AnchoredPosition, value); }
void RectTransform::SetSizeDelta(const Vector2f& value) { SetRectValue(m_SizeDelta, value); }
void RectTransform::SetPivot(const Vector2f& value) { SetRectValue(m_Pivot, value); }

// ---- Reading moved local positions back ----

void RectTransform::DeriveAnchoredPosition(bool apply)
{
    Vector2f a, b;
    GetAnchorPoints(a, b);
    Vector2f reference = GetPivotReference(a, b);
    // During the layout of a loaded object the stored anchored position wins: the local position
    // is rewritten from it first, so the read-back below does not replace it with an old local
    // position.
    if (m_LoadingUpdate)
    {
        Vector2f xy = reference + m_AnchoredPosition;
        SetLocalPositionExcluding(Vector3f(xy.x, xy.y, GetLocalPosition().z), ChangeBit());
        m_LoadingUpdate = false;
    }
    Vector3f local = GetLocalPosition();
    // The reverse of the position rule in UpdateRect: with reference (-100, -50), a local position
    // of (-60, 10) gives (40, 60).
    Vector2f derived = Vector2f(local.x, local.y) - reference;
    // Through the setter the new value also triggers a layout; the other branch just stores it.
    if (apply)
        SetAnchoredPosition(derived);
    else
        m_AnchoredPosition = derived;
}

// Reads back the moves that can affect this transform, taking in the chain of moved ancestors
// directly above it and everything below the highest of them.
void RectTransform::SyncFromTransformChanges()
{
    uint64_t bit = ChangeBit();
    if (s_UpdateNesting > 1 || bit == 0)
        return;
    TransformAccess access = GetTransformAccess();
    TransformHierarchy& block = *access.hierarchy;
    int32_t top = int32_t(access.index);
    // Climbs only while the parent is marked as moved. A moved ancestor above an unmoved parent is
    // not reached and waits for another read-back.
    while (block.parentIndex[top] != -1 && (block.changedMask[block.parentIndex[top]] & bit))
        top = block.parentIndex[top];
    uint32_t count = block.subtreeSize[top];
    int32_t slot = top;
    // The count limits the walk to the subtree of `top`, which is included; the nextIndex links
    // alone could lead beyond it.
    for (uint32_t i = 0; i < count && slot != -1; ++i, slot = block.nextIndex[slot])
    {
        if (!(block.changedMask[slot] & bit))
            continue;
        // Cleared before the read-back, because the setter called from there can enter this method
        // again and must not find the same transform still marked.
        block.changedMask[slot] &= ~bit;
        Transform* transform = block.transforms[slot];
        // An exact type match is enough for the cast because the class is registered as sealed.
        if (transform != nullptr && transform->GetType() == GetTypeStatic())
            static_cast<RectTransform*>(transform)->DeriveAnchoredPosition(true);
    }
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->QueueHierarchy(block);
}

// Covers all hierarchies, where SyncFromTransformChanges covers part of one. It is installed as
// the layout update step and also runs just before a parent changes.
void RectTransform::UpdateChangedRectTransforms()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch == nullptr || gRectTransformGlobalTChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch->GetChangedTransforms(gRectTransformGlobalTChangeSystem, changed);
    for (const TransformAccess& access : changed)
    {
        if (RectTransform* rect = dynamic_pptr_cast<RectTransform>(access.hierarchy->transforms[access.index]))
            rect->DeriveAnchoredPosition(true);
        dispatch->QueueHierarchy(*access.hierarchy);
    }
}

// Storage built by the transform code knows nothing of rect transforms: the parent-change
// interest is raised here, before the first layout.
void RectTransform::EnsureParentInterest()
{
    TransformHierarchy* block = GetHierarchyNoSync();
    if (block == nullptr || gRectTransformParentHierarchyChangeSystem < 0)
        return;
    // UpdateRect comes here each time, so the interest is set only if it is not yet there. Without
    // it OnParentChanged would not hear of this transform.
    if (!TransformHierarchyChangeDispatch::IsSystemInterested(*block, GetNodeIndexNoSync(), gRectTransformParentHierarchyChangeSystem))
        TransformHierarchyChangeDispatch::SetSystemInterested(*block, GetNodeIndexNoSync(), gRectTransformParentHierarchyChangeSystem, true);
}

// ---- Life cycle ----

void RectTransform::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    NestingScope scope;
    // A pending move has to be read back before the layout below, which would otherwise put the
    // transform back at its old anchored position.
    if (mode & kActivateAwakeFromLoad)
        SyncFromTransformChanges();
    // Loading, cloning and activation keep quiet; any other awakening tells the listeners.
    const bool notify = (mode & (kLoadedFromFileAwakeFromLoad | kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)) == 0;
    m_LoadingUpdate = true;
    UpdateRectRecursive(notify, nullptr);
    m_LoadingUpdate = false;
    // Compares the whole mode and not just the activation bit: activation combined with a loading
    // flag does not call the hook.
    if (mode == kActivateAwakeFromLoad || notify)
        SendReapplyDrivenProperties();
}

void RectTransform::OnDeactivate(int mode)
{
    // Only mode 1 sends the removal message down the hierarchy; the hook below is called for every
    // mode.
    if (mode == 1)
    {
        MessageData data;
        SendMessageToHierarchy(kRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (void (*reapply)(RectTransform&) = GetRectTransformHooks().reapplyDrivenProperties)
        reapply(*this);
}

// ---- Keeping the world rectangle across a reparent ----

void RectTransform::CaptureWorldRect(Vector3f& worldPosition, Vector2f& size)
{
    // Call this before the reparent and RestoreWorldRect after it. The size is in the rectangle's
    // own units, without scale, and the position is that of the pivot.
    NestingScope scope;
    SyncFromTransformChanges();
    Rectf rect = GetRect();
    size = Vector2f(rect.width, rect.height);
    worldPosition = GetPosition();
}

void RectTransform::RestoreWorldRect(const Vector3f& worldPosition, const Vector2f& size, bool sendMessage)
{
    NestingScope scope;
    SyncFromTransformChanges();
    Rectf rect = GetRect();
    // Width is anchor span plus size delta, so adding the shortfall restores the size: if a
    // stretched child grew from 200 to 300 under its new parent, the delta drops by 100.
    m_SizeDelta = m_SizeDelta + (size - Vector2f(rect.width, rect.height));
    UpdateRect();
    Vector3f world = GetPosition();
    Matrix4x4f toLocal = GetParent() != nullptr ? GetParent()->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    Vector3f d(worldPosition.x - world.x, worldPosition.y - world.y, worldPosition.z - world.z);
    // The world offset is a direction, so only the rotation and scale part of the matrix is
    // applied and its translation is left out. The z result is not needed, as the anchored
    // position has no depth.
    m_AnchoredPosition.x += toLocal.Get(0, 0) * d.x + toLocal.Get(0, 1) * d.y + toLocal.Get(0, 2) * d.z;
    m_AnchoredPosition.y += toLocal.Get(1, 0) * d.x + toLocal.Get(1, 1) * d.y + toLocal.Get(1, 2) * d.z;
    UpdateRectRecursive(sendMessage, nullptr);
}

// ---- Stored form ----

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of these five fields is the order of the stored bytes, ten floats in all, so
    // moving one would break existing binary data. The derived rectangle is not stored.
    transfer.Transfer(m_AnchorMin, "m_AnchorMin", kMetaCompactStyle);
    transfer.Transfer(m_AnchorMax, "m_AnchorMax", kMetaCompactStyle);
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", kMetaCompactStyle);
    transfer.Transfer(m_SizeDelta, "m_SizeDelta", kMetaCompactStyle);
    transfer.Transfer(m_Pivot, "m_Pivot", kMetaCompactStyle);
    if constexpr (TransferFunction::kIsReading)
        m_RectDirty = true;
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(RectTransform)

// ---- Animation binding ----

namespace
{
// The rect transform's animatable floats, handed to the animation module under binding kind 28.
// Made at class set-up when an animation module exists, destroyed at class cleanup.
constexpr int32_t kRectTransformBindingKind = 28;
IAnimationBinding* s_PropertyBinding = nullptr;

RectTransform& AsRect(Object& target)
{
    // Unchecked cast: the binding is registered for the RectTransform type, and its targets must
    // be of that type.
    return static_cast<RectTransform&>(target);
}

// Getter and setter of one component of a Vector2f property.
template<Vector2f (RectTransform::*Get)() const, void (RectTransform::*Set)(const Vector2f&), int Axis>
struct AxisAccess
{
    static float Read(Object& target, const BoundCurve&) { return Axis == 0 ? (AsRect(target).*Get)().x : (AsRect(target).*Get)().y; }
    static void Write(Object& target, const BoundCurve&, float value)
    {
        // The setter takes both components, so the other one is read and passed back unchanged.
        // Going through the setter also lays out the transform and its children.
        Vector2f v = (AsRect(target).*Get)();
        (Axis == 0 ? v.x : v.y) = value;
        (AsRect(target).*Set)(v);
    }
};

// The anchored position is read after synchronising, so its getter is not const.
template<int Axis>
struct AnchoredAccess
{
    static float Read(Object& target, const BoundCurve&)
    {
        return Axis == 0 ? AsRect(target).GetAnchoredPosition().x : AsRect(target).GetAnchoredPosition().y;
    }
    static void Write(Object& target, const BoundCurve&, float value)
    {
        // The getter reads a pending move back first, so the axis that is not written keeps its
        // moved value.
        Vector2f v = AsRect(target).GetAnchoredPosition();
        (Axis == 0 ? v.x : v.y) = value;
        AsRect(target).SetAnchoredPosition(v);
    }
};

float ReadLocalZ(Object& target, const BoundCurve&)
{
    return AsRect(target).GetLocalPosition().z;
}

void WriteLocalZ(Object& target, const BoundCurve&, float value)
{
    RectTransform& rect = AsRect(target);
    Vector3f local = rect.GetLocalPosition();
    if (local.z == value)
        return;
    // x and y are passed back as just read. Depth is not one of the layout fields, so it goes
    // straight to the local position and no rect setter is involved.
    rect.SetLocalPositionWithMask(Vector3f(local.x, local.y, value), 0);
    rect.OnAfterLoad(kAnimationAwakeFromLoad);
}

typedef AxisAccess<&RectTransform::GetAnchorMin, &RectTransform::SetAnchorMin, 0> AnchorMinX;
typedef AxisAccess<&RectTransform::GetAnchorMin, &RectTransform::SetAnchorMin, 1> AnchorMinY;
typedef AxisAccess<&RectTransform::GetAnchorMax, &RectTransform::SetAnchorMax, 0> AnchorMaxX;
typedef AxisAccess<&RectTransform::GetAnchorMax, &RectTransform::SetAnchorMax, 1> AnchorMaxY;
typedef AxisAccess<&RectTransform::GetSizeDelta, &RectTransform::SetSizeDelta, 0> SizeDeltaX;
typedef AxisAccess<&RectTransform::GetSizeDelta, &RectTransform::SetSizeDelta, 1> SizeDeltaY;
typedef AxisAccess<&RectTransform::GetPivot, &RectTransform::SetPivot, 0> PivotX;
typedef AxisAccess<&RectTransform::GetPivot, &RectTransform::SetPivot, 1> PivotY;
// Keep the order: a bound curve refers to a property by index, and the tests expect
// m_LocalPosition.z at 0 and eleven entries in all.
const AnimatedFloatProperty kRectTransformProperties[] = {
    {"m_LocalPosition.z", &ReadLocalZ, &WriteLocalZ},
    {"m_AnchoredPosition.x", &AnchoredAccess<0>::Read, &AnchoredAccess<0>::Write},
    {"m_AnchoredPosition.y", &AnchoredAccess<1>::Read, &AnchoredAccess<1>::Write},
    {"m_AnchorMin.x", &AnchorMinX::Read, &AnchorMinX::Write},
    {"m_AnchorMin.y", &AnchorMinY::Read, &AnchorMinY::Write},
    {"m_AnchorMax.x", &AnchorMaxX::Read, &AnchorMaxX::Write},
    {"m_AnchorMax.y", &AnchorMaxY::Read, &AnchorMaxY::Write},
    {"m_SizeDelta.x", &SizeDeltaX::Read, &SizeDeltaX::Write},
    {"m_SizeDelta.y", &SizeDeltaY::Read, &SizeDeltaY::Write},
    {"m_Pivot.x", &PivotX::Read, &PivotX::Write},
    {"m_Pivot.y", &PivotY::Read, &PivotY::Write},
};
}

IAnimationBinding* RectTransform::SetupPropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    const AnimatedPropertyBindingFactory& factory = GetAnimatedPropertyBindingFactory();
    // A repeated call returns the existing binding, so it is made and registered once; without an
    // animation module or a factory the result is null.
    if (animation == nullptr || s_PropertyBinding != nullptr || factory.make == nullptr)
        return s_PropertyBinding;
    s_PropertyBinding = factory.make(kRectTransformProperties, int(sizeof(kRectTransformProperties) / sizeof(kRectTransformProperties[0])));
    animation->RegisterAnimationBinding(*GetTypeStatic(), kRectTransformBindingKind, s_PropertyBinding);
    return s_PropertyBinding;
}

void RectTransform::CleanupPropertyBinding()
{
    // Goes back through the factory that made it. The pointer is then nulled, so a later set-up
    // makes a new binding.
    if (s_PropertyBinding != nullptr)
        GetAnimatedPropertyBindingFactory().free(s_PropertyBinding);
    s_PropertyBinding = nullptr;
}

// ---- Class set-up ----

void RectTransform::InitializeClass()
{
    // Lets stored data that names the field m_Position load into m_AnchoredPosition.
    RegisterAllowedFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");
    // Registers for translation only, so turning or scaling a transform does not cause a
    // read-back. The test for -1 keeps a repeated call from registering twice.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch != nullptr && gRectTransformGlobalTChangeSystem == -1)
        gRectTransformGlobalTChangeSystem = dispatch->RegisterSystemForType("gRectTransformGlobalTChangeSystem", *GetTypeStatic(),
                                                                            1u << kTransformChangeTranslation);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr();
        dispatch != nullptr && gRectTransformParentHierarchyChangeSystem == -1)
        gRectTransformParentHierarchyChangeSystem =
            dispatch->RegisterSystem("gRectTransformParentHierarchyChangeSystem", kHierarchyChangeParent, &OnParentChanged);
    if (void (*setStep)(void (*)()) = GetRectTransformHooks().setLayoutUpdateStep)
        setStep(&RectTransform::UpdateChangedRectTransforms);
    GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kBeforeTransformParentChanged, &OnBeforeParentChanged,
                                         kBeforeTransformParentChanged.parameterType);
    SetupPropertyBinding();
}

void RectTransform::CleanupClass()
{
    CleanupPropertyBinding();
    // The update step is taken out before the change systems it reads from are unregistered.
    if (void (*setStep)(void (*)()) = GetRectTransformHooks().setLayoutUpdateStep)
        setStep(nullptr);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->UnregisterSystem(gRectTransformGlobalTChangeSystem);
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
        dispatch->UnregisterSystem(gRectTransformParentHierarchyChangeSystem);
    // Back to -1, so that ChangeBit gives 0 and a later InitializeClass registers again.
    gRectTransformGlobalTChangeSystem = -1;
    gRectTransformParentHierarchyChangeSystem = -1;
}

void RectTransform::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &RectTransform::InitializeClass;
    callbacks.cleanup = &RectTransform::CleanupClass;
    RegisterObjectClassOf<RectTransform>("RectTransform", "UI", "Core", 224, kClassFlagSealed, callbacks);
}
}
