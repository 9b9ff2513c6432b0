/*
 * Keeps a tree of transforms in two forms at once: father and children pointers in the objects,
 * and a TransformHierarchy block shared by the tree, where a transform owns the slot m_NodeIndex.
 * Pose reads and writes go through SyncedHierarchy, which builds the block on first use and syncs
 * it before access. Setters store the local value, mark the change systems concerned and may queue
 * the block for dispatch. Reparenting changes the pointers first, lets MoveStorageForReparent make
 * the block match, and then sends notifications and messages. The local pose members serve as the
 * serialized copy, carried to and from the block around loading, saving and release.
 */
#include "Runtime/Transform/Transform.h"
#include <cmath>
#include <cstring>
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyCheck.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformStorageVersion.h"
#include "Runtime/Transform/TransformWorldSpace.h"

RTTI Transform::s_TypeRecord;

// SetParentInternal sends this one while the old links still stand, and the two below after links
// and storage have changed.
MessageDefinition kBeforeTransformParentChanged("OnBeforeTransformParentChanged", kMessageSendToScripts);
MessageDefinition kTransformParentChanged("OnTransformParentChanged", kMessageSendToScripts);
MessageDefinition kTransformChildrenChanged("OnTransformChildrenChanged", kMessageSendToScripts);

namespace
{
// Index of a bit in the 64-bit system masks, or -1 while no system is registered. It has to be
// tested against -1 before it is used as a shift count.
int32_t s_HasChangedSystem = -1;
// Nesting of relative path searches; the searches run on the main thread only.
int s_PathSearchDepth = 0;
// The path search calls itself once per path component, so this bounds the call stack. A search
// nested deeper than this ends as "not found".
constexpr int kMaxPathSearchDepth = 2000;
// A transform that keeps its local values under a new parent can still move, turn and scale in the
// world, so a reparent counts as those three kinds as well as a change of parent.
constexpr uint32_t kReparentChangeKinds = (1u << kTransformChangeTranslation) | (1u << kTransformChangeRotation) |
                                          (1u << kTransformChangeScale) | (1u << kTransformChangeParent);

// The result can be null, and then there is no change tracking to do; the callers here test for
// that before using it.
TransformChangeDispatch* ChangeDispatch()
{
    return GetTransformChangeDispatchPtr();
}

// Without a hierarchy dispatch the notice is dropped.
void NotifySubtree(TransformHierarchy& block, int32_t node, uint32_t kinds)
{
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
        dispatch->NotifySubtree(block, node, kinds);
}

void NotifyAncestors(TransformHierarchy& block, int32_t node, uint32_t kinds)
{
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatchPtr())
        dispatch->NotifyAncestors(block, node, kinds);
}

// A float whose eight exponent bits are all set is an infinity or a NaN. For example 1.0f is
// 0x3F800000, which the mask leaves different from 0x7F800000, while infinity is exactly
// 0x7F800000. An integer test also holds where the compiler is allowed to assume that floats are
// finite.
bool IsFinite(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) != 0x7F800000u;
}

float Sanitized(float value)
{
    return IsFinite(value) ? value : 0.0f;
}

// Adds the new component's type to the interest recorded for this transform's slot. Without a
// block there is nothing to update, and nothing is lost: BuildHierarchy goes through the
// components present when it runs.
void OnDidAddComponent(Object* receiver, int32_t, MessageData* data)
{
    Transform& transform = *static_cast<Transform*>(receiver);
    TransformHierarchy* block = transform.GetHierarchyNoSync();
    Object* added = data != nullptr ? data->objectValue : nullptr;
    if (block == nullptr || added == nullptr || ChangeDispatch() == nullptr)
        return;
    TransformHierarchy::Sync(*block);
    ChangeDispatch()->AddTypeInterest(*block, transform.GetNodeIndexNoSync(), *added->GetType());
}

// Counterpart of OnDidAddComponent, with the same early exits. The interest is refreshed for the
// type instead of added.
void OnDidRemoveComponent(Object* receiver, int32_t, MessageData* data)
{
    Transform& transform = *static_cast<Transform*>(receiver);
    TransformHierarchy* block = transform.GetHierarchyNoSync();
    Object* removed = data != nullptr ? data->objectValue : nullptr;
    if (block == nullptr || removed == nullptr || ChangeDispatch() == nullptr)
        return;
    TransformHierarchy::Sync(*block);
    ChangeDispatch()->RefreshTypeInterest(*block, transform.GetNodeIndexNoSync(), *removed->GetType());
}

// Pre-order visit of a tree through the children arrays, children in array order.
template<class Visit>
void VisitPreOrder(Transform& root, Visit visit)
{
    // An explicit stack keeps deep trees off the call stack. Children are pushed from last to
    // first so that they are popped in array order: for a root with children A and B, the order is
    // root, A, everything below A, then B.
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(&root);
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        // The visit runs before the children are read, so a visitor may assign the transform's
        // block and slot, and a child's visit can rely on its parent's being done.
        visit(*transform);
        // Unrepaired loaded data may hold null children; they take no storage.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            if (Transform* child = transform->GetChildrenInternal()[i])
                stack.push_back(child);
    }
}
}

// ---- Construction and lifecycle ----

std::atomic<uint64_t> TransformStorageVersion::g_Count{1};

// A new transform has no block; its pose lives in the members until something calls
// SyncedHierarchy or EnsureHierarchy.
Transform::Transform(MemLabelId label, ObjectCreationMode mode)
    : Zelko::Component(label, mode),
      m_Hierarchy(nullptr),
      m_NodeIndex(0),
      m_LocalRotation(Quaternionf::identity()),
      m_LocalPosition(0.0f, 0.0f, 0.0f),
      m_LocalScale(1.0f, 1.0f, 1.0f),
      m_Children(label),
      m_Father(nullptr),
      m_SceneRootNode(this),
      m_Scene(nullptr)
{
}

Transform::~Transform()
{
    // BuildHierarchy and ReleaseHierarchy also bump this count when they change a transform's
    // block and slot, so a storage location remembered under an earlier count may be out of date.
    TransformStorageVersion::Bump();
    // A transform deleted without its clean-up step still leaves its scene.
    m_SceneRootNode.RemoveFromList();
}

// Writes the members only. A block that already exists takes the values over when
// CopyTRSToHierarchy runs, as OnAfterLoad does in the default mode.
void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
}

// Unhooks the transform in a fixed order: scene root list, children, then its own place in the
// father's storage or the whole block. The children go first so that the run of nodes removed
// afterwards no longer includes theirs.
void Transform::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    if (m_Father == nullptr && GetTransformHooks().removeRootTransform != nullptr)
        GetTransformHooks().removeRootTransform(*this);
    if (m_Hierarchy != nullptr)
        TransformHierarchy::Sync(*m_Hierarchy);
    // Destruction paths that did not detach first: nothing may keep a link to this transform.
    // Children left behind become trees of their own. A loaded child that did not resolve is
    // null until the after-load check drops it; there is nothing to detach.
    while (!m_Children.empty())
    {
        Transform* child = m_Children.back();
        m_Children.pop_back();
        if (child == nullptr)
            continue;
        // MoveStorageForReparent reads m_Father as the new father, so it must be null by now for
        // the child to get a block of its own.
        child->m_Father = nullptr;
        uint32_t kind = 0;
        // A child without a block, or already in a different one, holds no slot in this block and
        // needs no move.
        if (child->m_Hierarchy != nullptr && child->m_Hierarchy == m_Hierarchy)
            child->MoveStorageForReparent(this, -1, kind);
    }
    if (m_Father != nullptr)
    {
        if (m_Hierarchy != nullptr)
        {
            // The notice names the node by its slot, so it has to go out before
            // RemoveFromStorageOfParent releases that slot.
            NotifySubtree(*m_Hierarchy, int32_t(m_NodeIndex), kHierarchyChangeDestroyed);
            RemoveFromStorageOfParent();
        }
        m_Father->RemoveFromChildren(this);
        m_Father = nullptr;
    }
    else if (m_Hierarchy != nullptr && m_NodeIndex == 0)
        TransformHierarchy::Destroy(m_Hierarchy);
    // For a transform that had a father, the block belongs to the rest of the tree and only the
    // pointer is dropped. A root in slot 0 has just destroyed it.
    m_Hierarchy = nullptr;
    TransformStorageVersion::Bump();
}

// In the default mode the loaded members replace what the block holds, and the pose counts as
// changed. In the other modes an existing block keeps its values.
void Transform::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    if (m_Hierarchy == nullptr)
        BuildHierarchy();
    TransformHierarchy& block = SyncedHierarchy();
    if (mode == kDefaultAwakeFromLoad)
    {
        CopyTRSToHierarchy();
        uint64_t trs = block.translationSystems | block.rotationSystems | block.scaleSystems;
        // The node itself also reports to the systems that follow a transform's own changes; its
        // descendants are affected only through their world pose, hence the smaller second mask.
        TransformHierarchy::MarkChanged(block, m_NodeIndex, block.selfChangeSystems | trs, trs);
        QueueInDispatch();
    }
    // Only a root that is not listed yet joins a scene, so loading again does not add it twice.
    // Persistent objects stay out of scenes.
    if (!m_SceneRootNode.IsInList() && m_Father == nullptr)
    {
        const TransformHooks& hooks = GetTransformHooks();
        ZelkoScene* scene = hooks.getSceneForNewRoots != nullptr ? hooks.getSceneForNewRoots() : nullptr;
        if (scene != nullptr && !IsPersistent())
            hooks.addRootTransform(*scene, *this);
    }
}

// Repairs loaded data: first the numbers, then the links between father and children. For the
// links, m_Father decides and the children arrays are made to agree with it.
void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    // Must come before the length test. A NaN length would fail both comparisons below, and the
    // bad rotation would be kept.
    for (int i = 0; i < 4; ++i)
        m_LocalRotation[i] = Sanitized(m_LocalRotation[i]);
    for (int i = 0; i < 3; ++i)
    {
        m_LocalPosition[i] = Sanitized(m_LocalPosition[i]);
        m_LocalScale[i] = Sanitized(m_LocalScale[i]);
    }
    // A rotation of (0, 0, 0, 2) has length 2 and is scaled by 0.5 to (0, 0, 0, 1). One with
    // almost no length has no direction to recover and becomes the identity; one within 1e-5 of
    // unit length is left as loaded.
    float length = Magnitude(m_LocalRotation);
    if (length < 1e-5f)
        m_LocalRotation = Quaternionf::identity();
    else if (std::fabs(length - 1.0f) >= 1e-5f)
        m_LocalRotation = m_LocalRotation * (1.0f / length);

    // FindChildSlot returns the array size for "not found", so this adds the transform at the end
    // of its father's children when the father does not list it.
    if (m_Father != nullptr && m_Father->FindChildSlot(this) == m_Father->m_Children.size())
        m_Father->m_Children.push_back(this);

    // The index advances only past an entry that stays. After an erase the next entry has moved
    // into position i and must be checked in its turn.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            m_Children.erase(m_Children.begin() + i);
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            continue;
        }
        if (child->m_Father != this)
        {
            // Only the entry here is dropped; the child keeps the father it names.
            m_Children.erase(m_Children.begin() + i);
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        bool removed = false;
        // Removes later repeats and keeps the first, so the sibling order holds: [a, b, a] becomes
        // [a, b]. However many repeats there are, the child is reported once.
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
                ++j;
        }
        if (removed)
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                              child->GetInstanceID());
        ++i;
    }
}

// ---- Tree storage ----

TransformHierarchy& Transform::SyncedHierarchy()
{
    // Storage is built for the whole tree, since its transforms share one block. Some callers
    // ignore the returned reference and call this just to have the block present and synced.
    if (m_Hierarchy == nullptr)
        BuildHierarchy();
    TransformHierarchy::Sync(*m_Hierarchy);
    return *m_Hierarchy;
}

void Transform::QueueInDispatch()
{
    if (ChangeDispatch() != nullptr && m_Hierarchy != nullptr)
        ChangeDispatch()->QueueHierarchy(*m_Hierarchy);
}

// Building the block first matters, because QueueInDispatch does nothing for a transform that has
// none.
void Transform::QueueHierarchyForDispatch()
{
    SyncedHierarchy();
    QueueInDispatch();
}

// Gives the whole tree one new block, with slots numbered in pre-order from the root at 0.
// Transforms that already had storage carry their state over, even from several different blocks;
// the others start from their members. The old blocks are destroyed at the end.
void Transform::BuildHierarchy()
{
    Transform* root = GetRoot();
    uint32_t count = root->CountSubtree();
    TransformHierarchy* block = TransformHierarchy::Create(count, root->GetMemoryLabel());
    if (block == nullptr)
        return;
    // Slot 0 is the root's and is not drawn from the free nodes, so a tree of one takes none.
    TransformHierarchy::TakeFreeNodes(*block, int32_t(count) - 1);
    // With system 3 registered the mask is 8. Nodes new to storage start with this bit in both
    // their changed and their interest mask.
    uint64_t hasChanged = s_HasChangedSystem != -1 ? uint64_t(1) << s_HasChangedSystem : 0;
    dynamic_array<TransformHierarchy*> oldBlocks(kMemTempAlloc);
    uint32_t slot = 0;
    VisitPreOrder(*root, [&](Transform& transform) {
        // The old block and slot are read before the next lines overwrite them; the state is
        // copied from there further down.
        TransformHierarchy* old = transform.m_Hierarchy;
        uint32_t oldSlot = transform.m_NodeIndex;
        transform.m_Hierarchy = block;
        transform.m_NodeIndex = slot;
        TransformStorageVersion::Bump();
        // In pre-order the father has been visited already, so its m_NodeIndex is its slot in the
        // new block. The root gets -1.
        block->parentIndex[slot] = transform.m_Father != nullptr && slot != 0 ? int32_t(transform.m_Father->m_NodeIndex) : -1;
        block->transforms[slot] = &transform;
        // Counts the node itself; the pass after the visit adds the descendants. For a chain of
        // root, B and C in slots 0, 1 and 2, C's 1 makes B 2, and B's 2 makes the root 3.
        block->subtreeSize[slot] = 1;
        if (old != nullptr)
        {
            // The old block is synced before its slot is read. Its changed mask comes along too,
            // so changes not yet dispatched are not lost.
            TransformHierarchy::Sync(*old);
            block->nodeTRS[slot] = old->nodeTRS[oldSlot];
            block->scaleKind[slot] = old->scaleKind[oldSlot];
            block->changedMask[slot] = old->changedMask[oldSlot];
            block->interestMask[slot] = old->interestMask[oldSlot];
            block->hierarchyInterest[slot] = old->hierarchyInterest[oldSlot];
            block->reserved[slot] = old->reserved[oldSlot];
            // Many transforms can come from the same old block. It is listed once, because the
            // loop at the end destroys each listed block.
            bool known = false;
            for (TransformHierarchy* seen : oldBlocks)
                known = known || seen == old;
            if (!known)
                oldBlocks.push_back(old);
        }
        else
        {
            TransformHierarchy::SetNodeTRS(*block, slot, transform.m_LocalPosition, transform.m_LocalRotation, transform.m_LocalScale);
            block->changedMask[slot] = hasChanged;
            block->interestMask[slot] = hasChanged;
            block->hierarchyInterest[slot] = 0;
            block->reserved[slot] = -1;
            if (TransformChangeDispatch* dispatch = ChangeDispatch())
            {
                // The transform's own type is added here, which is why the loop over the
                // components leaves transforms out.
                dispatch->AddTypeInterest(*block, slot, *transform.GetType());
                if (GameObject* gameObject = transform.GetGameObjectPtr())
                    for (const ComponentPair& pair : gameObject->GetComponentContainer())
                        if (pair.component != nullptr && !pair.component->Is<Transform>())
                            dispatch->AddTypeInterest(*block, slot, *pair.component->GetType());
            }
        }
        // The summaries are the union of the slots' masks, so a bit missing from a summary is
        // missing from every slot.
        block->changedSummary |= block->changedMask[slot];
        block->interestSummary |= block->interestMask[slot];
        ++slot;
    });
    // Parents precede their children in the slots, so sizes add up from the back.
    for (uint32_t i = count; i-- > 1;)
        block->subtreeSize[block->parentIndex[i]] += block->subtreeSize[i];
    // The old blocks are destroyed only now, when no transform of the tree points to them and
    // their state has been copied.
    QueueInDispatch();
    for (TransformHierarchy* old : oldBlocks)
        TransformHierarchy::Destroy(old);
    NotifySubtree(*block, 0, kHierarchyChangeStorage);
}

void Transform::EnsureHierarchy()
{
    if (m_Hierarchy == nullptr)
        BuildHierarchy();
}

// Makes room for extraNodes more transforms and doubles the need when it has to grow. A tree of 6
// that expects 3 more needs 9: a capacity of 9 is kept, while 8 is replaced by 18. Growing
// replaces the block, so references to the old one must not be used after this call.
void Transform::EnsureHierarchyCapacity(uint32_t extraNodes)
{
    TransformHierarchy& block = SyncedHierarchy();
    uint32_t needed = block.subtreeSize[0] + extraNodes;
    if (needed > block.capacity)
        SetHierarchyCapacity(needed * 2);
}

// Moves the tree to a block of the given capacity, which may be larger or smaller than before but
// not below the number of transforms. On success the old block is gone, and pointers into it with
// it.
void Transform::SetHierarchyCapacity(uint32_t capacity)
{
    TransformHierarchy& old = SyncedHierarchy();
    if (capacity == old.capacity)
        return;
    ZELKO_FAIL_IF_OBJECT_VOID(capacity < old.subtreeSize[0], GetInstanceID(),
                              "Transform hierarchy capacity is smaller than the number of transforms in the tree.");
    TransformHierarchy* block = TransformHierarchy::Create(capacity, GetRoot()->GetMemoryLabel());
    if (block == nullptr)
        return;
    TransformHierarchy::CopySubtreeToFresh(old, 0, *block, 0, 0, 0, false);
    // The transforms must point to the new block before the old one is destroyed.
    TransformHierarchy::RelinkTransforms(*block, 0);
    TransformHierarchy::Destroy(&old);
    QueueInDispatch();
    NotifySubtree(*block, 0, kHierarchyChangeStorage);
}

// Writes the poses back to the members and frees the block for the whole tree, not just for this
// transform. The next access that needs storage builds it again from those members.
void Transform::ReleaseHierarchy()
{
    if (m_Hierarchy == nullptr)
        return;
    TransformHierarchy* block = &SyncedHierarchy();
    Transform* root = block->transforms[0];
    VisitPreOrder(*root, [&](Transform& transform) {
        // A transform held in another block, or in none, does not belong to the storage being
        // released.
        if (transform.m_Hierarchy != block)
            return;
        // Must run while m_Hierarchy is still set: it goes through SyncedHierarchy, which would
        // otherwise start building a new block in the middle of the visit.
        transform.CopyTRSFromHierarchy();
        transform.m_Hierarchy = nullptr;
        transform.m_NodeIndex = 0;
        TransformStorageVersion::Bump();
    });
    TransformHierarchy::Destroy(block);
}

// The result names a block and a slot, so it holds only until the storage is rebuilt, resized,
// released or moved by a reparent. SyncedHierarchy runs first because it may assign both members.
TransformAccess Transform::GetTransformAccess()
{
    SyncedHierarchy();
    return TransformAccess{m_Hierarchy, m_NodeIndex};
}

// The block holds the current pose while it exists; this brings the members up to date with it,
// for saving or before the block goes.
void Transform::CopyTRSFromHierarchy()
{
    TransformHierarchy& block = SyncedHierarchy();
    const TransformTRS& trs = block.nodeTRS[m_NodeIndex];
    m_LocalPosition = trs.position;
    m_LocalRotation = trs.rotation;
    m_LocalScale = trs.scale;
}

// Only stores the values. Marking the change and queueing the block are left to the caller, as in
// OnAfterLoad.
void Transform::CopyTRSToHierarchy()
{
    TransformHierarchy& block = SyncedHierarchy();
    TransformHierarchy::SetNodeTRS(block, m_NodeIndex, m_LocalPosition, m_LocalRotation, m_LocalScale);
}

// ---- Local pose ----

Vector3f Transform::GetLocalPosition()
{
    // The slot is read after the call, which may just have assigned it while building the block.
    return SyncedHierarchy().nodeTRS[m_NodeIndex].position;
}

Quaternionf Transform::GetLocalRotation()
{
    return SyncedHierarchy().nodeTRS[m_NodeIndex].rotation;
}

Vector3f Transform::GetLocalScale()
{
    return SyncedHierarchy().nodeTRS[m_NodeIndex].scale;
}

uint32_t Transform::GetCombinedScaleKind()
{
    return TransformHierarchy::GetCombinedScaleKind(SyncedHierarchy(), m_NodeIndex);
}

// Shared body of the position setters. The bits in extra are added to the systems told of the
// change and those in excluded are removed last, so exclusion wins. With self systems 0001,
// translation systems 0110 and excluded 0010, the node is marked with 0101 and its descendants
// with 0100. Without queue the change is marked but the block is not handed to the dispatch.
void Transform::SetLocalPositionMasked(const Vector3f& position, uint64_t extra, uint64_t excluded, bool queue)
{
    TransformHierarchy& block = SyncedHierarchy();
    TransformTRS& trs = block.nodeTRS[m_NodeIndex];
    Vector3f old = trs.position;
    trs.position = position;
    // Setting an equal position marks nothing and queues nothing.
    if (old == position)
        return;
    TransformHierarchy::MarkChanged(block, m_NodeIndex, (block.selfChangeSystems | block.translationSystems | extra) & ~excluded,
                                    (block.translationSystems | extra) & ~excluded);
    if (queue)
        QueueInDispatch();
}

// Works like SetLocalPositionMasked, without exclusion. The input is normalized before the
// comparison, so a scaled version of the current rotation need not count as a change.
void Transform::SetLocalRotationMasked(const Quaternionf& rotation, uint64_t extra, bool queue)
{
    TransformHierarchy& block = SyncedHierarchy();
    TransformTRS& trs = block.nodeTRS[m_NodeIndex];
    Quaternionf stored = NormalizeSafeRotation(rotation);
    Quaternionf old = trs.rotation;
    trs.rotation = stored;
    if (old == stored)
        return;
    // Turning a node leaves its own position alone but swings its descendants around it, so their
    // translation systems are told as well.
    TransformHierarchy::MarkChanged(block, m_NodeIndex, block.selfChangeSystems | block.rotationSystems | extra,
                                    block.translationSystems | block.rotationSystems | extra);
    if (queue)
        QueueInDispatch();
}

void Transform::SetLocalScaleMasked(const Vector3f& scale, uint64_t extra, bool queue)
{
    TransformHierarchy& block = SyncedHierarchy();
    TransformTRS& trs = block.nodeTRS[m_NodeIndex];
    Vector3f old = trs.scale;
    trs.scale = scale;
    if (old == scale)
        return;
    // The stored kind is derived from the scale, so it is refreshed after the new value is
    // written.
    TransformHierarchy::UpdateScaleKind(block, m_NodeIndex);
    // Scaling a parent can alter the world position, rotation and scale of what lies below it, so
    // the descendants' mask has all three kinds.
    TransformHierarchy::MarkChanged(block, m_NodeIndex, block.selfChangeSystems | block.scaleSystems | extra,
                                    block.translationSystems | block.rotationSystems | block.scaleSystems | extra);
    if (queue)
        QueueInDispatch();
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    SetLocalPositionMasked(position, 0, 0, true);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    SetLocalRotationMasked(rotation, 0, true);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    SetLocalScaleMasked(scale, 0, true);
}

// The variants with a mask do not queue the block. The caller does that when its changes are done,
// for example through QueueHierarchyForDispatch.
void Transform::SetLocalPositionWithMask(const Vector3f& position, uint64_t extraSystems)
{
    SetLocalPositionMasked(position, extraSystems, 0, false);
}

void Transform::SetLocalRotationWithMask(const Quaternionf& rotation, uint64_t extraSystems)
{
    SetLocalRotationMasked(rotation, extraSystems, false);
}

void Transform::SetLocalScaleWithMask(const Vector3f& scale, uint64_t extraSystems)
{
    SetLocalScaleMasked(scale, extraSystems, false);
}

// Lets a system write a position without being told of its own change, by passing its bit in
// excludedSystems.
void Transform::SetLocalPositionExcluding(const Vector3f& position, uint64_t excludedSystems)
{
    SetLocalPositionMasked(position, 0, excludedSystems, false);
}

// ---- World space ----

Vector3f Transform::GetPosition()
{
    return CalculateGlobalPosition(SyncedHierarchy(), int32_t(m_NodeIndex));
}

Quaternionf Transform::GetRotation()
{
    return CalculateGlobalRotation(SyncedHierarchy(), int32_t(m_NodeIndex));
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    CalculateGlobalPositionAndRotation(SyncedHierarchy(), int32_t(m_NodeIndex), position, rotation);
}

void Transform::GetWorldScaleMatrix(Matrix3x3f& out)
{
    CalculateGlobalScaleMatrix(SyncedHierarchy(), int32_t(m_NodeIndex), out);
}

Vector3f Transform::GetApproximateWorldScale()
{
    return CalculateGlobalApproximateScale(SyncedHierarchy(), int32_t(m_NodeIndex));
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f m;
    GetLocalToWorldMatrix(m);
    return m;
}

void Transform::GetLocalToWorldMatrix(Matrix4x4f& out)
{
    CalculateLocalToWorldMatrix(SyncedHierarchy(), int32_t(m_NodeIndex), out);
}

Matrix4x4f Transform::GetWorldToLocalMatrix()
{
    Matrix4x4f m;
    CalculateWorldToLocalMatrix(SyncedHierarchy(), int32_t(m_NodeIndex), m);
    return m;
}

namespace
{
// The rigid matrix x ↦ R(rotation)·x + translation.
Matrix4x4f RigidMatrix(const Quaternionf& rotation, const Vector3f& translation)
{
    Matrix4x4f m;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int column = 0; column < 3; ++column)
    {
        // Column i of a rotation matrix is the turned axis i. The same loop fills the bottom row
        // with zeros and, using the column number as a row, the translation in column 3.
        Vector3f axis = RotateVector(rotation, axes[column]);
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) = axis[row];
        m.Get(3, column) = 0.0f;
        m.Get(column, 3) = translation[column];
    }
    m.Get(3, 3) = 1.0f;
    return m;
}
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale()
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    return RigidMatrix(rotation, position);
}

// Inverts x ↦ R·x + t as x ↦ R⁻¹·x − R⁻¹·t. The conjugate equals the inverse because the rotation
// has unit length. Without rotation, a position of (2, 0, 0) gives a translation of (-2, 0, 0).
Matrix4x4f Transform::GetWorldToLocalMatrixNoScale()
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Quaternionf inverse = Conjugate(rotation);
    return RigidMatrix(inverse, RotateVector(inverse, position) * -1.0f);
}

Vector3f Transform::TransformPoint(const Vector3f& point)
{
    return TransformPointToWorld(SyncedHierarchy(), int32_t(m_NodeIndex), point);
}

Vector3f Transform::TransformDirection(const Vector3f& direction)
{
    return TransformDirectionToWorld(SyncedHierarchy(), int32_t(m_NodeIndex), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction)
{
    return InverseTransformDirectionFromWorld(SyncedHierarchy(), int32_t(m_NodeIndex), direction);
}

void Transform::SetPosition(const Vector3f& position)
{
    TransformHierarchy& block = SyncedHierarchy();
    // Slot 0 is the root, which has no parent space, so world and local position are the same
    // there.
    Vector3f local = m_NodeIndex != 0 ? WorldPositionToParentSpace(block, int32_t(m_NodeIndex), position) : position;
    SetLocalPositionMasked(local, 0, 0, true);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    TransformHierarchy& block = SyncedHierarchy();
    Quaternionf local = m_NodeIndex != 0 ? WorldRotationToParentSpace(block, int32_t(m_NodeIndex), rotation) : rotation;
    SetLocalRotationMasked(local, 0, true);
}

// Converts both values to parent space and stores them together, so a change of both costs one
// marking and one queueing.
void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    TransformHierarchy& block = SyncedHierarchy();
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    if (m_NodeIndex != 0)
        WorldPoseToParentSpace(block, int32_t(m_NodeIndex), localPosition, localRotation);
    // Normalized before the comparison and the store, as in SetLocalRotationMasked.
    localRotation = NormalizeSafeRotation(localRotation);
    TransformTRS& trs = block.nodeTRS[m_NodeIndex];
    bool positionChanged = !(trs.position == localPosition);
    bool rotationChanged = !(trs.rotation == localRotation);
    trs.position = localPosition;
    trs.rotation = localRotation;
    if (!positionChanged && !rotationChanged)
        return;
    // Holds the systems for the kinds that really changed. With translation systems 01 and
    // rotation systems 10, a pure rotation marks the node with 10 and its descendants with 11,
    // since they move as well.
    uint64_t u = (positionChanged ? block.translationSystems : 0) | (rotationChanged ? block.rotationSystems : 0);
    TransformHierarchy::MarkChanged(block, m_NodeIndex, block.selfChangeSystems | u, u | (rotationChanged ? block.translationSystems : 0));
    QueueInDispatch();
}

// Shifts the transform by the distance from the point's current world position to the target;
// rotation and scale stay. With the transform at x = 1, the point at x = 3 and the target at x =
// 10, the shift is 7 and the transform ends at x = 8.
void Transform::MoveLocalPointTo(const Vector3f& target, const Vector3f& localPoint)
{
    Vector3f x = GetPosition();
    Vector3f y = TransformPoint(localPoint);
    SetPosition(target - y + x);
}

// ---- Hierarchy ----

int Transform::GetSiblingIndex() const
{
    // A root has no siblings listed here, so -1 stands for it, as it does for a transform its
    // father does not list.
    if (m_Father == nullptr)
        return -1;
    size_t slot = m_Father->FindChildSlot(this);
    return slot < m_Father->m_Children.size() ? int(slot) : -1;
}

// Returns the number of children when the child is not found, so callers compare the result with
// the size before they use it as an index.
size_t Transform::FindChildSlot(const Transform* child) const
{
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i] == child)
            return i;
    return m_Children.size();
}

// Takes the entry out and keeps the order of the others. The child's m_Father and its storage are
// untouched and remain the caller's business.
void Transform::RemoveFromChildren(Transform* child)
{
    size_t slot = FindChildSlot(child);
    if (slot == m_Children.size())
        return;
    if (slot + 1 == m_Children.size())
        m_Children.pop_back();
    else
        m_Children.erase(m_Children.begin() + slot);
}

Transform* Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return t;
}

// Counts the ancestors: 0 for a root, 1 for its children.
uint32_t Transform::GetDepth() const
{
    uint32_t depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

// The search starts at the transform itself, so a transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
        if (t == &other)
            return true;
    return false;
}

// Counts through the children arrays and not from the stored subtree sizes, because BuildHierarchy
// needs the number before the block exists.
uint32_t Transform::CountSubtree() const
{
    uint32_t count = 0;
    VisitPreOrder(const_cast<Transform&>(*this), [&](Transform&) { ++count; });
    return count;
}

// Following the last child down gives the final node in pre-order. In storage this is the end of
// the subtree's run, which is how callers delimit it. A leaf is its own last descendant.
const Transform* Transform::GetLastDescendant() const
{
    const Transform* t = this;
    while (!t->m_Children.empty())
        t = t->m_Children.back();
    return t;
}

uint32_t Transform::GetLastDescendantIndex() const
{
    return GetLastDescendant()->m_NodeIndex;
}

// An index out of range gives null. If the caller passed an exception pointer it is set too, to
// null when no hook can create an exception.
Transform* Transform::GetChild(const Transform& transform, int index, ScriptingExceptionPtr* exception)
{
    if (index >= 0 && index < transform.GetChildrenCount())
        return transform.m_Children[index];
    if (exception != nullptr)
    {
        ScriptingExceptionPtr (*create)(const char*) = GetTransformHooks().createException;
        *exception = create != nullptr ? create("Transform child out of bounds") : nullptr;
    }
    return nullptr;
}

void Transform::SendMessageToHierarchy(const MessageDefinition& message, MessageData& data)
{
    dynamic_array<Transform*> stack(kMemTempAlloc);
    stack.push_back(this);
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        if (GameObject* gameObject = transform->GetGameObjectPtr())
            gameObject->SendMessage(message, data);
        // The children are read after the message has been delivered, so the walk follows the
        // array as the receivers left it.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(transform->m_Children[i]);
    }
}

// Returns true when the transform ends up under the parent, which includes already being there,
// and false when the change is refused.
bool Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    return SetParentInternal(parent, worldPositionStays ? kWorldPositionStays : kLocalPositionStays);
}

void Transform::RemoveFromStorageOfParent()
{
    // The run of this subtree leaves the parent's block, whose chain shrinks by its size.
    TransformHierarchy& block = *m_Hierarchy;
    int32_t first = int32_t(m_NodeIndex);
    int32_t last = int32_t(GetLastDescendantIndex());
    int32_t n = int32_t(block.subtreeSize[first]);
    TransformHierarchy::Unlink(block, first, last);
    // The sizes are corrected while parentIndex[first] still belongs to this node; the slots are
    // given back after that.
    TransformHierarchy::AddToSubtreeSizes(block, block.parentIndex[first], -n);
    TransformHierarchy::ReleaseNodes(block, first, last);
}

// Makes storage match a father link that has already changed: m_Father is the new father and
// oldFather the previous one, and they must differ. A new father's block must be synced and have
// room for the subtree. insertAfter is the slot in that block after which the run goes; it is not
// used when there is no new father. hierarchyKind receives the kinds to report.
void Transform::MoveStorageForReparent(Transform* oldFather, int32_t insertAfter, uint32_t& hierarchyKind)
{
    Transform* newFather = m_Father;
    TransformHierarchy& source = *m_Hierarchy;
    int32_t first = int32_t(m_NodeIndex);
    // The subtree occupies one linked run from first to last, so its two ends are enough to move
    // it, whatever the slot numbers between them.
    int32_t last = int32_t(GetLastDescendantIndex());
    int32_t n = int32_t(source.subtreeSize[first]);
    if (oldFather == nullptr)
    {
        // A root joins another tree: its whole block is copied in and released.
        TransformHierarchy& target = *newFather->m_Hierarchy;
        int32_t copiedFirst = -1, copiedLast = -1;
        TransformHierarchy::CopySubtreeInto(source, 0, target, copiedFirst, copiedLast, 0, 0, 0, false);
        TransformHierarchy::LinkAfter(target, insertAfter, copiedFirst, copiedLast);
        TransformHierarchy::AddToSubtreeSizes(target, int32_t(newFather->m_NodeIndex), n);
        TransformHierarchy::RelinkTransforms(target, copiedFirst);
        TransformHierarchy::Destroy(&source);
        hierarchyKind = kHierarchyChangeStorage | kHierarchyChangeParent;
    }
    else if (newFather != nullptr && newFather->m_Hierarchy == &source)
    {
        // Within one block nothing is copied; the run is only linked in elsewhere. The sizes drop
        // by n along the old chain and grow by n along the new one, so with n = 3 a common
        // ancestor goes from 10 to 7 and back to 10.
        TransformHierarchy::Unlink(source, first, last);
        TransformHierarchy::AddToSubtreeSizes(source, int32_t(oldFather->m_NodeIndex), -n);
        TransformHierarchy::LinkAfter(source, insertAfter, first, last);
        TransformHierarchy::AddToSubtreeSizes(source, int32_t(newFather->m_NodeIndex), n);
        TransformHierarchy::RelinkTransforms(source, first);
        hierarchyKind = kHierarchyChangeParent;
    }
    else if (newFather != nullptr)
    {
        TransformHierarchy& target = *newFather->m_Hierarchy;
        int32_t copiedFirst = -1, copiedLast = -1;
        // The copy is made while the run is still intact in the source; unlinking and releasing
        // come after it.
        TransformHierarchy::CopySubtreeInto(source, uint32_t(first), target, copiedFirst, copiedLast, 0, 0, 0, false);
        TransformHierarchy::Unlink(source, first, last);
        TransformHierarchy::AddToSubtreeSizes(source, int32_t(oldFather->m_NodeIndex), -n);
        TransformHierarchy::ReleaseNodes(source, first, last);
        TransformHierarchy::LinkAfter(target, insertAfter, copiedFirst, copiedLast);
        TransformHierarchy::AddToSubtreeSizes(target, int32_t(newFather->m_NodeIndex), n);
        TransformHierarchy::RelinkTransforms(target, copiedFirst);
        hierarchyKind = kHierarchyChangeStorage | kHierarchyChangeParent;
    }
    else
    {
        // The subtree becomes a tree of its own, in a block of exactly its size.
        TransformHierarchy* target = TransformHierarchy::Create(uint32_t(n), GetMemoryLabel());
        // Again the copy comes first. The transforms are pointed to the new block last, once the
        // source has closed the gap and its sizes are right.
        TransformHierarchy::CopySubtreeToFresh(source, uint32_t(first), *target, 0, 0, 0, false);
        TransformHierarchy::Unlink(source, first, last);
        TransformHierarchy::ReleaseNodes(source, first, last);
        TransformHierarchy::AddToSubtreeSizes(source, int32_t(oldFather->m_NodeIndex), -n);
        TransformHierarchy::RelinkTransforms(*target, 0);
        hierarchyKind = kHierarchyChangeStorage | kHierarchyChangeParent;
    }
}

// Carries out a change of parent: checks that may refuse it, a message beforehand, pointers,
// storage, marking, then notices, messages and scene membership. Every refusal comes before the
// first change, so a false result leaves the tree as it was.
bool Transform::SetParentInternal(Transform* parent, int flags)
{
    Transform* oldFather = m_Father;
    // Both trees get synced storage while their pointers are still consistent, because building a
    // block walks those pointers.
    SyncedHierarchy();
    if (parent != nullptr)
        parent->SyncedHierarchy();
    if (parent == oldFather)
        return true;

    GameObject* gameObject = GetGameObjectPtr();
    GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    // Refused without a word: destroying a hierarchy detaches and reattaches its transforms as a
    // matter of course, so this is no mistake of the caller's.
    if ((gameObject != nullptr && (gameObject->GetActivationState() & kBeingDestroyed)) ||
        (parentObject != nullptr && (parentObject->GetActivationState() & kBeingDestroyed)))
        return false;
    // An object in one of these states is in the middle of walking its children or components,
    // which a change of parent would disturb.
    const uint32_t activating = kActivatingChildren | kActivatingComponents | kDeactivatingChildren | kDeactivatingComponents;
    GameObject* oldObject = oldFather != nullptr ? oldFather->GetGameObjectPtr() : nullptr;
    ZELKO_FAIL_IF_OBJECT((oldObject != nullptr && (oldObject->GetActivationState() & activating)) ||
                         (parentObject != nullptr && (parentObject->GetActivationState() & activating)), false, GetInstanceID(),
                         "Cannot change GameObject hierarchy while activating or deactivating the parent.");
    // A parent that is the transform itself or one of its descendants is refused without a word,
    // like a hierarchy being destroyed: only a change during activation is the caller's mistake.
    for (const Transform* t = parent; t != nullptr; t = t->m_Father)
        if (t == this)
            return false;

    // Sent after the last check, so receivers do not hear of a change that is then refused.
    MessageData none;
    SendMessageToHierarchy(kBeforeTransformParentChanged, none);

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    if (flags & kWorldPositionStays)
    {
        // Read under the old parent, and after the message, so that changes made by its receivers
        // are part of the pose to keep.
        GetPositionAndRotation(worldPosition, worldRotation);
        GetWorldScaleMatrix(worldScale);
    }

    // Must precede the search for the insertion point. If B is the last child of A, A is the last
    // child of the root, and B moves to the root, the root's last descendant would otherwise be B
    // itself and the run would be linked after itself.
    if (oldFather != nullptr)
        oldFather->RemoveFromChildren(this);
    int32_t insertAfter = -1;
    if (parent != nullptr)
    {
        // A move within one block reuses its slots and needs no more room. Otherwise the parent's
        // block may be replaced here, so the insertion slot is looked up afterwards.
        if (oldFather == nullptr || oldFather->m_Hierarchy != parent->m_Hierarchy)
            parent->EnsureHierarchyCapacity(m_Hierarchy->subtreeSize[m_NodeIndex]);
        // Taken before this transform joins the children, so it names the end of the parent's
        // existing run; the new child is appended there.
        insertAfter = int32_t(parent->GetLastDescendantIndex());
        parent->m_Children.push_back(this);
    }
    // MoveStorageForReparent takes the new father from this member.
    m_Father = parent;

    uint32_t hierarchyKind = 0;
    MoveStorageForReparent(oldFather, insertAfter, hierarchyKind);

    // Fetched again, since the move may have put the transform in another block.
    TransformHierarchy& block = SyncedHierarchy();
    // The local values are unchanged, but the world pose may differ under the new parent, so the
    // node and its descendants are marked alike.
    uint64_t moved = ChangeDispatch() != nullptr ? ChangeDispatch()->GetSystemsForChangeTypes(kReparentChangeKinds) : 0;
    TransformHierarchy::MarkChanged(block, m_NodeIndex, moved, moved);
    QueueInDispatch();
    if (flags & kWorldPositionStays)
    {
        // Rewrites the local pose in the space of the new parent so that the remembered world pose
        // is restored.
        TransformHierarchy::SetWorldPose(block, m_NodeIndex, worldPosition, worldRotation, worldScale);
        QueueInDispatch();
    }

    NotifySubtree(block, int32_t(m_NodeIndex), hierarchyKind);
    // The old father's block still exists: the move destroys the source block only for a former
    // root, which has no old father.
    if (oldFather != nullptr)
        NotifyAncestors(*oldFather->m_Hierarchy, int32_t(oldFather->m_NodeIndex), kHierarchyChangeChildren);
    if (parent != nullptr)
        NotifyAncestors(*parent->m_Hierarchy, int32_t(parent->m_NodeIndex), kHierarchyChangeChildren);

    // Refreshed once pointers and storage agree, and before the messages, so that receivers meet
    // the new state.
    if (gameObject != nullptr)
        gameObject->RefreshActiveState();

    SendMessageToHierarchy(kTransformParentChanged, none);
    if (oldFather != nullptr && oldFather->GetGameObjectPtr() != nullptr)
        oldFather->SendMessage(kTransformChildrenChanged, none);
    if (parent != nullptr && parent->GetGameObjectPtr() != nullptr)
        parent->SendMessage(kTransformChildrenChanged, none);

    // Scene lists hold roots. A former root leaves its list, a transform that loses its father
    // joins one, and a move from one father to another needs neither.
    const TransformHooks& sceneHooks = GetTransformHooks();
    if (oldFather == nullptr)
    {
        if (sceneHooks.removeRootTransform != nullptr)
            sceneHooks.removeRootTransform(*this);
    }
    else if (parent == nullptr)
    {
        // The transform joins the scene of the tree it left. A listed old father is itself the
        // root, which saves the climb.
        Transform* oldRoot = oldFather->m_SceneRootNode.IsInList() ? oldFather : oldFather->GetRoot();
        ZelkoScene* scene = oldRoot->m_Scene;
        if (scene == nullptr && sceneHooks.getSceneForNewRoots != nullptr)
            scene = sceneHooks.getSceneForNewRoots();
        if (scene != nullptr && !IsPersistent())
            sceneHooks.addRootTransform(*scene, *this);
    }
#if ZELKO_ENABLE_ASSERTS
    CheckTransformHierarchyAfterMutation(*this);
    if (oldFather != nullptr && oldFather->m_Hierarchy != m_Hierarchy)
        CheckTransformHierarchyAfterMutation(*oldFather);
#endif
    return true;
}

// Moves the transform among its siblings in the array and in storage. The index is the final
// position: moving a to 2 in [a, b, c, d] gives [b, c, a, d]. Nothing happens for a root, an index
// out of range or the current position.
void Transform::PlaceAtSiblingIndex(int index)
{
    Transform* father = m_Father;
    int current = GetSiblingIndex();
    if (father == nullptr || current < 0 || index < 0 || index >= father->GetChildrenCount() || index == current)
        return;
    father->m_Children.erase(father->m_Children.begin() + current);
    father->m_Children.insert(father->m_Children.begin() + index, this);
    TransformHierarchy& block = SyncedHierarchy();
    int32_t first = int32_t(m_NodeIndex);
    int32_t last = int32_t(GetLastDescendantIndex());
    TransformHierarchy::Unlink(block, first, last);
    // The array already has its new order, so index - 1 is the sibling now in front, and the run
    // goes after that sibling's last descendant. In first place it directly follows the father.
    // Subtree sizes stay, since the father does.
    int32_t after = index == 0 ? int32_t(father->m_NodeIndex) : int32_t(father->m_Children[index - 1]->GetLastDescendantIndex());
    TransformHierarchy::LinkAfter(block, after, first, last);
}

void Transform::ReplaceInParent(Transform& replacement)
{
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    // Read before the transform leaves its father, after which the position is lost.
    int index = GetSiblingIndex();
    if (!SetParentInternal(nullptr, kLocalPositionStays))
        return;
    // A replacement above this transform cannot take its place: this one only leaves its parent.
    if (IsChildOf(replacement) || father->IsChildOf(replacement))
        return;
    // The new child is appended at the end first and then moved to the remembered position.
    if (replacement.SetParentInternal(father, kLocalPositionStays))
        replacement.PlaceAtSiblingIndex(index);
}

void Transform::MoveChildrenTo(Transform& destination)
{
    // A child that is the destination or above it cannot move under it; it becomes a root.
    while (!m_Children.empty())
    {
        // Taking the front child and appending it at the destination keeps the order. A child
        // refused both ways ends the loop, which would otherwise meet it again at the front.
        Transform* child = m_Children.front();
        if (!child->SetParentInternal(&destination, kLocalPositionStays) && !child->SetParentInternal(nullptr, kLocalPositionStays))
            break;
    }
}

// Takes the subtree out of its father ahead of destruction. Unlike SetParentInternal it sends the
// subtree no parent messages; the father alone is told that its children changed. A root only
// gives the notice.
void Transform::DetachForDestroy()
{
    TransformHierarchy& block = SyncedHierarchy();
    NotifySubtree(block, int32_t(m_NodeIndex), kHierarchyChangeDestroyed);
    Transform* father = m_Father;
    if (father == nullptr)
        return;
    father->RemoveFromChildren(this);
    // Cleared before the storage move, which reads a null father as the request for a separate
    // block.
    m_Father = nullptr;
    // The run leaves the parent's block; until it is deleted the subtree keeps storage of its own.
    uint32_t kind = 0;
    MoveStorageForReparent(father, -1, kind);
    TransformHierarchy& parentBlock = father->SyncedHierarchy();
    NotifyAncestors(parentBlock, int32_t(father->m_NodeIndex), kHierarchyChangeChildren);
    MessageData none;
    father->SendMessage(kTransformChildrenChanged, none);
}

// ---- Queries ----

core::string CalculateTransformPath(const Transform& transform, const Transform* ancestor)
{
    // Collects the transforms from the leaf upwards, without the ancestor. For Hand under Arm
    // under Root, the ancestor Root gives "Arm/Hand"; without an ancestor, or with one that is not
    // above the transform, the path starts at the root. A transform taken relative to itself gives
    // an empty path.
    dynamic_array<const Transform*> chain(kMemTempAlloc);
    for (const Transform* t = &transform; t != nullptr && t != ancestor; t = t->GetParent())
        chain.push_back(t);
    if (ancestor != nullptr && !transform.IsChildOf(*ancestor))
    {
        chain.clear();
        for (const Transform* t = &transform; t != nullptr; t = t->GetParent())
            chain.push_back(t);
    }
    core::string path;
    path.reserve(512);
    // The chain starts with the leaf, so it is read backwards. The separator is left out after
    // index 0, the last name.
    for (size_t i = chain.size(); i-- > 0;)
    {
        path += chain[i]->GetName();
        if (i > 0)
            path += "/";
    }
    return path;
}

namespace
{
// Counting in a scope object lowers the depth again on each of the search's many returns.
struct PathSearchScope
{
    PathSearchScope() { ++s_PathSearchDepth; }
    ~PathSearchScope() { --s_PathSearchDepth; }
};

// The component is a stretch of a longer path and need not end after length characters. Comparing
// the lengths first keeps "Arm" in "Arm/Hand" from matching an object named "Armor".
bool NameMatches(const char* name, const char* component, size_t length)
{
    return strlen(name) == length && strncmp(name, component, length) == 0;
}
}

// Resolves the first component here and passes the rest on to the transform found. onlyActive
// limits the direct children alone, since deeper calls get false. An empty path means this
// transform, so "Arm/" finds the same as "Arm".
Transform* Transform::FindRelativeTransformWithPath(const char* path, bool onlyActive)
{
    if (path == nullptr)
        return nullptr;
    PathSearchScope scope;
    if (s_PathSearchDepth > kMaxPathSearchDepth)
        return nullptr;
    if (path[0] == '\0')
        return this;
    const char* slash = strchr(path, '/');
    size_t length = slash != nullptr ? size_t(slash - path) : strlen(path);
    const char* rest = slash != nullptr ? slash + 1 : nullptr;
    // Goes one level up; at a root this fails.
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        if (m_Father == nullptr)
            return nullptr;
        if (rest != nullptr && *rest != '\0')
            return m_Father->FindRelativeTransformWithPath(rest, false);
        return m_Father;
    }
    // A leading slash leaves this subtree and searches from the roots. This can also happen
    // midway: in "Arm//Leg" the rest after "Arm" is "/Leg".
    if (path[0] == '/')
        return FindGameObjectByPath(path);
    for (Transform* child : m_Children)
    {
        GameObject* gameObject = child->GetGameObjectPtr();
        if (onlyActive && (gameObject == nullptr || !gameObject->IsActive()))
            continue;
        if (!NameMatches(child->GetName(), path, length))
            continue;
        if (rest == nullptr)
            return child;
        // Siblings may share a name, so a failed search below one match goes on to the next. With
        // two children named "Arm", "Arm/Hand" is found even if only the second has a "Hand".
        if (Transform* found = child->FindRelativeTransformWithPath(rest, false))
            return found;
    }
    return nullptr;
}

// Searches the lists of active objects for the first component and resolves the rest below each
// match. With a leading slash the first component must be a root. The path must not be null.
Transform* FindGameObjectByPath(const char* path)
{
    bool rootsOnly = path[0] == '/';
    if (rootsOnly)
        ++path;
    if (path[0] == '\0')
        return nullptr;
    const char* slash = strchr(path, '/');
    size_t length = slash != nullptr ? size_t(slash - path) : strlen(path);
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    // The order decides which of several objects with the same name is found: the tagged list
    // first, and each list from its last element backwards.
    List* order[2] = {&lists.taggedNodes, &lists.activeNodes};
    for (List* list : order)
    {
        for (ListElement* element = list->Last(); element != list->GetHead(); element = element->GetPrev())
        {
            GameObject& gameObject = *static_cast<ListNode<GameObject>*>(element)->GetData();
            if (!NameMatches(gameObject.GetName(), path, length))
                continue;
            Transform* transform = gameObject.GetTransformPtr();
            if (transform == nullptr || (rootsOnly && transform->GetParent() != nullptr))
                continue;
            if (slash == nullptr)
                return transform;
            // The next component must be active as well. If the rest is not found here, the loop
            // goes on to other objects with the same first name.
            if (Transform* found = transform->FindRelativeTransformWithPath(slash + 1, true))
                return found;
        }
    }
    return nullptr;
}

// ---- Script operations ----

void Transform::LookAt(Transform& transform, const Vector3f& target, const Vector3f& up)
{
    Vector3f d = target - transform.GetPosition();
    Quaternionf rotation;
    if (LookRotationToQuaternion(d, up, rotation))
    {
        transform.SetRotation(rotation);
        return;
    }
    // Without a usable up direction the transform is turned straight from its forward axis, +Z,
    // towards the target. A target closer than 1e-5 gives no direction, and the rotation is left
    // alone.
    float length = Magnitude(d);
    if (length > 1e-5f)
    {
        Matrix3x3f m;
        FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), d * (1.0f / length), m);
        MatrixToQuaternion(m, rotation);
        transform.SetRotation(rotation);
    }
}

// ---- Scene ----

TransformHooks& GetTransformHooks()
{
    // Created on first use and shared by the whole program. The function pointers in it may be
    // null, which is why callers test them.
    static TransformHooks hooks;
    return hooks;
}

ZelkoScene* Transform::GetScene()
{
    // A listed root knows its scene directly; other transforms ask their root, so the answer is
    // null while that root has none.
    if (m_SceneRootNode.IsInList())
        return m_Scene;
    return GetRoot()->m_Scene;
}

// ---- Serialized form ----

// The stored type name of the children's elements.
template<>
struct SerializeTraits<PPtr<Transform> >
{
    static const char* GetTypeString() { return "PPtr<Transform>"; }
};

namespace
{
// The local rotation as transforms store it: a "Quaternionf" node marked compact like the
// vectors beside it.
struct StoredLocalRotation
{
    // Points to the transform's own member, so reading through this wrapper fills m_LocalRotation
    // directly.
    Quaternionf* rotation;
    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        SerializeMathTypesDetail::MarkCompactStyle(transfer);
        transfer.Transfer(rotation->x, "x");
        transfer.Transfer(rotation->y, "y");
        transfer.Transfer(rotation->z, "z");
        transfer.Transfer(rotation->w, "w");
    }
};
}

// One body serves reading, writing and the other transfer kinds, so the order of the calls is the
// order of the stored fields.
template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // While a block exists the members may be out of date, so they are refreshed from it before
    // anything is written.
    if constexpr (!TransferFunction::kIsReading)
        if (m_Hierarchy != nullptr)
            CopyTRSFromHierarchy();
    StoredLocalRotation rotation{&m_LocalRotation};
    transfer.Transfer(rotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if (!(transfer.GetFlags() & kTransferSkipHierarchy))
    {
        dynamic_array<PPtr<Transform> > children(kMemTempAlloc);
        // A null child is stored as ID 0 and not skipped, so the number of entries stays the same.
        for (Transform* child : m_Children)
            children.push_back(PPtr<Transform>(child != nullptr ? child->GetInstanceID() : 0));
        transfer.Transfer(children, "m_Children", kMetaBit0 | kMetaFollowReference);
        transfer.Align();
        PPtr<Transform> father(m_Father != nullptr ? m_Father->GetInstanceID() : 0);
        transfer.Transfer(father, "m_Father", kMetaBit0);
        if constexpr (TransferFunction::kIsReading)
        {
            bool fromMemory = (transfer.GetFlags() & kTransferResolveFromMemory) != 0;
            // The links are rebuilt from the stored IDs. An ID that does not resolve to a
            // transform leaves a null entry, which CheckConsistency removes later.
            m_Children.clear();
            for (const PPtr<Transform>& child : children)
                m_Children.push_back(dynamic_pptr_cast<Transform>(ResolveInstanceIDForTransfer(child.GetInstanceID(), fromMemory)));
            m_Father = dynamic_pptr_cast<Transform>(ResolveInstanceIDForTransfer(father.GetInstanceID(), fromMemory));
        }
    }
    // An existing block takes over the values just read, but nothing is marked as changed here;
    // OnAfterLoad does that in its default mode.
    if constexpr (TransferFunction::kIsReading)
        if (m_Hierarchy != nullptr)
            CopyTRSToHierarchy();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Transform)

// ---- Class set-up ----

int32_t Transform::GetHasChangedSystem()
{
    return s_HasChangedSystem;
}

void Transform::InitializeClass()
{
    GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kDidAddComponent, &OnDidAddComponent, kDidAddComponent.parameterType);
    GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kDidRemoveComponent, &OnDidRemoveComponent, kDidRemoveComponent.parameterType);
    // Registers the system once, and only when a dispatch exists. Its index becomes one bit of the
    // masks, so BuildHierarchy can set it for new nodes. A change of parent is not among its
    // kinds.
    if (ChangeDispatch() != nullptr && s_HasChangedSystem == -1)
    {
        s_HasChangedSystem = ChangeDispatch()->RegisterSystemForType("gHasChangedDeprecatedSystem", *GetTypeStatic(),
                                                                     (1u << kTransformChangeTranslation) | (1u << kTransformChangeRotation) |
                                                                         (1u << kTransformChangeScale));
        if (s_HasChangedSystem != -1)
            ChangeDispatch()->SetHasChangedSystems(uint64_t(1) << s_HasChangedSystem);
    }
}

void Transform::CleanupClass()
{
    if (ChangeDispatch() != nullptr)
    {
        ChangeDispatch()->UnregisterSystem(s_HasChangedSystem);
        ChangeDispatch()->SetHasChangedSystems(0);
    }
    // Back to "not registered", so a later InitializeClass can register the system again.
    s_HasChangedSystem = -1;
}

void Transform::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &Transform::InitializeClass;
    callbacks.cleanup = &Transform::CleanupClass;
    RegisterObjectClassOf<Transform>("Transform", "", "Core", 4, kClassFlagNone, callbacks);
}
