/*
 * Creates, copies, searches and destroys skeletons, poses and masks, and converts poses between
 * local space (relative to the parent) and global space. The conversions rest on the rule that a
 * parent's index is lower than its child's, which IsSkeletonWellFormed tests: one forward pass
 * then meets a finished parent before each child. The chain functions do the same work for just
 * the nodes between a node and one of its ancestors. Whatever a create function returns must go
 * back to its destroy function with the same allocator.
 */
#include "Runtime/Animation/Morvane/Skeleton.h"
#include <cstring>
#include <new>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Logging/LogAssert.h"

namespace Morvane::skeleton
{
using namespace Morvane::math;

namespace
{
// Returns null only when the record itself cannot be allocated. With a count of 0, or when the
// elements cannot be allocated, the caller gets a record without elements, so a non-null result
// does not prove that there are any.
template<class T>
SkeletonPoseT<T>* CreatePose(uint32_t count, const T& initial, RuntimeBaseAllocator& allocator)
{
    SkeletonPoseT<T>* pose = NewBlobRecord<SkeletonPoseT<T>>(&allocator, 8);
    if (pose == nullptr)
        return nullptr;
    T* elements = count == 0 ? nullptr : allocator.AllocateArray<T>(count, 16);
    if (elements == nullptr)
        return pose;
    for (uint32_t i = 0; i < count; ++i)
        elements[i] = initial;
    pose->m_Count = count;
    pose->m_X.Set(elements);
    return pose;
}

template<class T>
void DestroyPose(SkeletonPoseT<T>* pose, RuntimeBaseAllocator& allocator)
{
    if (pose == nullptr)
        return;
    // The elements go first, because their pointer is held in the record released after them.
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

int32_t Parent(const Skeleton& skeleton, int32_t node)
{
    return skeleton.m_Node.Get()[node].m_ParentId;
}
} // namespace

Axes DefaultAxes()
{
    Axes axes;
    // Clears the whole record, so fields not set below are zero.
    memset(&axes, 0, sizeof(axes));
    axes.m_PreQ = QuatIdentity();
    axes.m_PostQ = QuatIdentity();
    axes.m_Sgn = float3{1.0f, 1.0f, 1.0f, 1.0f};
    // A minimum above 0 and a maximum below 0 switch the limits off: LimitAngleToMuscle returns
    // the angle unchanged on both sides, so 0.3 radians reads as muscle 0.3. This matches type 3,
    // whose muscles are written back as plain angles.
    axes.m_Limit.m_Min = float3{1.0f, 1.0f, 1.0f, 1.0f};
    axes.m_Limit.m_Max = float3{-1.0f, -1.0f, -1.0f, -1.0f};
    axes.m_Length = 1.0f;
    axes.m_Type = 3;
    return axes;
}

// Gives a skeleton ready to be filled in: nodes without parent or axes, IDs of 0 and default axes.
// A non-null result can still have fewer nodes or axes than asked for when an array could not be
// allocated, so check m_Count and m_AxesCount.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, RuntimeBaseAllocator& allocator)
{
    Skeleton* skeleton = NewBlobRecord<Skeleton>(&allocator, 8);
    if (skeleton == nullptr)
        return nullptr;
    if (nodeCount > 0)
    {
        Node* nodes = allocator.AllocateArray<Node>(nodeCount, 4);
        uint32_t* ids = allocator.AllocateArray<uint32_t>(nodeCount, 4);
        if (nodes != nullptr && ids != nullptr)
        {
            // Bytes of 0xFF make a signed index read as -1, which means no parent and no axes.
            memset(nodes, 0xFF, sizeof(Node) * nodeCount);
            memset(ids, 0, sizeof(uint32_t) * nodeCount);
            // m_Count covers both arrays, so it is set only once both exist.
            skeleton->m_Count = nodeCount;
            skeleton->m_Node.Set(nodes);
            skeleton->m_ID.Set(ids);
        }
    }
    if (axesCount > 0)
    {
        Axes* axes = allocator.AllocateArray<Axes>(axesCount, 16);
        if (axes != nullptr)
        {
            const Axes defaults = DefaultAxes();
            for (uint32_t i = 0; i < axesCount; ++i)
                axes[i] = defaults;
            skeleton->m_AxesCount = axesCount;
            skeleton->m_AxesArray.Set(axes);
        }
    }
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, RuntimeBaseAllocator& allocator)
{
    if (skeleton == nullptr)
        return;
    if (!skeleton->m_AxesArray.IsNull())
        allocator.Deallocate(skeleton->m_AxesArray.Get());
    if (!skeleton->m_ID.IsNull())
        allocator.Deallocate(skeleton->m_ID.Get());
    if (!skeleton->m_Node.IsNull())
        allocator.Deallocate(skeleton->m_Node.Get());
    allocator.Deallocate(skeleton);
}

// Copies into arrays dst already owns and allocates nothing: dst must have been created with at
// least as many nodes and axes as src. Its counts then become those of src.
void CopySkeleton(const Skeleton& src, Skeleton& dst)
{
    dst.m_Count = src.m_Count;
    for (uint32_t i = 0; i < src.m_Count; ++i)
    {
        dst.m_Node.Get()[i] = src.m_Node.Get()[i];
        dst.m_ID.Get()[i] = src.m_ID.Get()[i];
    }
    dst.m_AxesCount = src.m_AxesCount;
    for (uint32_t i = 0; i < src.m_AxesCount; ++i)
        dst.m_AxesArray.Get()[i] = src.m_AxesArray.Get()[i];
}

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator)
{
    return CreatePose(skeleton.m_Count, XformIdentity(), allocator);
}

void DestroySkeletonPose(SkeletonPose* pose, RuntimeBaseAllocator& allocator)
{
    DestroyPose(pose, allocator);
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator)
{
    const MatrixColumns identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}};
    return CreatePose(skeleton.m_Count, identity, allocator);
}

void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, RuntimeBaseAllocator& allocator)
{
    DestroyPose(pose, allocator);
}

// Copies the elements, so the caller keeps its own array; with a count of 0, elements is not read.
// If the copy cannot be allocated, the mask comes back without elements rather than as null.
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, RuntimeBaseAllocator& allocator)
{
    SkeletonMask* mask = NewBlobRecord<SkeletonMask>(&allocator, 8);
    if (mask == nullptr || count == 0)
        return mask;
    SkeletonMaskElement* data = allocator.AllocateArray<SkeletonMaskElement>(count, 4);
    if (data == nullptr)
        return mask;
    memcpy(data, elements, sizeof(SkeletonMaskElement) * count);
    mask->m_Count = count;
    mask->m_Data.Set(data);
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, RuntimeBaseAllocator& allocator)
{
    if (mask == nullptr)
        return;
    if (!mask->m_Data.IsNull())
        allocator.Deallocate(mask->m_Data.Get());
    allocator.Deallocate(mask);
}

SkeletonMask* CopySkeletonMask(const SkeletonMask* source, RuntimeBaseAllocator& allocator)
{
    return source == nullptr ? nullptr : CreateSkeletonMask(source->m_Count, source->m_Data.Get(), allocator);
}

float SkeletonMaskWeight(const SkeletonMaskElement& element)
{
    float weight;
    // The second half holds the bits of a float; memcpy reinterprets them without a numeric
    // conversion, which would turn the bits 0x3F800000 into about 1.07e9 instead of 1. The first
    // half is the path that SkeletonMaskFind compares.
    memcpy(&weight, &element.m_Half[1], sizeof(weight));
    return weight;
}

int32_t SkeletonMaskFind(const SkeletonMask& mask, uint32_t path)
{
    const SkeletonMaskElement* data = mask.m_Data.Get();
    for (uint32_t i = 0; data != nullptr && i < mask.m_Count; ++i)
        if (data[i].m_Half[0] == path)
            return int32_t(i);
    return -1;
}

// Scans from the front, so for duplicate IDs the lowest index wins.
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID.Get()[i] == id)
            return int32_t(i);
    return -1;
}

// out needs from.m_Count entries; nodes with no counterpart in to get -1. Each entry is a full
// search, so the cost grows with the product of the two node counts.
void SkeletonBuildIndexArray(int32_t* out, const Skeleton& from, const Skeleton& to)
{
    for (uint32_t i = 0; i < from.m_Count; ++i)
        out[i] = SkeletonFindNode(to, from.m_ID.Get()[i]);
}

// Inverts an array made by SkeletonBuildIndexArray; out needs to.m_Count entries. With three nodes
// on each side, {1, -1, 0} becomes {2, 0, -1}. If several from nodes map to one target, the last
// of them wins.
void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* indexArray, const Skeleton& from, const Skeleton& to)
{
    for (uint32_t i = 0; i < to.m_Count; ++i)
        out[i] = -1;
    for (uint32_t i = 0; i < from.m_Count; ++i)
        if (indexArray[i] >= 0 && uint32_t(indexArray[i]) < to.m_Count)
            out[indexArray[i]] = int32_t(i);
}

void SkeletonPoseCopy(const SkeletonPose& src, SkeletonPose& dst)
{
    const uint32_t count = src.m_Count < dst.m_Count ? src.m_Count : dst.m_Count;
    for (uint32_t i = 0; i < count; ++i)
        dst.m_X.Get()[i] = src.m_X.Get()[i];
}

// Element i of src goes to indexArray[i] of dst. Entries that are negative or past the end of dst
// are skipped, and dst nodes that are not named keep their transforms. count must not exceed
// src.m_Count or the length of indexArray.
void SkeletonPoseCopyIndexed(const SkeletonPose& src, SkeletonPose& dst, uint32_t count, const int32_t* indexArray)
{
    for (uint32_t i = 0; i < count; ++i)
        if (indexArray[i] >= 0 && uint32_t(indexArray[i]) < dst.m_Count)
            dst.m_X.Get()[indexArray[i]] = src.m_X.Get()[i];
}

void SkeletonPoseToMatrixPose(const SkeletonPose& src, SkeletonMatrixPose& dst)
{
    const uint32_t count = src.m_Count < dst.m_Count ? src.m_Count : dst.m_Count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const xform& x = src.m_X.Get()[i];
        const float qx = x.q.x, qy = x.q.y, qz = x.q.z, qw = x.q.w;
        MatrixColumns& m = dst.m_X.Get()[i];
        // The first three columns are the rotated axes, each stretched by its own scale, and q
        // must be a unit quaternion. A 90 degree turn about z with s.x = 2 gives (0, 2, 0) here: x
        // now points along y at twice the length.
        m.m_Column[0] = float4{(1.0f - 2.0f * (qy * qy + qz * qz)) * x.s.x, 2.0f * (qx * qy + qw * qz) * x.s.x, 2.0f * (qx * qz - qw * qy) * x.s.x, 0.0f};
        m.m_Column[1] = float4{2.0f * (qx * qy - qw * qz) * x.s.y, (1.0f - 2.0f * (qx * qx + qz * qz)) * x.s.y, 2.0f * (qy * qz + qw * qx) * x.s.y, 0.0f};
        m.m_Column[2] = float4{2.0f * (qx * qz + qw * qy) * x.s.z, 2.0f * (qy * qz - qw * qx) * x.s.z, (1.0f - 2.0f * (qx * qx + qy * qy)) * x.s.z, 0.0f};
        m.m_Column[3] = float4{x.t.x, x.t.y, x.t.z, 1.0f};
    }
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = Parent(skeleton, int32_t(i));
        // g[parent] is already global because the parent's index is lower than i. Nodes without a
        // parent, which may occur after node 0 too, start their own hierarchy.
        g[i] = parent < 0 ? l[i] : Mul(g[parent], l[i]);
    }
}

void SkeletonMatrixPoseComputeGlobal(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    const MatrixColumns* l = local.m_X.Get();
    MatrixColumns* g = global.m_X.Get();
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        if (Parent(skeleton, int32_t(i)) < 0)
        {
            g[i] = l[i];
            continue;
        }
        const MatrixColumns parent = g[Parent(skeleton, int32_t(i))];
        const vec px = Load(parent.m_Column[0]), py = Load(parent.m_Column[1]), pz = Load(parent.m_Column[2]);
        // Built aside and stored once complete, so local and global may be the same pose.
        MatrixColumns result;
        for (int c = 0; c < 4; ++c)
        {
            const float4& column = l[i].m_Column[c];
            const vec rotated = Float4Ops::Add(Float4Ops::Add(Float4Ops::Mul(px, Float4Ops::Splat(column.x)), Float4Ops::Mul(py, Float4Ops::Splat(column.y))),
                                               Float4Ops::Mul(pz, Float4Ops::Splat(column.z)));
            // The axes are only rotated and scaled by the parent; the position also takes the
            // parent's translation. With an unrotated, unscaled parent at (1, 0, 0), a child at
            // (0, 2, 0) lands at (1, 2, 0).
            Store(result.m_Column[c], c == 3 ? Float4Ops::Add(Load(parent.m_Column[3]), rotated) : rotated);
        }
        g[i] = result;
    }
}

// Refreshes global transforms after local changes along one chain. The walk runs from top down to
// node, so each step reads the parent's new value; if top has a parent, that parent's global
// transform must already be up to date.
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t top)
{
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    SkeletonWalkChainTopDown(skeleton, node, top, [&](int32_t at) {
        const int32_t parent = Parent(skeleton, at);
        g[at] = parent < 0 ? l[at] : Mul(g[parent], l[at]);
    });
}

void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t top)
{
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    // The step limit ends the walk even if the parent links formed a loop. An out-of-range node
    // writes nothing, and if top is not on the way up, the walk continues to a node without a
    // parent.
    for (uint32_t steps = 0; node >= 0 && uint32_t(node) < skeleton.m_Count && steps < skeleton.m_Count; ++steps)
    {
        const int32_t parent = Parent(skeleton, node);
        if (parent < 0)
        {
            l[node] = g[node];
            return;
        }
        l[node] = InvMul(g[parent], g[node]);
        if (node == top)
            return;
        node = parent;
    }
}

// Updates q alone and leaves global t and s as they were. It multiplies rotations without regard
// to scale, whereas SkeletonPoseGlobalRotation accounts for negative scales. Normalising at each
// step stops rounding errors from building up along the chain.
void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t top)
{
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    SkeletonWalkChainTopDown(skeleton, node, top, [&](int32_t at) {
        const int32_t parent = Parent(skeleton, at);
        if (parent < 0)
            g[at].q = l[at].q;
        else
            Store(g[at].q, QuatNormalize(Float4Ops::QuatMul(Load(g[parent].q), Load(l[at].q))));
    });
}

void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t top)
{
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    for (uint32_t steps = 0; node >= 0 && uint32_t(node) < skeleton.m_Count && steps < skeleton.m_Count; ++steps)
    {
        const int32_t parent = Parent(skeleton, node);
        if (parent < 0)
        {
            l[node].q = g[node].q;
            return;
        }
        // The inverse of the step in SkeletonPoseComputeGlobalRotationChain; the conjugate serves
        // as the inverse, so the parent's global rotation must be a unit quaternion.
        Store(l[node].q, QuatNormalize(Float4Ops::QuatMul(Float4Ops::QuatConj(Load(g[parent].q)), Load(g[node].q))));
        if (node == top)
            return;
        node = parent;
    }
}

// Needs no global pose: it starts from the node's own rotation and applies each ancestor's on the
// left, going up. The node's own scale plays no part, and the result is not normalised. node must
// be a valid index.
float4 SkeletonPoseGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const xform* l = local.m_X.Get();
    vec c = Load(l[node].q);
    uint32_t steps = 0;
    for (int32_t b = Parent(skeleton, node); b >= 0 && steps < skeleton.m_Count; b = Parent(skeleton, b), ++steps)
    {
        // The sign of lane x of the flip is sy xor sz, of y sx xor sz, of z sx xor sy; w keeps its sign.
        const vec s = Float4Ops::And(Load(l[b].s), Float4Ops::Set(-0.0f, -0.0f, -0.0f, 0.0f));
        // A mirroring ancestor reverses turns about the axes it leaves alone. Scale (-1, 1, 1)
        // sets only sx, so y and z of the rotation are negated and x is kept; with all three
        // scales negative the signs cancel and nothing flips.
        const vec flips = Float4Ops::Xor(Float4Ops::Shuffle<1, 0, 0, 3>(s), Float4Ops::Shuffle<2, 2, 1, 3>(s));
        c = Float4Ops::QuatMul(Load(l[b].q), Float4Ops::ChangeSign(c, flips));
    }
    float4 result;
    Store(result, c);
    return result;
}

// The pointer must really refer to a RuntimeBaseAllocator, as the cast is not checked. The
// skeleton starts with no nodes and no axes.
Skeleton* Skeleton::CreateForTransfer(void* allocator)
{
    return allocator == nullptr ? nullptr : CreateSkeleton(0, 0, *static_cast<RuntimeBaseAllocator*>(allocator));
}

void Skeleton::CheckAfterRead()
{
    if (IsSkeletonWellFormed(*this))
        return;
    ErrorString("A stored skeleton has a parent or axes index out of range; it is read as an empty skeleton.");
    // Counts and pointers are cleared together, so loops over m_Count do nothing and no bad index
    // is followed later.
    m_Count = 0;
    m_AxesCount = 0;
    m_Node.Set(nullptr);
    m_ID.Set(nullptr);
    m_AxesArray.Set(nullptr);
}

// Node 0 must have no parent; node 3 may have -1, 0, 1 or 2, but not itself or a later node. This
// rules out loops and lets the global passes run once, front to back. An axes index is -1 or below
// m_AxesCount, and a skeleton without nodes passes.
bool IsSkeletonWellFormed(const Skeleton& skeleton)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const Node& n = skeleton.m_Node.Get()[i];
        if (i == 0 ? n.m_ParentId != -1 : (n.m_ParentId < -1 || n.m_ParentId >= int32_t(i)))
            return false;
        if (n.m_AxesId < -1 || (n.m_AxesId >= 0 && uint32_t(n.m_AxesId) >= skeleton.m_AxesCount))
            return false;
    }
    return true;
}
} // namespace Morvane::skeleton
